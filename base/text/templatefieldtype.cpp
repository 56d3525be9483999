/*
 * Names follow the enum's order one by one, so tftString at index 1 maps to "ftString". An index
 * outside the table, whether negative or past tftLargeint, gives "ftUnknown". IsTemplateTextType
 * lists the text-like types explicitly, and every other type counts as not text.
 */
#include "base/text/templatefieldtype.h"

std::string TemplateFieldTypeName(TTemplateFieldType type)
{
    static const char *const names[] = {
        "ftUnknown", "ftString",   "ftSmallint", "ftInteger", "ftWord",      "ftBoolean",    "ftFloat",     "ftCurrency",
        "ftBCD",     "ftDate",     "ftTime",     "ftDateTime", "ftBytes",    "ftVarBytes",   "ftAutoInc",   "ftBlob",
        "ftMemo",    "ftGraphic",  "ftFmtMemo",  "ftFixedChar", "ftWideString", "ftLargeint",
    };
    const int index = static_cast<int>(type);
    return index >= 0 && index < static_cast<int>(sizeof names / sizeof names[0]) ? names[index] : "ftUnknown";
}

bool IsTemplateTextType(TTemplateFieldType type)
{
    switch (type) {
    case tftString:
    case tftBlob:
    case tftMemo:
    case tftGraphic:
    case tftFmtMemo:
    case tftFixedChar:
    case tftWideString:
        return true;
    default:
        return false;
    }
}
