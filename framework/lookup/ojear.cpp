/*
 * Decides which lookup a field gets and runs it. Ojear tries, in order, the field's own
 * OnSeleccion handler, then a list prepared by PrepararOjear and shown as a TFormSelTab, then the
 * text pop-up or colour picker for string and memo fields, then the picture, text or date pickers
 * for other blobs and dates. Each picker goes through ZvoSelectores and, on acceptance, puts the
 * dataset in edit state, writes the field and posts. LocalizarValor positions the list's dataset,
 * following a path down a tree when the field has tree fields. A static initializer hands Ojear
 * and AbrirListaSel to the generic actions.
 */
#include "framework/lookup/ojear.h"

#include "base/core/trace.h"
#include "base/core/zvodatetime.h"
#include "base/core/zvoexception.h"
#include "base/text/strutils.h"
#include "database/dataset/datasethelpers.h"
#include "database/dataset/zvodatasetsetup.h"
#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvolookup.h"
#include "database/dataset/zvoibmemofield.h"
#include "database/dataset/zvoibstringfield.h"
#include "database/dataset/zvointegerfield.h"
#include "framework/actions/zvoaccionesgenericas.h"
#include "framework/controls/zvodbedit.h"
#include "framework/controls/zvodbgrid.h"
#include "framework/dialogs/zvomensajes.h"
#include "framework/forms/formbase.h"
#include "framework/forms/formseltab.h"
#include "framework/forms/zovrautilswin.h"
#include "framework/lookup/zvoselectores.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datetimefield.h"
#include "platform/dataset/ibcustomdataset.h"
#include "platform/dataset/memofield.h"
#include "platform/firebird/ibxsqlvar.h"

#include <QBuffer>
#include <QImage>
#include <QMetaObject>
#include <QPainter>

#include <cstdio>

namespace {

// The lookup settings of the fields that have a lookup: the framework's string, memo and
// integer fields (the float field keeps settings too, but offers no lookup); null for any other.
TZvoLookupSettings *AjustesOjear(TField &field)
{
    if (auto *s = qobject_cast<TZvoIBStringField *>(&field))
        return s;
    if (auto *m = qobject_cast<TZvoIBMemoField *>(&field))
        return m;
    if (auto *i = qobject_cast<TZvoIntegerField *>(&field))
        return i;
    return nullptr;
}

bool EsCampoColor(const TField &field)
{
    // rfind at position 0 is a starts-with test on the upper-cased name. A size-8 field named
    // "ColorFondo" qualifies; "FondoColor" does not.
    return field.Size == 8 && UpperCase(field.FieldName()).rfind("COLOR", 0) == 0;
}

bool EsFechaOjeable(const TField &field)
{
    // Time-only fields are left out, as they have no day to pick.
    return qobject_cast<const TDateTimeField *>(&field) && field.DataType() != ftTime;
}

void PonerEnEdicion(TDataSet &dataSet)
{
    // A record already being inserted or edited keeps that state.
    if (dataSet.State() != dsEdit && dataSet.State() != dsInsert)
        dataSet.Edit();
}

// The value of a lookup select's parameter that neither the record nor the program gives.
void PedirParametro(QWidget *owner, TIBXSQLVAR &param)
{
    const std::string nombre = param.Name();
    std::vector<TZvoVariant> resultado;
    // On cancel, or when nothing comes back, the parameter keeps its value.
    if (ZvoInputBox(owner, "Introduzca parámetro", nombre, {TZvoVariant(nombre), TZvoVariant(nombre), TZvoVariant("")},
                    resultado) &&
        !resultado.empty())
        param.SetAsVariant(resultado[0]);
}

bool EsModalOSinBorde(QWidget *w)
{
    auto *f = qobject_cast<TZvoFormBase *>(w);
    // Safe on a null widget: both parts check their pointer.
    return (f && f->EsModal()) || (w && (w->windowFlags() & Qt::FramelessWindowHint));
}

enum TClaseOjear { coCadena, coMemo, coEntero };

// The list of a prepared lookup: made, positioned on the field's value (or its pieces marked)
// and shown; modal when the form is.
void MostrarListaOjear(TFormBase *form, TField &field, TDataSet &ds, TZvoDataSource &fuente, TClaseOjear clase,
                       bool filtrar, const std::string &semilla, const TEventoAntesCerrar &antesDeCerrar)
{
    fuente.SetDataSet(&ds);
    const std::string ojearCampo = StrProp(field, "OjearCampo");
    // Integer lookups never multi-select, because their delimiter is forced empty.
    const std::string delim = clase == coEntero ? std::string() : StrProp(field, "OjearMultiSelDelim");
    TField *columna = ojearCampo.empty() ? nullptr : ds.FindField(ojearCampo);
    const bool ibx = qobject_cast<TIBCustomDataSet *>(&ds) != nullptr;
    // The typed seed filters the list on the lookup column. AddFiltro is also called with an empty
    // seed when that column already has a filter.
    if (clase == coCadena && columna && (!semilla.empty() || !fuente.GetFiltro(ojearCampo).empty()))
        fuente.AddFiltro(ojearCampo, semilla, true);
    if (clase == coEntero) {
        // Locate runs only on IBX datasets, and only when the field has a value to find.
        if (ibx && columna && !field.IsNull())
            ds.Locate(ojearCampo, TZvoVariant(field.AsInteger()));
        if (columna)
            columna->Visible = true;
    } else if (ibx && columna && !field.IsNull() && delim.empty() && (semilla.empty() || clase == coMemo)) {
        LocalizarValor(ds, field.AsString(), "", "", "", ojearCampo);
    }
    TFormSelTab *lista = TFormSelTab::CrearLista(form, &fuente);
    lista->GridSel->SetCampoRel(&field);
    lista->SetCampoDestino(&field);
    // Multi-selection needs a delimiter, and either an IBX dataset or a memo field.
    if (!delim.empty() && (ibx || clase == coMemo))
        lista->SetSeleccionMultiple(true);
    lista->PosicionarColumna(filtrar);
    if (lista->SeleccionMultiple() && ibx && columna && !field.IsNull() && (semilla.empty() || clase == coMemo)) {
        std::string clave, padre, etiqueta;
        bool alLado = false, claveVisible = false;
        const std::string delimRuta = StrProp(field, "OjearMultiMultiSelDelim");
        // Without a path delimiter, padre and clave stay empty, so LocalizarValor falls back to a
        // flat Locate.
        if (!delimRuta.empty())
            GetTreeViewFields(ds, clave, padre, etiqueta, alLado, claveVisible);
        const std::string texto = field.AsString();
        // Each piece between delimiters is located and its row marked. "A;B" with ";" gives "A"
        // and "B", and "A;" gives "A" and "". After the last piece, desde passes texto.size() and
        // the loop ends.
        for (size_t desde = 0; desde <= texto.size();) {
            size_t hasta = texto.find(delim, desde);
            if (hasta == std::string::npos)
                hasta = texto.size();
            if (LocalizarValor(ds, texto.substr(desde, hasta - desde), delimRuta, padre, clave, ojearCampo))
                lista->SeleccionarFilaActual();
            desde = hasta + delim.size();
        }
    }
    if (antesDeCerrar)
        lista->OnBeforeClose = antesDeCerrar;
    // Otherwise the list stays open without blocking, and this function returns while it is shown.
    if (EsModalOSinBorde(form)) {
        lista->ShowModal();
        lista->close();
    }
}

}  // namespace

bool PuedeOjearCampo(QObject *controlOCampo)
{
    auto *field = qobject_cast<TField *>(controlOCampo);
    if (!field) {
        auto *control = qobject_cast<QWidget *>(controlOCampo);
        field = control ? GetCampoDeControl(control) : nullptr;
    }
    if (!field)
        return false;
    if (TZvoLookupSettings *ajustes = AjustesOjear(*field)) {
        // Any lookup setting is enough. Without one, only a string colour field qualifies, which
        // matches the colour picker path in Ojear.
        if (ajustes->OnSeleccion || !ajustes->OjearTabla.empty() || ajustes->OjearSQL.Count() > 0)
            return true;
        return qobject_cast<TZvoIBStringField *>(field) && EsCampoColor(*field);
    }
    // A blob that is no framework memo holds a picture.
    if (qobject_cast<TMemoField *>(field))
        return true;
    return EsFechaOjeable(*field);
}

QColor ColorDeTexto(const std::string &texto)
{
    const std::string t = Trim(texto);
    // More than eight digits would overflow the 32-bit value, so such text reads as no colour.
    if (t.empty() || t.size() > 8)
        return {};
    uint32_t v = 0;
    for (char c : t) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return {};
        v = v * 16 + uint32_t(d);
    }
    // Red sits in the lowest byte and any fourth byte is dropped: "000000FF" and "FF" both give
    // red 255, green 0, blue 0.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

std::string TextoDeColor(const QColor &color)
{
    // QColor(255, 0, 0) gives v = 0xFF, which prints as "000000ff". ColorDeTexto accepts
    // lowercase, so the text reads back as the same colour.
    const uint32_t v = uint32_t(color.red()) | uint32_t(color.green()) << 8 | uint32_t(color.blue()) << 16;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.8x", v);
    return buf;
}

bool OjearColor(QWidget *form, TField &field)
{
    QColor color = field.IsNull() ? QColor() : ColorDeTexto(field.AsString());
    // A null field or unreadable text starts the picker on white.
    if (!color.isValid())
        color = Qt::white;
    // Cancelling still returns true: a picker was shown, and the field is left untouched.
    if (!ZvoSelectores().ElegirColor(form, color))
        return true;
    TDataSet &ds = *field.DataSet();
    PonerEnEdicion(ds);
    field.SetAsString(TextoDeColor(color));
    ds.Post();
    return true;
}

bool OjearImagen(QWidget *form, TField &field)
{
    std::string fichero;
    if (!ZvoSelectores().ElegirImagen(form, fichero))
        return true;
    QImage imagen;
    // A file that does not load throws before the dataset is put in edit state, so the field is
    // not changed.
    if (!imagen.load(QString::fromStdString(fichero)))
        throw EZvoError("No se puede leer la imagen " + fichero);
    // Drawn into a bitmap of its size, as the field keeps bitmaps.
    QImage mapa(imagen.size(), QImage::Format_RGB32);
    mapa.fill(Qt::white);
    {
        // The painter is scoped so that it ends before the image is saved.
        QPainter p(&mapa);
        p.drawImage(0, 0, imagen);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    mapa.save(&buffer, "BMP");
    TDataSet &ds = *field.DataSet();
    PonerEnEdicion(ds);
    field.SetValue(TZvoVariant(bytes.toStdString()));
    ds.Post();
    return true;
}

bool OjearFecha(QWidget *form, TField &field)
{
    // With an active control, the calendar drops under it; without one, the dialog is used.
    QWidget *activo = form ? GetControlActivo(form) : nullptr;
    QDate fecha = field.IsNull() ? QDate::currentDate() : DateTimeToQDate(field.AsDateTime());
    const bool elegida = ZvoSelectores().ElegirFecha(form, activo, fecha);
    // Focus goes back to the control whether or not a day was chosen.
    if (activo)
        activo->setFocus();
    if (!elegida)
        return true;
    TDataSet &ds = *field.DataSet();
    PonerEnEdicion(ds);
    field.SetAsDateTime(DateTimeFromQDate(fecha));
    ds.Post();
    return true;
}

bool OjearTexto(QWidget *form)
{
    QWidget *activo = form ? GetControlActivo(form) : nullptr;
    if (!activo)
        return false;
    if (auto *edit = qobject_cast<TZvoDBEdit *>(activo)) {
        edit->EditarTextoCampo();
        return true;
    }
    if (auto *grid = qobject_cast<TZvoDBGrid *>(activo)) {
        grid->EditarTextoCampo();
        return true;
    }
    // Any other control that offers a text pop-up under this name.
    return QMetaObject::invokeMethod(activo, "EditarTextoCampo", Qt::DirectConnection);
}

bool LocalizarValor(TDataSet &dataSet, const std::string &valor, const std::string &delimRuta,
                    const std::string &campoPadre, const std::string &campoClave, const std::string &columna)
{
    // Without a path delimiter or either tree field, a single Locate runs on the whole value.
    if (delimRuta.empty() || campoPadre.empty() || campoClave.empty())
        return dataSet.Locate(columna, TZvoVariant(valor));
    // The first piece is searched among rows whose parent is null. For "A/B", the code locates
    // [Null, "A"], reads A's key, then locates [key of A, "B"]. It returns false at the first
    // piece not found.
    TZvoVariant anterior = TZvoVariant::Null();
    size_t desde = 0;
    for (;;) {
        const size_t hasta = valor.find(delimRuta, desde);
        const std::string pieza = valor.substr(desde, hasta == std::string::npos ? std::string::npos : hasta - desde);
        TZvoVariant claves = TZvoVariant::Array(0, 1);
        claves.At(0) = anterior;
        claves.At(1) = TZvoVariant(pieza);
        if (!dataSet.Locate(campoPadre + ";" + columna, claves))
            return false;
        anterior = dataSet.FieldByName(campoClave).Value();
        if (hasta == std::string::npos)
            return true;
        desde = hasta + delimRuta.size();
    }
}

bool Ojear(TFormBase *form, TField *field, bool filtrar, const std::string &semilla,
           const TEventoAntesCerrar &antesDeCerrar)
{
    // A field with no dataset cannot be looked up.
    if (!field || !field->DataSet())
        return false;
    TZvoLookupSettings *ajustes = AjustesOjear(*field);
    if (ajustes && ajustes->OnSeleccion) {
        // The handler reads the mode from the field's tag; an integer field's is set only for a filter.
        if (filtrar || !qobject_cast<TZvoIntegerField *>(field))
            field->setProperty("Tag", filtrar ? -1 : 0);
        auto handler = ajustes->OnSeleccion;
        handler(*field);
        return true;
    }
    if (ajustes) {
        // AjustesOjear returns settings only for string, memo or integer fields, so anything that
        // is neither string nor memo is an integer.
        const TClaseOjear clase = qobject_cast<TZvoIBStringField *>(field) ? coCadena
                                  : qobject_cast<TZvoIBMemoField *>(field) ? coMemo
                                                                           : coEntero;
        TDataSet *ds = nullptr;
        TZvoDataSource *fuente = nullptr;
        // A list of options has no table to filter: as a filter it is still the list, on its
        // description column (the table lookup of a filter would name no table).
        const bool soloOpciones = clase != coEntero && ajustes->OjearTabla.empty();
        // The callback asks the user for any select parameter left unset. The filter flag reaches
        // PrepararOjear only when the field has a table.
        if (PrepararOjear(*field, ds, fuente, [form](TIBXSQLVAR &p) { PedirParametro(form, p); },
                          filtrar && !soloOpciones)) {
            MostrarListaOjear(form, *field, *ds, *fuente, clase, filtrar, semilla, antesDeCerrar);
            return true;
        }
        if (clase == coEntero)
            return false;
        // A string field of size 60 or more, or any memo, gets the text pop-up. A size-8 COLOR…
        // field gets the colour picker. Any other string field gets nothing.
        if (clase == coMemo || field->Size > 59)
            return OjearTexto(form);
        if (EsCampoColor(*field))
            return OjearColor(form, *field);
        return false;
    }
    if (qobject_cast<TMemoField *>(field)) {
        // A plain memo, or any blob whose name contains SQL, is edited as text; any other blob is
        // taken as a picture.
        if (field->DataType() == ftMemo || UpperCase(field->FieldName()).find("SQL") != std::string::npos)
            return OjearTexto(form);
        return OjearImagen(form, *field);
    }
    if (EsFechaOjeable(*field))
        return OjearFecha(form, *field);
    return false;
}

namespace {
// The generic actions DBOjear, DBOjearFiltrar and DBLista reach the lookups through their links.
const bool enlazado = [] {
    // Runs during static initialization; enlazado exists only to trigger it. Both links return
    // false when the widget is not a TFormBase.
    auto &enlaces = TZvoAccionesGenericas::Enlaces();
    enlaces.Ojear = [](QWidget *form, TField *field, bool filtrar, const std::string &semilla) {
        auto *f = qobject_cast<TFormBase *>(form);
        return f && Ojear(f, field, filtrar, semilla);
    };
    enlaces.AbrirListaSel = [](QWidget *form) {
        auto *f = qobject_cast<TFormBase *>(form);
        return f && AbrirListaSel(f) != nullptr;
    };
    return true;
}();
}  // namespace
