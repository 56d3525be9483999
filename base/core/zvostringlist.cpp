/*
 * Implements the class library's string list over a vector of text-object pairs. On a sorted list,
 * adding and replacing go through Find's binary search with the virtual CompareStrings, so a
 * descendant that changes the comparison changes both the order and the lookup. Changes to entries
 * end in Changed, which fires OnChange only when no BeginUpdate is pending; bulk operations wrap
 * themselves in BeginUpdate and EndUpdate so listeners get one notification. Owned objects are
 * freed through FreeObject when their entry is deleted, replaced or cleared.
 */
#include "base/core/zvostringlist.h"

#include "base/core/zvoexception.h"

#include <QString>

#include <algorithm>
#include <cstring>

namespace {

bool IsAscii(const std::string &s)
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

int Sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

}  // namespace

int AnsiCompareText(const std::string &a, const std::string &b)
{
    // Pure ASCII texts are compared byte by byte after tolower, and on a common prefix the shorter
    // text comes first, so "abc" sorts before "ABCD". Other texts go through QString's
    // case-insensitive comparison, whose result Sign reduces to -1, 0 or 1.
    if (IsAscii(a) && IsAscii(b)) {
        size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            int ca = std::tolower(static_cast<unsigned char>(a[i]));
            int cb = std::tolower(static_cast<unsigned char>(b[i]));
            if (ca != cb)
                return ca < cb ? -1 : 1;
        }
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }
    return Sign(QString::compare(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())),
                                 QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive));
}

bool SameText(const std::string &a, const std::string &b)
{
    return AnsiCompareText(a, b) == 0;
}

TStringList::~TStringList()
{
    // Only an owning list deletes its objects; a non-owning list leaves them alone.
    if (ownsObjects_)
        for (auto &it : items_)
            delete it.obj;
}

void TStringList::FreeObject(TObject *obj)
{
    if (ownsObjects_)
        delete obj;
}

void TStringList::Changed()
{
    if (updateCount_ == 0 && OnChange)
        OnChange();
}

void TStringList::EndUpdate()
{
    // EndUpdate calls made when the count is already zero are ignored, and only the call that
    // brings the count to zero notifies.
    if (updateCount_ > 0 && --updateCount_ == 0)
        Changed();
}

static void CheckIndex(int index, int count)
{
    if (index < 0 || index >= count)
        throw EZvoError("List index (" + std::to_string(index) + ") out of bounds");
}

const std::string &TStringList::Strings(int index) const
{
    CheckIndex(index, Count());
    return items_[static_cast<size_t>(index)].s;
}

void TStringList::Put(int index, const std::string &s)
{
    CheckIndex(index, Count());
    if (!sorted_) {
        items_[static_cast<size_t>(index)].s = s;
        Changed();
        return;
    }
    // The entry is taken out first, so Find does not match the new text against the entry itself
    // and returns the insertion point among the remaining entries.
    Item item = items_[static_cast<size_t>(index)];
    items_.erase(items_.begin() + index);
    int at;
    if (Find(s, at) && duplicates_ != dupAccept) {
        // Refused: the entry stays as it was, text and object.
        items_.insert(items_.begin() + index, item);
        if (duplicates_ == dupError)
            throw EZvoError("String list does not allow duplicates");
        return;
    }
    item.s = s;
    items_.insert(items_.begin() + at, item);
    Changed();
}

TObject *TStringList::Objects(int index) const
{
    CheckIndex(index, Count());
    return items_[static_cast<size_t>(index)].obj;
}

void TStringList::PutObject(int index, TObject *obj)
{
    CheckIndex(index, Count());
    auto &it = items_[static_cast<size_t>(index)];
    // Setting the same pointer again must not free it, or the entry would keep a deleted object.
    if (it.obj != obj)
        FreeObject(it.obj);
    it.obj = obj;
    Changed();
}

int TStringList::Add(const std::string &s)
{
    return AddObject(s, nullptr);
}

int TStringList::AddObject(const std::string &s, TObject *obj)
{
    int index;
    if (!sorted_) {
        index = Count();
    } else if (Find(s, index)) {
        if (duplicates_ == dupIgnore)
            return index;
        if (duplicates_ == dupError)
            throw EZvoError("String list does not allow duplicates");
    }
    items_.insert(items_.begin() + index, Item{s, obj});
    Changed();
    return index;
}

void TStringList::AddStrings(const TStringList &other)
{
    BeginUpdate();
    for (int i = 0; i < other.Count(); ++i)
        AddObject(other.Strings(i), ownsObjects_ ? nullptr : other.Objects(i));
    EndUpdate();
}

void TStringList::Insert(int index, const std::string &s, TObject *obj)
{
    if (sorted_)
        throw EZvoError("Operation not allowed on sorted list");
    if (index < 0 || index > Count())
        throw EZvoError("List index (" + std::to_string(index) + ") out of bounds");
    items_.insert(items_.begin() + index, Item{s, obj});
    Changed();
}

void TStringList::Delete(int index)
{
    CheckIndex(index, Count());
    TObject *obj = items_[static_cast<size_t>(index)].obj;
    items_.erase(items_.begin() + index);
    FreeObject(obj);
    Changed();
}

void TStringList::Clear()
{
    std::vector<Item> old;
    // Swapping first leaves the list empty before any object is deleted.
    old.swap(items_);
    for (auto &it : old)
        FreeObject(it.obj);
    Changed();
}

void TStringList::Exchange(int a, int b)
{
    CheckIndex(a, Count());
    CheckIndex(b, Count());
    if (sorted_)
        throw EZvoError("Operation not allowed on sorted list");
    std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
    Changed();
}

void TStringList::Move(int from, int to)
{
    CheckIndex(from, Count());
    CheckIndex(to, Count());
    // Moving an entry onto itself is accepted even on a sorted list, because it returns before the
    // check.
    if (from == to)
        return;
    if (sorted_)
        throw EZvoError("Operation not allowed on sorted list");
    Item it = items_[static_cast<size_t>(from)];
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, it);
    Changed();
}

int TStringList::CompareStrings(const std::string &a, const std::string &b) const
{
    if (caseSensitive_) {
        int c = a.compare(b);
        // This is a byte-wise comparison; Sign reduces the result to -1, 0 or 1, like
        // AnsiCompareText.
        return Sign(c);
    }
    return AnsiCompareText(a, b);
}

bool TStringList::Find(const std::string &s, int &index) const
{
    if (!sorted_) {
        // An unsorted list has no order to search, so Find falls back to a linear scan and reports
        // Count as the place for a missing text.
        index = IndexOf(s);
        if (index >= 0)
            return true;
        index = Count();
        return false;
    }
    int lo = 0, hi = Count() - 1;
    bool found = false;
    // Leftmost binary search: for "a","b","b","c" and the text "b", lo ends at 1 with found true;
    // for "bb" it ends at 3, the insertion point, with found false.
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int c = CompareStrings(items_[static_cast<size_t>(mid)].s, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0)
                found = true;  // keep going left: the first of equal entries
        }
    }
    index = lo;
    return found;
}

int TStringList::IndexOf(const std::string &s) const
{
    if (sorted_) {
        int i;
        return Find(s, i) ? i : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(items_[static_cast<size_t>(i)].s, s) == 0)
            return i;
    return -1;
}

int TStringList::IndexOfName(const std::string &name) const
{
    for (int i = 0; i < Count(); ++i) {
        const std::string &s = items_[static_cast<size_t>(i)].s;
        size_t p = s.find(nameValueSeparator_);
        // Only the first separator splits an entry, and an entry without one never matches, even
        // when the name equals the whole entry.
        if (p != std::string::npos && CompareStrings(s.substr(0, p), name) == 0)
            return i;
    }
    return -1;
}

int TStringList::IndexOfObject(const TObject *obj) const
{
    for (int i = 0; i < Count(); ++i)
        if (items_[static_cast<size_t>(i)].obj == obj)
            return i;
    return -1;
}

std::string TStringList::Names(int index) const
{
    const std::string &s = Strings(index);
    size_t p = s.find(nameValueSeparator_);
    // No separator means an empty name; for "a=b=c", Names gives "a" and ValueFromIndex gives
    // "b=c".
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStringList::ValueFromIndex(int index) const
{
    const std::string &s = Strings(index);
    size_t p = s.find(nameValueSeparator_);
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

std::string TStringList::Values(const std::string &name) const
{
    int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValues(const std::string &name, const std::string &value)
{
    int i = IndexOfName(name);
    // On a sorted list, Put moves the updated entry to its place, so the index of the name can
    // change.
    std::string entry = name + nameValueSeparator_ + value;
    if (i < 0)
        Add(entry);
    else
        Put(i, entry);
}

void TStringList::SetSorted(bool value)
{
    if (value == sorted_)
        return;
    // Switching off keeps the current order; switching on sorts with CompareStrings.
    if (value)
        Sort();
    sorted_ = value;
}

void TStringList::SetCaseSensitive(bool value)
{
    if (value == caseSensitive_)
        return;
    caseSensitive_ = value;
    // The comparison has changed, so a sorted list is sorted again to keep the binary search
    // valid.
    if (sorted_)
        Sort();
}

void TStringList::SortWith(const TCompare &compare)
{
    // A stable sort keeps equal entries in the order they came.
    std::vector<int> order(items_.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // The comparer takes indices into the current items, which is why positions are sorted first
    // and the items are rearranged only afterwards.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
    std::vector<Item> sorted;
    sorted.reserve(items_.size());
    for (int i : order)
        sorted.push_back(items_[static_cast<size_t>(i)]);
    items_.swap(sorted);
}

void TStringList::Sort()
{
    // Goes through the virtual CompareStrings, so a descendant's order, such as TZvoStringList's
    // descending one, applies here too.
    CustomSort([](const TStringList &l, int a, int b) {
        return l.CompareStrings(l.items_[static_cast<size_t>(a)].s, l.items_[static_cast<size_t>(b)].s);
    });
}

void TStringList::CustomSort(const TCompare &compare)
{
    // A list with fewer than two entries is left alone and does not notify.
    if (items_.size() < 2)
        return;
    SortWith(compare);
    Changed();
}

std::string TStringList::Text() const
{
    std::string out;
    for (auto &it : items_) {
        out += it.s;
        // Every entry, the last one included, ends with LineBreak: ["a","b"] gives "a\nb\n".
        out += lineBreak_;
    }
    return out;
}

void TStringList::SetText(const std::string &text)
{
    BeginUpdate();
    Clear();
    size_t i = 0, n = text.size();
    while (i < n) {
        size_t j = i;
        while (j < n && text[j] != '\n' && text[j] != '\r')
            ++j;
        Add(text.substr(i, j - i));
        // CR LF counts as one break, and a trailing break adds no empty entry: "a\r\nb\n" gives
        // ["a","b"], while "a\n\nb" gives ["a","","b"].
        if (j < n && text[j] == '\r')
            ++j;
        if (j < n && text[j] == '\n')
            ++j;
        i = j;
    }
    EndUpdate();
}

std::string TStringList::DelimitedText() const
{
    return JoinDelimited(delimiter_, quoteChar_);
}

std::string TStringList::JoinDelimited(char delimiter, char quoteChar) const
{
    std::string out;
    for (int i = 0; i < Count(); ++i) {
        const std::string &s = items_[static_cast<size_t>(i)].s;
        // Empty texts are quoted, and so are texts holding the quote, the delimiter or a NUL, and,
        // unless StrictDelimiter is set, spaces or control characters. Inner quotes are doubled,
        // so a b and x"y become "a b","x""y".
        bool quote = s.empty();
        for (char c : s)
            if (c == quoteChar || c == delimiter || c == '\0' ||
                (!strictDelimiter_ && static_cast<unsigned char>(c) <= ' '))
                quote = true;
        if (i > 0)
            out += delimiter;
        if (quote) {
            out += quoteChar;
            for (char c : s) {
                if (c == quoteChar)
                    out += quoteChar;
                out += c;
            }
            out += quoteChar;
        } else {
            out += s;
        }
    }
    return out;
}

void TStringList::SetDelimitedText(const std::string &text)
{
    BeginUpdate();
    Clear();
    size_t i = 0, n = text.size();
    auto isBlank = [&](char c) { return !strictDelimiter_ && static_cast<unsigned char>(c) <= ' '; };
    // Leading blanks are skipped. pending records that the start of the text or a delimiter
    // promises one more item, so "a," yields ["a",""] while an empty or all-blank text yields no
    // entries.
    while (i < n && isBlank(text[i]))
        ++i;
    bool pending = i < n;
    while (i < n) {
        std::string item;
        if (text[i] == quoteChar_) {
            ++i;
            while (i < n) {
                if (text[i] == quoteChar_) {
                    // A doubled quote inside quotes stands for one literal quote.
                    if (i + 1 < n && text[i + 1] == quoteChar_) {
                        item += quoteChar_;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            // Anything up to the next delimiter belongs to the item.
            while (i < n && text[i] != delimiter_ && !isBlank(text[i]))
                item += text[i++];
        } else {
            // Without StrictDelimiter a blank also ends an unquoted item, so "a b" gives two
            // entries.
            while (i < n && text[i] != delimiter_ && !isBlank(text[i]))
                item += text[i++];
        }
        Add(item);
        pending = false;
        while (i < n && isBlank(text[i]))
            ++i;
        if (i < n && text[i] == delimiter_) {
            ++i;
            pending = true;
            while (i < n && isBlank(text[i]))
                ++i;
        }
    }
    // Example: the text a, "b ""c""", with a trailing comma yields three entries: a, then b "c",
    // then an empty one added here.
    if (pending)
        Add("");
    EndUpdate();
}

std::string TStringList::CommaText() const
{
    return JoinDelimited(',', '"');
}

void TStringList::SetCommaText(const std::string &text)
{
    // The delimiter and quote are switched to comma and double quote only for this call, then put
    // back.
    char d = delimiter_, q = quoteChar_;
    delimiter_ = ',';
    quoteChar_ = '"';
    SetDelimitedText(text);
    delimiter_ = d;
    quoteChar_ = q;
}

void TStringList::Assign(const TStringList &source)
{
    if (&source == this)
        return;
    BeginUpdate();
    Clear();
    nameValueSeparator_ = source.nameValueSeparator_;
    delimiter_ = source.delimiter_;
    quoteChar_ = source.quoteChar_;
    strictDelimiter_ = source.strictDelimiter_;
    lineBreak_ = source.lineBreak_;
    // Sorted, Duplicates, CaseSensitive and OwnsObjects are not copied; entries go through
    // AddObject, so this list's own order and duplicate rules apply.
    for (auto &it : source.items_)
        AddObject(it.s, ownsObjects_ ? nullptr : it.obj);
    EndUpdate();
}

std::vector<std::string> TStringList::ToVector() const
{
    std::vector<std::string> v;
    v.reserve(items_.size());
    for (auto &it : items_)
        v.push_back(it.s);
    return v;
}
