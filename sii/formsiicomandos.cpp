// The commands of the register-sheet window's menu "Registro".
#include "sii/formsii.h"
#include "sii/formsiiventana.h"

#include "base/core/trace.h"
#include "base/core/zvodatetime.h"
#include "base/text/strutils.h"
#include "base/core/zvoexception.h"
#include "base/text/textlists.h"
#include "base/text/variables.h"
#include "database/access/procedurerunner.h"
#include "database/dataset/datasethelpers.h"
#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvoibdataset.h"
#include "framework/core/dmprincipal.h"
#include "framework/core/zvodm.h"
#include "framework/dialogs/zvomensajes.h"
#include "framework/forms/zovrautilswin.h"
#include "platform/dataset/field.h"
#include "sii/formsiienvioresultado.h"
#include "sii/siienviohoja.h"

#include "base/options/zvoappopt.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QToolButton>

namespace {

// Builds a zero-based variant array with the values in the order given, which is how every
// procedure call here passes its parameters. For example, {NroHoja()} gives an array with bounds
// 0..0, and the three values of the copy give bounds 0..2.
TZvoVariant Valores(std::initializer_list<TZvoVariant> values)
{
    TZvoVariant a = TZvoVariant::Array(0, static_cast<int>(values.size()) - 1);
    int i = 0;
    for (const TZvoVariant &v : values)
        a.At(i++) = v;
    return a;
}

// The hourglass for the life of the object.
class TReloj {
public:
    TReloj() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TReloj() { QApplication::restoreOverrideCursor(); }
};

// The tables whose grids can be marked. DataSetMarcable compares the active dataset's table name
// with each one, and no other grid is marked.
const char *const kTablasMarcables[] = {"SII_FACTURA", "SII_ACTIVO", "SII_OP_EU", "SII_OP_ANUAL"};
// The datasets that Mostrarerrores1Click filters on ENVIADO_ERROR. A name with no dataset or
// source, or whose dataset is closed, is skipped.
const char *const kConErrores[] = {"Lin", "LinFacComp", "LinFacActivo", "LinFacOpEU", "LinCobroEfec", "LinOpSeg",
                                   "LinAgViaje"};

}  // namespace

void TFormSii::Calcular1Click()
{
    if (!CabConDatos())
        return;
    TZvoIBDataSet &cab = *Cab();
    const std::string mes = Trim(cab.FieldByName("PERIODO_IMPOSITIVO_MES").AsString());
    TField &ano = cab.FieldByName("PERIODO_IMPOSITIVO_ANO");
    TField &desde = cab.FieldByName("FECHA_DESDE");
    TField &hasta = cab.FieldByName("FECHA_HASTA");
    // The period is checked only when the month is an integer and the year and both dates are set.
    // Otherwise the sheet is calculated without asking.
    if (IsInteger(mes) && !ano.IsNull() && !desde.IsNull() && !hasta.IsNull()) {
        // For example, year Y with month "3" gives the first of March as inicio and the first of
        // April as fin. A range that starts before inicio or reaches fin asks before going on.
        const QDate inicio(ano.AsInteger(), std::stoi(mes), 1);
        // A month the calendar does not have gives no period to check against.
        if (inicio.isValid()) {
            const QDate fin = inicio.addMonths(1);
            const QDate d = DateTimeToQDateTime(desde.AsDateTime()).date(), h = DateTimeToQDateTime(hasta.AsDateTime()).date();
            if ((d < inicio || h >= fin) &&
                !::Preguntar("El periodo de cálculo está fuera del periodo impositivo.\r\n¿Cálcular de todos modos?"))
                return;
        }
    }
    {
        // The block ends the hourglass before the refresh, so the cursor comes back even while the
        // details reload.
        TReloj reloj;
        Trace(tlTrace, "Generar datos de la hoja...");
        ExecProcedure(IBT(), "SII_HOJA_GEN", Valores({NroHoja()}), true);
        Trace(tlTrace, "...datos generados");
    }
    // The header is reread, and its details are then synchronized again so they show the lines the
    // procedure generated.
    cab.Refresh();
    IniciarSincronizacion(&cab);
}

void TFormSii::Confirmar1Click()
{
    // A header without CONFIRMADO ends the command silently.
    if (!CabConDatos() || !Cab()->FindField("CONFIRMADO"))
        return;
    TZvoIBDataSet &cab = *Cab();
    const std::string nro = std::to_string(NroHoja());
    // "S" means confirmed. The same SII_HOJA_CONF call serves both ways, and only the question's
    // wording follows the current state.
    const bool confirmada = cab.FieldByName("CONFIRMADO").AsString() == "S";
    if (!::Preguntar((confirmada ? "¿Desconfirmar la hoja " : "¿Confirmar la hoja ") + nro + "?"))
        return;
    {
        TReloj reloj;
        ExecProcedure(IBT(), "SII_HOJA_CONF", Valores({NroHoja()}), true);
    }
    cab.Refresh();
}

void TFormSii::PrepararEnvio()
{
    // Each setting is passed only when its source exists. When one is missing, envio_ keeps
    // whatever it already held.
    if (TDM *dm = GetDM())
        envio_->SetCertificado(&dm->CertAut);
    if (DMPrincipal() && DMPrincipal()->Opciones && DMPrincipal()->Opciones->BASE_DE_DATOS())
        envio_->SetMaxRegistros(DMPrincipal()->Opciones->BASE_DE_DATOS()->MaxRegistros());
}

namespace {

// The submission gets a snapshot of the sheet's number and of its CONFIRMADO and ES_PRUEBA values
// as they are now.
TSiiHoja HojaDe(TZvoIBDataSet &cab)
{
    return TSiiHoja{cab.FieldByName("NRO_HOJA").AsInteger(), cab.FieldByName("CONFIRMADO").AsVariant(),
                    cab.FieldByName("ES_PRUEBA").AsVariant()};
}

}  // namespace

void TFormSii::Enviar1Click()
{
    if (!CabConDatos())
        return;
    PrepararEnvio();
    envio_->Enviar(HojaDe(*Cab()));
}

void TFormSii::Consultar1Click()
{
    if (!CabConDatos())
        return;
    PrepararEnvio();
    envio_->Consultar(HojaDe(*Cab()));
}

void TFormSii::Crearxml1Click()
{
    if (!CabConDatos())
        return;
    PrepararEnvio();
    envio_->CrearXml(HojaDe(*Cab()));
}

void TFormSii::Crearcopia1Click(bool baja)
{
    if (!CabConDatos())
        return;
    // The answer becomes the third parameter, "S" or "N". The second parameter says whether the
    // copy is a cancellation.
    const std::string conErrores =
        ::Preguntar("¿Copiar también los registros que no se han enviado por algún error?") ? "S" : "N";
    int nueva;
    {
        TReloj reloj;
        TZvoVariant r = ExecProcedure(IBT(), "SII_COPIAR_HOJA",
                                      Valores({NroHoja(), std::string(baja ? "S" : "N"), conErrores}), true);
        // The procedure's first result is the number of the new sheet.
        nueva = r.At(0).AsInteger();
    }
    // The header is reopened so the new sheet is in it, then located so the window shows the copy.
    ReopenKeepingPosition(*Cab(), true);
    Cab()->Locate("NRO_HOJA", TZvoVariant(nueva));
}

TZvoIBDataSet *TFormSii::DataSetMarcable() const
{
    TDataSource *fuente = GetActiveDataSource();
    auto *ds = fuente ? qobject_cast<TZvoIBDataSet *>(fuente->DataSet()) : nullptr;
    // Null when there is no active source, when its dataset is not a TZvoIBDataSet, or when the
    // dataset is closed or empty.
    if (!ds || !ds->Active() || ds->IsEmpty())
        return nullptr;
    for (const char *t : kTablasMarcables)
        if (ds->GetTableName() == t)
            return ds;
    return nullptr;
}

void TFormSii::MarcarActual(TZvoIBDataSet &ds)
{
    // The procedure receives the table, sheet and line of the current record. The record is then
    // reread, and Next moves on, so repeated use walks down the grid.
    ExecProcedure(IBT(), "SII_MARCAR_REG",
                  Valores({ds.GetTableName(), ds.FieldByName("NRO_HOJA").AsInteger(),
                           ds.FieldByName("NRO_LINEA").AsInteger()}),
                  true);
    ds.Refresh();
    ds.Next();
}

void TFormSii::MarcarRegistro1Click()
{
    if (TZvoIBDataSet *ds = DataSetMarcable())
        MarcarActual(*ds);
}

void TFormSii::MarcarTodos1Click()
{
    TZvoIBDataSet *ds = DataSetMarcable();
    if (!ds || !::Preguntar("¿Cambiar el marcado a todos los registros de la rejilla?\r\n"
                            "(los regs. marcados se desmarcarán, y los regs. sin marcar se marcarán)"))
        return;
    {
        TReloj reloj;
        // The loop ends only because each MarcarActual call ends with Next and so reaches Eof.
        ds->First();
        while (!ds->Eof())
            MarcarActual(*ds);
    }
    ::MostrarTexto("LISTO");
}

void TFormSii::Mostrarerrores1Click()
{
    const bool marcado = Mostrarerrores1->isChecked();
    BtnMostrarErrores->setChecked(marcado);
    for (const char *nombre : kConErrores) {
        TZvoIBDataSet *ds = DataSet(nombre);
        TZvoDataSource *fuente = Fuente(nombre);
        if (!ds || !fuente || !ds->Active())
            continue;
        // While showing errors, an empty dataset gets no filter. Turning the option off clears the
        // filter whether or not the dataset is empty.
        if (marcado && !ds->IsEmpty())
            fuente->AddFiltro("ENVIADO_ERROR", "=S|=''", false);
        else if (!marcado)
            fuente->AddFiltro("ENVIADO_ERROR", "", false);
    }
}

void TFormSii::Resultados1Click()
{
    if (!CabConDatos())
        return;
    AbrirFormularioHijo(this, ClaseResultados, 0, "NRO_HOJA=" + std::to_string(NroHoja()));
}

void TFormSii::CompararConZovraClick()
{
    // A sheet with no data, or one whose CONFIRMADO is "N", raises. Otherwise the command only
    // writes a trace.
    if (!CabConDatos() || Cab()->FieldByName("CONFIRMADO").AsString() == "N")
        throw EZvoError("Tiene que elegir una hoja de consulta confirmada.");
    Trace(tlWarning, "Comparar con Zovra: el formulario de consultas aún no está disponible.");
}

void TFormSii::FacturasCompraNoDeclClick()
{
    Trace(tlWarning, "Facturas compra no decl.: el formulario de consultas aún no está disponible.");
}

void TFormSii::MostrarEstadoEnvio(const std::string &texto)
{
    if (GetVariable("MENSAJES_ESTADO_ENVIO") != "S")
        return;
    // An arrow cursor is pushed over any hourglass so the box can be clicked. It is restored
    // whether the box returns or throws.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    try {
        ventana_->MostrarMensaje(texto);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}
