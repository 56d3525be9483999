/*
 * Tests TRecordCache, which stores rows of typed columns. Columns are set once; rows are built
 * through a TRowWriter taken from NewRow or RowOf, then appended, inserted or replaced, and read
 * back by row index and column. Each row carries an id that stays with it as other rows are
 * inserted or deleted around it.
 */
#include "platform/dataset/recordcache.h"

#include "base/core/zvoexception.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordCache, EveryKindKeepsItsValueAndNulls)
{
    TRecordCache cache;
    cache.SetColumns({ftSmallint, ftInteger, ftLargeint, ftFloat, ftBCD, ftDate, ftTime, ftDateTime, ftBoolean,
                      ftString, ftMemo});
    TRecordCache::TRowWriter row = cache.NewRow();
    row.SetInt(0, -32768);
    row.SetInt(1, 2147483647);
    row.SetInt(2, INT64_C(-9000000000000000000));
    row.SetFloat(3, 0.1);
    row.SetFloat(4, 1234.56);
    row.SetInt(5, 45000);
    row.SetFloat(6, 0.75);
    row.SetFloat(7, 45000.5);
    row.SetBool(8, true);
    row.SetText(9, std::string("a\0b", 3));
    row.SetText(10, "");
    cache.Append(row);
    // A row appended without any value set is NULL in every column.
    cache.Append(cache.NewRow());
    EXPECT_EQ(cache.Int(0, 0), -32768);
    EXPECT_EQ(cache.Int(0, 1), 2147483647);
    EXPECT_EQ(cache.Int(0, 2), INT64_C(-9000000000000000000));
    EXPECT_EQ(cache.Float(0, 3), 0.1);
    EXPECT_EQ(cache.Float(0, 4), 1234.56);
    EXPECT_EQ(cache.Value(0, 5).VarType(), varDate);
    EXPECT_EQ(cache.Value(0, 5).AsDateTime(), 45000);
    EXPECT_EQ(cache.Float(0, 6), 0.75);
    EXPECT_EQ(cache.Value(0, 7).AsDateTime(), 45000.5);
    EXPECT_TRUE(cache.Value(0, 8).AsBoolean());
    EXPECT_EQ(cache.Text(0, 9), std::string_view("a\0b", 3));
    EXPECT_FALSE(cache.IsNull(0, 10));  // an empty text is not null
    for (int c = 0; c < cache.ColumnCount(); ++c) {
        EXPECT_TRUE(cache.IsNull(1, c));
        EXPECT_TRUE(cache.Value(1, c).IsNull());
    }
}

TEST(RecordCache, RowsMoveButKeepTheirIds)
{
    TRecordCache cache;
    cache.SetColumns({ftInteger, ftString});
    for (int i = 0; i < 3; ++i) {
        auto row = cache.NewRow();
        row.SetInt(0, i);
        // Row 0 gets empty text, row 1 a million "x" characters, row 2 two million.
        row.SetText(1, std::string(static_cast<size_t>(i) * 1000000, 'x'));  // texts beyond one chunk
        cache.Append(row);
    }
    uint32_t third = cache.Id(2);
    // RowOf copies row 1 into a writer, and the copy's text is nulled. Inserting it at 0 gives
    // [copy, 0, 1, 2]; Delete(2) then removes the original row 1, leaving the third row at index 2
    // with its id and its 2000000-character text.
    auto row = cache.RowOf(1);
    row.SetNull(1);
    cache.Insert(0, row);
    cache.Delete(2);
    EXPECT_EQ(cache.IndexOfId(third), 2);
    EXPECT_EQ(cache.Text(2, 1).size(), 2000000u);
    EXPECT_EQ(cache.Int(0, 0), 1);
    EXPECT_TRUE(cache.IsNull(0, 1));
    auto changed = cache.RowOf(2);
    // The text "42" is converted to the integer column, and Replace keeps row 2's id.
    changed.SetValue(0, TZvoVariant("42"));
    cache.Replace(2, changed);
    EXPECT_EQ(cache.Int(2, 0), 42);
    EXPECT_EQ(cache.Id(2), third);
    // Text that is not a number throws already when set into the writer.
    EXPECT_THROW(changed.SetValue(0, TZvoVariant("cuarenta")), EConvertError);
}

}  // namespace
