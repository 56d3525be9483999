/*
 * Shows and reads a Boolean column through its two DisplayValues texts, split at the first
 * semicolon.
 */
#include "platform/dataset/booleanfield.h"

#include "base/core/zvoexception.h"
#include "base/text/strutils.h"

namespace {
// With no semicolon the whole text is the true text and the false text is empty, so false values
// then show as blank.
void Split(const std::string &values, std::string &yes, std::string &no)
{
    size_t semi = values.find(';');
    yes = values.substr(0, semi);
    no = semi == std::string::npos ? "" : values.substr(semi + 1);
}
}  // namespace

std::string TBooleanField::FormatValue(const TZvoVariant &value, bool) const
{
    std::string yes, no;
    Split(DisplayValues, yes, no);
    return value.AsBoolean() ? yes : no;
}

void TBooleanField::SetTextValue(const std::string &text)
{
    // Handled first because an empty text is a prefix of every text and would otherwise always
    // match the true text.
    if (text.empty()) {
        SetValue(TZvoVariant::Null());
        return;
    }
    std::string yes, no, t = UpperCase(text);
    Split(DisplayValues, yes, no);
    // A leading part of either text will do, as typed in a grid.
    if (!yes.empty() && UpperCase(yes).rfind(t, 0) == 0)
        SetValue(TZvoVariant(true));
    else if (!no.empty() && UpperCase(no).rfind(t, 0) == 0)
        SetValue(TZvoVariant(false));
    else
        throw EConvertError("'" + text + "' is not a valid boolean value for field '" + FieldName() + "'");
}
