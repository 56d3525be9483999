#include "base/core/zvoclassesbase.h"
#include "base/core/zvoexception.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;

TEST(ZvoStringList, SortDescReordersASortedListAndStillFinds)
{
    TZvoStringList l;
    l.SetSorted(true);
    for (const char *s : {"b", "a", "c"})
        l.Add(s);
    EXPECT_EQ(l.ToVector(), (Strings{"a", "b", "c"}));
    l.SetSortDesc(true);
    EXPECT_EQ(l.ToVector(), (Strings{"c", "b", "a"}));
    for (const char *s : {"a", "b", "c"})
        EXPECT_GE(l.IndexOf(s), 0) << s;
    l.Add("bb");
    EXPECT_EQ(l.ToVector(), (Strings{"c", "bb", "b", "a"}));
}

TEST(ZvoStringList, SortDescLeavesAnUnsortedListAlone)
{
    TZvoStringList l;
    l.Add("b");
    l.Add("c");
    l.Add("a");
    l.SetSortDesc(true);
    EXPECT_EQ(l.ToVector(), (Strings{"b", "c", "a"}));
    l.SetSorted(true);
    EXPECT_EQ(l.ToVector(), (Strings{"c", "b", "a"}));
}

TEST(ZvoVarSL, DefaultListKeepsOneEntryPerNameWithTheLastValue)
{
    TZvoVarSL l;
    EXPECT_TRUE(l.Sorted());
    EXPECT_TRUE(l.CaseSensitive());
    EXPECT_TRUE(l.OwnsObjects());
    int first = l.AddValor("B", 1);
    EXPECT_EQ(l.AddValor("B", 2), first);
    l.AddValor("A", "x");
    l.AddValor("b", 3);  // case-sensitive: another name
    EXPECT_EQ(l.ToVector(), (Strings{"A", "B", "b"}));
    EXPECT_TRUE(l.GetValorName("B") == TZvoVariant(2));
    EXPECT_TRUE(l.GetValorName("missing").IsEmpty());
    l.SetValorName("C", TZvoVariant::Null());
    EXPECT_TRUE(l.GetValorName("C").IsNull());
    l.SetValorName("C", 4);
    EXPECT_EQ(l.GetValorName("C").AsInteger(), 4);
}

TEST(ZvoVarSL, ConstructorSettings)
{
    TZvoVarSL accept(dupAccept, false, false);
    EXPECT_FALSE(accept.Sorted());
    EXPECT_FALSE(accept.CaseSensitive());
    accept.AddValor("b", 1);
    accept.AddValor("a", 2);
    accept.AddValor("b", 3);
    EXPECT_EQ(accept.ToVector(), (Strings{"b", "a", "b"}));

    TZvoVarSL ignore(dupIgnore, false, true);
    EXPECT_TRUE(ignore.Sorted());
    TZvoVarSL error(dupError, false, true);
    EXPECT_TRUE(error.Sorted());
    error.AddValor("x", 1);
    EXPECT_THROW(error.AddValor("x", 2), EZvoError);
}

TEST(ZvoVarSL, EntryWithoutHolderGetsOne)
{
    TZvoVarSL l;
    int i = l.Add("plain");
    EXPECT_TRUE(l.GetValor(i).IsEmpty());
    l.SetValor(i, 7);
    ASSERT_NE(dynamic_cast<TZvoVarObj *>(l.Objects(i)), nullptr);
    EXPECT_EQ(l.GetValor(i).AsInteger(), 7);
}

TEST(ZvoVarSL, AssignCopiesSettingsAndValuesIntoOwnHolders)
{
    TZvoVarSL src(dupAccept, false, false);
    src.AddValor("z", 1);
    src.AddValor("y", "two");
    TZvoVarSL dst;
    dst.AddValor("old", 0);
    dst.Assign(src);
    EXPECT_FALSE(dst.Sorted());
    EXPECT_FALSE(dst.CaseSensitive());
    EXPECT_EQ(dst.Duplicates(), dupAccept);
    EXPECT_EQ(dst.ToVector(), (Strings{"z", "y"}));
    EXPECT_NE(dst.Objects(0), src.Objects(0));
    src.SetValor(0, 99);
    EXPECT_EQ(dst.GetValor(0).AsInteger(), 1);
    EXPECT_EQ(dst.UpdateCount(), 0);
}

TEST(ZvoVarSL, ValuesText)
{
    TZvoVarSL l;
    EXPECT_EQ(l.ValuesText(), "");
    l.AddValor("A", 1);
    l.AddValor("B", TZvoVariant::Null());
    l.AddValor("C", "x");
    EXPECT_EQ(l.ValuesText(), "A:[1],B:[<null>],C:[(String) x]");
}

TEST(ZvoVarSL, SameValuesIsOneDirectional)
{
    TZvoVarSL mine;
    mine.AddValor("A", 1);
    mine.AddValor("B", "x");
    TZvoVarSL other;
    EXPECT_TRUE(mine.SameValues(nullptr));
    EXPECT_TRUE(mine.SameValues(&other));
    other.AddValor("A", "1");  // '1' = 1
    EXPECT_TRUE(mine.SameValues(&other));
    EXPECT_FALSE(other.SameValues(&mine));
    other.AddValor("B", "y");
    EXPECT_FALSE(mine.SameValues(&other));
    other.SetValorName("B", "x");
    other.AddValor("Z", 0);
    EXPECT_FALSE(mine.SameValues(&other));
}

TEST(CodePages, FromIdentifier)
{
    EXPECT_EQ(CodePageFromCPIdentifier("WIN1252"), 1252);
    EXPECT_EQ(CodePageFromCPIdentifier("UNICODE_FSS"), 65001);
    EXPECT_EQ(CodePageFromCPIdentifier("ISO8859_1"), 28591);
    for (const char *bad : {"win1252", "NONE", ""}) {
        try {
            CodePageFromCPIdentifier(bad);
            ADD_FAILURE() << bad;
        } catch (const EZvoError &e) {
            EXPECT_EQ(std::string(e.what()), std::string("El CodePage ") + bad + " no está definido en zvoclasses.");
        }
    }
}

}  // namespace
