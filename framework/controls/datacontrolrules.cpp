/*
 * Implements the rules the data controls share: reading published properties by name, posting a
 * field's record when the user leaves it, building label captions from the dataset's dictionary,
 * the page and record keys, and the characters a number field accepts. PostCampoDeControl reads
 * DelayPost through the property helpers and rewords a key violation with TextoClaveNoValida.
 * CaptionsDelDiccionario reaches the dictionary through DiccionarioDe. The functions keep no state
 * of their own; everything they use comes from the widgets, links and datasets passed in.
 */
#include "framework/controls/datacontrolrules.h"

#include "base/core/zvoexception.h"
#include "base/core/zvostringlist.h"
#include "base/text/textlists.h"
#include "database/dataset/datasethelpers.h"
#include "database/dataset/zvobcdfield.h"
#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvofloatfield.h"
#include "database/dataset/zvoibdataset.h"
#include "database/dataset/zvoibtable.h"
#include "database/dataset/zvomemorytable.h"
#include "database/dictionary/dicinterno.h"
#include "framework/forms/zovrautilswin.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/fielddatalink.h"
#include "platform/dataset/floatfield.h"
#include "platform/dataset/ibcustomdataset.h"
#include "platform/dataset/integerfield.h"

#include <QApplication>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVariant>

// A null object and an absent property both answer false, so the readers below can be called on
// any object.
bool TienePropiedad(const QObject *o, const char *nombre)
{
    return o && o->metaObject()->indexOfProperty(nombre) >= 0;
}

bool PropiedadBool(const QObject *o, const char *nombre)
{
    return TienePropiedad(o, nombre) && o->property(nombre).toBool();
}

std::string PropiedadTexto(const QObject *o, const char *nombre)
{
    if (!TienePropiedad(o, nombre))
        return {};
    const QVariant v = o->property(nombre);
    // A std::string stored in the variant is returned as it is; any other type goes through
    // QVariant's string conversion.
    if (v.metaType() == QMetaType::fromType<std::string>())
        return v.value<std::string>();
    return v.toString().toStdString();
}

TDicInterno *DiccionarioDe(TDataSet *ds)
{
    if (auto *ib = qobject_cast<TIBCustomDataSet *>(ds))
        return ib->DicInterno();
    if (auto *m = qobject_cast<TZvoMemoryTable *>(ds))
        return m->DicInterno();
    return nullptr;
}

std::string TextoClaveNoValida(const TField &field)
{
    return "Clave no válida\rProbablemente " + field.FieldName() + ": " + field.Text() + " ya exista";
}

void PostCampoDeControl(QWidget *control, TFieldDataLink &link, bool delayPostDelCampo)
{
    TDataSet *ds = link.DataSet();
    // Only a record in edit or insert state is posted; an inactive link or a browsing dataset is
    // left alone.
    if (!link.Active() || !ds || (ds->State() != dsEdit && ds->State() != dsInsert))
        return;
    TField *field = link.Field();
    // The field's own DelayPost is consulted only when delayPostDelCampo is set. Without it, or
    // when it is false, the dataset's DelayPost decides.
    bool delay = delayPostDelCampo && field && PropiedadBool(field, "DelayPost");
    if (!delay)
        delay = PropiedadBool(ds, "DelayPost");
    if (delay) {
        // The user stays within the record when the focus went to a control of the same dataset.
        QWidget *form = control ? control->window() : nullptr;
        // When no widget has the focus, or it is in another window, the form's active control from
        // GetControlActivo stands in for it.
        QWidget *activo = QApplication::focusWidget();
        if (form && (!activo || activo->window() != form))
            activo = GetControlActivo(form);
        if (activo) {
            TDataSource *fuente = GetDataSourceDeControl(activo);
            if (fuente && fuente->DataSet() == ds)
                return;
        }
    }
    // CampoCausante is set before the post, so it already holds the field's name while Post runs.
    if (field && TienePropiedad(ds, "CampoCausante"))
        ds->setProperty("CampoCausante", QVariant::fromValue(field->FieldName()));
    try {
        ds->Post();
    } catch (const std::exception &e) {
        // Only a key violation with a known field is reworded; any other error propagates
        // unchanged.
        if (field && IsKeyViolation(e))
            throw EZvoError(TextoClaveNoValida(*field));
        throw;
    }
}

void NormalizarDesc(TStringList &captions)
{
    for (int i = 0; i < captions.Count(); ++i) {
        const std::string &s = captions[i];
        // For example "DESC12" becomes "DESC12=", while "DESC" alone or "DESCx" stay as they are.
        if (s.size() > 4 && s.compare(0, 4, "DESC") == 0 && IsInteger(s.substr(4)))
            captions.Put(i, s + "=");
    }
}

void CaptionsDelDiccionario(TStringList &captions, TFieldDataLink &link)
{
    if (!link.Active())
        return;
    TDicInterno *dic = DiccionarioDe(link.DataSet());
    TCampo *campo = dic && !link.FieldName().empty() ? dic->FindCampo(link.FieldName()) : nullptr;
    if (!campo)
        return;
    TStringList lineas;
    lineas.SetText(campo->Descripcion);
    for (int i = 0; i < lineas.Count(); ++i) {
        const std::string &l = lineas[i];
        // A line whose text before its first '=' is a name without spaces, such as "Rojo=1", gives
        // Rojo=1. Any other line keeps its whole text under DESC and its 1-based line number, so a
        // third line "Sin igual" gives DESC3=Sin igual.
        const size_t eq = l.find('=');
        const std::string nombre = eq == std::string::npos ? std::string() : l.substr(0, eq);
        if (!nombre.empty() && nombre.find(' ') == std::string::npos)
            captions.SetValues(nombre, l.substr(eq + 1));
        else
            captions.SetValues("DESC" + std::to_string(i + 1), l);
    }
}

std::string CaptionCampo(TFieldDataLink &link)
{
    return link.Field() ? link.Field()->DisplayLabel() : link.FieldName();
}

bool CambiarPagina(QWidget *control, bool siguiente)
{
    QWidget *p = control ? control->parentWidget() : nullptr;
    QWidget *pp = p ? p->parentWidget() : nullptr;
    // A page sits in the page control's stack: the stack stands between them in Qt.
    auto *tabs = qobject_cast<QTabWidget *>(pp);
    if (!tabs && qobject_cast<QStackedWidget *>(pp))
        tabs = qobject_cast<QTabWidget *>(pp->parentWidget());
    if (!tabs || tabs->count() == 0)
        return false;
    const int n = tabs->count();
    // Adding n - 1 moves back one page with wrap-around: with 3 pages and page 0 current, (0 + 2)
    // % 3 selects page 2.
    tabs->setCurrentIndex((tabs->currentIndex() + (siguiente ? 1 : n - 1)) % n);
    return true;
}

void MoverRegistro(TDataSet &ds, bool siguiente)
{
    const std::function<void(TDataSet &)> *evento = nullptr;
    // The application's editable dataset and table may carry OnSiguiente/OnAnterior handlers; a
    // set handler replaces the plain Next/Prior.
    if (auto *d = qobject_cast<TZvoIBDataSet *>(&ds))
        evento = siguiente ? &d->OnSiguiente : &d->OnAnterior;
    else if (auto *t = qobject_cast<TZvoIBTable *>(&ds))
        evento = siguiente ? &t->OnSiguiente : &t->OnAnterior;
    if (evento && *evento) {
        (*evento)(ds);
        return;
    }
    if (siguiente)
        ds.Next();
    else
        ds.Prior();
}

bool CampoModificable(const TField *field) { return field && field->FieldKind == fkData; }

QChar SeparadorDecimal(const TField *field)
{
    // The application's float and BCD fields are checked first and take ','. Any other TFloatField
    // takes '.', and other fields get a null QChar.
    if (qobject_cast<const TZvoFloatField *>(field) || qobject_cast<const TZvoBCDField *>(field))
        return QLatin1Char(',');
    if (qobject_cast<const TFloatField *>(field))
        return QLatin1Char('.');
    return QChar();
}

bool CampoAceptaCaracter(const TField *field, QChar c)
{
    if (!field)
        return false;
    // Integers take only digits and signs. Floats also take an exponent letter and their own
    // separator. Any other non-null field accepts every character.
    if (qobject_cast<const TIntegerField *>(field))
        return c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+');
    if (qobject_cast<const TFloatField *>(field))
        return c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('e') ||
               c == QLatin1Char('E') || c == SeparadorDecimal(field);
    return true;
}

bool ProtegerCampoNoNulo(TField *field)
{
    // The application's dataset publishes the dictionary's flag as PProtegerNoNulo.
    const TDataSet *ds = field ? field->DataSet() : nullptr;
    // True only when the dataset's flag is set, the field already holds a value and it is not part
    // of the primary key.
    return ds && (PropiedadBool(ds, "ProtegerNoNulo") || PropiedadBool(ds, "PProtegerNoNulo")) && !field->IsNull() &&
           !IsPrimaryKeyField(field);
}

void MostrarEnScrollArea(QWidget *control)
{
    // The walk stops at the window boundary, and the nearest enclosing scroll area does the
    // scrolling.
    for (QWidget *w = control ? control->parentWidget() : nullptr; w && !w->isWindow(); w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            area->ensureWidgetVisible(control);
            return;
        }
}
