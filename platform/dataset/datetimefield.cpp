#include "platform/dataset/datetimefield.h"

#include "base/core/formatsettings.h"
#include "base/core/zvoexception.h"
#include "base/text/strutils.h"

#include <cmath>
#include <cstdio>


int TDateTimeField::PlainText(TDateTime value, TFieldType type, char *buffer)
{
    const TFormatSettings &settings = FormatSettings();
    if (settings.ShortDateFormat != "dd/mm/yyyy" || value < 1 - 693594 || value >= 2958466)
        return -1;
    char *p = buffer;
    auto two = [&p](int n) {
        *p++ = static_cast<char>('0' + n / 10 % 10);
        *p++ = static_cast<char>('0' + n % 10);
    };
    if (type != ftTime) {
        int year, month, day;
        DecodeDate(value, year, month, day);
        two(day);
        *p++ = settings.DateSeparator;
        two(month);
        *p++ = settings.DateSeparator;
        two(year / 100);
        two(year % 100);
    }
    if (type == ftTime || (type == ftDateTime && TimeOf(value) != 0)) {
        int hour, minute, second, msec;
        DecodeTime(value, hour, minute, second, msec);
        if (type != ftTime)
            *p++ = ' ';
        two(hour);
        *p++ = settings.TimeSeparator;
        two(minute);
        *p++ = settings.TimeSeparator;
        two(second);
    }
    return static_cast<int>(p - buffer);
}

std::string TDateTimeField::FormatValue(const TZvoVariant &value, bool display) const
{
    TDateTime v = value.AsDateTime();
    if (display && !DisplayFormat.empty())
        return FormatDateTime(DisplayFormat, v);
    char buffer[32];
    int length = PlainText(v, DataType(), buffer);
    if (length >= 0)
        return std::string(buffer, static_cast<size_t>(length));
    std::string date = FormatDateTime(FormatSettings().ShortDateFormat, v);
    switch (DataType()) {
    case ftDate: return date;
    case ftTime: return FormatDateTime("hh:nn:ss", v);
    default: return TimeOf(v) == 0 ? date : date + " " + FormatDateTime("hh:nn:ss", v);
    }
}

void TDateTimeField::SetTextValue(const std::string &text)
{
    std::string t = Trim(text);
    if (t.empty()) {
        SetValue(TZvoVariant::Null());
        return;
    }
    TDateTime date = 0, time = 0;
    size_t blank = t.find(' ');
    std::string datePart = DataType() == ftTime ? "" : t.substr(0, blank);
    std::string timePart = DataType() == ftTime ? t : (blank == std::string::npos ? "" : Trim(t.substr(blank)));
    if (!datePart.empty())
        date = StrToDate(datePart);
    if (!timePart.empty()) {
        int h = 0, m = 0, s = 0;
        char c1 = 0, c2 = 0;
        int n = std::sscanf(timePart.c_str(), "%d%c%d%c%d", &h, &c1, &m, &c2, &s);
        if (n < 3 || !TryEncodeTime(h, m, n >= 5 ? s : 0, 0, time))
            throw EConvertError("'" + text + "' is not a valid time");
    }
    SetValue(TZvoVariant::FromDate(date + time));
}

TZvoVariant TDateTimeField::Coerce(const TZvoVariant &value) const
{
    TDateTime v = value.AsDateTime();
    if (DataType() == ftDate)
        v = std::floor(v);
    else if (DataType() == ftTime)
        v = TimeOf(v);
    return TZvoVariant::FromDate(v);
}
