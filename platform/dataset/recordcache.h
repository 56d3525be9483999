#pragma once
#include "base/core/zvovariant.h"
#include "platform/dataset/fielddef.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The rows a dataset has fetched, packed: per row a null bitmap, one slot per column sized
// by its type (2, 4 or 8 bytes; a text's offset and length) and then the texts' bytes.
// Rows live in large chunks and never move; a row that changes is written anew and its old
// bytes are left behind. Each row keeps an id that survives inserts and deletes elsewhere,
// for bookmarks. Texts are kept as UTF-8.
class TRecordCache {
public:
    // One row being assembled; columns may be set in any order, unset ones are null.
    class TRowWriter {
    public:
        void SetNull(int column);
        void SetInt(int column, int64_t value);
        void SetFloat(int column, double value);
        void SetText(int column, std::string_view value);
        void SetBool(int column, bool value) { SetInt(column, value ? 1 : 0); }
        // Any variant, converted to the column's kind; raises EConvertError when it does not convert.
        void SetValue(int column, const TZvoVariant &value);

    private:
        friend class TRecordCache;
        const TRecordCache *cache_ = nullptr;
        std::vector<char> fixed_;
        std::vector<std::string> texts_;
    };

    void SetColumns(const std::vector<TFieldType> &types);
    int ColumnCount() const { return static_cast<int>(types_.size()); }
    TFieldType ColumnType(int column) const { return types_[static_cast<size_t>(column)]; }
    // Drops every row (the columns stay).
    void Clear();

    // A writer for this cache, every column null.
    TRowWriter NewRow() const;
    // A writer filled with a row's values.
    TRowWriter RowOf(int row) const;
    int Count() const { return static_cast<int>(rows_.size()); }
    int Append(const TRowWriter &row);
    void Insert(int index, const TRowWriter &row);
    void Replace(int index, const TRowWriter &row);
    void Delete(int index);

    bool IsNull(int row, int column) const;
    int64_t Int(int row, int column) const;      // small integer, integer, large integer, date, boolean
    double Float(int row, int column) const;     // float, BCD, time, date-time
    std::string_view Text(int row, int column) const;  // string, memo, blob
    // Null, or the value as its column's kind: integers, floats, dates as varDate, booleans, texts.
    TZvoVariant Value(int row, int column) const;

    uint32_t Id(int row) const { return rows_[static_cast<size_t>(row)].id; }
    int IndexOfId(uint32_t id) const;  // -1 when the row is gone
    // Bytes held: chunks in use and the row table.
    size_t BytesUsed() const;

private:
    struct TRow {
        const char *data;
        uint32_t id;
    };
    const char *Store(const TRowWriter &row);
    const char *Slot(int row, int column) const;

    std::vector<TFieldType> types_;
    std::vector<uint32_t> offsets_;  // of each column's slot within a row
    uint32_t bitmapBytes_ = 0, fixedBytes_ = 0;
    std::vector<TRow> rows_;
    std::vector<std::unique_ptr<char[]>> chunks_;
    size_t chunkUsed_ = 0, chunkSize_ = 0, chunkBytes_ = 0;
    uint32_t nextId_ = 1;
};
