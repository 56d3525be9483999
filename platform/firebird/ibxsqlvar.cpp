/*
 * Wraps the XSQLVAR entries of a Firebird descriptor area as typed columns and parameters. Getters
 * read the client library's buffers and convert between scaled integers, floats, dates, text in
 * the connection code page, booleans and blobs. Setters rewrite a parameter's descriptor so it
 * points at a buffer the object owns, then copy the result to the other markers that share its
 * name. TIBXSQLDA allocates the area and, once it has been described, lays out one aligned row
 * block for output columns and creates one wrapper per entry. Blob values are read and written
 * through the owning statement's database and transaction, and that transaction must be running.
 */
#include "platform/firebird/ibxsqlvar.h"

#include "base/core/zvoexception.h"
#include "platform/firebird/ibcodepage.h"
#include "platform/firebird/ibdatabase.h"
#include "platform/firebird/iberror.h"
#include "platform/firebird/ibsql.h"
#include "platform/firebird/ibtransaction.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ibase.h>

namespace {

// Subtracted when reading and added when writing, so TDateTime day 0 and ISC_DATE 15018 are the
// same day.
constexpr int kMjdOf18991230 = 15018;  // ISC_DATE counts days from 1858-11-17

// Turns the opaque pointer kept by the wrapper back into the library's descriptor.
XSQLVAR *X(void *var)
{
    return static_cast<XSQLVAR *>(var);
}

// Indexed by minus the scale; its 19 entries are why the scale fast paths stop at -18.
const int64_t kPow10[] = {1LL,
                          10LL,
                          100LL,
                          1000LL,
                          10000LL,
                          100000LL,
                          1000000LL,
                          10000000LL,
                          100000000LL,
                          1000000000LL,
                          10000000000LL,
                          100000000000LL,
                          1000000000000LL,
                          10000000000000LL,
                          100000000000000LL,
                          1000000000000000LL,
                          10000000000000000LL,
                          100000000000000000LL,
                          1000000000000000000LL};

// The nullable bit is masked off. Every case other than SQL_SHORT and SQL_LONG reads 8 bytes;
// memcpy avoids unaligned reads from sqldata.
int64_t RawInteger(const XSQLVAR *x)
{
    switch (x->sqltype & ~1) {
    case SQL_SHORT: {
        int16_t v;
        std::memcpy(&v, x->sqldata, sizeof v);
        return v;
    }
    case SQL_LONG: {
        int32_t v;
        std::memcpy(&v, x->sqldata, sizeof v);
        return v;
    }
    default: {
        int64_t v;
        std::memcpy(&v, x->sqldata, sizeof v);
        return v;
    }
    }
}

// The exact decimal text of a scaled integer, trailing zeros of the fraction dropped.
std::string ScaledToString(int64_t value, int scale)
{
    // A zero value keeps the plain "0", and other values get scale zeros appended: 12 at scale 2
    // gives "1200".
    if (scale >= 0) {
        std::string s = std::to_string(value);
        if (value != 0)
            s.append(static_cast<size_t>(scale), '0');
        return s;
    }
    int digits = -scale;
    bool negative = value < 0;
    // Negating in unsigned arithmetic also handles INT64_MIN without overflow.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string s = std::to_string(magnitude);
    // Pads so at least one whole digit remains: 5 at scale -2 becomes "005", so whole is "0" and
    // fraction is "05", giving "0.05".
    if (static_cast<int>(s.size()) <= digits)
        s.insert(0, static_cast<size_t>(digits - static_cast<int>(s.size()) + 1), '0');
    std::string whole = s.substr(0, s.size() - static_cast<size_t>(digits));
    std::string fraction = s.substr(s.size() - static_cast<size_t>(digits));
    // -1250 at scale -3 gives whole "1" and fraction "250", trimmed to "25", so the result is
    // "-1.25".
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    std::string result = (negative ? "-" : "") + whole;
    if (!fraction.empty())
        result += "." + fraction;
    return result;
}

double ScaledToDouble(int64_t value, int scale)
{
    if (scale == 0)
        return static_cast<double>(value);
    // Dividing by an exact power of ten rounds better than multiplying by a power of 0.1, which is
    // not exact in binary.
    if (scale < 0 && scale >= -18)
        return static_cast<double>(value) / static_cast<double>(kPow10[-scale]);
    return static_cast<double>(value) * std::pow(10.0, scale);
}

int64_t ScaledToInt64(int64_t value, int scale)
{
    if (scale == 0)
        return value;
    // -1250 at scale -3 gives -1.
    if (scale < 0 && scale >= -18)
        return value / kPow10[-scale];  // truncated, as the integer readers do
    // Positive scales and scales below -18 go through a double, so very large values lose
    // precision.
    return static_cast<int64_t>(ScaledToDouble(value, scale));
}

TDateTime FromIscDate(ISC_DATE date)
{
    return static_cast<double>(date - kMjdOf18991230);
}

// ISC_TIME counts 1/10000 s, and the division by 10 truncates to whole milliseconds: 123456789
// becomes 12345678 ms.
TDateTime FromIscTime(ISC_TIME time)
{
    return static_cast<double>(time / 10) / MSecsPerDay;  // milliseconds, as TDateTime keeps them
}

TDateTime Combine(ISC_DATE date, ISC_TIME time)
{
    double day = FromIscDate(date);
    double fraction = FromIscTime(time);
    // The time of day is a positive fraction that moves away from zero, so day -1 at 06:00 gives
    // -1.25, which is the form Split reads back.
    return day < 0 ? day - fraction : day + fraction;
}

// Whole days and the time of day in 1/10000 s, rounded to the millisecond.
void Split(TDateTime value, ISC_DATE &date, ISC_TIME &time)
{
    // The fraction is taken as an absolute value, matching how Combine builds negative values.
    double day = std::trunc(value);
    int64_t msec = std::llround(std::fabs(value - day) * MSecsPerDay);
    // Rounding can reach a full day, for example 0.9999999999; the time then wraps to 0 and the
    // day moves one further from zero.
    if (msec >= 86400000) {
        msec -= 86400000;
        day += value < 0 ? -1 : 1;
    }
    date = static_cast<ISC_DATE>(day) + kMjdOf18991230;
    time = static_cast<ISC_TIME>(msec * 10);
}

// Compares ASCII letters without regard to case; ByName uses it to find names.
bool SameName(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

}  // namespace

// The described type, subtype, scale and length are saved because the setters overwrite the
// parameter descriptor, and later writes still need the types the server described.
TIBXSQLVAR::TIBXSQLVAR(TIBSQL *owner, void *var, int index, bool isParam)
    : owner_(owner), var_(var), index_(index), isParam_(isParam)
{
    XSQLVAR *x = X(var);
    describedType_ = x->sqltype & ~1;
    describedSubtype_ = x->sqlsubtype;
    describedScale_ = x->sqlscale;
    describedLength_ = x->sqllen;
    codePage_ = owner->CodePage();
    if (describedType_ == SQL_TEXT || describedType_ == SQL_VARYING)
        textType_ = (describedSubtype_ & 0xFF) != 1;  // OCTETS holds bytes, not text
    else
        textType_ = describedType_ == SQL_BLOB && describedSubtype_ == 1;
    // The buffer has at least one byte plus two spare bytes beyond the described length.
    if (isParam) {
        // Every marker can take NULL; it starts as NULL until a value is set.
        x->sqltype = static_cast<short>(describedType_ | 1);
        nullIndicator_ = -1;
        x->sqlind = &nullIndicator_;
        indicator_ = &nullIndicator_;
        buffer_.assign(static_cast<size_t>(std::max(x->sqllen, static_cast<ISC_SHORT>(1))) + 2, 0);
        x->sqldata = buffer_.data();
    } else {
        // For columns, indicator_ uses the sqlind slot that TIBXSQLDA::Bind points into its
        // indicator array, or the wrapper's own slot when there is none.
        nullableColumn_ = (x->sqltype & 1) != 0;
        indicator_ = x->sqlind ? x->sqlind : &nullIndicator_;
        name_ = CodePageToSys(x->aliasname, static_cast<size_t>(x->aliasname_length), codePage_);
        relationName_ = CodePageToSys(x->relname, static_cast<size_t>(x->relname_length), codePage_);
        fieldName_ = CodePageToSys(x->sqlname, static_cast<size_t>(x->sqlname_length), codePage_);
        // An unnamed column takes its 1-based position, so index 0 is named "F_1".
        if (name_.empty())
            name_ = "F_" + std::to_string(index + 1);
    }
}


// These read the live descriptor, so for a parameter they show the type last written by a setter,
// not the type that was described.
int TIBXSQLVAR::SQLType() const
{
    return X(var_)->sqltype & ~1;
}

int TIBXSQLVAR::SQLSubtype() const
{
    return X(var_)->sqlsubtype;
}

int TIBXSQLVAR::SQLScale() const
{
    return X(var_)->sqlscale;
}

int TIBXSQLVAR::Size() const
{
    return X(var_)->sqllen;
}

bool TIBXSQLVAR::IsNullable() const
{
    return (X(var_)->sqltype & 1) != 0;
}


void TIBXSQLVAR::SetIsNull(bool value)
{
    XSQLVAR *x = X(var_);
    // For a column, only the indicator slot changes, and asking for NULL on a non-nullable column
    // raises an error.
    if (!isParam_) {
        if (!(x->sqltype & 1) && value)
            IBClientError("Field \"" + name_ + "\" cannot be NULL");
        if (x->sqlind)
            *x->sqlind = value ? -1 : 0;
        return;
    }
    // A parameter is marked nullable, its indicator is set, and the result is copied to its
    // siblings; the data buffer is left as it was.
    x->sqltype |= 1;
    nullIndicator_ = value ? -1 : 0;
    Propagate();
}


void TIBXSQLVAR::ConversionError(const char *target) const
{
    // The type in the message is the numeric SQL type code.
    throw EConvertError("Cannot convert " + std::string(isParam_ ? "parameter" : "field") + " \"" + name_ +
                        "\" of type " + std::to_string(SQLType()) + " to " + target);
}

// Returns the raw bytes: CHAR keeps its padding, and there is no code page conversion. The VARYING
// length is the 2-byte prefix in host order.
std::string TIBXSQLVAR::AsBlob() const
{
    if (IsNull())
        return {};
    const XSQLVAR *x = X(var_);
    switch (x->sqltype & ~1) {
    case SQL_BLOB:
        return ReadBlob();
    case SQL_TEXT:
        return std::string(x->sqldata, static_cast<size_t>(x->sqllen));
    case SQL_VARYING: {
        uint16_t length;
        std::memcpy(&length, x->sqldata, 2);
        return std::string(x->sqldata + 2, length);
    }
    default:
        return AsString();
    }
}

std::string TIBXSQLVAR::AsString() const
{
    if (IsNull())
        return {};
    const XSQLVAR *x = X(var_);
    int type = x->sqltype & ~1;
    switch (type) {
    // Trailing CHAR padding is removed before any conversion; text with a non-text subtype comes
    // back as raw bytes.
    case SQL_TEXT: {
        size_t length = static_cast<size_t>(x->sqllen);
        while (length > 0 && x->sqldata[length - 1] == ' ')
            --length;
        if (!IsTextType())
            return std::string(x->sqldata, length);
        return CodePageToSys(x->sqldata, length, CodePage());
    }
    case SQL_VARYING: {
        uint16_t length;
        std::memcpy(&length, x->sqldata, 2);
        if (!IsTextType())
            return std::string(x->sqldata + 2, length);
        return CodePageToSys(x->sqldata + 2, length, CodePage());
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // Integers of any width give their exact decimal text, with no float rounding: a NUMERIC
        // holding 1250 at scale -3 gives "1.25".
        return ScaledToString(RawInteger(x), x->sqlscale);
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return FloatToStr(AsDouble());
    case SQL_TYPE_DATE:
    case SQL_TIMESTAMP:
        return DateTimeToStr(AsDateTime());
    case SQL_TYPE_TIME:
        return FormatDateTime("hh:nn:ss", AsDateTime());
    case SQL_BOOLEAN:
        return AsBoolean() ? "True" : "False";
    case SQL_BLOB: {
        std::string bytes = ReadBlob();
        // Only blob subtype 1 is converted from the code page; other blobs come back as bytes.
        return x->sqlsubtype == 1 ? CodePageToSys(bytes, CodePage()) : bytes;
    }
    case SQL_ARRAY:
        return "(Array)";
    default:
        ConversionError("string");
    }
}

int32_t TIBXSQLVAR::AsInteger() const
{
    // The range check runs after scaling, so a NUMERIC(18,2) holding 5000000000.00 fails while
    // 12.34 gives 12.
    int64_t value = AsInt64();
    if (value < INT32_MIN || value > INT32_MAX)
        ConversionError("integer (out of range)");
    return static_cast<int32_t>(value);
}

int64_t TIBXSQLVAR::AsInt64() const
{
    // NULL reads as 0, and the same holds in the other numeric, date and boolean getters.
    if (IsNull())
        return 0;
    const XSQLVAR *x = X(var_);
    switch (x->sqltype & ~1) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return ScaledToInt64(RawInteger(x), x->sqlscale);
    case SQL_FLOAT:
    case SQL_DOUBLE:
        // Floats are truncated toward zero: -2.7 gives -2.
        return static_cast<int64_t>(std::trunc(AsDouble()));
    case SQL_BOOLEAN:
        return AsBoolean() ? 1 : 0;
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_BLOB:
        try {
            // Text and blobs are parsed through a variant, and a parse failure is reported as a
            // conversion error of this field.
            return TZvoVariant(AsString()).AsInt64();
        } catch (const EConvertError &) {
            ConversionError("integer");
        }
    default:
        ConversionError("integer");
    }
}

double TIBXSQLVAR::AsDouble() const
{
    if (IsNull())
        return 0.0;
    const XSQLVAR *x = X(var_);
    switch (x->sqltype & ~1) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return ScaledToDouble(RawInteger(x), x->sqlscale);
    case SQL_FLOAT: {
        float v;
        std::memcpy(&v, x->sqldata, sizeof v);
        return v;
    }
    case SQL_DOUBLE: {
        double v;
        std::memcpy(&v, x->sqldata, sizeof v);
        return v;
    }
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TIMESTAMP:
        return AsDateTime();
    case SQL_BOOLEAN:
        return AsBoolean() ? 1.0 : 0.0;
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_BLOB:
        try {
            return TZvoVariant(AsString()).AsDouble();
        } catch (const EConvertError &) {
            ConversionError("float");
        }
    default:
        ConversionError("float");
    }
}

TDateTime TIBXSQLVAR::AsDateTime() const
{
    if (IsNull())
        return 0.0;
    const XSQLVAR *x = X(var_);
    switch (x->sqltype & ~1) {
    case SQL_TYPE_DATE: {
        ISC_DATE d;
        std::memcpy(&d, x->sqldata, sizeof d);
        return FromIscDate(d);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME t;
        std::memcpy(&t, x->sqldata, sizeof t);
        return FromIscTime(t);
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, x->sqldata, sizeof ts);
        // Dates and times come from the same helpers that the setters reverse with Split.
        return Combine(ts.timestamp_date, ts.timestamp_time);
    }
    case SQL_TEXT:
    case SQL_VARYING:
        try {
            return TZvoVariant(AsString()).AsDateTime();
        } catch (const EConvertError &) {
            ConversionError("date");
        }
    default:
        ConversionError("date");
    }
}

bool TIBXSQLVAR::AsBoolean() const
{
    if (IsNull())
        return false;
    const XSQLVAR *x = X(var_);
    switch (x->sqltype & ~1) {
    case SQL_BOOLEAN:
        // Any non-zero byte counts as true.
        return *reinterpret_cast<const unsigned char *>(x->sqldata) != 0;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return RawInteger(x) != 0;
    default:
        try {
            // Other types go through AsVariant, so text is parsed by the variant's own boolean
            // rules.
            return AsVariant().AsBoolean();
        } catch (const EConvertError &) {
            ConversionError("boolean");
        }
    }
}

TZvoVariant TIBXSQLVAR::AsVariant() const
{
    if (IsNull())
        return TZvoVariant::Null();
    const XSQLVAR *x = X(var_);
    switch (x->sqltype & ~1) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // Unscaled integers keep their width in the variant type. Scales -1 to -4 become currency,
        // and finer scales become double.
        if (x->sqlscale == 0) {
            int type = x->sqltype & ~1;
            return TZvoVariant::FromInteger(RawInteger(x), type == SQL_SHORT  ? varSmallint
                                                           : type == SQL_LONG ? varInteger
                                                                              : varInt64);
        }
        if (x->sqlscale >= -4)
            return TZvoVariant::FromCurrency(AsDouble());
        return TZvoVariant(AsDouble());
    case SQL_FLOAT:
        return TZvoVariant::FromSingle(static_cast<float>(AsDouble()));
    case SQL_DOUBLE:
        return TZvoVariant(AsDouble());
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TIMESTAMP:
        return TZvoVariant::FromDate(AsDateTime());
    case SQL_BOOLEAN:
        return TZvoVariant(AsBoolean());
    default:
        return TZvoVariant(AsString());
    }
}

std::string TIBXSQLVAR::ReadBlob() const
{
    const std::shared_ptr<TIBDatabase> &database = owner_->Database();
    const std::shared_ptr<TIBTransaction> &transaction = owner_->Transaction();
    // Blob access needs both the owner's database and its transaction, and the transaction must be
    // running.
    if (!database || !transaction)
        IBClientError("Blob \"" + name_ + "\" cannot be read without database and transaction");
    transaction->CheckInTransaction();
    uint16_t cp = CodePage();
    ISC_QUAD id;
    // For a blob, sqldata holds the 8-byte blob id, not the contents.
    std::memcpy(&id, X(var_)->sqldata, sizeof id);
    ISC_STATUS_ARRAY status;
    FB_API_HANDLE blob = 0;
    isc_open_blob2(status, database->Handle(), transaction->Handle(), &blob, &id, 0, nullptr);
    CheckStatus(status, cp);
    std::string result;
    char items[] = {isc_info_blob_total_length};
    char info[32];
    isc_blob_info(status, &blob, sizeof items, items, sizeof info, info);
    // The info reply is the tag, a 2-byte length, then the value. The total length is used only to
    // reserve space, so a failed info call still lets the read continue.
    if (!StatusHasError(status) && info[0] == isc_info_blob_total_length) {
        short length = static_cast<short>(isc_vax_integer(info + 1, 2));
        result.reserve(static_cast<size_t>(isc_vax_integer(info + 3, length)));
    }
    std::vector<char> segment(65535);
    while (true) {
        unsigned short got = 0;
        ISC_STATUS rc =
            isc_get_segment(status, &blob, &got, static_cast<unsigned short>(segment.size()), segment.data());
        // isc_segment marks a partial segment, which is appended like a full one; only
        // isc_segstr_eof ends the loop.
        if (rc == 0 || rc == isc_segment) {
            result.append(segment.data(), got);
            continue;
        }
        if (rc == isc_segstr_eof)
            break;
        // The blob is closed with a separate status array, so the error reported is the read
        // error.
        ISC_STATUS_ARRAY ignored;
        isc_close_blob(ignored, &blob);
        IBDataBaseError(status, cp);
    }
    isc_close_blob(status, &blob);
    CheckStatus(status, cp);
    return result;
}

void TIBXSQLVAR::WriteBlob(const std::string &bytes)
{
    const std::shared_ptr<TIBDatabase> &database = owner_->Database();
    const std::shared_ptr<TIBTransaction> &transaction = owner_->Transaction();
    if (!database || !transaction)
        IBClientError("Blob \"" + name_ + "\" cannot be written without database and transaction");
    transaction->CheckInTransaction();
    uint16_t cp = CodePage();
    ISC_STATUS_ARRAY status;
    FB_API_HANDLE blob = 0;
    ISC_QUAD id{};
    isc_create_blob2(status, database->Handle(), transaction->Handle(), &blob, &id, 0, nullptr);
    CheckStatus(status, cp);
    const size_t chunk = 32768;
    // The bytes are written in 32768-byte segments. An empty string creates a blob with no
    // segments.
    for (size_t pos = 0; pos < bytes.size(); pos += chunk) {
        size_t length = std::min(chunk, bytes.size() - pos);
        isc_put_segment(status, &blob, static_cast<unsigned short>(length), bytes.data() + pos);
        if (StatusHasError(status)) {
            ISC_STATUS_ARRAY ignored;
            // A failed write cancels the blob instead of closing it.
            isc_cancel_blob(ignored, &blob);
            IBDataBaseError(status, cp);
        }
    }
    isc_close_blob(status, &blob);
    CheckStatus(status, cp);
    // The new blob id becomes the parameter value; it keeps the described subtype.
    char *data = Reserve(SQL_BLOB, sizeof id, 0, describedSubtype_);
    std::memcpy(data, &id, sizeof id);
}

char *TIBXSQLVAR::Reserve(int sqlType, int length, int scale, int subType)
{
    // Only parameters take values; a column raises an error.
    if (!isParam_)
        IBClientError("Field \"" + name_ + "\" is read-only: only parameters take values");
    XSQLVAR *x = X(var_);
    // The buffer is resized to the value's length, at least 1 byte, and may move, so sqldata is
    // set again each time. Clearing the indicator makes the value non-NULL.
    buffer_.resize(static_cast<size_t>(std::max(length, 1)));
    x->sqltype = static_cast<short>(sqlType | 1);
    x->sqllen = static_cast<short>(length);
    x->sqlscale = static_cast<short>(scale);
    x->sqlsubtype = static_cast<short>(subType);
    x->sqldata = buffer_.data();
    x->sqlind = &nullIndicator_;
    nullIndicator_ = 0;
    return buffer_.data();
}

// Each sibling gets its own copy of the buffer and descriptor, with sqldata pointing at that copy.
// Each setter calls this after writing, so every marker of one name sends the same value.
void TIBXSQLVAR::Propagate()
{
    const XSQLVAR *x = X(var_);
    for (TIBXSQLVAR *sibling : siblings_) {
        XSQLVAR *y = X(sibling->var_);
        sibling->buffer_ = buffer_;
        sibling->nullIndicator_ = nullIndicator_;
        y->sqltype = x->sqltype;
        y->sqllen = x->sqllen;
        y->sqlscale = x->sqlscale;
        y->sqlsubtype = x->sqlsubtype;
        y->sqldata = sibling->buffer_.data();
        y->sqlind = &sibling->nullIndicator_;
    }
}

void TIBXSQLVAR::SetAsString(const std::string &value)
{
    // A blob-described parameter stores the text as a new blob, converted only for subtype 1.
    if (describedType_ == SQL_BLOB) {
        try {
            WriteBlob(describedSubtype_ == 1 ? CodePageFromSys(value, CodePage()) : value);
        } catch (const EConvertError &e) {
            throw EConvertError("Parámetro " + name_ + ": " + e.what());
        }
        Propagate();
        return;
    }
    // Markers of one name may be described differently ("? is null" has no type): the text is
    // converted when any of them is a text.
    const TIBXSQLVAR *text = IsTextType() ? this : nullptr;
    for (const TIBXSQLVAR *sibling : siblings_)
        if (!text && sibling->IsTextType() && sibling->describedType_ != SQL_BLOB)
            text = sibling;
    std::string bytes;
    if (text) {
        try {
            bytes = CodePageFromSys(value, CodePage());
        } catch (const EConvertError &e) {
            throw EConvertError("Parámetro " + name_ + ": " + e.what());
        }
    } else {
        bytes = value;
    }
    // The value is checked after conversion, so the limit applies to bytes, not characters.
    if (bytes.size() > 32765)
        IBClientError("Parameter \"" + name_ + "\": text longer than 32765 bytes");
    // The subtype comes from the text marker that was found, which carries its character set over;
    // otherwise it is 0.
    int subType = text && text->describedType_ != SQL_BLOB ? text->describedSubtype_ : 0;
    char *data = Reserve(SQL_TEXT, static_cast<int>(bytes.size()), 0, subType);
    std::memcpy(data, bytes.data(), bytes.size());
    Propagate();
}

void TIBXSQLVAR::SetAsBlob(const std::string &bytes)
{
    // Unlike SetAsString, no code page conversion is done for either path.
    if (describedType_ == SQL_BLOB) {
        WriteBlob(bytes);
    } else {
        if (bytes.size() > 32765)
            IBClientError("Parameter \"" + name_ + "\": value longer than 32765 bytes");
        char *data = Reserve(SQL_TEXT, static_cast<int>(bytes.size()), 0, describedSubtype_);
        std::memcpy(data, bytes.data(), bytes.size());
    }
    Propagate();
}

void TIBXSQLVAR::SetAsInt64(int64_t value)
{
    // Always sent as a scale-0 INT64, whatever type was described.
    char *data = Reserve(SQL_INT64, sizeof value, 0, 0);
    std::memcpy(data, &value, sizeof value);
    Propagate();
}

void TIBXSQLVAR::SetAsDouble(double value)
{
    char *data = Reserve(SQL_DOUBLE, sizeof value, 0, 0);
    std::memcpy(data, &value, sizeof value);
    Propagate();
}

void TIBXSQLVAR::SetAsDateTime(TDateTime value)
{
    ISC_TIMESTAMP ts;
    // 1.5 gives date 15019 and time 432000000 (12:00 in 1/10000 s).
    Split(value, ts.timestamp_date, ts.timestamp_time);
    char *data = Reserve(SQL_TIMESTAMP, sizeof ts, 0, 0);
    std::memcpy(data, &ts, sizeof ts);
    Propagate();
}

void TIBXSQLVAR::SetAsDate(TDateTime value)
{
    ISC_DATE date;
    ISC_TIME time;
    Split(value, date, time);
    // The time part is dropped.
    char *data = Reserve(SQL_TYPE_DATE, sizeof date, 0, 0);
    std::memcpy(data, &date, sizeof date);
    Propagate();
}

void TIBXSQLVAR::SetAsTime(TDateTime value)
{
    ISC_DATE date;
    ISC_TIME time;
    Split(value, date, time);
    // The date part is dropped; a negative value keeps its absolute time fraction.
    char *data = Reserve(SQL_TYPE_TIME, sizeof time, 0, 0);
    std::memcpy(data, &time, sizeof time);
    Propagate();
}

void TIBXSQLVAR::SetAsBoolean(bool value)
{
    // A 1-byte boolean is sent only when the server described BOOLEAN; otherwise the value goes as
    // 1 or 0.
    if (describedType_ == SQL_BOOLEAN) {
        char *data = Reserve(SQL_BOOLEAN, 1, 0, 0);
        *data = value ? 1 : 0;
        Propagate();
    } else {
        SetAsInt64(value ? 1 : 0);
    }
}

void TIBXSQLVAR::SetAsVariant(const TZvoVariant &value)
{
    // Integral types are tested before dates, floats, booleans and strings; the first match
    // decides the setter.
    if (value.IsEmptyOrNull())
        SetIsNull(true);
    else if (value.IsIntegral())
        SetAsInt64(value.AsInt64());
    else if (value.VarType() == varDate)
        SetAsDateTime(value.AsDateTime());
    else if (value.IsFloat())
        SetAsDouble(value.AsDouble());
    else if (value.VarType() == varBoolean)
        SetAsBoolean(value.AsBoolean());
    else if (value.IsString())
        SetAsString(value.AsString());
    else
        IBClientError("Parameter \"" + name_ + "\": a variant of type " + std::to_string(value.VarType()) +
                      " cannot be assigned");
}

// ---- TIBXSQLDA ----

void TIBXSQLDA::FreeDeleter::operator()(void *p) const
{
    // The area comes from calloc, so it is released with free.
    std::free(p);
}

void TIBXSQLDA::Clear()
{
    // The wrappers are destroyed before the area they point into.
    vars_.clear();
    row_.clear();
    indicators_.clear();
    area_.reset();
}

void *TIBXSQLDA::Allocate(int count)
{
    Clear();
    // A count of 0 still gets one slot. calloc zeroes the area, and sqld, which Bind reads, is
    // left for the describe call to fill.
    int n = std::max(count, 1);
    void *p = std::calloc(1, XSQLDA_LENGTH(n));
    if (!p)
        throw std::bad_alloc();
    area_.reset(p);
    XSQLDA *da = static_cast<XSQLDA *>(p);
    da->version = SQLDA_VERSION1;
    da->sqln = static_cast<ISC_SHORT>(n);
    return p;
}

void TIBXSQLDA::Bind(TIBSQL *owner, bool isParam, const std::vector<std::string> &paramNames)
{
    // Expects Allocate and a describe first, so that sqld holds the real count.
    XSQLDA *da = static_cast<XSQLDA *>(area_.get());
    int count = da->sqld;
    vars_.clear();
    if (!isParam) {
        // One block for the whole row, each value aligned for its type.
        size_t size = 0;
        std::vector<size_t> offsets(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            XSQLVAR &x = da->sqlvar[i];
            // VARYING needs two more bytes for its length prefix.
            size_t length = static_cast<size_t>(x.sqllen) + ((x.sqltype & ~1) == SQL_VARYING ? 2 : 0);
            // Rounds each offset up to a multiple of 8: a SHORT of length 2 goes at 0, a following
            // VARYING of length 10 goes at 8 and takes 12 bytes, and the next value starts at 24.
            size = (size + 7) & ~static_cast<size_t>(7);
            offsets[static_cast<size_t>(i)] = size;
            size += std::max<size_t>(length, 1);
        }
        row_.assign(size, 0);
        indicators_.assign(static_cast<size_t>(count), 0);
        for (int i = 0; i < count; ++i) {
            XSQLVAR &x = da->sqlvar[i];
            x.sqldata = row_.data() + offsets[static_cast<size_t>(i)];
            x.sqlind = &indicators_[static_cast<size_t>(i)];
        }
    }
    // Parameters get their buffers in the TIBXSQLVAR constructor. Names are matched to markers by
    // position, and markers past the end of paramNames keep their empty name.
    for (int i = 0; i < count; ++i) {
        vars_.emplace_back(new TIBXSQLVAR(owner, &da->sqlvar[i], i, isParam));
        if (isParam && static_cast<size_t>(i) < paramNames.size())
            vars_.back()->name_ = paramNames[static_cast<size_t>(i)];
    }
    // Every pair of markers with the same non-empty name becomes siblings; positional "?" markers,
    // named "", are never linked.
    if (isParam) {
        for (auto &a : vars_)
            for (auto &b : vars_)
                if (a != b && !a->name_.empty() && a->name_ == b->name_)
                    a->siblings_.push_back(b.get());
    }
}

void TIBXSQLDA::OutOfRange(int index) const
{
    // With 3 entries, the message shows "0..2".
    IBClientError("Index " + std::to_string(index) + " out of range (0.." + std::to_string(Count() - 1) + ")");
}

TIBXSQLVAR *TIBXSQLDA::ByName(const std::string &name)
{
    // Returns the first match, compared without regard to ASCII case, or nullptr when there is
    // none. For a repeated parameter name the first marker is found, and its siblings take the
    // value through Propagate.
    for (auto &var : vars_)
        if (SameName(var->name_, name))
            return var.get();
    return nullptr;
}
