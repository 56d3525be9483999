/*
 * Tests TStringList: sorting with duplicate policies and case sensitivity, name=value lookups,
 * line and delimited text forms, ownership of attached objects, and update brackets that collapse
 * change notices. Counted objects record their destructions in a shared integer so ownership can
 * be checked through deletions, replacements and clears.
 */
#include "base/core/zvoexception.h"
#include "base/core/zvostringlist.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;

// Counts its own destructions so that ownership can be checked.
struct Counted : TObject {
    // The counter is owned by the test and must outlive every Counted pointing to it.
    explicit Counted(int *deaths) : deaths_(deaths) {}
    ~Counted() override { ++*deaths_; }
    int *deaths_;
};

TEST(StringList, SortedDuplicatesAndCase)
{
    TStringList l;
    l.SetSorted(true);
    for (const char *s : {"b", "A", "c", "a"})
        l.Add(s);
    // Under the default case-insensitive dupIgnore, "a" matches "A" and is dropped, so three
    // entries remain.
    EXPECT_EQ(l.ToVector(), (Strings{"A", "b", "c"}));  // dupIgnore and case-insensitive
    EXPECT_EQ(l.IndexOf("B"), 1);

    l.SetCaseSensitive(true);
    l.Add("a");
    // Case-sensitive matching makes "B" different from "b", and lets "a" join next to "A" for a
    // count of 4.
    EXPECT_EQ(l.IndexOf("B"), -1);
    EXPECT_EQ(l.Count(), 4);

    l.SetDuplicates(dupError);
    EXPECT_THROW(l.Add("a"), EZvoError);
    l.SetDuplicates(dupAccept);
    l.Add("a");
    EXPECT_EQ(l.Count(), 5);
    // Inserting at a position is refused on a sorted list.
    EXPECT_THROW(l.Insert(0, "z"), EZvoError);
}

TEST(StringList, PutOnASortedListMovesOrRefusesWithoutLosingTheEntry)
{
    int deaths = 0;
    TStringList l(true);
    l.SetSorted(true);
    l.AddObject("a", new Counted(&deaths));
    l.AddObject("b", new Counted(&deaths));
    l.AddObject("c", new Counted(&deaths));
    TObject *cObj = l.Objects(2);

    // Put re-sorts: "0" moves to the front and carries c's object with it.
    l.Put(2, "0");
    EXPECT_EQ(l.ToVector(), (Strings{"0", "a", "b"}));
    EXPECT_EQ(l.Objects(0), cObj);

    // The new text would duplicate an existing entry under dupIgnore, so the change is dropped and
    // the entry keeps its text and object.
    l.Put(0, "a");  // would duplicate: ignored, the entry stays
    EXPECT_EQ(l.ToVector(), (Strings{"0", "a", "b"}));
    EXPECT_EQ(l.Objects(0), cObj);
    EXPECT_EQ(deaths, 0);

    l.SetDuplicates(dupError);
    // Under dupError the refusal throws, but the entry remains as it was.
    EXPECT_THROW(l.Put(0, "b"), EZvoError);
    EXPECT_EQ(l.ToVector(), (Strings{"0", "a", "b"}));
    EXPECT_EQ(l.Objects(0), cObj);
}

TEST(StringList, NameValueEntries)
{
    TStringList l;
    l.Add("Host=localhost");
    l.Add("Port=3050");
    l.Add("plain");
    // Name lookup ignores case. An entry without a separator has an empty name.
    EXPECT_EQ(l.Values("port"), "3050");
    EXPECT_EQ(l.Names(2), "");
    EXPECT_EQ(l.ValueFromIndex(0), "localhost");
    // SetValues replaces an existing name's value and appends a new name at the end.
    l.SetValues("Port", "3051");
    l.SetValues("User", "sysdba");
    EXPECT_EQ(l.ToVector(), (Strings{"Host=localhost", "Port=3051", "plain", "User=sysdba"}));
    l.SetNameValueSeparator(':');
    // With ':' as the separator, the split happens at the first ':' and the '=' stays in the
    // value.
    l.Add("a:b=c");
    EXPECT_EQ(l.Values("a"), "b=c");
}

TEST(StringList, TextForms)
{
    TStringList l;
    // CRLF, LF and lone CR all end lines. Text rebuilds them with LF and a trailing LF.
    l.SetText("a\r\nb\nc\rd\n");
    EXPECT_EQ(l.ToVector(), (Strings{"a", "b", "c", "d"}));
    EXPECT_EQ(l.Text(), "a\nb\nc\nd\n");

    struct Case {
        const char *comma;
        Strings items;
    } cases[] = {
        {"a,b", {"a", "b"}},
        {"\"x y\",z", {"x y", "z"}},
        {"a b", {"a", "b"}},  // blanks separate unless the delimiter is strict
        {"a,,b,", {"a", "", "b", ""}},
        {"\"q\"\"t\"", {"q\"t"}},
        {"", {}},
    };
    for (const auto &c : cases) {
        l.SetCommaText(c.comma);
        EXPECT_EQ(l.ToVector(), c.items) << c.comma;
    }
    l.SetText("x y\nq\"t\n\nplain\n");
    // Items with a blank, a quote or no text are quoted, and inner quotes are doubled.
    EXPECT_EQ(l.CommaText(), "\"x y\",\"q\"\"t\",\"\",plain");

    l.SetDelimiter(';');
    l.SetStrictDelimiter(true);
    // With a strict delimiter, blanks no longer separate, so "a b" stays one item.
    l.SetDelimitedText("a b;c");
    EXPECT_EQ(l.ToVector(), (Strings{"a b", "c"}));
    EXPECT_EQ(l.DelimitedText(), "a b;c");
}

TEST(StringList, OwnedObjectsDieWithTheirEntries)
{
    int deaths = 0;
    {
        TStringList l(true);
        l.AddObject("a", new Counted(&deaths));
        l.AddObject("b", new Counted(&deaths));
        l.AddObject("c", new Counted(&deaths));
        // Deleting an owned entry destroys its object.
        l.Delete(0);
        EXPECT_EQ(deaths, 1);
        // Replacing an owned object destroys the old one: 2. Clear then destroys the remaining
        // two: 4.
        l.PutObject(0, new Counted(&deaths));
        EXPECT_EQ(deaths, 2);
        l.Clear();
        EXPECT_EQ(deaths, 4);
        l.AddObject("d", new Counted(&deaths));
    }
    // The list's own destruction destroys d's object: 5.
    EXPECT_EQ(deaths, 5);

    // A list that does not own its objects leaves them alone, also when copied.
    Counted keep(&deaths);
    {
        TStringList l;
        l.AddObject("k", &keep);
        TStringList owner(true);
        // An owning list assigned from a non-owning one gets null objects, so it never destroys
        // objects it does not own. A non-owning copy keeps the pointer.
        owner.Assign(l);
        EXPECT_EQ(owner.Objects(0), nullptr);
        TStringList copy;
        copy.Assign(l);
        EXPECT_EQ(copy.Objects(0), &keep);
    }
    // keep has not been destroyed by any of the three lists.
    EXPECT_EQ(deaths, 5);
}

TEST(StringList, UpdateBracketsFireOneChange)
{
    TStringList l;
    int changes = 0;
    l.OnChange = [&] { ++changes; };
    l.BeginUpdate();
    l.Add("a");
    l.Add("b");
    EXPECT_EQ(changes, 0);
    // EndUpdate fires a single change for the whole bracket. Afterwards each Add fires its own.
    l.EndUpdate();
    EXPECT_EQ(changes, 1);
    l.Add("c");
    EXPECT_EQ(changes, 2);
}

}  // namespace
