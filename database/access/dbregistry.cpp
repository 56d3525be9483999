/*
 * Stores, reads and deletes settings kept in the database through the procedures Z_REG_SET_VALOR,
 * Z_REG_GET_VALOR and Z_REG_DEL_VALOR. Each public function passes its SQL and a lambda to
 * RunRegStatement, which checks lengths, starts the transaction when needed, binds the root, user,
 * station, key and value name, lets the lambda bind values and execute, and then commits. Flags
 * bit 0 selects the user and bit 1 the station; together they pick one of four roots.
 */
#include "database/access/dbregistry.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "platform/firebird/iberror.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

#include <exception>
#include <functional>

namespace {

// Prepares the statement with the root, user, station, key and value name, runs Work, and
// ends the transaction as the settings routines do.
void RunRegStatement(int flags, const std::string &key, const std::string &valueName,
                     const std::shared_ptr<TIBTransaction> &transaction, const std::string &sql,
                     const std::function<void(TIBSQL &)> &work)
{
    // Limits are checked before any database work: a key of up to 254 bytes, a value name of up to
    // 60.
    if (key.size() > 254 || valueName.size() > 60)
        throw EZvoError("El parámetro es demasiado largo.");
    if (!transaction)
        IBClientError("Settings: no transaction");
    // Decides below whether to commit fully or keep the caller's transaction running.
    const bool wasActive = transaction->InTransaction();
    if (!wasActive)
        transaction->StartTransaction();
    try {
        {
            // The inner block frees the statement before the transaction is committed.
            TIBSQL query(transaction);
            query.SetSQL(sql);
            query.Prepare();
            static const char *const roots[] = {"HDBKEY_ROOT", "HDBKEY_CUR_USER", "HDBKEY_LOCAL_MACH",
                                                "HDBKEY_CUR_USER_Y_HDBKEY_LOCAL_MACH"};
            // Only the low two bits count: 0 root, 1 current user, 2 local machine, 3 both.
            query.ParamByName("claveRoot").SetAsString(roots[flags & 3]);
            // '' (not NULL) asks the procedure for the current user or this station.
            if (flags & 1)
                query.ParamByName("usuario").SetAsString("");
            else
                query.ParamByName("usuario").SetIsNull(true);
            if (flags & 2)
                query.ParamByName("estacion").SetAsString("");
            else
                query.ParamByName("estacion").SetIsNull(true);
            query.ParamByName("clave").SetAsString(key);
            query.ParamByName("nombreValor").SetAsString(valueName);
            work(query);
        }
        // A caller's running transaction is committed with all its earlier work and keeps running;
        // one started here is committed and ended.
        if (wasActive)
            transaction->CommitRetaining();
        else
            transaction->Commit();
    } catch (...) {
        // A transaction started here must not stay open after a failure.
        if (!wasActive && transaction->InTransaction()) {
            try {
                transaction->Rollback();
            } catch (const std::exception &e) {
                TraceSafe(tlError, std::string("Settings rollback: ") + e.what());
            }
        }
        throw;
    }
}

} // namespace

void SetDBRegValue(int Flags, const std::string &Key, const std::string &ValueName, const TZvoVariant &Value,
                   const std::shared_ptr<TIBTransaction> &Transaction)
{
    RunRegStatement(Flags, Key, ValueName, Transaction,
                    "execute procedure Z_REG_SET_VALOR :claveRoot, :usuario, :estacion, :clave, :nombreValor, "
                    ":valInteger, :valDouble, :valTimestamp, :valString, :valBlob ",
                    [&](TIBSQL &query) {
                        // All five value slots start null, so only the one matching Value's type
                        // carries data.
                        for (const char *name : {"valInteger", "valDouble", "valTimestamp", "valString", "valBlob"})
                            query.ParamByName(name).SetIsNull(true);
                        switch (Value.VarType()) {
                        case varSmallint:
                        case varInteger:
                        case varByte:
                        // Booleans are stored as integers; currency goes with the doubles.
                        case varBoolean:
                            query.ParamByName("valInteger").SetAsInteger(Value.AsInteger());
                            break;
                        case varSingle:
                        case varDouble:
                        case varCurrency:
                            query.ParamByName("valDouble").SetAsDouble(Value.AsDouble());
                            break;
                        case varDate:
                            query.ParamByName("valTimestamp").SetAsDateTime(Value.AsDateTime());
                            break;
                        case varString:
                            query.ParamByName("valString").SetAsString(Value.AsString());
                            break;
                        // Null, empty and any other type raise before executing, which rolls back
                        // a transaction started here.
                        default:
                            throw EZvoError("Error de conversión.");
                        }
                        query.ExecQuery();
                    });
}

bool GetDBRegValue(int Flags, const std::string &Key, const std::string &ValueName, TZvoVariant &Value,
                   const std::shared_ptr<TIBTransaction> &Transaction)
{
    // Stays false only when the procedure returns no row.
    bool found = false;
    RunRegStatement(Flags, Key, ValueName, Transaction,
                    "select * from Z_REG_GET_VALOR (:claveRoot, :usuario, :estacion, :clave, :nombreValor) ",
                    [&](TIBSQL &query) {
                        query.ExecQuery();
                        if (query.Eof())
                            return;
                        // A row with every column null still counts as found and leaves Value
                        // untouched.
                        found = true;
                        // The first non-null column in this order decides the type of Value.
                        if (!query.FieldByName("S_VAL_INTEGER").IsNull())
                            Value = TZvoVariant(query.FieldByName("S_VAL_INTEGER").AsInteger());
                        else if (!query.FieldByName("S_VAL_DOUBLE").IsNull())
                            Value = TZvoVariant(query.FieldByName("S_VAL_DOUBLE").AsDouble());
                        else if (!query.FieldByName("S_VAL_TIMESTAMP").IsNull())
                            Value = TZvoVariant::FromDate(query.FieldByName("S_VAL_TIMESTAMP").AsDateTime());
                        else if (!query.FieldByName("S_VAL_STRING").IsNull())
                            Value = TZvoVariant(query.FieldByName("S_VAL_STRING").AsString());
                        else if (!query.FieldByName("S_VAL_BLOB").IsNull())
                            throw EZvoError("Blob de momento no funciona.");
                        query.Close();
                    });
    return found;
}

void DeleteDBRegValue(int Flags, const std::string &Key, const std::string &ValueName,
                      const std::shared_ptr<TIBTransaction> &Transaction)
{
    RunRegStatement(Flags, Key, ValueName, Transaction,
                    "execute procedure Z_REG_DEL_VALOR :claveRoot, :usuario, :estacion, :clave, :nombreValor ",
                    [](TIBSQL &query) { query.ExecQuery(); });
}
