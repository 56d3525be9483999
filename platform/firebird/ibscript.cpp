/*
 * Runs SQL scripts in the manner of isql. SplitSQLScript cuts the text into statements at the
 * current terminator, passing over quoted strings and comments and tracking each statement's first
 * line. ExecuteScript runs them one by one through a single statement object and a transaction it
 * starts only when needed. Client commands of isql are skipped or applied, and DDL is committed at
 * once while AUTODDL is on. Any error rolls back the open work and is raised again with the script
 * name and line.
 */
#include "platform/firebird/ibscript.h"

#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/iberror.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace {

std::string Upper(std::string s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string Trim(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Splits at whitespace, so a quoted text with spaces becomes several words.
std::vector<std::string> Words(const std::string &s)
{
    std::istringstream in(s);
    std::vector<std::string> words;
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

// The statement without its leading comments, for telling what kind it is.
std::string StripLeadingComments(const std::string &text)
{
    size_t i = 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
        } else if (text.compare(i, 2, "--") == 0) {
            size_t e = text.find('\n', i);
            // An unclosed block comment, or a line comment at the very end, swallows the rest and
            // leaves an empty text.
            i = e == std::string::npos ? text.size() : e + 1;
        } else if (text.compare(i, 2, "/*") == 0) {
            size_t e = text.find("*/", i + 2);
            i = e == std::string::npos ? text.size() : e + 2;
        } else {
            break;
        }
    }
    return text.substr(i);
}

}  // namespace

std::vector<TIBScriptStatement> SplitSQLScript(const std::string &script)
{
    std::vector<TIBScriptStatement> result;
    std::string terminator = ";";
    std::string current;
    int line = 1;
    int startLine = 1;
    bool started = false;
    size_t i = 0;
    const size_t n = script.size();
    // Called at each terminator and at the end; a statement that holds only comments or blanks
    // adds nothing.
    auto finish = [&] {
        std::string text = Trim(current);
        current.clear();
        started = false;
        std::string stripped = StripLeadingComments(text);
        std::string bare = Trim(stripped);
        if (bare.empty())
            return;
        // The line of the statement itself, not of the comments before it.
        for (size_t k = 0; k < text.size() - stripped.size(); ++k)
            startLine += text[k] == '\n';
        std::vector<std::string> words = Words(bare);
        // Example: with ";" in force, "SET TERM ^ ;" arrives here as "SET TERM ^", so the
        // terminator becomes "^"; "SET TERM ; ^" later switches back.
        if (words.size() >= 2 && Upper(words[0]) == "SET" && Upper(words[1]) == "TERM") {
            // "SET TERM ^ ;" ends with the old terminator, already cut off.
            if (words.size() < 3)
                throw EIBError(0, 0, "SET TERM without a terminator (line " + std::to_string(startLine) + ")");
            terminator = words[2];
            return;
        }
        result.push_back({bare, startLine});
    };
    while (i < n) {
        char c = script[i];
        // startLine is taken at the first non-blank character, which may start a comment; finish
        // then moves it past such comments.
        if (!started && !std::isspace(static_cast<unsigned char>(c))) {
            started = true;
            startLine = line;
        }
        // Checked before quotes and comments, but those branches consume their whole span, so a
        // terminator inside them is never seen.
        if (script.compare(i, terminator.size(), terminator) == 0) {
            i += terminator.size();
            finish();
            continue;
        }
        if (c == '\'' || c == '"') {
            size_t j = i + 1;
            // A doubled quote stands for one and does not close the string; an unclosed string
            // runs to the end of the script.
            while (j < n) {
                if (script[j] == c) {
                    if (j + 1 < n && script[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            j = std::min(j + 1, n);
            for (size_t k = i; k < j; ++k)
                line += script[k] == '\n';
            current.append(script, i, j - i);
            i = j;
        } else if (c == '-' && i + 1 < n && script[i + 1] == '-') {
            // Stops before the line break, so the plain branch below counts it.
            size_t j = script.find('\n', i);
            j = j == std::string::npos ? n : j;
            current.append(script, i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < n && script[i + 1] == '*') {
            size_t j = script.find("*/", i + 2);
            j = j == std::string::npos ? n : j + 2;
            for (size_t k = i; k < j; ++k)
                line += script[k] == '\n';
            current.append(script, i, j - i);
            i = j;
        } else {
            line += c == '\n';
            current += c;
            ++i;
        }
    }
    finish();
    return result;
}

TIBScript::TIBScript(const std::shared_ptr<TIBDatabase> &database) : database_(database)
{
}

void TIBScript::ExecuteScript(const std::string &script, const std::string &scriptName)
{
    if (!database_)
        IBClientError("TIBScript: no database");
    database_->CheckActive();
    std::vector<TIBScriptStatement> statements;
    try {
        statements = SplitSQLScript(script);
    } catch (const EIBError &e) {
        // Splitting errors, such as SET TERM without a terminator, get the script name in front.
        throw EIBError(0, 0, scriptName + ": " + e.what());
    }
    auto transaction = std::make_shared<TIBTransaction>(database_);
    TIBSQL sql(database_, transaction);
    sql.SetParamCheck(false);
    bool autoDdl = true;
    for (const TIBScriptStatement &statement : statements) {
        // Only the first 200 characters, upper-cased, decide the kind of statement.
        std::vector<std::string> words = Words(Upper(statement.text.substr(0, 200)));
        std::string first = words.empty() ? "" : words[0];
        std::string second = words.size() > 1 ? words[1] : "";
        try {
            // isql display settings have no effect here and are skipped.
            if (first == "SET" && (second == "NAMES" || second == "ECHO" || second == "BAIL" || second == "LIST" ||
                                   second == "STATS" || second == "PLAN" || second == "HEADING")) {
                continue;
            }
            if (first == "SET" && second == "SQL") {
                if (words.size() < 4 || words[2] != "DIALECT" || words[3] != "3")
                    IBClientError("only SQL dialect 3 is supported");
                continue;
            }
            if (first == "SET" && second == "AUTODDL") {
                // A bare SET AUTODDL means ON; any third word other than ON turns it off.
                autoDdl = words.size() < 3 || words[2] == "ON";
                continue;
            }
            if (first == "COMMIT") {
                if (transaction->InTransaction())
                    transaction->Commit();
                continue;
            }
            // ROLLBACK TO SAVEPOINT does not match here and runs as an ordinary statement.
            if (first == "ROLLBACK" && (words.size() == 1 || second == "WORK")) {
                if (transaction->InTransaction())
                    transaction->Rollback();
                continue;
            }
            if (first == "CONNECT" || (first == "CREATE" && (second == "DATABASE" || second == "SCHEMA")))
                IBClientError("CONNECT and CREATE DATABASE are not run by the script runner");
            // The transaction starts only when a statement must run, so a COMMIT between
            // statements leaves nothing open.
            if (!transaction->InTransaction())
                transaction->StartTransaction();
            sql.SetSQL(statement.text);
            sql.Prepare();
            bool ddl = sql.SQLType() == SQLDDL;
            sql.ExecQuery();
            sql.Close();
            sql.FreeHandle();
            // With AUTODDL on, each DDL statement is committed at once, together with all the work
            // since the last commit.
            if (ddl && autoDdl)
                transaction->Commit();
        } catch (const EZvoError &e) {
            sql.FreeHandle();
            // A failed rollback is ignored, so the original error is the one raised.
            if (transaction->InTransaction()) {
                try {
                    transaction->Rollback();
                } catch (const std::exception &) {
                }
            }
            const auto *ib = dynamic_cast<const EIBError *>(&e);
            // The codes of an EIBError are kept; any other EZvoError gets 0 for both.
            throw EIBError(ib ? ib->SQLCode() : 0, ib ? ib->IBErrorCode() : 0,
                           scriptName + " line " + std::to_string(statement.line) + ": " + e.what());
        }
    }
    // Work still open at the end is committed.
    if (transaction->InTransaction())
        transaction->Commit();
}

void TIBScript::ExecuteFile(const std::string &fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        IBClientError("Cannot read the script " + fileName);
    std::ostringstream text;
    text << in.rdbuf();
    // Only the part after the last slash or backslash names the script in messages.
    std::string name = fileName.substr(fileName.find_last_of("/\\") == std::string::npos
                                           ? 0
                                           : fileName.find_last_of("/\\") + 1);
    ExecuteScript(text.str(), name);
}
