/*
 * Checks the zoom dialog, which lists a dataset's current record as rows of display name, value
 * and internal name, and the title it builds for a table or a query. Each test arms AlMostrarse
 * before calling MostrarZoom. The callback reads the visible dialog and clicks Aceptar, and the
 * checks after MostrarZoom rely on that call returning only once the dialog has closed.
 */
#include "framework/dialogs/dlgzoom.h"

#include "database/dataset/zvomemorytable.h"
#include "framework/controls/zvobitbtn.h"
#include "framework/controls/zvodbgrid.h"
#include "platform/dataset/field.h"
#include "platform/dataset/ibquery.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Returns the first visible zoom dialog among the top-level widgets, or nullptr while none is
// shown.
TDlgZoom *ZoomVisible()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<TDlgZoom *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

void AlMostrarse(std::function<void(TDlgZoom *)> accion)
{
    // The timer has no parent and polls every 5 ms. It stops and schedules its own deletion before
    // running the action, so a dialog that stays visible cannot make the action run twice.
    auto *t = new QTimer;
    t->setInterval(5);
    QObject::connect(t, &QTimer::timeout, [t, accion] {
        if (TDlgZoom *d = ZoomVisible()) {
            t->stop();
            t->deleteLater();
            accion(d);
        }
    });
    t->start();
}

struct TFila {
    std::string nombre, valor, interno;
    bool operator==(const TFila &o) const { return nombre == o.nombre && valor == o.valor && interno == o.interno; }
};

// Walks Lista from First to Eof, which leaves the list's cursor past the last row, so read RecNo
// or the grid's row before calling it.
std::vector<TFila> Filas(TDlgZoom *d)
{
    std::vector<TFila> r;
    for (d->Lista->First(); !d->Lista->Eof(); d->Lista->Next())
        r.push_back({d->ListaNomCampo->AsString(), d->ListaContCampo->AsString(), d->ListaNomInt->AsString()});
    return r;
}

}  // namespace

TEST(DlgZoomTest, ShowsEveryFieldOfTheCurrentRecordAndLeavesTheDatasetAlone)
{
    TZvoMemoryTable t;
    t.TableName = "SII_HOJA_CAB";
    t.FieldDefs().emplace_back("NRO_HOJA", ftInteger);
    t.FieldDefs().emplace_back("NOMBRE", ftString, 200);
    t.FieldDefs().emplace_back("OBS", ftString, 20);
    t.Open();
    t.FieldByName("NRO_HOJA").SetDisplayLabel("Hoja");
    t.FieldByName("OBS").Visible = false;  // hidden in the form, shown here
    for (int i = 1; i <= 3; ++i) {
        t.Append();
        t.FieldByName("NRO_HOJA").SetAsInteger(i);
        t.FieldByName("NOMBRE").SetAsString(i == 2 ? std::string(150, 'x') : "Hoja " + std::to_string(i));
        t.Post();
    }
    t.First();
    // The source now sits on record 2, whose 150-character name is the one the dialog must show.
    t.Next();
    std::vector<TFila> filas;
    std::string titulo;
    int columnas = 0;
    AlMostrarse([&](TDlgZoom *d) {
        titulo = d->windowTitle().toStdString();
        EXPECT_EQ(d->Lista->RecNo(), 1);
        EXPECT_EQ(d->ZvoDBGrid1->currentIndex().row(), 0);
        filas = Filas(d);
        columnas = d->ZvoDBGrid1->ColumnCount();
        if (qEnvironmentVariableIsSet("ZVO_FOTOS"))
            d->grab().save(qEnvironmentVariable("ZVO_FOTOS") + "/zoom.png");
        d->BtnAceptar->click();
    });
    MostrarZoom(&t);
    EXPECT_EQ(titulo, "Zoom - SII_HOJA_CAB");
    EXPECT_EQ(columnas, 3);
    ASSERT_EQ(filas.size(), 3u);
    // A null field shows an empty value; a field without its own label shows its name twice;
    // a value longer than the list's 120 characters is kept whole, as the memory table keeps it.
    std::sort(filas.begin(), filas.end(), [](const TFila &a, const TFila &b) { return a.interno < b.interno; });
    EXPECT_EQ(filas[0], (TFila{"NOMBRE", std::string(150, 'x'), "NOMBRE"}));
    EXPECT_EQ(filas[1], (TFila{"Hoja", "2", "NRO_HOJA"}));
    EXPECT_EQ(filas[2], (TFila{"OBS", "", "OBS"}));
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_EQ(t.State(), dsBrowse);
}

TEST(DlgZoomTest, QueryTitleRunsItsLinesTogetherAndNoFieldsMeansAnEmptyList)
{
    TIBQuery q;
    q.SetSQL("SELECT A\r\nFROM T\nWHERE A = 1");
    // The line breaks are dropped, not turned into spaces, so "A" and "FROM" run together as
    // "AFROM".
    EXPECT_EQ(TDlgZoom::Titulo(q), "Zoom - SELECT AFROM TWHERE A = 1");
    // Starts at 99 so that a callback that never ran cannot pass as an empty list.
    size_t filas = 99;
    AlMostrarse([&](TDlgZoom *d) {
        filas = Filas(d).size();
        d->BtnAceptar->click();
    });
    MostrarZoom(&q);
    EXPECT_EQ(filas, 0u);
}
