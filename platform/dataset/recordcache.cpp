/*
 * Packs fetched rows into a fixed layout inside large chunks. SetColumns fixes that layout: a null
 * bitmap with one bit per column, then one slot per column at an offset set by its type's size. A
 * TRowWriter collects a row's values and keeps texts aside. Store copies the fixed part into the
 * current chunk, appends the texts after it and writes each text's offset and length into its
 * slot. Replacing or deleting a row changes only the row table, so the old bytes stay until Clear.
 */
#include "platform/dataset/recordcache.h"

#include "base/core/zvoexception.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

bool IsTextType(TFieldType t) { return t == ftString || t == ftMemo || t == ftBlob; }

// Booleans take 1 byte, small integers 2, integers and dates 4. Texts take 8 bytes, an offset and
// a length; every other kind takes 8, holding a 64-bit integer or a double.
uint32_t SlotSize(TFieldType t)
{
    switch (t) {
    case ftSmallint: return 2;
    case ftInteger:
    case ftDate: return 4;
    case ftBoolean: return 1;
    case ftString:
    case ftMemo:
    case ftBlob: return 8;  // offset and length of the text
    default: return 8;
    }
}

constexpr size_t kChunk = 1 << 20;

}  // namespace

void TRecordCache::SetColumns(const std::vector<TFieldType> &types)
{
    // Existing rows were packed with the old layout, so they are dropped first.
    Clear();
    types_ = types;
    offsets_.clear();
    // Example: ftInteger, ftString and ftSmallint give a 1-byte bitmap, slots at 1, 5 and 13, and
    // 15 fixed bytes.
    bitmapBytes_ = static_cast<uint32_t>((types.size() + 7) / 8);
    uint32_t at = bitmapBytes_;
    for (TFieldType t : types) {
        offsets_.push_back(at);
        at += SlotSize(t);
    }
    fixedBytes_ = at;
}

void TRecordCache::Clear()
{
    rows_.clear();
    rows_.shrink_to_fit();
    chunks_.clear();
    chunkUsed_ = chunkSize_ = chunkBytes_ = 0;
}

TRecordCache::TRowWriter TRecordCache::NewRow() const
{
    TRowWriter w;
    w.cache_ = this;
    w.fixed_.assign(fixedBytes_, 0);
    // All bitmap bits are set, so every column starts null until a setter clears its bit.
    std::fill(w.fixed_.begin(), w.fixed_.begin() + bitmapBytes_, static_cast<char>(0xFF));
    w.texts_.resize(types_.size());
    return w;
}

TRecordCache::TRowWriter TRecordCache::RowOf(int row) const
{
    TRowWriter w = NewRow();
    // The copied text slots still hold the old offsets, which Store rewrites. The texts are copied
    // out because their bytes live in this cache's chunks.
    std::memcpy(w.fixed_.data(), rows_[static_cast<size_t>(row)].data, fixedBytes_);
    for (int c = 0; c < ColumnCount(); ++c)
        if (IsTextType(types_[static_cast<size_t>(c)]) && !IsNull(row, c))
            w.texts_[static_cast<size_t>(c)] = std::string(Text(row, c));
    return w;
}

void TRecordCache::TRowWriter::SetNull(int column)
{
    fixed_[static_cast<size_t>(column / 8)] |= static_cast<char>(1 << (column % 8));
    texts_[static_cast<size_t>(column)].clear();
}

void TRecordCache::TRowWriter::SetInt(int column, int64_t value)
{
    size_t c = static_cast<size_t>(column);
    char *slot = fixed_.data() + cache_->offsets_[c];
    switch (cache_->types_[c]) {
    case ftSmallint: {
        auto v = static_cast<int16_t>(value);
        std::memcpy(slot, &v, 2);
        break;
    }
    case ftInteger:
    case ftDate: {
        auto v = static_cast<int32_t>(value);
        std::memcpy(slot, &v, 4);
        break;
    }
    case ftBoolean: *slot = value ? 1 : 0; break;
    case ftLargeint: std::memcpy(slot, &value, 8); break;
    case ftString:
    case ftMemo:
    case ftBlob: SetText(column, std::to_string(value)); return;
    // The remaining kinds, the floating ones included, store the value as a double.
    default: {
        double d = static_cast<double>(value);
        std::memcpy(slot, &d, 8);
    }
    }
    // Storing any value clears the column's null bit.
    fixed_[c / 8] &= static_cast<char>(~(1 << (c % 8)));
}

void TRecordCache::TRowWriter::SetFloat(int column, double value)
{
    size_t c = static_cast<size_t>(column);
    switch (cache_->types_[c]) {
    case ftFloat:
    case ftBCD:
    case ftTime:
    case ftDateTime: {
        std::memcpy(fixed_.data() + cache_->offsets_[c], &value, 8);
        fixed_[c / 8] &= static_cast<char>(~(1 << (c % 8)));
        return;
    }
    case ftString:
    case ftMemo:
    case ftBlob: SetText(column, FloatToStr(value)); return;
    // Integer kinds take the floor, so -2.5 is stored as -3.
    default: SetInt(column, static_cast<int64_t>(std::floor(value)));
    }
}

void TRecordCache::TRowWriter::SetText(int column, std::string_view value)
{
    size_t c = static_cast<size_t>(column);
    // The text is held only in the writer; its slot is filled when the row is stored.
    texts_[c].assign(value.data(), value.size());
    fixed_[c / 8] &= static_cast<char>(~(1 << (c % 8)));
}

void TRecordCache::TRowWriter::SetValue(int column, const TZvoVariant &value)
{
    if (value.IsEmptyOrNull()) {
        SetNull(column);
        return;
    }
    switch (cache_->types_[static_cast<size_t>(column)]) {
    case ftString:
    case ftMemo:
    case ftBlob: SetText(column, value.AsString()); break;
    case ftFloat:
    case ftBCD:
    case ftTime:
    case ftDateTime: SetFloat(column, value.VarType() == varDate ? value.AsDateTime() : value.AsDouble()); break;
    // A date keeps only the whole day number; the floor drops the time of day.
    case ftDate: SetInt(column, static_cast<int64_t>(std::floor(value.AsDateTime()))); break;
    case ftBoolean: SetBool(column, value.AsBoolean()); break;
    default: SetInt(column, value.AsInt64());
    }
}

const char *TRecordCache::Store(const TRowWriter &row)
{
    if (row.cache_ != this)
        throw EZvoError("TRecordCache: the row was made for another cache");
    size_t size = fixedBytes_;
    for (const std::string &t : row.texts_)
        size += t.size();
    // When the row does not fit in the rest of the current chunk, a new chunk is taken and that
    // rest is never used.
    if (chunkUsed_ + size > chunkSize_) {
        chunkSize_ = std::max(kChunk, size);
        chunks_.push_back(std::make_unique<char[]>(chunkSize_));
        chunkUsed_ = 0;
        chunkBytes_ += chunkSize_;
    }
    char *p = chunks_.back().get() + chunkUsed_;
    chunkUsed_ += size;
    std::memcpy(p, row.fixed_.data(), fixedBytes_);
    uint32_t at = fixedBytes_;
    for (size_t c = 0; c < types_.size(); ++c) {
        // Null text columns are found in the copied bitmap and get no bytes.
        if (!IsTextType(types_[c]) || (p[c / 8] & (1 << (c % 8))))
            continue;
        auto length = static_cast<uint32_t>(row.texts_[c].size());
        // Offsets are relative to the row's start. With 15 fixed bytes and "abc" in the only text
        // column, that slot holds 15 and 3, and the bytes follow at 15.
        std::memcpy(p + offsets_[c], &at, 4);
        std::memcpy(p + offsets_[c] + 4, &length, 4);
        std::memcpy(p + at, row.texts_[c].data(), length);
        at += length;
    }
    return p;
}

int TRecordCache::Append(const TRowWriter &row)
{
    // Ids start at 1 and grow with every append or insert; Clear does not reset them.
    rows_.push_back({Store(row), nextId_++});
    return Count() - 1;
}

void TRecordCache::Insert(int index, const TRowWriter &row)
{
    // Out-of-range positions are clamped: -5 inserts first, and any index past Count appends.
    index = std::clamp(index, 0, Count());
    rows_.insert(rows_.begin() + index, TRow{Store(row), nextId_++});
}

void TRecordCache::Replace(int index, const TRowWriter &row)
{
    // The row keeps its id and position; only its data pointer moves to the new bytes.
    rows_[static_cast<size_t>(index)].data = Store(row);
}

// Only the row-table entry is removed; the row's bytes stay in the chunk until Clear.
void TRecordCache::Delete(int index) { rows_.erase(rows_.begin() + index); }

const char *TRecordCache::Slot(int row, int column) const
{
    return rows_[static_cast<size_t>(row)].data + offsets_[static_cast<size_t>(column)];
}

bool TRecordCache::IsNull(int row, int column) const
{
    return (rows_[static_cast<size_t>(row)].data[column / 8] & (1 << (column % 8))) != 0;
}

int64_t TRecordCache::Int(int row, int column) const
{
    const char *slot = Slot(row, column);
    switch (types_[static_cast<size_t>(column)]) {
    case ftSmallint: {
        int16_t v;
        std::memcpy(&v, slot, 2);
        return v;
    }
    case ftInteger:
    case ftDate: {
        int32_t v;
        std::memcpy(&v, slot, 4);
        return v;
    }
    case ftBoolean: return *slot;
    case ftLargeint: {
        int64_t v;
        std::memcpy(&v, slot, 8);
        return v;
    }
    // Floating kinds are truncated toward zero by the cast: 2.9 gives 2 and -2.9 gives -2.
    default: return static_cast<int64_t>(Float(row, column));
    }
}

double TRecordCache::Float(int row, int column) const
{
    switch (types_[static_cast<size_t>(column)]) {
    case ftFloat:
    case ftBCD:
    case ftTime:
    case ftDateTime: {
        double v;
        std::memcpy(&v, Slot(row, column), 8);
        return v;
    }
    default: return static_cast<double>(Int(row, column));
    }
}

std::string_view TRecordCache::Text(int row, int column) const
{
    // A null text reads as an empty view. A non-null view points into a chunk and stays valid
    // until Clear or SetColumns.
    if (IsNull(row, column))
        return {};
    uint32_t at, length;
    const char *slot = Slot(row, column);
    std::memcpy(&at, slot, 4);
    std::memcpy(&length, slot + 4, 4);
    return {rows_[static_cast<size_t>(row)].data + at, length};
}

TZvoVariant TRecordCache::Value(int row, int column) const
{
    if (IsNull(row, column))
        return TZvoVariant::Null();
    switch (types_[static_cast<size_t>(column)]) {
    case ftString:
    case ftMemo:
    case ftBlob: return TZvoVariant(std::string(Text(row, column)));
    case ftSmallint: return TZvoVariant::FromInteger(Int(row, column), varSmallint);
    case ftInteger: return TZvoVariant(static_cast<int>(Int(row, column)));
    case ftLargeint: return TZvoVariant(Int(row, column));
    case ftBoolean: return TZvoVariant(Int(row, column) != 0);
    case ftDate: return TZvoVariant::FromDate(static_cast<double>(Int(row, column)));
    case ftTime:
    case ftDateTime: return TZvoVariant::FromDate(Float(row, column));
    default: return TZvoVariant(Float(row, column));
    }
}

int TRecordCache::IndexOfId(uint32_t id) const
{
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == id)
            return static_cast<int>(i);
    return -1;
}

// Counts whole chunks, including unused tails and the bytes of replaced or deleted rows, plus the
// row table's capacity.
size_t TRecordCache::BytesUsed() const { return chunkBytes_ + rows_.capacity() * sizeof(TRow); }
