/*
 * Tests the process-wide store of named variables: setting and reading values by case-insensitive
 * name, objects attached to an entry, the @NAME substitution done by ReplaceVariables including
 * its @FECHA_ACTUAL(...) date form, and use from several threads at once. The store is global, so
 * the fixture clears it after each test to keep the cases independent.
 */
#include "base/text/variables.h"
#include "base/text/valueconversions.h"
#include "base/core/zvodatetime.h"
#include "base/core/zvoexception.h"
#include "base/core/zvoobject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Adds one to the referenced counter when destroyed, so the tests can see when the store deletes
// an attached object.
class TCounted : public TObject {
public:
    explicit TCounted(int &freed) : freed_(freed) {}
    ~TCounted() override { ++freed_; }

private:
    int &freed_;
};

class Variables : public ::testing::Test {
protected:
    void TearDown() override { ClearVariables(); }
};

}  // namespace

TEST_F(Variables, SetAndGet)
{
    // Values are trimmed, names match in any case, and an unknown name reads as empty.
    SetVariable("Empresa", "  001 ");
    EXPECT_EQ(GetVariable("empresa"), "001");
    EXPECT_EQ(GetVariable("EMPRESA"), "001");
    SetVariable("Empresa", "002");
    EXPECT_EQ(GetVariable("Empresa"), "002");
    EXPECT_EQ(GetVariable("NUNCA"), "");

    // The name itself is not trimmed.
    SetVariable(" x", "v");
    EXPECT_EQ(GetVariable(" X"), "v");
    EXPECT_EQ(GetVariable("x"), "");
}

TEST_F(Variables, AttachedObjects)
{
    int freed = 0;
    auto *first = new TCounted(freed);
    SetVariable("OBJ", "1", first);
    SetVariable("OBJ", "2");  // no object: the entry keeps the first one
    EXPECT_EQ(freed, 0);
    // Clearing deletes the attached object and removes the entry.
    ClearVariables();
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(GetVariable("OBJ"), "");

    // A replaced object is only dropped, since its maker may still use it.
    TCounted kept(freed);
    SetVariable("OBJ", "1", &kept);
    SetVariable("OBJ", "2", new TCounted(freed));
    ClearVariables();
    // Only the second object, owned by the store, was deleted; kept is destroyed when the test
    // returns.
    EXPECT_EQ(freed, 2);
}

// A name ends at the first character that cannot belong to it, and that character stays in the
// result; an unknown name is replaced by nothing.
TEST_F(Variables, ReplaceVariables)
{
    SetVariable("EMPRESA", "001");
    SetVariable("A", "1");
    SetVariable("B", "2");
    struct Case {
        const char *text;
        std::string result;
    } cases[] = {
        {"=@EMPRESA", "=001"},
        {"=@empresa", "=001"},
        {"@A,@B", "1,2"},              // the comma that ends the first name stays
        {"x = @A and y", "x = 1 and y"},  // and so does the blank
        {"(@A)", "(1)"},
        {"@NADA.", "."},
        {"@", ""},
        {"@fecha_actual(+1)", "(+1)"},  // only the upper-case spelling opens a date
        {"d > '@FECHA_ACTUAL(+1", "d > '"},  // an unclosed date is dropped
        {"sin variables", "sin variables"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReplaceVariables(c.text), c.result) << c.text;

    // @FECHA_ACTUAL(...) expands the same way ParseFecha expands that argument with the current
    // time as base.
    TDateTime work = 0;
    std::string expected = ParseFecha("FE(+1/)", work, "FE", Now());
    EXPECT_EQ(ReplaceVariables("d > '@FECHA_ACTUAL(+1/)'"), "d > '" + expected + "'");
    EXPECT_EQ(ReplaceVariables("@FECHA_ACTUAL()"), ParseFecha("FE()", work, "FE", Now()));
    EXPECT_EQ(ReplaceVariables("@FECHA_ACTUAL(1/1/2030) y @A"), "2030-01-01 y 1");

    // Two names with nothing between them raise a syntax error that quotes the whole text.
    try {
        ReplaceVariables("@A@B");
        ADD_FAILURE() << "no error";
    } catch (const EZvoError &e) {
        EXPECT_STREQ(e.what(), "Error de sintaxis en el variable @A@B");
    }
}

// Eight threads each write their own variable and a shared one 200 times; every read must see the
// thread's own latest value.
TEST_F(Variables, ManyThreads)
{
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &wrong] {
            std::string name = "HILO" + std::to_string(t);
            for (int i = 0; i < 200; ++i) {
                SetVariable(name, std::to_string(i));
                SetVariable("COMUN", std::to_string(i));
                if (ReplaceVariables("v=@" + name + ";") != "v=" + std::to_string(i) + ";")
                    ++wrong;
            }
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}
