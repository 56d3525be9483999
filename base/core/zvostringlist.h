#pragma once
#include "base/core/zvoobject.h"

#include <functional>
#include <string>
#include <vector>

enum TDuplicates { dupIgnore, dupAccept, dupError };

// The class library's string list: entries with optional attached objects, kept in
// insertion order or sorted; name=value entries split at NameValueSeparator.
// A list that owns its objects deletes them when their entry goes.
class TStringList {
public:
    using TCompare = std::function<int(const TStringList &, int, int)>;

    TStringList() = default;
    explicit TStringList(bool ownsObjects) : ownsObjects_(ownsObjects) {}
    TStringList(const TStringList &) = delete;
    TStringList &operator=(const TStringList &) = delete;
    virtual ~TStringList();

    int Count() const { return static_cast<int>(items_.size()); }
    const std::string &Strings(int index) const;
    const std::string &operator[](int index) const { return Strings(index); }
    // Replaces the text of an entry; on a sorted list the entry moves to its place.
    void Put(int index, const std::string &s);
    TObject *Objects(int index) const;
    void PutObject(int index, TObject *obj);

    virtual int Add(const std::string &s);
    virtual int AddObject(const std::string &s, TObject *obj);
    void AddStrings(const TStringList &other);
    void Insert(int index, const std::string &s, TObject *obj = nullptr);  // not on a sorted list
    void Delete(int index);
    virtual void Clear();
    void Exchange(int a, int b);
    void Move(int from, int to);

    int IndexOf(const std::string &s) const;
    int IndexOfName(const std::string &name) const;
    int IndexOfObject(const TObject *obj) const;
    // Binary search of a sorted list: true when found; Index is where it is or would go.
    virtual bool Find(const std::string &s, int &index) const;

    std::string Names(int index) const;
    std::string ValueFromIndex(int index) const;
    std::string Values(const std::string &name) const;
    void SetValues(const std::string &name, const std::string &value);

    bool Sorted() const { return sorted_; }
    void SetSorted(bool value);
    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates value) { duplicates_ = value; }
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool value);
    bool OwnsObjects() const { return ownsObjects_; }
    void SetOwnsObjects(bool value) { ownsObjects_ = value; }
    char NameValueSeparator() const { return nameValueSeparator_; }
    void SetNameValueSeparator(char c) { nameValueSeparator_ = c; }
    char Delimiter() const { return delimiter_; }
    void SetDelimiter(char c) { delimiter_ = c; }
    char QuoteChar() const { return quoteChar_; }
    void SetQuoteChar(char c) { quoteChar_ = c; }
    bool StrictDelimiter() const { return strictDelimiter_; }
    void SetStrictDelimiter(bool value) { strictDelimiter_ = value; }
    const std::string &LineBreak() const { return lineBreak_; }
    void SetLineBreak(const std::string &value) { lineBreak_ = value; }

    // Every entry followed by LineBreak; setting it splits at LF, CR LF or CR.
    std::string Text() const;
    void SetText(const std::string &text);
    std::string DelimitedText() const;
    void SetDelimitedText(const std::string &text);
    std::string CommaText() const;
    void SetCommaText(const std::string &text);

    void Sort();
    void CustomSort(const TCompare &compare);
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }
    std::function<void()> OnChange;

    // Copies entries and settings; objects are shared only when this list does not own them.
    virtual void Assign(const TStringList &source);

    std::vector<std::string> ToVector() const;

protected:
    // Comparison used by sorting and searching; descendants may change the order.
    virtual int CompareStrings(const std::string &a, const std::string &b) const;
    void Changed();

private:
    struct Item {
        std::string s;
        TObject *obj = nullptr;
    };
    void SortWith(const TCompare &compare);
    std::string JoinDelimited(char delimiter, char quoteChar) const;
    void FreeObject(TObject *obj);

    std::vector<Item> items_;
    bool sorted_ = false;
    TDuplicates duplicates_ = dupIgnore;
    bool caseSensitive_ = false;
    bool ownsObjects_ = false;
    char nameValueSeparator_ = '=';
    char delimiter_ = ',';
    char quoteChar_ = '"';
    bool strictDelimiter_ = false;
    std::string lineBreak_ = "\n";
    int updateCount_ = 0;
};

// Case-insensitive comparison of UTF-8 texts, as the class library's AnsiCompareText.
int AnsiCompareText(const std::string &a, const std::string &b);
bool SameText(const std::string &a, const std::string &b);
