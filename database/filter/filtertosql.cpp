/*
 * Turns what a user types into one field's filter into a condition on that field's column.
 * FilterToSQL replaces @variables, picks a kind for the field (text, number or date), may wrap the
 * column for a comparison without case and accents, maps ',' to '|' and '*' to '&', and rewrites
 * ranges. TFilterWalk then reads the text one character at a time, building the SQL form and the
 * bracket form side by side; each term repeats the column, and each value closes into a literal. A
 * component-set dataset gets the SQL form with its dates converted, any other dataset the bracket
 * form.
 */
#include "database/filter/filtertosql.h"

#include "base/core/trace.h"
#include "base/text/valueconversions.h"
#include "base/text/variables.h"
#include "database/dataset/zvoibstringfield.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/ibcustomdataset.h"

#include <exception>

namespace {

// The kind decides the implied operator and the quoting: text gets LIKE with a trailing %, number
// and date get "=", and only numbers go unquoted.
enum TFilterKind { fkText, fkNumber, fkDate };

const std::string kInvQuestion = "\xC2\xBF";  // "¿" in UTF-8

// A field not found is treated as text; Booleans count as numbers, so their values go unquoted.
TFilterKind KindOf(const TField *field)
{
    if (!field)
        return fkText;
    switch (field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftBoolean:
    case ftFloat:
    case ftBCD:
        return fkNumber;
    case ftDate:
    case ftTime:
    case ftDateTime:
        return fkDate;
    default:
        return fkText;
    }
}

// Doubles each single quote, so O'Brien becomes O''Brien inside the literal and does not end it.
std::string DoubleQuotes(const std::string &s)
{
    std::string r;
    r.reserve(s.size() + 2);
    for (char c : s) {
        r += c;
        if (c == '\'')
            r += '\'';
    }
    return r;
}

// A plain decimal number: optional sign, digits, at most one point, digits on some side.
bool IsPlainNumber(const std::string &s)
{
    // Examples: "-3.5", ".5" and "7." pass; "+", ".", "1e3" and "1 2" fail.
    size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        ++i;
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9')
            digits = true;
        else if (s[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

// Trims only spaces, not tabs; an all-space text gives empty, which IsPlainNumber rejects.
std::string TrimBlanks(const std::string &s)
{
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Ranges "a..b" become ">=a&<=b", "..b" becomes "<=b".
std::string RewriteRanges(std::string text)
{
    // Each pass replaces the first ".." and all text after it, the term starting after the nearest
    // '&' or '|' to its left: "x|3..7" becomes "x|>=3&<=7", and "1..5|9" gives ">=1&<=5|9", a
    // later range being handled on the next pass.
    for (;;) {
        size_t dots = text.find("..");
        if (dots == std::string::npos)
            return text;
        // With the dots at index 0 there is no text to the left; the search result is then ignored
        // and the term starts at 0.
        size_t start = text.find_last_of("&|", dots == 0 ? std::string::npos : dots - 1);
        start = (dots == 0 || start == std::string::npos) ? 0 : start + 1;
        const std::string lower = text.substr(start, dots - start);
        const std::string upper = text.substr(dots + 2);
        std::string term = lower.empty() ? "<=" + upper : ">=" + lower + "&<=" + upper;
        text = text.substr(0, start) + term;
    }
}

class TFilterWalk {
public:
    TFilterWalk(TFilterKind kind, const std::string &column) : kind_(kind), column_(column)
    {
        sql_ = column;
        brk_ = "[" + column + "]";
        // termStart_ marks the end of the current term's column in sql_, so an empty-quote term
        // can be cut back to it.
        termStart_ = sql_.size();
    }

    void Run(const std::string &text)
    {
        std::string prev;
        size_t i = 0;
        while (i < text.size()) {
            // The two-byte inverted question mark is read as one unit; every other byte is read
            // alone, so other multibyte characters pass byte by byte into the value.
            std::string ch = text.compare(i, kInvQuestion.size(), kInvQuestion) == 0 ? kInvQuestion : text.substr(i, 1);
            i += ch.size();
            // A space outside a value acts as '?', a contains-match: " ana" on a text field gives
            // LIKE '%ana%'. Right after an operator or mark the space becomes the value's first
            // character instead, and inside a value it stays part of it.
            if (ch == " " && !open_ && prev != "<" && prev != "=" && prev != ">" && prev != "?" && prev != kInvQuestion)
                ch = "?";
            // Inside a value only "&" and "|" end it: an operator there could only make the
            // statement malformed, so it is taken as part of the value (and of its literal).
            const bool connector = ch == "&" || ch == "|";
            const bool mark = ch == "<" || ch == "=" || ch == ">" || ch == "?" || ch == kInvQuestion;
            if (connector || (mark && !open_)) {
                // A connector or mark first closes any open value, writing its literal to both
                // forms.
                CloseValue(false);
                if (ch == "&" || ch == "|") {
                    const std::string word = ch == "&" ? " and " : " or ";
                    // Each connector starts a new term that repeats the column; termStart_ moves
                    // to that column's end and the term's operator text is reset.
                    sql_ += word + column_;
                    brk_ += word + "[" + column_ + "]";
                    termStart_ = sql_.size();
                    opText_.clear();
                } else if (ch == "?") {
                    // A doubled mark means the same as one; it is not written into the statement.
                    question_ = true;
                    like_ = true;
                } else if (ch == kInvQuestion) {
                    inverted_ = true;
                    notLike_ = true;
                } else {
                    // Comparison characters go straight into both forms, so "<>" is written in two
                    // steps; operator_ keeps OpenValue from adding an implied operator, and "<5"
                    // on a number field gives COL<5.
                    Append(ch);
                    opText_ += ch;
                    operator_ = true;
                }
            } else {
                if (!open_)
                    OpenValue();
                // Value characters, operators typed inside a value included, collect in raw_ until
                // a connector or the end; question_ and inverted_ are cleared only after OpenValue
                // has read them.
                raw_ += ch;
                operator_ = false;
                question_ = inverted_ = false;
            }
            prev = ch;
        }
        // Only the final value may take the empty-quote IS NULL form.
        CloseValue(true);
    }

    std::string Sql() const { return sql_; }
    std::string Bracket() const { return brk_; }

private:
    void Append(const std::string &s)
    {
        sql_ += s;
        brk_ += s;
    }

    // Picks the operator when none was typed: "?" gives LIKE, the inverted mark NOT LIKE, a text
    // field an implied LIKE with trailing %, anything else "=". Example: "ana" on a text column
    // gives COL LIKE 'ana%'; "5" on a number column gives COL=5.
    void OpenValue()
    {
        open_ = true;
        raw_.clear();
        impliedLike_ = false;
        impliedEq_ = false;
        if (!operator_) {
            if (question_)
                Append(" LIKE ");
            else if (inverted_)
                Append(" NOT LIKE ");
            else if (kind_ == fkText) {
                Append(" LIKE ");
                like_ = true;
                impliedLike_ = true;
            } else {
                Append("=");
                impliedEq_ = true;
            }
        }
        leadPct_ = question_ || inverted_;
        // A value after a mark gets a leading % and so is always quoted; a number field's value
        // otherwise stays unquoted and is checked in CloseValue.
        quoted_ = leadPct_ || kind_ != fkNumber;
    }

    void CloseValue(bool atEnd)
    {
        if (!open_)
            return;
        // The trailing % follows any LIKE or NOT LIKE, whether marked or implied.
        const bool trailPct = like_ || notLike_;
        // Two quotes stand for empty: the last term's "=''" is IS NULL, "<>''" IS NOT NULL.
        if (atEnd && raw_ == "''" && !leadPct_) {
            // An implied LIKE counts as "=" here. sql_ is cut back to the column, dropping " LIKE
            // " or "=", while brk_ keeps its operator and gets '' appended: "''" on a text field
            // gives COL IS NULL in SQL and [COL] LIKE '' in brackets.
            const bool eq = opText_ == "=" || (opText_.empty() && (impliedEq_ || impliedLike_));
            if (eq || opText_ == "<>") {
                std::string sqlTail = eq ? " IS NULL" : " IS NOT NULL";
                if (impliedLike_)
                    sqlTail = "  IS NULL";
                sql_.resize(termStart_);
                sql_ += sqlTail;
                brk_ += "''";
                open_ = false;
                like_ = notLike_ = false;
                return;
            }
        }
        std::string literal;
        std::string bracketLiteral;
        // "?ab" gives '%ab%', while "<ab" on a text field gives 'ab' with no %, since like_ is set
        // only by "?" or an implied LIKE.
        if (quoted_ || trailPct) {
            literal = "'" + std::string(leadPct_ ? "%" : "") + DoubleQuotes(raw_) + std::string(trailPct ? "%" : "") + "'";
            bracketLiteral = literal;
        } else {
            const std::string number = TrimBlanks(raw_);
            if (IsPlainNumber(number)) {
                literal = number;
                bracketLiteral = number;
            } else {
                // Text on a number field: compared with NULL, it matches no row.
                literal = "NULL";
                // The bracket form keeps the typed text, quoted, in place of NULL.
                bracketLiteral = "'" + DoubleQuotes(raw_) + "'";
            }
        }
        sql_ += literal;
        brk_ += bracketLiteral;
        open_ = false;
        like_ = notLike_ = false;
    }

    TFilterKind kind_;
    std::string column_;
    std::string sql_, brk_;
    size_t termStart_ = 0;
    std::string opText_;  // operators written for the current term
    std::string raw_;     // the user's text of the open value
    bool open_ = false, like_ = false, notLike_ = false, operator_ = false;
    bool question_ = false, inverted_ = false;
    bool leadPct_ = false, quoted_ = false, impliedLike_ = false, impliedEq_ = false;
};

}  // namespace

std::string AccentInsensitiveExpr(const TField *field, const std::string &column)
{
    // Only fields whose dataset is a TIBCustomDataSet are wrapped: a string field of size 100
    // gives CAST(col AS VARCHAR(100) CHARACTER SET UTF8) COLLATE UNICODE_CI_AI, while size 0 or
    // another type leaves the column as it is.
    if (!field || !dynamic_cast<const TIBCustomDataSet *>(field->DataSet()))
        return column;
    // UTF8 takes up to four bytes a character: a longer text is compared as a text blob.
    if (field->DataType() == ftString && field->Size > 8191)
        return "CAST(" + column + " AS BLOB SUB_TYPE TEXT CHARACTER SET UTF8) COLLATE UNICODE_CI_AI";
    if (field->DataType() == ftString && field->Size > 0)
        return "CAST(" + column + " AS VARCHAR(" + std::to_string(field->Size) +
               ") CHARACTER SET UTF8) COLLATE UNICODE_CI_AI";
    if (field->DataType() == ftMemo)
        return "CAST(" + column + " AS BLOB SUB_TYPE TEXT CHARACTER SET UTF8) COLLATE UNICODE_CI_AI";
    return column;
}

std::string FilterToSQL(TDataSet *dataSet, const std::string &fieldName, const std::string &column,
                        const std::string &value, bool insensitive)
{
    std::string text;
    try {
        // Variables are replaced first, so their values are read like typed text, commas and
        // ranges included.
        text = ReplaceVariables(value);
    } catch (const std::exception &e) {
        // A malformed variable gives no condition: the caller sees an empty one and says so.
        Trace(tlWarning, std::string("FilterToSQL: ") + e.what());
        return {};
    }
    const TField *field = dataSet ? dataSet->FindField(fieldName) : nullptr;
    const TFilterKind kind = KindOf(field);
    std::string col = column;
    // A TZvoIBStringField with Codigo set keeps its plain column even when insensitive is asked.
    if (insensitive && field) {
        const auto *stringField = dynamic_cast<const TZvoIBStringField *>(field);
        if (!stringField || !stringField->Codigo)
            col = AccentInsensitiveExpr(field, column);
    }
    if (text.empty())
        return {};
    // Commas mean or and asterisks and: "a,b*c" becomes "a|b&c".
    for (char &c : text) {
        if (c == ',')
            c = '|';
        else if (c == '*')
            c = '&';
    }
    text = RewriteRanges(text);
    TFilterWalk walk(kind, col);
    walk.Run(text);
    // If the date conversion throws, the unconverted SQL is returned and a warning is traced.
    if (dynamic_cast<TIBCustomDataSet *>(dataSet)) {
        try {
            return ConvertSQLDates(walk.Sql(), true);
        } catch (const std::exception &e) {
            Trace(tlWarning, std::string("FilterToSQL: ") + e.what());
            return walk.Sql();
        }
    }
    return walk.Bracket();
}
