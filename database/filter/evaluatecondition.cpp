/*
 * Parses and evaluates a filter condition in one pass over its text, against the current record of
 * a dataset. TConditionEval::Run pulls tokens from Next, which reads values at once: a field's
 * current value, a quoted text, a number, or a parenthesised part evaluated by a nested
 * TConditionEval one level deeper. Run gathers a left value, an operator and a right value and
 * reduces them with Compare, or with InList for IN. AND, OR and NOT hand all the remaining text to
 * a nested evaluator and combine its Boolean with the result so far. Nested evaluators share the
 * dataset and count depth_, and syntax faults raise through Fail.
 */
#include "database/filter/evaluatecondition.h"

#include "base/core/formatsettings.h"
#include "base/core/zvoexception.h"
#include "base/text/strutils.h"
#include "base/text/valueconversions.h"
#include "base/text/wordscan.h"
#include "platform/dataset/dataset.h"

#include <exception>

namespace {

// Token kinds Next can return; tkList comes back only when Next is asked not to evaluate a
// parenthesis, which Run does just after IN.
enum TTokenKind { tkEnd, tkValue, tkCompare, tkIn, tkAnd, tkOr, tkNot, tkList };

struct TToken {
    TTokenKind kind = tkEnd;
    TZvoVariant value;
    std::string text;   // operator or word as written; a list's inner text
    size_t next = 0;    // index after the token
};

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Every syntax error goes through here, so each message carries the whole condition text; Detail
// brings its own leading space or period.
[[noreturn]] void Fail(const std::string &condition, const std::string &detail)
{
    throw EZvoError("Error de sintaxis para la condición '" + condition + "'" + detail);
}

// Used for double-quoted names, which must name a field: unlike a bare word, a missing field is an
// error, and so is a null dataset.
TZvoVariant FieldValue(TDataSet *dataSet, const std::string &condition, const std::string &name)
{
    TField *field = dataSet ? dataSet->FindField(name) : nullptr;
    if (!field)
        Fail(condition, " (no existe el campo " + name + ").");
    return field->Value();
}

// The word NULL in any case becomes a null value, bare or in single quotes, so a quoted 'null'
// cannot be told from the bare word; any other text stays text.
TZvoVariant TextValue(const std::string &text)
{
    if (UpperCase(text) == "NULL")
        return TZvoVariant::Null();
    return TZvoVariant(text);
}

// Parentheses, AND, OR and NOT each evaluate their part one level deeper; the stack bounds
// how deep a condition may go.
constexpr int kMaxDepth = 200;

// Holds one level of the condition: each parenthesis and each AND, OR or NOT builds a fresh
// instance on a substring with depth_ one higher, so the state kept in Run belongs to one level
// only.
class TConditionEval {
public:
    TConditionEval(TDataSet *dataSet, const std::string &condition, int depth = 0)
        : dataSet_(dataSet), cond_(condition), depth_(depth)
    {
    }

    TZvoVariant Run()
    {
        // The top level is depth 0, so the 201st nested level fails here before reading any token.
        if (depth_ > kMaxDepth)
            Fail(cond_, " (demasiados niveles).");
        // left and right collect the operands of one comparison; result holds the value of the
        // last finished comparison, IN or logical part, and each flag says whether its variant has
        // been filled.
        TZvoVariant result, left, right;
        bool hasResult = false, hasLeft = false, hasRight = false;
        std::string op;
        size_t pos = 0;
        for (;;) {
            TToken t = Next(pos, true);
            if (t.kind == tkEnd)
                break;
            pos = t.next;
            switch (t.kind) {
            case tkValue:
                if (!hasLeft) {
                    left = t.value;
                    hasLeft = true;
                } else if (!hasRight) {
                    right = t.value;
                    hasRight = true;
                } else {
                    // A third value with no operator, as in "A B C", fails here; "A B" gets past
                    // this point but fails the final pending check.
                    Fail(cond_, " (valor sin operador " + VariantToText(t.value, true) + ").");
                }
                break;
            case tkCompare:
            case tkIn:
                // One operator per comparison: "A = < B" fails on the "<".
                if (!op.empty())
                    Fail(cond_, " (operador " + t.text + " mal colocado).");
                op = t.kind == tkIn ? "IN" : t.text;
                break;
            case tkAnd:
            case tkOr:
            case tkNot: {
                // A connector needs nothing pending; everything after it, its own connectors
                // included, is evaluated as one right operand by a nested evaluator.
                if (hasLeft || hasRight || !op.empty())
                    Fail(cond_, " (operador " + t.text + " mal colocado).");
                const std::string rest = cond_.substr(pos);
                TZvoVariant restValue = TConditionEval(dataSet_, rest, depth_ + 1).Run();
                if (restValue.VarType() != varBoolean)
                    Fail(cond_, " (parte '" + rest + "' no es boolean).");
                if (t.kind == tkNot) {
                    // NOT must open its part: "NOT A=1" negates the rest, while "A=1 NOT B=2"
                    // already has a result and fails.
                    if (hasResult)
                        Fail(cond_, " (NOT mal colocado).");
                    result = TZvoVariant(!restValue.AsBoolean());
                } else {
                    if (!hasResult || result.VarType() != varBoolean)
                        Fail(cond_, " (izquierdo de " + t.text + " no es boolean).");
                    result = t.kind == tkAnd ? TZvoVariant(result.AsBoolean() && restValue.AsBoolean())
                                             : TZvoVariant(result.AsBoolean() || restValue.AsBoolean());
                }
                hasResult = true;
                // The nested evaluator used up the rest of the text, so the loop ends on the next
                // token read.
                pos = cond_.size();
                break;
            }
            default:
                break;
            }
            // Once a left value and IN are both present, the following parenthesis is read
            // unevaluated as a list: "A IN (1,2)" is true when A equals either item.
            if (hasLeft && op == "IN") {
                if (hasResult)
                    Fail(cond_, " (operador IN mal colocado).");
                TToken list = Next(pos, false);
                if (list.kind != tkList)
                    Fail(cond_, " (lista de valores del operador IN).");
                pos = list.next;
                result = TZvoVariant(InList(left, list.text));
                hasResult = true;
                hasLeft = false;
                op.clear();
            } else if (hasLeft && hasRight && !op.empty()) {
                if (hasResult)
                    Fail(cond_, " (operador " + op + " mal colocado).");
                result = TZvoVariant(Compare(left, right, op));
                hasResult = true;
                hasLeft = hasRight = false;
                op.clear();
            }
        }
        // A lone value, such as a bare field name or "(A=1)", becomes the result as it is, not
        // necessarily a Boolean; an empty text leaves result unassigned.
        if (hasLeft && !hasResult) {
            result = left;
            hasResult = true;
            hasLeft = false;
        }
        // Anything still pending fails: "A =" leaves an operator, and "A = 1 2" leaves the 2 as a
        // left value beside a finished result.
        if (hasLeft || hasRight || !op.empty())
            Fail(cond_, ".");
        return result;
    }

private:
    // The token at Pos; with Evaluate, a parenthesis is evaluated as a sub-condition,
    // otherwise it is handed back as a list.
    TToken Next(size_t pos, bool evaluate)
    {
        TToken t;
        while (pos < cond_.size() && IsBlank(cond_[pos]))
            ++pos;
        // At the end the token stays tkEnd with next 0, and Run stops on tkEnd before it uses
        // next.
        if (pos >= cond_.size())
            return t;
        const char c = cond_[pos];
        if (c == '(') {
            // Called with the 1-based position just after "("; for "(a)" at index 0, close is 3
            // and inner is "a".
            const int close = FindMatchingBracket(cond_, static_cast<int>(pos) + 1, false, sfString);
            const std::string inner = cond_.substr(pos + 1, close - 1 - (pos + 1));
            t.next = close;  // close is 1-based: the index after ")"
            if (evaluate) {
                t.kind = tkValue;
                // The parenthesised part is evaluated at once, so "(A=1)" reaches Run as a
                // finished value.
                t.value = TConditionEval(dataSet_, inner, depth_ + 1).Run();
            } else {
                t.kind = tkList;
                t.text = inner;
            }
            return t;
        }
        if (IsLetter(c)) {
            size_t e = pos;
            while (e < cond_.size() && (IsLetter(cond_[e]) || IsDigit(cond_[e])))
                ++e;
            const std::string word = cond_.substr(pos, e - pos);
            const std::string upper = UpperCase(word);
            t.next = e;
            t.text = upper;
            if (upper == "IN")
                t.kind = tkIn;
            else if (upper == "AND")
                t.kind = tkAnd;
            else if (upper == "OR")
                t.kind = tkOr;
            else if (upper == "NOT")
                t.kind = tkNot;
            else {
                t.kind = tkValue;
                // A bare word is the field's current value when the dataset has such a field, else
                // its own text: in "ESTADO = ACTIVO" with no field ACTIVO, the right side is the
                // text ACTIVO.
                if (dataSet_ && dataSet_->FindField(word))
                    t.value = dataSet_->FindField(word)->Value();
                else
                    t.value = TextValue(word);
            }
            return t;
        }
        if (c == '\'' || c == '"') {
            int p = static_cast<int>(pos) + 1;
            // The arithmetic takes p as 1-based, just past the closing quote: for 'ab' at index 0,
            // p is 5, inner is the two characters ab and next is 4.
            SkipStringOrComment(cond_, p, c == '\'' ? sfString : sfQuotedIdentifier);
            const std::string inner = cond_.substr(pos + 1, p - pos - 3);
            t.next = p - 1;
            t.kind = tkValue;
            t.value = c == '\'' ? TextValue(inner) : FieldValue(dataSet_, cond_, inner);
            return t;
        }
        // A number starts with a minus, point or digit and takes digits and at most one point; a
        // minus only leads, so "-" or "." alone fails TryStrToFloat and reports its 1-based
        // position.
        if (c == '-' || c == '.' || IsDigit(c)) {
            size_t e = pos + 1;
            bool point = c == '.';
            while (e < cond_.size() && (IsDigit(cond_[e]) || (cond_[e] == '.' && !point))) {
                if (cond_[e] == '.')
                    point = true;
                ++e;
            }
            double number = 0;
            if (!TryStrToFloat(cond_.substr(pos, e - pos), number))
                Fail(cond_, " (" + std::to_string(pos + 1) + ").");
            t.kind = tkValue;
            t.value = TZvoVariant(number);
            t.next = e;
            return t;
        }
        if (c == '<' || c == '=' || c == '>') {
            size_t e = pos + 1;
            // A second '=' or '>' joins the first, giving <=, <> and >=, and also ==, => or >>,
            // which Compare rejects as unknown.
            if (e < cond_.size() && (cond_[e] == '=' || cond_[e] == '>'))
                ++e;
            t.kind = tkCompare;
            t.text = cond_.substr(pos, e - pos);
            t.next = e;
            return t;
        }
        // Any other character, such as '!' or ',', fails with its 1-based position.
        Fail(cond_, " (" + std::to_string(pos + 1) + ").");
    }

    // Reads the list text itself rather than through Next, so bare words here are always texts,
    // never field values, and nested parentheses are refused. Scanning goes on after a match, so
    // every item is still checked for syntax.
    bool InList(const TZvoVariant &left, const std::string &list)
    {
        size_t pos = 0;
        bool found = false;
        while (pos < list.size()) {
            const char c = list[pos];
            if (IsBlank(c) || c == ',') {
                ++pos;
                continue;
            }
            TZvoVariant item;
            if (c == '\'') {
                int p = static_cast<int>(pos) + 1;
                SkipStringOrComment(list, p, sfString);
                item = TextValue(list.substr(pos + 1, p - pos - 3));
                pos = p - 1;
            } else if (IsLetter(c)) {
                size_t e = pos;
                while (e < list.size() && (IsLetter(list[e]) || IsDigit(list[e])))
                    ++e;
                item = TextValue(list.substr(pos, e - pos));
                pos = e;
            } else if (c == '-' || c == '.' || IsDigit(c)) {
                size_t e = pos + 1;
                bool point = c == '.';
                while (e < list.size() && (IsDigit(list[e]) || (list[e] == '.' && !point))) {
                    if (list[e] == '.')
                        point = true;
                    ++e;
                }
                double number = 0;
                if (!TryStrToFloat(list.substr(pos, e - pos), number))
                    Fail(cond_, " (" + list + ").");
                item = TZvoVariant(number);
                pos = e;
            } else {
                Fail(cond_, " (" + list + ").");
            }
            if (!found && Equal(left, item))
                found = true;
        }
        return found;
    }

    // Two nulls are equal, so "A = NULL" is true when A is null; a null against any other value is
    // unequal, and "<>" then gives true.
    static bool Equal(const TZvoVariant &a, const TZvoVariant &b)
    {
        if (a.IsNull() || b.IsNull())
            return a.IsNull() && b.IsNull();
        try {
            // The variant comparison may throw for types it cannot compare; that counts as
            // unequal.
            return a == b;
        } catch (const std::exception &) {
            return false;  // values that do not compare are not equal
        }
    }

    // Order of two values that are not null: as numbers when both read as numbers, else as texts.
    static int Order(const TZvoVariant &a, const TZvoVariant &b)
    {
        // Example: the texts '10' and '9' both parse, so they compare as numbers and 10 is above
        // 9; '10' against 'abc' compares as texts.
        double x = 0, y = 0;
        const bool na = a.IsNumeric() || a.VarType() == varDate || (a.IsString() && TryStrToFloat(a.AsString(), x));
        const bool nb = b.IsNumeric() || b.VarType() == varDate || (b.IsString() && TryStrToFloat(b.AsString(), y));
        if (na && nb) {
            // A text uses the number parsed above; any other value, dates included, is read with
            // AsDouble.
            x = a.IsString() ? x : a.AsDouble();
            y = b.IsString() ? y : b.AsDouble();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const std::string s = a.AsString(), u = b.AsString();
        return s < u ? -1 : (s > u ? 1 : 0);
    }

    bool Compare(const TZvoVariant &a, const TZvoVariant &b, const std::string &op)
    {
        if (op == "=")
            return Equal(a, b);
        if (op == "<>")
            return !Equal(a, b);
        if (op != "<" && op != "<=" && op != ">" && op != ">=")
            Fail(cond_, " (operador " + op + " desconocido).");
        // A null is never below, above nor equal to anything in an ordering.
        if (a.IsNull() || b.IsNull())
            return false;
        const int o = Order(a, b);
        if (op == "<")
            return o < 0;
        if (op == "<=")
            return o <= 0;
        if (op == ">")
            return o > 0;
        return o >= 0;
    }

    TDataSet *dataSet_;
    std::string cond_;
    int depth_;
};

}  // namespace

// Starts a top-level evaluator at depth 0; errors raised through Fail reach the caller as
// EZvoError.
void EvaluateCondition(TDataSet *dataSet, const std::string &condition, TZvoVariant &result)
{
    result = TConditionEval(dataSet, condition).Run();
}
