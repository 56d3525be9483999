/*
 * Rewrites SQL so named parameters become "?" markers and records, in order, one name per marker.
 * String literals, quoted identifiers, q'...' literals and both comment styles are copied
 * unchanged, so a colon inside them is not taken for a parameter. For "A = :a and B = :\"b\" and C
 * = ?" the result is "A = ? and B = ? and C = ?" with the names "A", "b" and an empty one.
 */
#include "platform/firebird/ibsqlparams.h"

namespace {

bool IsNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsNameChar(char c)
{
    // "$" and digits may follow the first character of a name but never start one.
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '$';
}

char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The end (one past) of a quoted run that starts at Pos with Quote; a doubled quote stays inside.
size_t SkipQuoted(const std::string &sql, size_t pos, char quote)
{
    size_t i = pos + 1;
    while (i < sql.size()) {
        if (sql[i] == quote) {
            if (i + 1 < sql.size() && sql[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return sql.size();
}

}  // namespace

std::string PreprocessSQL(const std::string &sql, std::vector<std::string> &names)
{
    names.clear();
    std::string out;
    out.reserve(sql.size());
    size_t i = 0;
    const size_t n = sql.size();
    while (i < n) {
        char c = sql[i];
        // The q is taken for a literal only when it does not end a longer name, so "seq'" is
        // copied as plain text.
        if ((c == 'q' || c == 'Q') && i + 2 < n && sql[i + 1] == '\'' &&
            (i == 0 || !IsNameChar(sql[i - 1]))) {
            // q'<delimiter>...<delimiter>' literal of the server.
            char open = sql[i + 2];
            // Bracket openers close with their partner, any other character with itself; q'{it's}'
            // ends at "}'".
            char close = open == '(' ? ')' : open == '[' ? ']' : open == '{' ? '}' : open == '<' ? '>' : open;
            size_t j = i + 3;
            while (j + 1 < n && !(sql[j] == close && sql[j + 1] == '\''))
                ++j;
            // An unterminated literal runs to the end of the text.
            j = j + 1 < n ? j + 2 : n;
            out.append(sql, i, j - i);
            i = j;
        } else if (c == '\'' || c == '"') {
            size_t j = SkipQuoted(sql, i, c);
            out.append(sql, i, j - i);
            i = j;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            // The comment is copied up to the line break, which the next pass copies as plain
            // text.
            size_t j = sql.find('\n', i);
            j = j == std::string::npos ? n : j;
            out.append(sql, i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            size_t j = sql.find("*/", i + 2);
            j = j == std::string::npos ? n : j + 2;
            out.append(sql, i, j - i);
            i = j;
        } else if (c == ':' && i + 1 < n && sql[i + 1] == '"') {
            // A quoted name keeps its case and a doubled quote inside it becomes one quote.
            size_t j = SkipQuoted(sql, i + 1, '"');
            std::string name;
            for (size_t k = i + 2; k + 1 < j; ++k) {
                name += sql[k];
                if (sql[k] == '"')
                    ++k;  // a doubled quote is one quote of the name
            }
            names.push_back(name);
            out += '?';
            i = j;
        } else if (c == ':' && i + 1 < n && IsNameStart(sql[i + 1])) {
            size_t j = i + 1;
            std::string name;
            while (j < n && IsNameChar(sql[j]))
                name += Upper(sql[j++]);
            names.push_back(name);
            out += '?';
            i = j;
        } else if (c == '?') {
            // A bare marker gets an empty name so that names stay aligned with marker positions.
            names.emplace_back();
            out += '?';
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}
