/*
 * Runs a stored procedure in two steps on one TIBSQL statement. A catalogue query over its input
 * parameters builds an execute statement with named placeholders; then the values are bound by
 * position and the outputs copied into a variant array. The transaction is ended in a separate
 * step after the work, so a failure is held until the commit or rollback is done and is then
 * rethrown.
 */
#include "database/access/procedurerunner.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "platform/firebird/iberror.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

#include <exception>

TZvoVariant ExecProcedure(const std::shared_ptr<TIBTransaction> &Transaction, const std::string &ProcName,
                          const TZvoVariant &Values, bool CommitRetaining)
{
    if (!Transaction)
        IBClientError("ExecProcedure(" + ProcName + "): no transaction");
    const TZvoVariant values = Values;
    TZvoVariant result;
    // Array bounds 1 to 3 give low 1 and count 3. A scalar or a two-dimensional array gives count
    // 0, so only a procedure with no inputs, or whose first input has a default, can then run.
    int low = 0, count = 0;
    if (values.IsArray() && values.ArrayDimCount() == 1) {
        low = values.ArrayLowBound(1);
        count = values.ArrayHighBound(1) - low + 1;
    }

    const bool wasActive = Transaction->InTransaction();
    if (!wasActive)
        Transaction->StartTransaction();
    std::exception_ptr failure;
    try {
        TIBSQL statement(Transaction);
        statement.SetSQL("select a.RDB$PARAMETER_NAME, b.RDB$FIELD_TYPE, b.RDB$FIELD_SUB_TYPE, "
                         "a.RDB$DEFAULT_SOURCE as SOURCE1, b.RDB$DEFAULT_SOURCE as SOURCE2 "
                         "from RDB$PROCEDURE_PARAMETERS a join RDB$FIELDS b "
                         "on a.RDB$FIELD_SOURCE = b.RDB$FIELD_NAME and a.RDB$PARAMETER_TYPE = 0 "
                         "and a.RDB$PROCEDURE_NAME = :procName order by a.RDB$PARAMETER_NUMBER ");
        statement.ParamByName("procName").SetAsString(ProcName);
        std::string paramList;
        int taken = 0, declared = 0;
        for (statement.ExecQuery(); !statement.Eof(); statement.Next()) {
            // E.g. inputs A, B and C with defaults on B and C, and one value: A is taken, B
            // breaks, and taken 1 matches count 1. Four values for three inputs leave taken at 3
            // and raise.
            ++declared;
            // Past the values given, a parameter with a default ends the list: the server
            // fills it and every later one.
            if (declared > count &&
                (!statement.FieldByName("SOURCE1").IsNull() || !statement.FieldByName("SOURCE2").IsNull()))
                break;
            if (!paramList.empty())
                paramList += ", ";
            paramList += ":" + statement.FieldByName("RDB$PARAMETER_NAME").AsString();
            ++taken;
        }
        statement.Close();
        if (taken != count)
            throw EZvoError("Número de parámetros de entrada está mal (" + ProcName + ": " + std::to_string(count) +
                            " valores para " + std::to_string(taken) + " parámetros)");

        statement.SetSQL("execute procedure " + ProcName + " " + paramList);
        statement.Prepare();
        // Params hold exactly the taken placeholders, whose number equals count, so low + i stays
        // inside the array.
        for (int i = 0; i < statement.Params().Count(); ++i)
            statement.Params()[i].SetAsVariant(values.At(low + i));
        statement.ExecQuery();
        const int outputs = statement.Current().Count();
        if (outputs > 0) {
            result = TZvoVariant::Array(0, outputs - 1);
            for (int i = 0; i < outputs; ++i) {
                TIBXSQLVAR &column = statement.Current()[i];
                // A NULL column of any type, blob included, gives Null.
                if (column.IsNull())
                    result.At(i) = TZvoVariant::Null();
                else if (column.SQLType() == SQL_TYPE_BLOB)
                    result.At(i) = TZvoVariant(column.AsString());
                else
                    result.At(i) = column.AsVariant();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }

    // The transaction ends as the caller expects whether or not the procedure failed.
    try {
        // A transaction that was already running, with CommitRetaining false, is left running with
        // the work uncommitted.
        if (!wasActive)
            Transaction->Commit();
        else if (CommitRetaining)
            Transaction->CommitRetaining();
    } catch (const std::exception &e) {
        if (!wasActive) {
            // Never leave behind a transaction this call started.
            try {
                Transaction->Rollback();
            } catch (const std::exception &r) {
                TraceSafe(tlError, std::string("ExecProcedure rollback: ") + r.what());
            }
        }
        // A commit error alone is rethrown; when the procedure already failed, the commit error is
        // only traced and the first failure wins.
        if (!failure)
            throw;
        TraceSafe(tlError, std::string("ExecProcedure commit: ") + e.what());
    }
    if (failure)
        std::rethrow_exception(failure);
    return result;
}
