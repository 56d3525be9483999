// Text conversions of the application's field classes.
#include "base/core/formatsettings.h"
#include "base/core/zvoexception.h"
#include "base/text/strutils.h"
#include "base/text/valueconversions.h"
#include "database/dataset/fieldtextconversions.h"
#include "database/dataset/zvobcdfield.h"
#include "database/dataset/zvodatetimefield.h"
#include "database/dataset/zvofloatfield.h"
#include "database/dataset/zvoibmemofield.h"
#include "database/dataset/zvoibstringfield.h"
#include "database/dataset/zvointegerfield.h"
#include "database/dataset/zvoibtable.h"
#include "platform/dataset/ibcustomdataset.h"
#include "platform/firebird/ibdatabase.h"

#include <QMetaProperty>

namespace {
// Code, yes/no and tax identifier, each later step taking the result of the earlier ones.
template <class F>
std::string ConvertTyped(const F &field, const std::string &typed, bool trimCode)
{
    // The steps run in order, each taking the previous result. Codigo trims trailing spaces only
    // when trimCode is set and the text has a non-space character, so all-space text is just
    // upper-cased.
    std::string t = typed;
    if (field.Codigo) {
        std::string trimmed = t;
        if (trimCode && t.find_first_not_of(' ') != std::string::npos)
            trimmed.erase(trimmed.find_last_not_of(' ') + 1);
        t = UpperCaseText(trimmed);
    }
    // Anything other than S, SI, SÍ or 1 (upper-cased), the empty string included, becomes "N".
    if (field.SiNo) {
        std::string u = UpperCaseText(t);
        t = (u == "S" || u == "SI" || u == "SÍ" || u == "1") ? "S" : "N";
    }
    // Empty text skips the check. A valid number keeps CheckNIF's corrected form when one is
    // given. An invalid one is replaced by the correction only when CorregirCif is set and a
    // correction exists; otherwise it raises an error.
    if (field.EsCif && !t.empty()) {
        std::string nif = t, corrected;
        if (CheckNIF(nif, corrected))
            t = corrected.empty() ? nif : corrected;
        else if (field.CorregirCif && !corrected.empty())
            t = corrected;
        else
            throw EZvoError("El CIF/NIF introducido no es correcto.");
    }
    return t;
}

bool IsZeroDateText(const std::string &t)
{
    // The zero-date spellings that FormatValue shows as empty.
    return t == "00/00/00" || t == "0/00/00" || t == "0/0/00" || t == "00/00/0000" || t == "0/00/0000" ||
           t == "0/0/0000";
}
}  // namespace

std::string TZvoIBStringField::FormatValue(const TZvoVariant &value, bool display) const
{
    std::string text = TIBStringField::FormatValue(value, display);
    if (text.empty() || !EsContrasena)
        return text;
    auto *ib = qobject_cast<TIBCustomDataSet *>(DataSet());
    if (!ib)
        return text;
    // Password text is masked for every connection user except SYSDBA; empty text is never masked.
    if (ib->Database() && ib->Database()->Params().Values("user_name") == "SYSDBA")
        return text;
    // One "*" per character, not per byte.
    return std::string(static_cast<size_t>(QString::fromStdString(text).size()), '*');
}

void TZvoIBStringField::SetTextValue(const std::string &text)
{
    std::string t = ConvertTyped(*this, text, true);
    // Only after conversion is the text tested for empty; with EmptyStrIsNull an empty result
    // stores Null instead of "".
    if (t.empty() && EmptyStrIsNull)
        SetValue(TZvoVariant::Null());
    else
        TIBStringField::SetTextValue(t);
}

void TZvoIBMemoField::SetTextValue(const std::string &text)
{
    // Memo text goes through the same conversions with trimCode false, so trailing spaces stay.
    std::string t = ConvertTyped(*this, text, false);
    TIBMemoField::SetTextValue(t);
}

namespace {
// The decimal comma for users, through the text handlers, so that AsString keeps ".".
template <class F, class Base>
void UseDecimalComma(F *field)
{
    // The text handlers swap "." and ","; typed text is trimmed before conversion back, then
    // stored through SetAsString. The lambda keeps the field pointer, so it is valid only as long
    // as the field.
    field->OnGetText = [](const TField &, std::string &text, bool) { text = ToDecimalComma(text); };
    field->OnSetText = [field](TField &, const std::string &text) {
        field->SetAsString(FromDecimalComma(Trim(text)));
    };
}
}  // namespace

TZvoFloatField::TZvoFloatField() : TZvoLookupSettings(static_cast<TField &>(*this)) { UseDecimalComma<TZvoFloatField, TFloatField>(this); }

TZvoBCDField::TZvoBCDField() { UseDecimalComma<TZvoBCDField, TBCDField>(this); }

void TZvoIntegerField::SetTextValue(const std::string &text)
{
    // An 'H' or 'h' is looked for first and ':' only when there is neither. "1h30" and "1:30" give
    // 90 minutes and "2h" gives 120; non-numeric parts fall back to the base parsing.
    size_t at = text.find_first_of("Hh");
    if (at == std::string::npos)
        at = text.find(':');
    if (at != std::string::npos) {
        std::string hours = Trim(text.substr(0, at)), minutes = Trim(text.substr(at + 1));
        int32_t h = 0, m = 0;
        if (TryStrToInt(hours, h) && (minutes.empty() || TryStrToInt(minutes, m))) {
            SetValue(TZvoVariant(static_cast<int32_t>(h * 60 + m)));
            return;
        }
    }
    TIntegerField::SetTextValue(text);
}

std::string TZvoDateTimeField::FormatValue(const TZvoVariant &value, bool display) const
{
    std::string text = TDateTimeField::FormatValue(value, display);
    return IsZeroDateText(text) ? std::string() : text;
}

void TZvoDateTimeField::SetTextValue(const std::string &text)
{
    // Text before the first ',' (or else the first '-') is expanded by ExpandeFecha, and the rest
    // follows after a space as the time.
    size_t at = text.find(',');
    if (at == std::string::npos)
        at = text.find('-');
    if (at != std::string::npos)
        TDateTimeField::SetTextValue(ExpandeFecha(text.substr(0, at)) + " " + text.substr(at + 1));
    else
        TDateTimeField::SetTextValue(ExpandeFecha(text));
}

// --- lookups and descriptions ---

TZvoIBStringField::TZvoIBStringField() : TZvoLookupSettings(static_cast<TField &>(*this)) { ConectarListasOjear(); }
TZvoIBMemoField::TZvoIBMemoField(TFieldType type) : TIBMemoField(type), TZvoLookupSettings(static_cast<TField &>(*this)) { ConectarListasOjear(); }
TZvoIntegerField::TZvoIntegerField(TFieldType type) : TIntegerField(type), TZvoLookupSettings(static_cast<TField &>(*this))
{
    ConectarListasOjear();
}

// --- copying settings ---

namespace {
void CopyBaseSettings(TField &target, const TField &source)
{
    target.Alignment = source.Alignment;
    target.SetDisplayLabel(source.DisplayLabel());
    target.SetDisplayWidth(source.DisplayWidth());
    target.FieldKind = source.FieldKind;
    // The field name is only copied while the target's dataset is closed.
    if (!target.DataSet() || !target.DataSet()->Active())
        target.SetFieldName(source.FieldName());
    target.Origin = source.Origin;
    target.ReadOnly = source.ReadOnly;
    target.Required = source.Required;
    target.Visible = source.Visible;
    target.Size = source.Size;
    target.EditMask = source.EditMask;
}

// Every property the class itself publishes (the text lists as their text).
void CopyOwnProperties(QObject &target, const QObject &source, const QMetaObject &meta)
{
    // Starting at propertyOffset copies only properties declared by that class itself, not
    // inherited ones; read-only properties are skipped.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        QMetaProperty p = meta.property(i);
        if (p.isWritable())
            p.write(&target, p.read(&source));
    }
}
}  // namespace

void TZvoIBStringField::CopiaPropiedades(const TField &source)
{
    CopyBaseSettings(*this, source);
    // EmptyStrIsNull is taken from any IB string field, even when the source is not of this class.
    if (auto *ib = qobject_cast<const TIBStringField *>(&source))
        EmptyStrIsNull = ib->EmptyStrIsNull;
    if (auto *same = qobject_cast<const TZvoIBStringField *>(&source)) {
        CopyOwnProperties(*this, *same, staticMetaObject);
        CopiarEventosOjear(*same);
    }
    // String and memo fields always end with an empty description query, whereas integer fields
    // copy it from the source.
    OjearDescSql.Clear();
}

void TZvoIBMemoField::CopiaPropiedades(const TField &source)
{
    CopyBaseSettings(*this, source);
    if (auto *same = qobject_cast<const TZvoIBMemoField *>(&source)) {
        CopyOwnProperties(*this, *same, staticMetaObject);
        CopiarEventosOjear(*same);
    }
    OjearDescSql.Clear();
}

void TZvoIntegerField::CopiaPropiedades(const TField &source)
{
    CopyBaseSettings(*this, source);
    if (auto *same = qobject_cast<const TZvoIntegerField *>(&source)) {
        CopyOwnProperties(*this, *same, staticMetaObject);
        CopiarEventosOjear(*same);
        OjearDescSql.SetText(same->OjearDescSql.Text());
        SetOjearDescCampo(same->OjearDescCampo);
    }
}

void TZvoDateTimeField::CopiaPropiedades(const TField &source)
{
    CopyBaseSettings(*this, source);
    // DisplayFormat is copied from any source field, not only from fields of this class.
    DisplayFormat = source.DisplayFormat;
    if (auto *same = qobject_cast<const TZvoDateTimeField *>(&source))
        CopyOwnProperties(*this, *same, staticMetaObject);
}
