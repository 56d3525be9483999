#pragma once
#include "base/core/zvodatetime.h"
#include "base/core/zvovariant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TIBSQL;

// SQL types of the client library, without the nullable bit, as SQLType() answers them.
enum : int {
    SQL_TYPE_TEXT = 452,
    SQL_TYPE_VARYING = 448,
    SQL_TYPE_SHORT = 500,
    SQL_TYPE_LONG = 496,
    SQL_TYPE_FLOAT = 482,
    SQL_TYPE_DOUBLE = 480,
    SQL_TYPE_TIMESTAMP = 510,
    SQL_TYPE_BLOB = 520,
    SQL_TYPE_ARRAY = 540,
    SQL_TYPE_TIME = 560,
    SQL_TYPE_DATE = 570,
    SQL_TYPE_INT64 = 580,
    SQL_TYPE_BOOLEAN = 32764,
    SQL_TYPE_NULL = 32766,
};

// One parameter or one result column of a statement: its description and its value in
// the client library's buffer. Texts are UTF-8 on our side; CHAR, VARCHAR and text-blob
// values are converted with the connection's code page. A parameter may be set with any
// setter: it takes the value's own type and the server converts it to the parameter's.
// Reading NULL gives 0, "" or 0.0 (AsVariant gives Null).
class TIBXSQLVAR {
public:
    TIBXSQLVAR(const TIBXSQLVAR &) = delete;
    TIBXSQLVAR &operator=(const TIBXSQLVAR &) = delete;

    int Index() const { return index_; }
    // The column's alias (or the parameter's name; "" for a bare "?").
    const std::string &Name() const { return name_; }
    const std::string &RelationName() const { return relationName_; }
    const std::string &FieldName() const { return fieldName_; }  // the column it comes from
    int SQLType() const;
    int SQLSubtype() const;  // blob subtype, or character set of a text
    int SQLScale() const;
    int Size() const;  // bytes of the value in the buffer (sqllen)
    bool IsNullable() const;
    bool IsNull() const { return nullableColumn_ && *indicator_ == -1; }
    void SetIsNull(bool value);
    void Clear() { SetIsNull(true); }

    std::string AsString() const;  // CHAR loses its trailing blanks; an array reads "(Array)"
    int32_t AsInteger() const;
    int64_t AsInt64() const;
    double AsDouble() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;
    TZvoVariant AsVariant() const;
    // The bytes of a blob (or of a text) exactly as stored: no code-page conversion.
    std::string AsBlob() const;

    void SetAsString(const std::string &value);
    void SetAsInteger(int32_t value) { SetAsInt64(value); }
    void SetAsInt64(int64_t value);
    void SetAsDouble(double value);
    void SetAsDateTime(TDateTime value);
    void SetAsDate(TDateTime value);
    void SetAsTime(TDateTime value);
    void SetAsBoolean(bool value);
    // Null and unassigned set NULL; integers, floats, dates, booleans and strings their types.
    void SetAsVariant(const TZvoVariant &value);
    // A blob written from raw bytes, without conversion (binary data).
    void SetAsBlob(const std::string &bytes);

private:
    friend class TIBSQL;
    friend class TIBXSQLDA;
    TIBXSQLVAR(TIBSQL *owner, void *var, int index, bool isParam);

    uint16_t CodePage() const { return codePage_; }
    bool IsTextType() const { return textType_; }  // CHAR/VARCHAR, or a text blob, as described
    std::string ReadBlob() const;
    void WriteBlob(const std::string &bytes);
    // Parameters: take a value of the given type and length, then copy it to the other
    // markers of the same name.
    char *Reserve(int sqlType, int length, int scale, int subType);
    void Propagate();
    [[noreturn]] void ConversionError(const char *target) const;

    TIBSQL *owner_;
    void *var_;  // XSQLVAR in the statement's descriptor area
    // Read on every value: the null indicator and whether the column can be null at all.
    const short *indicator_;
    bool nullableColumn_ = true;
    // Fixed once the statement is prepared: the connection's code page and whether the value
    // is text in it.
    uint16_t codePage_ = 1252;
    bool textType_ = false;
    int index_;
    bool isParam_;
    std::string name_, relationName_, fieldName_;
    // A parameter's own buffer, and its type as described before any setter changed it.
    std::vector<char> buffer_;
    short nullIndicator_ = 0;
    int describedType_ = 0, describedSubtype_ = 0, describedScale_ = 0, describedLength_ = 0;
    std::vector<TIBXSQLVAR *> siblings_;  // parameters of the same name
};

// The parameters or the result columns of a statement.
class TIBXSQLDA {
public:
    int Count() const { return static_cast<int>(vars_.size()); }
    TIBXSQLVAR &Vars(int index)
    {
        if (index < 0 || index >= Count())
            OutOfRange(index);
        return *vars_[static_cast<size_t>(index)];
    }
    TIBXSQLVAR &operator[](int index) { return Vars(index); }
    // The first of that name (letter case ignored), or nullptr.
    TIBXSQLVAR *ByName(const std::string &name);
    // The address of the XSQLDA for the client library (nullptr when there is nothing).
    void *Data() { return vars_.empty() ? nullptr : area_.get(); }

private:
    friend class TIBSQL;
    // A descriptor area for Count variables, nothing bound yet.
    void *Allocate(int count);
    // Makes the variables of the area as the server described it.
    void Bind(TIBSQL *owner, bool isParam, const std::vector<std::string> &paramNames);
    void Clear();
    [[noreturn]] void OutOfRange(int index) const;

    struct FreeDeleter {
        void operator()(void *p) const;
    };
    std::unique_ptr<void, FreeDeleter> area_;
    std::vector<std::unique_ptr<TIBXSQLVAR>> vars_;
    std::vector<char> row_;  // the result columns' buffers, one block
    std::vector<short> indicators_;
};
