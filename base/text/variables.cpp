/*
 * Keeps a process-wide table of NAME=value lines behind one mutex, where each entry may own an
 * attached object, and expands @NAME references in text from it. Every access goes through Table()
 * and takes the table's lock. ReplaceVariables reads values only through GetVariable, so it locks
 * once for each name rather than across the whole text.
 */
#include "base/text/variables.h"
#include "base/text/strutils.h"

#include "base/text/valueconversions.h"
#include "base/core/zvodatetime.h"
#include "base/core/zvoexception.h"
#include "base/core/zvostringlist.h"

#include <mutex>

namespace {

struct TVariableTable {
    std::mutex lock;
    TStringList list;
    // Under the lock.
    void Clear()
    {
        // Each attached object is deleted and its slot nulled before the lines are removed.
        for (int i = 0; i < list.Count(); ++i) {
            delete list.Objects(i);
            list.PutObject(i, nullptr);
        }
        list.Clear();
    }
    // This runs at static destruction without taking the lock.
    ~TVariableTable() { Clear(); }
};

TVariableTable &Table()
{
    // The table is built on first use, and C++ makes that initialisation thread-safe.
    static TVariableTable table;
    return table;
}

bool IsNameChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

}  // namespace

void SetVariable(const std::string &name, const std::string &value, TObject *obj)
{
    std::string n = UpperCase(name);
    std::string line = n + "=" + Trim(value);
    TVariableTable &t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    // Lookup uses the upper-cased name, so names that differ only by case share one entry.
    int i = t.list.IndexOfName(n);
    if (i < 0)
        i = t.list.Add(line);
    else
        t.list.Put(i, line);
    if (obj)
        t.list.PutObject(i, obj);
}

std::string GetVariable(const std::string &name)
{
    std::string n = UpperCase(name);
    TVariableTable &t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    int i = t.list.IndexOfName(n);
    return i < 0 ? std::string() : t.list.ValueFromIndex(i);
}

void ClearVariables()
{
    TVariableTable &t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.Clear();
}

std::string ReplaceVariables(const std::string &text)
{
    std::string result, name, expression;
    bool inName = false, inDate = false;
    // Example: with X set to 5, "Hoy @X." gives "Hoy 5.". The '@' opens the name and 'X' is
    // collected; '.' then ends it, appends 5, and is copied itself.
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '@') {
            if (inName)
                throw EZvoError("Error de sintaxis en el variable " + text);
            inName = true;
            name.clear();
            continue;
        }
        if (inName) {
            if (IsNameChar(c)) {
                name += c;
                continue;
            }
            inName = false;
            if (name == "FECHA_ACTUAL" && c == '(') {
                inDate = true;
                expression.clear();
                continue;
            }
            if (!inDate)
                result += GetVariable(name);
            // The character that ended the name is text of its own: handled below, not lost.
        }
        if (!inDate) {
            result += c;
        } else if (c != ')') {
            expression += c;
        } else {
            if (name != "FECHA_ACTUAL") {
                result += GetVariable(name);
            } else {
                TDateTime work = 0;
                // The collected text is wrapped as FE(...) so that ParseFecha reads it with prefix
                // FE against the current moment.
                result += ParseFecha("FE(" + expression + ")", work, "FE", Now());
            }
            inDate = false;
        }
    }
    // A name that runs to the end of the text is still replaced, but an unclosed @FECHA_ACTUAL(
    // loses everything after it.
    if (inName)
        result += GetVariable(name);
    return result;
}
