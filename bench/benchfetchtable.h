// The table bench_fetch and bench_datasetmodel read (200,000 rows of 10 mixed columns) on an
// embedded database of their own, and the bare isc_dsql_fetch loop both compare against:
// numbers summed, texts copied, dates converted.
#pragma once
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

#include <ibase.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace benchfetch {

// The row count the generating block inserts, which a full read of kSelect should return.
inline constexpr int kRows = 200000;
// The column order here fixes the sqlvar indices that TBareReader::Read decodes, from 0 for ID to
// 9 for MARCA.
inline const char *const kSelect =
    "select ID, CODIGO, NOMBRE, CANTIDAD, IMPORTE, PRECIO, GRANDE, DIA, MOMENTO, MARCA from FILAS";

struct TBenchDB {
    QTemporaryDir dir;
    std::shared_ptr<TIBDatabase> database;
    std::shared_ptr<TIBTransaction> transaction;

    // Creates the database in its own temporary folder, makes FILAS, fills it with kRows generated
    // rows in one transaction, and commits both steps before any reader starts.
    TBenchDB()
    {
        // An existing FIREBIRD_LOCK is kept; otherwise a per-user lock folder under the temp path
        // is made, and setenv is told not to overwrite.
        if (!std::getenv("FIREBIRD_LOCK")) {
            std::string lock = QDir::tempPath().toStdString() + "/zovrasii-fblock-" + std::to_string(getuid());
            QDir().mkpath(QString::fromStdString(lock));
            setenv("FIREBIRD_LOCK", lock.c_str(), 0);
        }
        database = std::make_shared<TIBDatabase>();
        database->SetDatabaseName(dir.filePath("bench.fdb").toStdString());
        database->SetLoginPrompt(false);
        database->Params().SetText("user_name=SYSDBA\nlc_ctype=WIN1252\nforce_write=0");
        database->CreateDatabase("WIN1252", 8192);
        transaction = std::make_shared<TIBTransaction>(database);
        transaction->StartTransaction();
        TIBSQL sql(transaction);
        sql.SetSQL("create table FILAS (ID integer not null primary key, CODIGO varchar(20), NOMBRE varchar(60), "
                   "CANTIDAD smallint, IMPORTE numeric(15,2), PRECIO double precision, GRANDE bigint, DIA date, "
                   "MOMENTO timestamp, MARCA char(1))");
        sql.ExecQuery();
        transaction->Commit();
        transaction->StartTransaction();
        sql.SetParamCheck(false);
        // The rows are made on the server by one block, so the fill needs a single round trip
        // whatever kRows is.
        sql.SetSQL("execute block as declare i integer = 0; begin while (i < " + std::to_string(kRows) +
                   ") do begin insert into FILAS values (:i, 'C' || :i, 'Nombre del cliente número ' || :i, "
                   "mod(:i, 1000), :i * 1.25, :i / 7.0, :i * 100000, dateadd(mod(:i, 3650) day to date '2015-01-01'), "
                   "dateadd(:i second to timestamp '2020-01-01 00:00:00'), iif(mod(:i, 2) = 0, 'S', 'N')); "
                   "i = i + 1; end end");
        sql.ExecQuery();
        transaction->Commit();
        // The constructor ends with a transaction already started, so readers can execute on
        // transaction->Handle() at once.
        transaction->StartTransaction();
    }
};

// The same reading straight on the client library: one descriptor area, buffers, fetch.
class TBareReader {
public:
    // Prepares kSelect once and binds each of the 10 output columns to a buffer of its own, so
    // each Read only executes and fetches.
    explicit TBareReader(TBenchDB &db) : db_(db), area_(XSQLDA_LENGTH(10)), buffers_(10), nulls_(10)
    {
        ISC_STATUS_ARRAY status;
        isc_dsql_allocate_statement(status, db.database->Handle(), &stmt_);
        out_ = reinterpret_cast<XSQLDA *>(area_.data());
        out_->version = SQLDA_VERSION1;
        out_->sqln = 10;
        isc_dsql_prepare(status, db.transaction->Handle(), &stmt_, 0, kSelect, SQL_DIALECT_V6, out_);
        // False when the status vector holds an error, so the caller can tell whether the
        // preparing failed before calling Read.
        ok_ = !(status[0] == 1 && status[1]);
        for (int i = 0; i < 10; ++i) {
            XSQLVAR &v = out_->sqlvar[i];
            // Two extra bytes leave room for the length prefix that varchar columns carry before
            // their text.
            buffers_[i].resize(static_cast<size_t>(v.sqllen) + 2);
            v.sqldata = buffers_[i].data();
            v.sqlind = &nulls_[i];
        }
    }
    ~TBareReader()
    {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &stmt_, DSQL_drop);
    }
    bool Ok() const { return ok_; }
    // Reads every row, decodes each column and folds it into a sum, a character count and a real
    // total; rows returns the count of rows fetched.
    double Read(int &rows)
    {
        // A varchar buffer starts with a 2-byte length followed by that many characters.
        auto varying = [](const XSQLVAR &v) {
            uint16_t length;
            std::memcpy(&length, v.sqldata, 2);
            return std::string(v.sqldata + 2, length);
        };
        ISC_STATUS_ARRAY status;
        int64_t sum = 0;
        size_t chars = 0;
        double real = 0;
        rows = 0;
        isc_dsql_execute(status, db_.transaction->Handle(), &stmt_, 1, nullptr);
        // Fetching stops at the first nonzero status, whether the end of the cursor or an error.
        while (isc_dsql_fetch(status, &stmt_, 1, out_) == 0) {
            int32_t i32;
            int16_t i16;
            int64_t i64;
            double d;
            ISC_DATE date;
            ISC_TIMESTAMP ts;
            std::memcpy(&i32, out_->sqlvar[0].sqldata, 4);
            sum += i32;
            chars += varying(out_->sqlvar[1]).size();
            chars += varying(out_->sqlvar[2]).size();
            std::memcpy(&i16, out_->sqlvar[3].sqldata, 2);
            sum += i16;
            std::memcpy(&i64, out_->sqlvar[4].sqldata, 8);
            // The numeric(15,2) value is read as a 64-bit integer and divided by 100 for its two
            // decimals.
            real += static_cast<double>(i64) / 100.0;
            std::memcpy(&d, out_->sqlvar[5].sqldata, 8);
            real += d;
            std::memcpy(&i64, out_->sqlvar[6].sqldata, 8);
            sum += i64;
            std::memcpy(&date, out_->sqlvar[7].sqldata, 4);
            real += date - 15018;
            std::memcpy(&ts, out_->sqlvar[8].sqldata, sizeof ts);
            // The time part is in ten-thousandths of a second; divided by 10 it is milliseconds,
            // and over 86,400,000 a fraction of a day.
            real += (ts.timestamp_date - 15018) + (ts.timestamp_time / 10) / 86400000.0;
            // The char(1) column comes padded with spaces to sqllen, so trailing spaces are
            // trimmed before its length counts.
            std::string flag(out_->sqlvar[9].sqldata, static_cast<size_t>(out_->sqlvar[9].sqllen));
            while (!flag.empty() && flag.back() == ' ')
                flag.pop_back();
            chars += flag.size();
            ++rows;
        }
        // DSQL_close only closes the cursor and keeps the statement prepared, so Read can be
        // called again.
        isc_dsql_free_statement(status, &stmt_, DSQL_close);
        // Returning a value made from every column keeps each decoding step from being left out as
        // unused.
        return static_cast<double>(sum) + static_cast<double>(chars) + real;
    }

private:
    TBenchDB &db_;
    FB_API_HANDLE stmt_ = 0;
    std::vector<char> area_;
    XSQLDA *out_ = nullptr;
    std::vector<std::vector<char>> buffers_;
    std::vector<short> nulls_;
    bool ok_ = false;
};

}  // namespace benchfetch
