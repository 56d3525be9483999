/*
 * Decides, by a field's data type, which typed characters it takes, and turns a typed '.' into the
 * decimal comma for number fields that only take the comma.
 */
#include "framework/controls/campoaceptacaracter.h"

#include "base/core/formatsettings.h"
#include "database/dataset/zvobcdfield.h"
#include "database/dataset/zvofloatfield.h"
#include "platform/dataset/field.h"

namespace {
// The application's number fields show and take the decimal comma; the plain ones the
// process's separator.
QChar SeparadorDecimal(const TField *field)
{
    // These classes always use ',', so they refuse '.' even where the process separator is '.'.
    if (qobject_cast<const TZvoFloatField *>(field) || qobject_cast<const TZvoBCDField *>(field))
        return u',';
    return QChar::fromLatin1(FormatSettings().DecimalSeparator);
}
}  // namespace

bool CampoAceptaCaracter(const TField *field, QChar c)
{
    if (!field)
        return false;
    const bool digitOrSign = c.isDigit() || c == u'+' || c == u'-';
    switch (field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint: return digitOrSign;
    case ftFloat:
    case ftBCD: return digitOrSign || c == SeparadorDecimal(field) || c == u'e' || c == u'E';
    default: return true;
    }
}

QChar CaracterParaCampo(const TField *field, QChar c)
{
    // Only a '.' the field refuses while taking ','; integer fields refuse both, so their '.'
    // passes unchanged.
    if (c == u'.' && field && !CampoAceptaCaracter(field, c) && CampoAceptaCaracter(field, u','))
        return u',';
    return c;
}
