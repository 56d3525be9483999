// Any condition text evaluates to a value or raises EZvoError; never a crash, a hang or a
// stack overflow, however deep its parentheses and operators go.
#include "base/core/zvoexception.h"
#include "database/dataset/zvomemorytable.h"
#include "database/filter/evaluatecondition.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static TZvoMemoryTable *table = [] {
        auto *t = new TZvoMemoryTable;
        t->FieldDefs() = {{"ESTADO", ftString, 2}, {"IMPORTE", ftFloat}, {"NOTA", ftString, 10}};
        t->Open();
        t->Append();
        t->FieldByName("ESTADO").SetAsString("C");
        t->FieldByName("IMPORTE").SetAsFloat(5);
        t->Post();
        return t;
    }();
    std::string condition(reinterpret_cast<const char *>(data), size);
    if (size > 1 && data[0] == 0xFF) {
        // Deep nesting: the rest repeated.
        std::string unit = condition.substr(1);
        condition.clear();
        while (condition.size() < 20000)
            condition += unit;
    }
    TZvoVariant result;
    try {
        EvaluateCondition(table, condition, result);
    } catch (const EZvoError &) {
    }
    return 0;
}
