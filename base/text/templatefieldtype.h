#pragma once
#include <string>

// The data type a template value carries: the field types of the class library's datasets
// that templates tell apart. A dataset maps its own field types onto these.
enum TTemplateFieldType {
    tftUnknown,  // no value: neither a field nor a parameter
    tftString,
    tftSmallint,
    tftInteger,
    tftWord,
    tftBoolean,
    tftFloat,
    tftCurrency,
    tftBCD,
    tftDate,
    tftTime,
    tftDateTime,
    tftBytes,
    tftVarBytes,
    tftAutoInc,
    tftBlob,
    tftMemo,
    tftGraphic,
    tftFmtMemo,
    tftFixedChar,
    tftWideString,
    tftLargeint,
};

// The class library's name of the type ("ftString", "ftLargeint"...), as messages show it.
std::string TemplateFieldTypeName(TTemplateFieldType type);
// String, blob, memo, graphic, formatted memo, fixed char and wide string.
bool IsTemplateTextType(TTemplateFieldType type);
