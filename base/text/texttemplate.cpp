/*
 * Expands a text template in two passes: ProcessIfdefBlocks keeps or drops {IFDEF
 * condition}…{ELSE}…{ENDIF} blocks by testing each condition against a record's fields and a
 * parameter list, then ExpandTemplateVariables replaces {…} and #… variables with formatted field
 * or parameter values. Block markers are indexed once per text by TBlockMarkers, and blocks are
 * resolved from a stack of ranges rather than by recursion. Variable expansion walks the text
 * once; a text value longer than its line or width leaves its remainder as a shared text and
 * offset, shown later on continuation lines built from the template line that follows a backslash
 * line break. Output size is checked against kMaxTemplateOutput as it grows, and malformed
 * templates raise EZvoError.
 */
#include "base/text/texttemplate.h"

#include "base/core/formatsettings.h"
#include "base/core/zvoexception.h"
#include "base/core/zvostringlist.h"
#include "base/text/strutils.h"
#include "base/text/templateformat.h"
#include "base/text/textlists.h"
#include "base/text/valueconversions.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace {

bool IsUpperAscii(char c)
{
    return c >= 'A' && c <= 'Z';
}

// Upper-cases ASCII letters only and leaves every other byte as it is, so marker matching does not
// depend on the locale.
char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Compared as unsigned, so each byte from 0 to 32 (control characters and the blank) counts, while
// bytes above 127 do not.
bool IsControlOrBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

// True when Marker (upper case) stands at Pos of Text, compared upper-cased, before End.
bool MarkerAt(const std::string &text, size_t pos, size_t end, const char *marker)
{
    // Stops at the marker's terminating zero; a marker that would run past End fails instead of
    // reading beyond it, so "{ifdef x}" matches "{IFDEF " but a text ending in "{IFD" does not.
    for (size_t i = 0; marker[i]; ++i)
        if (pos + i >= end || UpperAscii(text[pos + i]) != marker[i])
            return false;
    return true;
}

[[noreturn]] void RaiseOutputSize()
{
    // The shift by 20 divides the limit by 1048576 to state it in megabytes.
    throw EZvoError("La plantilla produce un texto de más de " + std::to_string(kMaxTemplateOutput >> 20) + " MB.");
}

void CheckOutputSize(const std::string &text)
{
    // Called after appends so that a runaway expansion stops with an error instead of exhausting
    // memory.
    if (text.size() > kMaxTemplateOutput)
        RaiseOutputSize();
}

int FindFieldExact(const ITemplateRecord &record, const std::string &name)
{
    // A field matches when its stored name, compared as stored, equals Name upper-cased, or when
    // its display label equals Name unchanged; the first match wins and -1 means none, so the
    // caller falls back to parameters.
    const std::string upper = UpperCase(name);
    for (int i = 0; i < record.FieldCount(); ++i)
        if (record.FieldName(i) == upper || record.DisplayLabel(i) == name)
            return i;
    return -1;
}

int FindFieldNoCase(const ITemplateRecord &record, const std::string &name)
{
    // Both sides are upper-cased, so "total" finds a field named "Total"; display labels are not
    // consulted here.
    const std::string upper = UpperCase(name);
    for (int i = 0; i < record.FieldCount(); ++i)
        if (UpperCase(record.FieldName(i)) == upper)
            return i;
    return -1;
}

bool ReadWidth(const std::string &text, const std::string &definition, int &width)
{
    int32_t value = 0;
    // Any text TryStrToInt rejects raises an error naming the whole definition. Negative values
    // pass and leave the value without padding, truncation or wrapping; the function returns true
    // or throws.
    if (!TryStrToInt(text, value))
        throw EZvoError("La longitud no es numérica en la variable " + definition + ".");
    // A width is written out in blanks: one beyond the output limit could only exhaust memory.
    if (value > static_cast<int64_t>(kMaxTemplateOutput))
        RaiseOutputSize();
    width = value;
    return true;
}

// -1, 0 or 1 as A is below, equal to or above B, in the run time's variant order: two texts
// compare byte by byte, anything else as numbers.
int CompareVariants(const TZvoVariant &a, const TZvoVariant &b)
{
    if (a.IsString() && b.IsString()) {
        // std::string::compare orders by byte values, so case matters: "B" sorts before "a".
        const int c = a.AsString().compare(b.AsString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const double x = a.AsDouble(), y = b.AsDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

bool ChooseThen(const std::string &condition, const ITemplateRecord *dataSet, const TStringList *params)
{
    // Tried in this order, and the first one found anywhere in the condition wins, so
    // two-character operators are taken before their one-character parts: "TOTAL >= 10" splits
    // into name "TOTAL", operator ">=" and value "10"; the name is then trimmed and upper-cased.
    static const char *const operators[] = {"<>", ">=", "<=", ">", "<", "="};
    std::string name = condition, value, op;
    for (const char *candidate : operators) {
        const size_t pos = condition.find(candidate);
        if (pos != std::string::npos) {
            op = candidate;
            name = condition.substr(0, pos);
            value = Trim(condition.substr(pos + op.size()));
            break;
        }
    }
    name = UpperCase(Trim(name));

    TTemplateValue subject;
    // A field of the record is looked up without case first; failing that, the parameter's value
    // with quotes stripped is taken as a string, and an empty one becomes Null so it counts as
    // undefined.
    const int field = dataSet ? FindFieldNoCase(*dataSet, name) : -1;
    if (field >= 0) {
        subject = dataSet->FieldValue(field);
    } else {
        const std::string text = params ? StripQuotes(params->Values(name)) : std::string();
        subject.type = tftString;
        subject.value = text.empty() ? TZvoVariant::Null() : TZvoVariant(text);
    }
    // A missing or empty subject makes the condition false whatever the operator, "<>" included.
    if (subject.value.IsEmptyOrNull())
        return false;
    // With no operator, or nothing after it, the condition only asks that the subject have a
    // value.
    if (op.empty() || value.empty())
        return true;
    // The literal is first converted to the subject's field type, so against an integer field
    // "007" becomes 7; parameters are typed tftString, so both sides stay texts and compare byte
    // by byte.
    const int c = CompareVariants(TextToVariantOfType(value, subject.type), subject.value);
    if (op == "=")
        return c == 0;
    if (op == "<>")
        return c != 0;
    if (op == ">=")
        return c >= 0;
    if (op == "<=")
        return c <= 0;
    if (op == ">")
        return c > 0;
    return c < 0;
}

// The block markers of a template, found in one pass, so that every block is split without
// walking its text again however deep blocks nest. Levels are the running count of
// "{IFDEF " minus "{ENDIF}" markers before a position: a walk that starts at level L with
// depth 0 ends at the first "{ENDIF}" at level L, and its depth-0 "{ELSE}" markers are those
// at level L before it. Markers never overlap (each has one "{", its first character), so a
// range that ends at a marker or at the end sees exactly the markers found here.
class TBlockMarkers {
public:
    struct TBlock {
        size_t stop = std::string::npos;  // the closing {ENDIF}, npos when the block runs to the end
        std::vector<size_t> elses;        // its {ELSE} markers at depth 0
    };

    // An {IFDEF records the level before it and raises it; an {ENDIF} records the level it stands
    // at, then lowers it. In "{IFDEF A}x{IFDEF B}y{ENDIF}z{ENDIF}" the first {ENDIF} is filed
    // under level 2 and the second under 1, so A's walk, starting at level 1, stops at the second.
    // Stray {ENDIF} markers can take the level below zero, hence the signed type.
    explicit TBlockMarkers(const std::string &text)
    {
        long level = 0;
        // Positions are pushed in ascending order into every vector, which the binary searches
        // below rely on.
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '{')
                continue;
            if (MarkerAt(text, i, text.size(), "{IFDEF ")) {
                ifdefs_.push_back(i);
                positions_.push_back(i);
                levelBefore_.push_back(level++);
            } else if (MarkerAt(text, i, text.size(), "{ENDIF}")) {
                endifs_[level].push_back(i);
                positions_.push_back(i);
                levelBefore_.push_back(level--);
            } else if (MarkerAt(text, i, text.size(), "{ELSE}")) {
                // An {ELSE} neither changes the level nor enters Positions, as it opens and closes
                // no block.
                elses_[level].push_back(i);
            }
        }
        finalLevel_ = level;
    }

    // The first "{IFDEF " in [Begin, End); npos when none.
    size_t FirstIfdef(size_t begin, size_t end) const
    {
        // Binary search for the first {IFDEF at or after Begin; one at or past End belongs to
        // another range.
        const auto it = std::lower_bound(ifdefs_.begin(), ifdefs_.end(), begin);
        return it != ifdefs_.end() && *it < end ? *it : std::string::npos;
    }

    // The block whose walk starts at Start (after its condition) and may not pass End.
    TBlock Block(size_t start, size_t end) const
    {
        TBlock block;
        // Markers standing at the level found at Start are the depth-0 ones for a walk that begins
        // there.
        const long level = LevelBefore(start);
        const auto endifs = endifs_.find(level);
        if (endifs != endifs_.end()) {
            const auto it = std::lower_bound(endifs->second.begin(), endifs->second.end(), start);
            // An {ENDIF} at or past End lies outside the range, so the block then runs to End.
            if (it != endifs->second.end() && *it < end)
                block.stop = *it;
        }
        // {ELSE} markers count only up to the block's own stop; later ones at the same level
        // belong to following blocks.
        const size_t limit = block.stop == std::string::npos ? end : block.stop;
        const auto elses = elses_.find(level);
        if (elses != elses_.end())
            for (auto it = std::lower_bound(elses->second.begin(), elses->second.end(), start);
                 it != elses->second.end() && *it < limit; ++it)
                block.elses.push_back(*it);
        return block;
    }

private:
    // The level at Pos: "{IFDEF " markers before it minus "{ENDIF}" markers before it.
    long LevelBefore(size_t pos) const
    {
        // The lower bound gives K, the number of markers strictly before Pos; with no marker
        // between them, the level just before marker K is the level at Pos.
        const size_t k = static_cast<size_t>(std::lower_bound(positions_.begin(), positions_.end(), pos) -
                                             positions_.begin());
        // Past the last marker the level is the one the constructor ended with.
        if (k == positions_.size())
            return finalLevel_;
        return levelBefore_[k];
    }

    std::vector<size_t> ifdefs_;
    std::vector<size_t> positions_;  // every {IFDEF and {ENDIF}, in order
    std::vector<long> levelBefore_;  // the level just before each of them
    long finalLevel_ = 0;
    std::unordered_map<long, std::vector<size_t>> endifs_;  // by the level they stand at
    std::unordered_map<long, std::vector<size_t>> elses_;
};

// A text being resolved with its markers; Joins counts the joined Else parts it came from.
struct TTemplateText {
    // Markers is built from Text, which works only because Text is declared before Markers and so
    // is initialized first.
    TTemplateText(std::string value, int joinCount) : text(std::move(value)), markers(text), joins(joinCount) {}
    std::string text;
    TBlockMarkers markers;
    int joins;
};

// What is left of a value for the next continuation line: a shared text from an offset, so
// that wrapping a long value line by line never copies its remainder again and again.
struct TPendingText {
    std::shared_ptr<const std::string> text;
    size_t offset;
};

// A value to write; texts (not null) are held in Text from Offset.
struct TValueRef {
    TTemplateValue value;
    std::shared_ptr<const std::string> text;
    size_t offset = 0;
};

// Non-null text values are copied once into a shared string that every later remainder of the
// value points into; for other values, and for null texts, Text stays empty, which FormatValueRef
// reads as null for text types.
TValueRef MakeRef(TTemplateValue value)
{
    TValueRef ref;
    if (IsTemplateTextType(value.type) && !value.value.IsEmptyOrNull())
        ref.text = std::make_shared<const std::string>(value.value.AsString());
    ref.value = std::move(value);
    return ref;
}

std::string FormatValueRef(const TValueRef &ref, const std::string &format, char alignment, int width,
                           std::vector<TPendingText> &pending, bool &overflow);

struct TExpansion {
    std::string out;
    // The continuation template, padded with blanks so that each overflowing variable sits under
    // the column where its value began.
    std::string continuation;
    // Remainders of overflowing values, in the order their variables were written; the
    // continuation line's variables take them by position.
    std::vector<TPendingText> pending;
    // The last line feed of Out before Scanned (npos: none), found without scanning twice.
    size_t scanned = 0;
    size_t lastLineFeed = std::string::npos;

    // The column at which Out's byte Pos stands, counted from the last line feed before it.
    size_t ColumnAt(size_t pos)
    {
        // Scanning resumes where the previous call stopped, so Pos must not go below an earlier
        // call's Pos; for Out "ab\ncd" and Pos 5 the last line feed is at 2 and the column is 2.
        for (; scanned < pos; ++scanned)
            if (out[scanned] == '\n')
                lastLineFeed = scanned;
        return lastLineFeed == std::string::npos ? pos : pos - lastLineFeed - 1;
    }
};

struct TContext {
    const ITemplateRecord *dataSet;
    const TStringList *params;
};

void Walk(const std::string &text, const TContext &context, int &index, const std::vector<TPendingText> *values,
          TExpansion &result);

// The lines that show the pending values: each line may leave remainders for a next one, so
// they are produced in a loop, never by recursion.
std::string ContinuationLines(std::string continuation, std::vector<TPendingText> pending, const TContext &context)
{
    std::string lines;
    // Each pass walks the continuation template with the remainders as its values, so its
    // variables show the next part of each; a pass that overflows again yields a new template and
    // remainders, and the loop ends once a pass leaves no template or no remainder. Lines are
    // joined by CRLF.
    while (true) {
        TExpansion line;
        // Index restarts at 0 so the first variable of each line takes the first remainder.
        int index = 0;
        Walk(continuation, context, index, &pending, line);
        lines += line.out;
        CheckOutputSize(lines);
        if (line.continuation.empty() || line.pending.empty())
            return lines;
        lines += "\r\n";
        continuation = std::move(line.continuation);
        pending = std::move(line.pending);
    }
}

TValueRef ContinuationValue(const std::vector<TPendingText> &values, int index, const std::string &name,
                            const std::string &text)
{
    // Values are taken only by position, so a continuation line with more variables than
    // remainders raises an error naming the variable and the line.
    if (index < 0 || index >= static_cast<int>(values.size()))
        throw EZvoError("No existe ningún valor para el parámetro " + name + " de la línea de continuación \"" + text +
                        "\".");
    TValueRef ref;
    // A remainder is shown as a string, whatever the type of the value it came from, and shares
    // that value's text from its offset.
    ref.value.type = tftString;
    ref.text = values[static_cast<size_t>(index)].text;
    ref.offset = values[static_cast<size_t>(index)].offset;
    return ref;
}

// Turns the digits after "{$" into raw bytes, two digits each and in either case, so "4142" gives
// the bytes 0x41 and 0x42; an odd count or a non-hex digit raises an error, and no digits give no
// bytes.
std::string HexText(const std::string &digits)
{
    auto bad = [&digits]() {
        return EZvoError("La cadena HEX \"" + digits + "\" está mal formada.");
    };
    if (digits.size() % 2 != 0)
        throw bad();
    std::string out;
    for (size_t i = 0; i < digits.size(); i += 2) {
        int byte = 0;
        for (size_t k = i; k < i + 2; ++k) {
            const char c = UpperAscii(digits[k]);
            int v;
            if (c >= '0' && c <= '9')
                v = c - '0';
            else if (c >= 'A' && c <= 'F')
                v = c - 'A' + 10;
            else
                throw bad();
            byte = byte * 16 + v;
        }
        out += static_cast<char>(byte);
    }
    return out;
}

// Writes one variable: its value formatted, or blanks when it has none; remainders that do
// not fit go to the continuation line under the same column.
void WriteVariable(const TValueRef &value, const std::string &format, char alignment, int width,
                   const std::string &asWritten, int &index, TExpansion &result)
{
    // A tftUnknown value writes Width blanks, or nothing without a positive width, and does not
    // advance Index, so it consumes no continuation value.
    if (value.value.type == tftUnknown) {
        if (width > 0)
            result.out.append(static_cast<size_t>(width), ' ');
        CheckOutputSize(result.out);
        return;
    }
    const size_t start = result.out.size();
    bool overflow = false;
    result.out += FormatValueRef(value, format, alignment, width, result.pending, overflow);
    CheckOutputSize(result.out);
    // Index counts written variables; on continuation lines it selects the remainder each variable
    // shows.
    ++index;
    if (overflow) {
        // The template is padded to the column where this value began and the variable is appended
        // as written, so its remainder prints under it: a value starting at column 10 with an
        // empty template gives ten blanks then, say, "{NAME|20}". A template already past that
        // column gets the variable right after its end.
        const size_t column = result.ColumnAt(start);
        if (result.continuation.size() < column)
            result.continuation.append(column - result.continuation.size(), ' ');
        result.continuation += asWritten;
    }
}

void BraceVariable(const std::string &definition, const std::string &text, const TContext &context, int &index,
                   const std::vector<TPendingText> *values, TExpansion &result)
{
    // {$digits} writes the bytes the hexadecimal digits encode and touches neither Index nor the
    // continuation.
    if (!definition.empty() && definition[0] == '$') {
        result.out += HexText(definition.substr(1));
        CheckOutputSize(result.out);
        return;
    }
    const size_t bar = definition.find('|');
    // Definition reads prefix.name|width|format: "ORD.TOTAL|R10" gives prefix "ORD", name "TOTAL",
    // alignment 'R', width 10 and no format. Width and format are upper-cased, so "l20" works like
    // "L20".
    std::string name = definition.substr(0, bar), widthPart, format;
    if (bar != std::string::npos) {
        const size_t bar2 = definition.find('|', bar + 1);
        widthPart = UpperCase(definition.substr(bar + 1, bar2 == std::string::npos ? std::string::npos : bar2 - bar - 1));
        if (bar2 != std::string::npos)
            format = UpperCase(definition.substr(bar2 + 1));
    }
    std::string prefix;
    const size_t dot = name.find('.');
    if (dot != std::string::npos) {
        prefix = name.substr(0, dot);
        name = name.substr(dot + 1);
    }
    char alignment = 0;
    // A width of -1 means none was given; without a leading L, R, < or > the alignment stays 0 and
    // the value is not padded.
    int width = -1;
    if (!widthPart.empty()) {
        if (widthPart[0] == 'L' || widthPart[0] == 'R' || widthPart[0] == '<' || widthPart[0] == '>') {
            alignment = widthPart[0];
            widthPart.erase(0, 1);
        }
        ReadWidth(widthPart, definition, width);
    }

    TValueRef value;
    // On a continuation line the name is not looked up; the value is the next remainder by
    // position.
    if (values) {
        value = ContinuationValue(*values, index, name, text);
    } else {
        const ITemplateRecord *record = context.dataSet;
        // A prefix other than the record's own name, in any case, sends the lookup to the sibling
        // it names; when no record results, the name is read as a parameter.
        if (record && !prefix.empty() && UpperCase(prefix) != UpperCase(record->Name()))
            record = record->FindSibling(prefix);
        const int field = record ? FindFieldExact(*record, name) : -1;
        value = MakeRef(field >= 0 ? record->FieldValue(field) : GetTemplateParamValue(name, context.params));
    }
    WriteVariable(value, format, alignment, width, "{" + definition + "}", index, result);
}

void HashVariable(const std::string &definition, const std::string &text, const TContext &context, int &index,
                  const std::vector<TPendingText> *values, TExpansion &result)
{
    // Definition reads name|Kwidth, where K is an optional upper-case letter choosing a picture
    // and alignment: "AMOUNT|D12" gives format "0.00#", right-aligned in 12 columns. Unlike
    // braces, the kind letter is not upper-cased, no prefix can occur, and the field name is
    // matched without case.
    const size_t bar = definition.find('|');
    const std::string name = definition.substr(0, bar);
    char kind = 0;
    int width = -1;
    if (bar != std::string::npos) {
        std::string widthPart = definition.substr(bar + 1);
        if (!widthPart.empty() && IsUpperAscii(widthPart[0])) {
            kind = widthPart[0];
            widthPart.erase(0, 1);
        }
        ReadWidth(widthPart, definition, width);
    }
    std::string format;
    // Alignment starts as 'L', so hash variables are padded to any positive width, unlike braces
    // without an alignment letter.
    char alignment = 'L';
    switch (kind) {
    case 'I':
        format = "0";
        alignment = 'R';
        break;
    case 'D':
        format = "0.00#";
        alignment = 'R';
        break;
    case 'E':
        format = "0.000";
        alignment = 'R';
        break;
    case 'T':
        // For dates the width picks the picture: 5 gives hh:mm, 8 hh:mm:ss, 16 and 19 a date with
        // time, anything else the date alone.
        format = width == 5 ? "hh:mm" : width == 8 ? "hh:mm:ss" : width == 16 ? "dd/mm/yyyy hh:mm"
                 : width == 19 ? "dd/mm/yyyy hh:mm:ss" : "dd/mm/yyyy";
        break;
    default:
        break;
    }

    TValueRef value;
    if (values) {
        value = ContinuationValue(*values, index, name, text);
    } else {
        const int field = context.dataSet ? FindFieldNoCase(*context.dataSet, name) : -1;
        value = MakeRef(field >= 0 ? context.dataSet->FieldValue(field) : GetTemplateParamValue(name, context.params));
    }
    WriteVariable(value, format, alignment, width, "#" + definition, index, result);
}

bool IsHashNameChar(char c)
{
    // The bar is a name character so the width suffix stays in the variable; a dot, blank or any
    // other byte ends it.
    return c == '$' || c == '_' || c == '|' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
           (c >= 'a' && c <= 'z');
}

void Walk(const std::string &text, const TContext &context, int &index, const std::vector<TPendingText> *values,
          TExpansion &result)
{
    // Reset to 0 right after a variable.
    char previous = 0;  // the last character copied as text
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // A backslash ending a line makes the next line the continuation template: the backslash
        // and CRLF are dropped, that line is stored rather than written, and the walk resumes at
        // its line break, which is copied as text.
        if (c == '\\' && i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n') {
            const size_t start = i + 3;
            const size_t stop = text.find_first_of("\r\n", start);
            result.continuation = text.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
            i = stop == std::string::npos ? text.size() : stop;
            continue;
        }
        // \{ and \# write the brace or hash literally instead of starting a variable.
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '{' || text[i + 1] == '#')) {
            previous = text[i + 1];
            result.out += previous;
            i += 2;
            continue;
        }
        if (c == '{' && previous != '\\') {
            // A brace variable runs to the next '}', so braces do not nest inside it.
            const size_t close = text.find('}', i + 1);
            if (close == std::string::npos)
                throw EZvoError("Falta '}' en la definición de una variable de la plantilla.");
            BraceVariable(text.substr(i + 1, close - i - 1), text, context, index, values, result);
            previous = 0;
            i = close + 1;
            continue;
        }
        if (c == '#' && previous != '\\') {
            size_t end = i + 1;
            while (end < text.size() && IsHashNameChar(text[end]))
                ++end;
            HashVariable(text.substr(i + 1, end - i - 1), text, context, index, values, result);
            previous = 0;
            i = end;
            continue;
        }
        result.out += c;
        previous = c;
        ++i;
        // Once a line that overflowed is finished, its continuation lines follow right after its
        // line feed, ending with CRLF, and the template is cleared for the next line.
        if (c == '\n' && !result.continuation.empty() && !result.pending.empty()) {
            std::vector<TPendingText> pending;
            pending.swap(result.pending);
            result.out += ContinuationLines(result.continuation, std::move(pending), context);
            result.out += "\r\n";
            result.continuation.clear();
        }
        CheckOutputSize(result.out);
    }
}

} // namespace

TZvoVariant TextToVariantOfType(const std::string &Text, TTemplateFieldType FieldType)
{
    // Converts a literal to the variant a field of the given type holds: text types keep it,
    // integer types and Boolean go through StrToInt, date types through ParseDateTime, and a type
    // not listed raises an error naming it.
    switch (FieldType) {
    case tftString:
    case tftBytes:
    case tftVarBytes:
    case tftFixedChar:
    case tftWideString:
    case tftBlob:
    case tftMemo:
    case tftGraphic:
    case tftFmtMemo:
        return TZvoVariant(Text);
    case tftSmallint:
    case tftInteger:
    case tftWord:
    case tftBoolean:
        return TZvoVariant(StrToInt(Text));
    case tftFloat:
    case tftCurrency:
    case tftBCD: {
        std::string text = Text;
        const size_t dot = text.find('.');
        // The first '.' becomes the locale's decimal separator, so "3.5" parses where that
        // separator is a comma.
        if (dot != std::string::npos)
            text[dot] = FormatSettings().DecimalSeparator;
        return TZvoVariant(StrToFloat(text));
    }
    case tftDate:
    case tftTime:
    case tftDateTime:
        return TZvoVariant::FromDate(ParseDateTime(Text));
    default:
        throw EZvoError("No se puede convertir el tipo " + TemplateFieldTypeName(FieldType));
    }
}

TTemplateValue GetTemplateParamValue(const std::string &Name, const TStringList *Params)
{
    // The type is read from the text: 'quoted' is a string without its quotes, text with neither
    // ',' nor '.' is an integer (or an empty string), anything else a float. Without Params or a
    // matching name the value is Null.
    TTemplateValue result;
    result.value = TZvoVariant::Null();
    if (!Params)
        return result;
    const int line = Params->IndexOfName(UpperCase(Name));
    if (line < 0)
        return result;
    std::string s = Params->ValueFromIndex(line);
    if (s.size() > 1 && s.front() == '\'' && s.back() == '\'') {
        result.value = TZvoVariant(s.substr(1, s.size() - 2));
        result.type = tftString;
    } else if (s.find_first_of(",.") == std::string::npos) {
        if (s.empty()) {
            result.value = TZvoVariant(s);
            result.type = tftString;
        } else {
            result.value = TZvoVariant(StrToInt(s));
            result.type = tftInteger;
        }
    } else {
        const char decimal = FormatSettings().DecimalSeparator;
        // The first separator that is not the locale's is swapped for it: under a comma locale
        // "3.5" becomes "3,5" and parses as 3.5.
        const size_t pos = s.find(decimal == '.' ? ',' : '.');
        if (pos != std::string::npos)
            s[pos] = decimal;
        result.value = TZvoVariant(StrToFloat(s));
        result.type = tftFloat;
    }
    return result;
}

namespace {

std::string FormatValueRef(const TValueRef &ref, const std::string &format, char alignment, int width,
                           std::vector<TPendingText> &pending, bool &overflow)
{
    // Returns the text shown for a value, pushing an unshown remainder of a text onto Pending and
    // setting Overflow.
    overflow = false;
    const TTemplateFieldType type = ref.value.type;
    const bool isText = IsTemplateTextType(type);
    const bool isNull = isText ? !ref.text : ref.value.value.IsEmptyOrNull();
    std::string s;
    if (isText && !isNull) {
        // Only the part that is shown is copied; the rest stays in the shared text.
        const std::string &text = *ref.text;
        const size_t offset = std::min(ref.offset, text.size());
        size_t keep = text.size(), rest = text.size();
        // A zero width shows the whole rest of the text. With alignment L, R or none the value
        // shows up to its next CRLF and the rest starts after it, so "ab\r\ncd" shows "ab" and
        // leaves "cd".
        if (width != 0) {
            if (alignment == 'L' || alignment == 'R' || alignment == 0) {
                const size_t crlf = text.find("\r\n", offset);
                if (crlf != std::string::npos) {
                    keep = crlf;
                    rest = crlf + 2;
                }
            } else if (width > 0 && text.size() - offset > static_cast<size_t>(width)) {
                // Wrapping needs a positive width: anything else would never make the text shorter.
                size_t cut = std::string::npos;
                // Looks back from the character at Offset+Width, which exists because more than
                // Width characters remain, for the last blank, tab, CR or LF; for "hello world
                // again" and width 8 it finds the blank at 5.
                for (size_t i = offset + static_cast<size_t>(width) + 1; i > offset; --i) {
                    const char c = text[i - 1];
                    if (c == '\r' || c == '\n' || c == '\t' || c == ' ') {
                        cut = i - 1;
                        break;
                    }
                }
                // A break that keeps at least half the width is used, so "hello" is shown and
                // "world again" waits; otherwise the text is cut hard at the width.
                if (cut != std::string::npos && cut - offset + 1 >= static_cast<size_t>(width / 2)) {
                    keep = cut;
                    rest = cut + 1;
                } else {
                    keep = offset + static_cast<size_t>(width);
                    rest = keep;
                }
                // Blanks and control characters are trimmed from the end of the shown part and
                // from the start of the remainder.
                while (keep > offset && IsControlOrBlank(text[keep - 1]))
                    --keep;
                while (rest < text.size() && IsControlOrBlank(text[rest]))
                    ++rest;
            }
        }
        s = text.substr(offset, keep - offset);
        // A remainder that is only a final CRLF or trailing blanks leaves nothing pending: for
        // "abc\r\n" Rest is 5, the size.
        if (rest < text.size()) {
            pending.push_back({ref.text, rest});
            overflow = true;
        }
    } else if (!isNull) {
        s = ref.value.value.AsString();
    }

    // Formatting follows the cut, so a picture applies to the shown part only; any std::exception
    // it throws becomes an error naming the format.
    if (!isNull && !format.empty()) {
        try {
            switch (type) {
            case tftString:
            case tftBlob:
            case tftMemo:
            case tftGraphic:
            case tftFmtMemo:
            case tftFixedChar:
            case tftWideString:
                s = FormatStringArg(format, s);
                break;
            case tftSmallint:
            case tftInteger:
            case tftWord:
            case tftFloat:
            case tftCurrency:
            case tftBCD:
            case tftLargeint:
                s = FormatNumberPicture(format, ref.value.value.AsDouble());
                break;
            case tftDate:
            case tftTime:
            case tftDateTime:
                s = FormatDatePicture(format, ref.value.value.AsDateTime());
                break;
            default:
                break;
            }
        } catch (const std::exception &) {
            throw EZvoError("Error al aplicar el formato '" + format + "'.");
        }
    }

    // The width is checked before blanks are built, since padding to it could exhaust memory.
    if (width > 0 && static_cast<size_t>(width) > kMaxTemplateOutput)
        RaiseOutputSize();
    // Only texts are cut to the width; numbers and dates keep every character.
    if (isText && width > 0 && static_cast<int>(s.size()) > width)
        s.erase(static_cast<size_t>(width));
    // R and > pad on the left, L and < on the right: "42" with R5 becomes "   42".
    if (width > 0 && static_cast<int>(s.size()) < width && alignment != 0) {
        const std::string blanks(static_cast<size_t>(width) - s.size(), ' ');
        s = (alignment == 'R' || alignment == '>') ? blanks + s : s + blanks;
    }
    return s;
}

} // namespace

std::string FormatTemplateValue(const TTemplateValue &Value, const std::string &Format, char Alignment, int Width,
                                std::vector<std::string> &Pending, bool &Overflow)
{
    // Each remainder is copied out of its shared text from its offset, for callers that take plain
    // strings.
    std::vector<TPendingText> pending;
    const std::string s = FormatValueRef(MakeRef(Value), Format, Alignment, Width, pending, Overflow);
    for (const TPendingText &p : pending)
        Pending.push_back(p.text->substr(p.offset));
    return s;
}

std::string ProcessIfdefBlocks(const std::string &Text, const ITemplateRecord *DataSet, const TStringList *Params)
{
    std::string out;
    // Ranges of texts still to resolve, the next one last: a block's chosen part comes before
    // what follows the block, as Before + chosen + After.
    struct TRange {
        std::shared_ptr<const TTemplateText> text;
        size_t begin, end;
    };
    std::vector<TRange> stack;
    {
        auto whole = std::make_shared<const TTemplateText>(Text, 0);
        stack.push_back({whole, 0, Text.size()});
    }
    // Each popped range is written up to its first {IFDEF; the part after that block's {ENDIF} is
    // pushed before the chosen part, so the chosen part, with any blocks nested in it, is written
    // first.
    while (!stack.empty()) {
        TRange range = std::move(stack.back());
        stack.pop_back();
        const std::string &text = range.text->text;
        const TBlockMarkers &markers = range.text->markers;
        const size_t start = markers.FirstIfdef(range.begin, range.end);
        if (start == std::string::npos) {
            out.append(text, range.begin, range.end - range.begin);
            CheckOutputSize(out);
            continue;
        }
        out.append(text, range.begin, start - range.begin);
        // The condition runs from after the seven characters of "{IFDEF " to the next '}', which
        // must lie inside the range.
        const size_t close = text.find('}', start + 7);
        if (close == std::string::npos || close >= range.end)
            throw EZvoError("Falta '}' en un IFDEF de la plantilla");
        const std::string condition = Trim(text.substr(start + 7, close - start - 7));

        // The walk starts after the condition's '}', so the block's own {IFDEF is already counted
        // in the level there.
        const TBlockMarkers::TBlock block = markers.Block(close + 1, range.end);
        if (block.stop != std::string::npos)
            stack.push_back({range.text, block.stop + 7, range.end});
        const size_t stop = block.stop == std::string::npos ? range.end : block.stop;
        if (ChooseThen(condition, DataSet, Params)) {
            // A true condition keeps the Then part, up to the first {ELSE}; below, plus 6 skips
            // "{ELSE}", and a false condition without {ELSE} writes nothing.
            stack.push_back({range.text, close + 1, block.elses.empty() ? stop : block.elses.front()});
        } else if (block.elses.size() == 1) {
            stack.push_back({range.text, block.elses.front() + 6, stop});
        } else if (!block.elses.empty()) {
            // The Else pieces between several {ELSE} markers are read as one text: joined, the
            // pieces can form markers of their own, so the joined text is a new one.
            if (range.text->joins >= kMaxTemplateJoins)
                throw EZvoError("La plantilla anida más de " + std::to_string(kMaxTemplateJoins) +
                                " bloques IFDEF con más de un {ELSE}.");
            // Pieces such as "a{IFD" and "EF B}c" join into "a{IFDEF B}c", so the joined text is
            // indexed anew; its Joins, one more than its source's, bounds how deep such texts can
            // chain.
            std::string joined;
            for (size_t i = 0; i < block.elses.size(); ++i) {
                const size_t from = block.elses[i] + 6;
                const size_t to = i + 1 < block.elses.size() ? block.elses[i + 1] : stop;
                joined.append(text, from, to - from);
            }
            const size_t size = joined.size();
            stack.push_back({std::make_shared<const TTemplateText>(std::move(joined), range.text->joins + 1), 0, size});
        }
    }
    return out;
}

std::string ExpandTemplateVariables(const std::string &Text, const ITemplateRecord *DataSet, const TStringList *Params,
                                    int &Index, const TStringList *ContinuationValues)
{
    const TContext context{DataSet, Params};
    // When ContinuationValues is given, each variable shows the next of its strings by Index
    // instead of a field or parameter; Index comes back advanced by the variables written.
    std::vector<TPendingText> values;
    if (ContinuationValues)
        for (int i = 0; i < ContinuationValues->Count(); ++i)
            values.push_back({std::make_shared<const std::string>(ContinuationValues->Strings(i)), 0});
    TExpansion result;
    Walk(Text, context, Index, ContinuationValues ? &values : nullptr, result);
    // Remainders left after the last line, which has no line feed of its own, go on continuation
    // lines after a CRLF.
    if (!result.continuation.empty() && !result.pending.empty()) {
        result.out += "\r\n";
        result.out += ContinuationLines(result.continuation, std::move(result.pending), context);
        CheckOutputSize(result.out);
    }
    return result.out;
}

void ProcessTemplate(const std::string &Template, const ITemplateRecord *DataSet, const TStringList *Params,
                     std::string &Result)
{
    // Blocks are resolved before variables, so variables in dropped parts are never looked up;
    // Index starts at 0 and no continuation values are given.
    int index = 0;
    Result = ExpandTemplateVariables(ProcessIfdefBlocks(Template, DataSet, Params), DataSet, Params, index, nullptr);
}
