#include "platform/dataset/floatfield.h"

#include "base/core/formatsettings.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {
// FloatToStr's text, sooner: when the shortest text that reads back as the value has at most
// 15 significant digits and needs no exponent, it is what 15-digit rounding writes too.
std::string PlainTextOf(double value)
{
    char buffer[64];
    int length = TFloatField::PlainText(value, buffer);
    return length >= 0 ? std::string(buffer, static_cast<size_t>(length)) : FloatToStr(value);
}
}  // namespace

int TFloatField::PlainText(double value, char *buffer)
{
    double magnitude = std::fabs(value);
    if (!(magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e15)))
        return -1;
    auto res = std::to_chars(buffer, buffer + 63, value, std::chars_format::fixed);
    if (res.ec != std::errc())
        return -1;
    int digits = 0;
    bool leading = true;
    for (char *p = buffer; p < res.ptr; ++p) {
        if (*p < '0' || *p > '9')
            continue;
        if (*p != '0')
            leading = false;
        if (!leading)
            ++digits;
    }
    for (char *p = buffer; p < res.ptr; ++p)
        if (*p == '.')
            *p = FormatSettings().DecimalSeparator;
    return digits <= 15 ? static_cast<int>(res.ptr - buffer) : -1;
}

std::string TFloatField::FormatFloat(const std::string &picture, double value)
{
    if (picture.empty())
        return PlainTextOf(value);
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
    while (static_cast<int>(decimals.size()) > minDecimals && decimals.back() == '0')
        decimals.pop_back();
    if (thousands) {
        char separator = FormatSettings().DecimalSeparator == ',' ? '.' : ',';
        for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(static_cast<size_t>(i), 1, separator);
    }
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
