/*
 * Works out lookup details from the Firebird catalogue. PrimerCampoSel finds a lookup's key
 * column, either from the lookup table's primary key (read through a TPrimaryKeyReader) or from
 * the first column the lookup statement selects, and splits a lookup table written with a colon
 * into table and fields. BuildLookupDescSQL builds a "select max(...)" statement from a foreign
 * key, or from a lookup table's primary key plus the lookup statement's WHERE. Catalogue reads run
 * under TActiveTransaction, and Column0 collects a statement's trimmed first column.
 */
#include "database/metadata/lookupstatements.h"

#include "base/core/trace.h"
#include "base/core/zvostringlist.h"
#include "base/text/strutils.h"
#include "base/text/wordscan.h"
#include "database/access/connectionstring.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

#include <exception>
#include <vector>

namespace {

// Primary-key columns of :nombreTabla in key order; the transaction overload of PrimerCampoSel
// runs it.
const char *const kPKSql =
    "select a.RDB$FIELD_NAME from RDB$INDEX_SEGMENTS a join RDB$RELATION_CONSTRAINTS b on a.RDB$INDEX_NAME = "
    "b.RDB$INDEX_NAME where b.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' and b.RDB$RELATION_NAME = :nombreTabla order by "
    "a.RDB$FIELD_POSITION ";

// The same columns, last column first, so the first row BuildLookupDescSQL reads is the key's last
// column.
const char *const kPKDescSql =
    "select a.RDB$FIELD_NAME from RDB$INDEX_SEGMENTS a join RDB$RELATION_CONSTRAINTS b on a.RDB$INDEX_NAME = "
    "b.RDB$INDEX_NAME where b.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' and b.RDB$RELATION_NAME = :nomTabla order by "
    "a.RDB$FIELD_POSITION desc ";

// Picks the foreign key of :nomTabla whose last segment is :nomCampo, taking the highest
// constraint name when several qualify. For each segment, in key order, it yields the local
// column, the referenced table and the referenced column.
const char *const kFKOfFieldSql =
    "select ise.rdb$field_name, relc2.rdb$relation_name, ise2.rdb$field_name from rdb$index_segments ise join "
    "rdb$relation_constraints relc on relc.rdb$index_name=ise.rdb$index_name join rdb$ref_constraints rec on "
    "rec.rdb$constraint_name=relc.rdb$constraint_name join rdb$relation_constraints relc2 on "
    "relc2.rdb$constraint_name=rec.rdb$const_name_uq join rdb$index_segments ise2 on "
    "relc2.rdb$index_name=ise2.rdb$index_name and ise2.rdb$field_position=ise.rdb$field_position where "
    "relc.rdb$constraint_name = (   select max(relc3.rdb$constraint_name)   from rdb$relation_constraints relc3 join "
    "rdb$index_segments ise3 on relc3.rdb$index_name = ise3.rdb$index_name   where relc3.rdb$constraint_type = "
    "'FOREIGN KEY'   and relc3.rdb$relation_name = :nomTabla   and ise3.rdb$field_name = :nomCampo   and not exists "
    "(select 1 from rdb$index_segments ise4                   where ise4.rdb$index_name = ise3.rdb$index_name        "
    "           and ise4.rdb$field_position > ise3.rdb$field_position)) order by ise.rdb$field_position ";

const char *const kSelectDelims = "\"0: = \t\n\r\";\"1),\"";
const char *const kWhereDelims = "\"0: = \t\n\r\";\"1)()=\"";

// Starts the transaction when it is not running, and rolls back what it started.
class TActiveTransaction {
public:
    explicit TActiveTransaction(const std::shared_ptr<TIBTransaction> &transaction)
        : transaction_(transaction), started_(!transaction->Active())
    {
        if (started_)
            transaction_->StartTransaction();
    }
    ~TActiveTransaction()
    {
        // A transaction that was already active at construction is left as found. Active() is
        // checked again because the transaction may have ended meanwhile. A rollback failure is
        // traced and not thrown, because this runs in a destructor.
        if (started_ && transaction_->Active()) {
            try {
                transaction_->Rollback();
            } catch (const std::exception &e) {
                TraceSafe(tlError, std::string("Rollback: ") + e.what());
            }
        }
    }

private:
    std::shared_ptr<TIBTransaction> transaction_;
    bool started_;
};

// Runs q with its current parameters and closes it, so the same prepared statement can run again
// with new ones. Trim removes the blanks that pad the catalogue's fixed-width names.
std::vector<std::string> Column0(TIBSQL &q)
{
    std::vector<std::string> values;
    for (q.ExecQuery(); !q.Eof(); q.Next())
        values.push_back(Trim(q.Fields(0).AsString()));
    q.Close();
    return values;
}

}  // namespace

std::string PrimerCampoSel(const TPrimaryKeyReader &primaryKey, const std::string &ojearSQL, std::string &ojearTabla,
                           std::string &ojearDatos, std::string &ojearExcluir)
{
    std::string result;
    try {
        // With an empty ojearTabla there is no key search, and only the SELECT rule below can give
        // a result.
        if (!ojearTabla.empty()) {
            const size_t colon = ojearTabla.find(':');
            if (colon != std::string::npos) {
                // The colon notation cannot be combined with a filled ojearDatos or ojearExcluir;
                // in that case the function returns empty and leaves all three unchanged.
                if (!ojearDatos.empty() || !ojearExcluir.empty()) {
                    Trace(tlError, "OjearTabla (" + ojearTabla + ") tiene campos añadidos y al mismo tiempo está "
                                   "rellenado ojearDatos (" + ojearDatos + ") o ojearExcluir (" + ojearExcluir + ").");
                    return {};
                }
                ojearDatos = ojearTabla.substr(colon + 1);
                ojearTabla = ojearTabla.substr(0, colon);
                // Example: "ART:X;Y" with key (EMP, SERIE, NUM) gives n = 2. ojearExcluir becomes
                // the quoted EMP;SERIE and the result is the quoted NUM.
                const int n = WordCount(ojearDatos, TZvoCharSet{';'});
                int taken = 0;
                bool found = false;
                for (const std::string &key : primaryKey(ojearTabla)) {
                    const std::string quoted = QuoteIdentifier(key, true);
                    if (taken < n) {
                        ojearExcluir += (ojearExcluir.empty() ? "" : ";") + quoted;
                        ++taken;
                    } else {
                        result = quoted;
                        found = true;
                        break;
                    }
                }
                // When the key has no more than n columns, no key column is left to return, so the
                // exclusions are cleared and the result stays empty.
                if (!found)
                    ojearExcluir.clear();
            } else {
                for (const std::string &key : primaryKey(ojearTabla)) {
                    const std::string quoted = QuoteIdentifier(key, true);
                    // Wrapping both sides in ';' matches whole entries only, so an excluded "AB"
                    // does not hide key column "A". With ojearExcluir holding EMP;SERIE and key
                    // (EMP, SERIE, NUM), all quoted, the result is NUM.
                    if ((";" + ojearExcluir + ";").find(";" + quoted + ";") == std::string::npos) {
                        result = quoted;
                        break;
                    }
                }
            }
        }
        // The lookup statement overrides the key column when its first selected word is followed
        // by ',' or FROM. "SELECT CODIGO, NOMBRE FROM T" gives CODIGO, and "SELECT * FROM T" gives
        // empty even if a key column was found.
        if (!ojearSQL.empty()) {
            TStringList words;
            TokenizeStr(ojearSQL, kSelectDelims, true, true, 3, words, sfQuotedIdentifier, sfBlockComment, "", true);
            if (words.Count() > 2 && words[0] == "SELECT" && (words[2] == "," || words[2] == "FROM")) {
                result = words[1];
                if (result == "*")
                    result.clear();
            }
        }
    } catch (const std::exception &e) {
        Trace(tlError, std::string("Excepción en PrimerCampoSel: ") + e.what());
    }
    return result;
}

// Reader that starts the transaction if needed and prepares kPKSql on its first call, then reruns
// that statement for each table asked. Without a transaction it yields no keys.
std::string PrimerCampoSel(const std::shared_ptr<TIBTransaction> &transaction, const std::string &ojearSQL,
                           std::string &ojearTabla, std::string &ojearDatos, std::string &ojearExcluir)
{
    try {
        std::unique_ptr<TActiveTransaction> active;
        std::unique_ptr<TIBSQL> q;
        TPrimaryKeyReader keys = [&](const std::string &table) {
            if (!q) {
                if (!transaction)
                    return std::vector<std::string>();
                // active is declared before q, so q is destroyed first on every exit and the
                // guard's rollback comes after the statement is gone. The reset below does the
                // same explicitly on the normal path.
                active = std::make_unique<TActiveTransaction>(transaction);
                q = std::make_unique<TIBSQL>(transaction);
                q->SetSQL(kPKSql);
            }
            q->ParamByName("nombreTabla").SetAsString(table);
            return Column0(*q);
        };
        std::string result = PrimerCampoSel(keys, ojearSQL, ojearTabla, ojearDatos, ojearExcluir);
        q.reset();
        return result;
    } catch (const std::exception &e) {
        Trace(tlError, std::string("Excepción en PrimerCampoSel: ") + e.what());
        return {};
    }
}

std::string BuildLookupDescSQL(const std::shared_ptr<TIBTransaction> &transaction, const std::string &tableName,
                               const std::string &fieldName, std::string lookupTable, const std::string &lookupSQL,
                               std::string descField)
{
    TActiveTransaction active(transaction);
    TIBSQL q(transaction);
    std::string condition;
    // Foreign-key path. Example: LINEAS.ARTICULO in a foreign key (EMPRESA, ARTICULO) that
    // references ARTICULOS(EMP, COD) gives the condition "EMP = :EMPRESA and COD = :ARTICULO" and
    // the lookup table ARTICULOS.
    if (lookupTable.empty() && lookupSQL.empty()) {
        q.SetSQL(kFKOfFieldSql);
        q.ParamByName("nomTabla").SetAsString(tableName);
        q.ParamByName("nomCampo").SetAsString(fieldName);
        for (q.ExecQuery(); !q.Eof(); q.Next()) {
            condition += (condition.empty() ? "" : " and ") + Trim(q.Fields(2).AsString()) + " = :" +
                         Trim(q.Fields(0).AsString());
            lookupTable = Trim(q.Fields(1).AsString());
        }
        q.Close();
    } else {
        std::string lookupKey;
        // A descField written as "DESC|KEY" names the lookup table's column to compare with the
        // field, in place of the key's last column.
        const size_t bar = descField.find('|');
        if (bar != std::string::npos) {
            lookupKey = descField.substr(bar + 1);
            descField = descField.substr(0, bar);
        }
        TStringList words;
        // Only words after the first WHERE are searched for the remaining key columns. With no
        // WHERE, only the first condition is built.
        TokenizeStr(lookupSQL, kWhereDelims, true, true, -1, words, sfString | sfQuotedIdentifier, sfBlockComment, "", true);
        int where = -1;
        for (int i = 0; i < words.Count(); ++i)
            if (words[i] == "WHERE") {
                where = i;
                break;
            }
        // When lookupSQL is set but lookupTable is empty, no key columns come back and the result
        // is empty.
        q.SetSQL(kPKDescSql);
        q.ParamByName("nomTabla").SetAsString(lookupTable);
        const std::vector<std::string> keys = Column0(q);
        for (size_t k = 0; k < keys.size(); ++k) {
            if (k == 0) {
                condition = (lookupKey.empty() ? keys[0] : lookupKey) + " = :" + fieldName;
                continue;
            }
            // The remaining key columns are walked toward the first, and each needs a "NAME =
            // value" in the lookup WHERE; the first missing one ends the walk. Example: "select
            // COD, NOM from ART where EMP = 1" with key (EMP, COD) and descField NOM gives "select
            // max(NOM) from ART where COD = :FIELD and EMP = 1".
            const std::string name = UpperCase(keys[k]);
            // "=" is a word of its own and swallows the blanks after it, which leaves an
            // empty word before the value.
            int hit = -1, value = -1;
            if (where >= 0)
                for (int i = where + 1; i + 1 < words.Count() && hit < 0; ++i) {
                    if (words[i] != name || words[i + 1] != "=")
                        continue;
                    // The value is the first non-empty word after '='. If there is none, the
                    // search moves on to the next occurrence of the name.
                    for (int j = i + 2; j < words.Count(); ++j)
                        if (!words[j].empty()) {
                            hit = i;
                            value = j;
                            break;
                        }
                }
            if (hit < 0)
                break;
            // The condition is copied from lookupSQL, from the column word through the value word,
            // so it keeps its original spelling.
            condition += " and " + GetOriginalString(words, lookupSQL, hit, value + 1, true);
        }
    }
    if (condition.empty() || lookupTable.empty())
        return {};
    return "select max(" + descField + ") from " + lookupTable + " where " + condition;
}
