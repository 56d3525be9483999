/*
 * Converts date, time and date-time values to and from text for the date-time field kinds.
 */
#include "platform/dataset/datetimefield.h"

#include "base/core/formatsettings.h"
#include "base/core/zvoexception.h"
#include "base/text/strutils.h"

#include <cmath>
#include <cstdio>

std::string TDateTimeField::FormatValue(const TZvoVariant &value, bool display) const
{
    TDateTime v = value.AsDateTime();
    if (display && !DisplayFormat.empty())
        return FormatDateTime(DisplayFormat, v);
    std::string date = FormatDateTime(FormatSettings().ShortDateFormat, v);
    switch (DataType()) {
    case ftDate: return date;
    case ftTime: return FormatDateTime("hh:nn:ss", v);
    // A midnight value shows its date alone.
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
    // Text is split at its first blank into a date part and a time part. A time field treats the
    // whole text as its time part.
    size_t blank = t.find(' ');
    std::string datePart = DataType() == ftTime ? "" : t.substr(0, blank);
    std::string timePart = DataType() == ftTime ? t : (blank == std::string::npos ? "" : Trim(t.substr(blank)));
    if (!datePart.empty())
        date = StrToDate(datePart);
    if (!timePart.empty()) {
        int h = 0, m = 0, s = 0;
        char c1 = 0, c2 = 0;
        // "9:30" gives n = 3 with seconds 0, and "9:30:15" gives n = 5. Any single character may
        // separate the numbers.
        int n = std::sscanf(timePart.c_str(), "%d%c%d%c%d", &h, &c1, &m, &c2, &s);
        if (n < 3 || !TryEncodeTime(h, m, n >= 5 ? s : 0, 0, time))
            throw EConvertError("'" + text + "' is not a valid time");
    }
    SetValue(TZvoVariant::FromDate(date + time));
}

TZvoVariant TDateTimeField::Coerce(const TZvoVariant &value) const
{
    TDateTime v = value.AsDateTime();
    // floor keeps only the day. TimeOf keeps only the time of day.
    if (DataType() == ftDate)
        v = std::floor(v);
    else if (DataType() == ftTime)
        v = TimeOf(v);
    return TZvoVariant::FromDate(v);
}
