/*
 * Runs a dataset whose rows exist only in its record cache. Opening takes the columns from
 * FieldDefs, or from hand-added data fields, and reports every row as fetched because there is
 * nothing to read. EmptyTable and SortOnFields rewrite the cache directly, then send
 * deDataSetChange so that attached controls redraw.
 */
#include "platform/dataset/memorydataset.h"

#include "base/text/strutils.h"
#include "platform/dataset/databaseerror.h"

#include <algorithm>
#include <numeric>

void TMemoryDataSet::InternalOpen()
{
    if (FieldDefs().empty()) {
        // Fields added by hand define the columns.
        for (int i = 0; i < FieldCount(); ++i) {
            TField *field = Fields(i);
            // Only data fields become stored columns; fields of any other kind are skipped.
            if (field->FieldKind != fkData)
                continue;
            TFieldDef def;
            def.Name = field->FieldName();
            def.DataType = field->DataType();
            def.Size = field->Size;
            FieldDefs().push_back(def);
        }
    }
    if (FieldDefs().empty())
        throw EDatabaseError(objectName().toStdString() + ": Cannot create a dataset without fields");
    SetAllFetched(true);
}

void TMemoryDataSet::EmptyTable()
{
    CheckBrowseMode();
    MutableCache().Clear();
    SetCurrent(-1);
    DataEvent(deDataSetChange);
}

void TMemoryDataSet::SortOnFields(const std::string &fieldNames, bool caseInsensitive, const std::vector<bool> &ascending)
{
    CheckBrowseMode();
    std::vector<TField *> fields;
    size_t start = 0;
    while (start <= fieldNames.size()) {
        size_t semi = fieldNames.find(';', start);
        std::string name = Trim(fieldNames.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
        if (!name.empty())
            fields.push_back(&FieldByName(name));
        if (semi == std::string::npos)
            break;
        start = semi + 1;
    }
    TRecordCache &cache = MutableCache();
    std::vector<int> order(static_cast<size_t>(cache.Count()));
    std::iota(order.begin(), order.end(), 0);
    // Each row's sort values are read once before sorting, so the comparison does no field
    // lookups.
    std::vector<std::vector<TZvoVariant>> keys(order.size());
    for (int row : order)
        for (TField *field : fields)
            keys[static_cast<size_t>(row)].push_back(RowValue(row, *field));
    auto compare = [&](int a, int b) {
        for (size_t k = 0; k < fields.size(); ++k) {
            const TZvoVariant &x = keys[static_cast<size_t>(a)][k], &y = keys[static_cast<size_t>(b)][k];
            int c = 0;
            // A null sorts before any value and two nulls tie. Texts compare byte by byte,
            // upper-cased first when asked; anything else compares by its numeric value.
            if (x.IsNull() || y.IsNull())
                c = x.IsNull() == y.IsNull() ? 0 : (x.IsNull() ? -1 : 1);
            else if (x.IsString()) {
                std::string s = caseInsensitive ? UpperCase(x.AsString()) : x.AsString();
                std::string t = caseInsensitive ? UpperCase(y.AsString()) : y.AsString();
                c = s.compare(t);
            } else {
                double d = x.AsDouble() - y.AsDouble();
                c = d < 0 ? -1 : (d > 0 ? 1 : 0);
            }
            if (c != 0)
                return (k < ascending.size() && !ascending[k]) ? c > 0 : c < 0;
        }
        return false;
    };
    // The sort is stable, so rows with equal keys keep their previous order.
    std::stable_sort(order.begin(), order.end(), compare);
    TBookmark current = GetBookmark();
    std::vector<TRecordCache::TRowWriter> rows;
    // Rows are copied out as writers before Clear frees their bytes, then appended in sorted
    // order, so each row gets a new id.
    for (int row : order)
        rows.push_back(cache.RowOf(row));
    cache.Clear();
    for (auto &row : rows)
        cache.Append(row);
    (void)current;
    // The cursor moves to the first row, or to no row when the cache is empty.
    SetCurrent(cache.Count() ? 0 : -1);
    DataEvent(deDataSetChange);
}
