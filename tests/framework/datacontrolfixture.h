#pragma once
// What the data-control tests share: a main form that answers the controls' questions, a
// window to put controls in, and a memory table with a text, an integer and a float field.
#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvomemorytable.h"
#include "framework/forms/zvoformbase.h"
#include "framework/forms/zvoformmessages.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The application's main form as the data controls see it: a fixed answer to "can this
// field be looked up" and "are data controls read-only", and a record of lookup requests.
class TMainFormPrueba : public QWidget {
public:
    bool event(QEvent *e) override
    {
        auto *m = dynamic_cast<TZvoMessageEvent *>(e);
        if (!m)
            return QWidget::event(e);
        if (m->Mensaje == UWM_PUEDEOJEAR) {
            ++Preguntas;
            m->Result = Ojear;
        } else if (m->Mensaje == UWM_SOLOLECTURA) {
            m->Result = SoloLectura;
        } else if (m->Mensaje == UWM_OJEAR) {
            Ojeos.push_back({m->Objeto, int(m->WParam)});
        }
        return true;
    }
    intptr_t Ojear = 0;
    intptr_t SoloLectura = 0;
    int Preguntas = 0;
    std::vector<std::pair<QObject *, int>> Ojeos;
};

class DataControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TZvoFormBase::SetMainForm(&main);
        TZvoFormBase::OnExcepcion = [this](const std::exception &e) { errores.push_back(e.what()); };
        tabla.FieldDefs() = {{"CODIGO", ftString, 10}, {"N", ftInteger}, {"IMPORTE", ftFloat}, {"NOTA", ftMemo},
                             {"ACTIVO", ftString, 5}};
        tabla.Open();
        for (int i = 1; i <= 3; ++i) {
            tabla.Append();
            tabla.FieldByName("CODIGO").SetAsString("C" + std::to_string(i));
            tabla.FieldByName("N").SetAsInteger(i);
            tabla.Post();
        }
        tabla.First();
        fuente.SetDataSet(&tabla);
        ventana.resize(420, 300);
    }
    void TearDown() override
    {
        TZvoFormBase::SetMainForm(nullptr);
        TZvoFormBase::OnExcepcion = nullptr;
    }
    void Mostrar()
    {
        ventana.show();
        ventana.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
    }
    void Enfocar(QWidget *w)
    {
        w->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }

    TMainFormPrueba main;
    TZvoMemoryTable tabla;
    TZvoDataSource fuente;
    QWidget ventana;  // before the source and table go, so its controls unbind first
    std::vector<std::string> errores;
};
