/*
 * Formats floating-point values with a number picture and parses typed text back into the field.
 * Formatting trims optional decimals, groups thousands and uses the locale's decimal separator.
 * Empty text is stored as null.
 */
#include "platform/dataset/floatfield.h"

#include "base/core/formatsettings.h"

#include <cmath>
#include <cstdio>

std::string TFloatField::FormatFloat(const std::string &picture, double value)
{
    if (picture.empty())
        return FloatToStr(value);
    size_t dot = picture.find('.');
    int minDecimals = 0, maxDecimals = 0;
    if (dot != std::string::npos)
        for (size_t i = dot + 1; i < picture.size() && (picture[i] == '0' || picture[i] == '#'); ++i) {
            ++maxDecimals;
            if (picture[i] == '0')
                minDecimals = maxDecimals;
        }
    bool thousands = picture.find(',') != std::string::npos && picture.find(',') < dot;
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", maxDecimals, std::fabs(value));
    std::string digits = buffer;
    std::string whole = digits.substr(0, digits.find('.'));
    std::string decimals = digits.find('.') == std::string::npos ? "" : digits.substr(digits.find('.') + 1);
    // Trailing zeros beyond the required digits are dropped: 3.5 printed as "3.50" with
    // minDecimals 1 becomes "3.5".
    while (static_cast<int>(decimals.size()) > minDecimals && decimals.back() == '0')
        decimals.pop_back();
    if (thousands) {
        // The group separator is whichever of comma and period is not the decimal separator, so
        // the two always differ.
        char separator = FormatSettings().DecimalSeparator == ',' ? '.' : ',';
        for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(static_cast<size_t>(i), 1, separator);
    }
    // The sign is shown only when a printed digit is nonzero, so -0.001 with no decimals reads
    // "0", not "-0".
    bool negative = value < 0 && (whole.find_first_not_of("0,.") != std::string::npos ||
                                  decimals.find_first_not_of('0') != std::string::npos);
    std::string text = (negative ? "-" : "") + whole;
    if (!decimals.empty())
        text += FormatSettings().DecimalSeparator + decimals;
    return text;
}

std::string TFloatField::FormatValue(const TZvoVariant &value, bool display) const
{
    // Edited text uses EditFormat only, so that it reads back as typed.
    const std::string &picture = display ? DisplayFormat : EditFormat;
    return FormatFloat(picture, value.AsDouble());
}

void TFloatField::SetTextValue(const std::string &text)
{
    if (text.empty()) {
        SetValue(TZvoVariant::Null());
        return;
    }
    SetValue(TZvoVariant(StrToFloat(text)));
}
