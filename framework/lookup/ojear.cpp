#include "framework/lookup/ojear.h"

#include "base/core/trace.h"
#include "base/core/zvodatetime.h"
#include "base/core/zvoexception.h"
#include "base/text/strutils.h"
#include "database/dataset/zvodatasetsetup.h"
#include "database/dataset/zvoibmemofield.h"
#include "database/dataset/zvoibstringfield.h"
#include "database/dataset/zvointegerfield.h"
#include "framework/controls/zvodbedit.h"
#include "framework/controls/zvodbgrid.h"
#include "framework/forms/formbase.h"
#include "framework/forms/zovrautilswin.h"
#include "framework/lookup/zvoselectores.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datetimefield.h"
#include "platform/dataset/memofield.h"

#include <QBuffer>
#include <QImage>
#include <QMetaObject>
#include <QPainter>

#include <cstdio>

namespace {

// The selection handler of a framework string, memo or integer field; null for any other.
std::function<void(TField &)> *OnSeleccionDe(TField &field)
{
    if (auto *s = qobject_cast<TZvoIBStringField *>(&field))
        return &s->OnSeleccion;
    if (auto *m = qobject_cast<TZvoIBMemoField *>(&field))
        return &m->OnSeleccion;
    if (auto *i = qobject_cast<TZvoIntegerField *>(&field))
        return &i->OnSeleccion;
    return nullptr;
}

bool TieneOjearSQL(const TField &field) { return !Trim(StrProp(field, "OjearSQL")).empty(); }

bool EsCampoColor(const TField &field)
{
    return field.Size == 8 && UpperCase(field.FieldName()).rfind("COLOR", 0) == 0;
}

bool EsFechaOjeable(const TField &field)
{
    return qobject_cast<const TDateTimeField *>(&field) && field.DataType() != ftTime;
}

void PonerEnEdicion(TDataSet &dataSet)
{
    if (dataSet.State() != dsEdit && dataSet.State() != dsInsert)
        dataSet.Edit();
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
    auto *onSeleccion = OnSeleccionDe(*field);
    if (onSeleccion) {
        if (*onSeleccion || !StrProp(*field, "OjearTabla").empty() || TieneOjearSQL(*field))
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
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

std::string TextoDeColor(const QColor &color)
{
    const uint32_t v = uint32_t(color.red()) | uint32_t(color.green()) << 8 | uint32_t(color.blue()) << 16;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.8x", v);
    return buf;
}

bool OjearColor(QWidget *form, TField &field)
{
    QColor color = field.IsNull() ? QColor() : ColorDeTexto(field.AsString());
    if (!color.isValid())
        color = Qt::white;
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
    if (!imagen.load(QString::fromStdString(fichero)))
        throw EZvoError("No se puede leer la imagen " + fichero);
    // Drawn into a bitmap of its size, as the field keeps bitmaps.
    QImage mapa(imagen.size(), QImage::Format_RGB32);
    mapa.fill(Qt::white);
    {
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
    QWidget *activo = form ? GetControlActivo(form) : nullptr;
    QDate fecha = field.IsNull() ? QDate::currentDate() : DateTimeToQDate(field.AsDateTime());
    const bool elegida = ZvoSelectores().ElegirFecha(form, activo, fecha);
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
    if (delimRuta.empty() || campoPadre.empty() || campoClave.empty())
        return dataSet.Locate(columna, TZvoVariant(valor));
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
    (void)semilla;
    (void)antesDeCerrar;
    if (!field || !field->DataSet())
        return false;
    auto *onSeleccion = OnSeleccionDe(*field);
    if (onSeleccion && *onSeleccion) {
        // The handler reads the mode from the field's tag; an integer field's is set only for a filter.
        if (filtrar || !qobject_cast<TZvoIntegerField *>(field))
            field->setProperty("Tag", filtrar ? -1 : 0);
        (*onSeleccion)(*field);
        return true;
    }
    if (qobject_cast<TZvoIBStringField *>(field)) {
        if (field->Size > 59)
            return OjearTexto(form);
        if (EsCampoColor(*field))
            return OjearColor(form, *field);
        return false;
    }
    if (qobject_cast<TZvoIBMemoField *>(field))
        return OjearTexto(form);
    if (qobject_cast<TZvoIntegerField *>(field))
        return false;
    if (qobject_cast<TMemoField *>(field)) {
        if (field->DataType() == ftMemo || UpperCase(field->FieldName()).find("SQL") != std::string::npos)
            return OjearTexto(form);
        return OjearImagen(form, *field);
    }
    if (EsFechaOjeable(*field))
        return OjearFecha(form, *field);
    return false;
}
