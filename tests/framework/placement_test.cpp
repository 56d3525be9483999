/*
 * Checks that form placements and the user's options can share one XML file without either save
 * dropping the other's nodes, and that the form base stores a form's bounds when it closes and
 * restores them, maximised, on the next form with the same object name. The fixture gives each
 * test a fresh temporary file path and a root options object. The first test saves the options,
 * then a placement, then the options again, and reads each back between the saves.
 */
#include "framework/forms/formbase.h"
#include "framework/forms/zvoformplacement.h"

#include "base/options/zvooption.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The user's options as the program keeps them in the same file.
class TOpcionesPrueba : public TZvoOption {
    Q_OBJECT
    Q_PROPERTY(std::string Usuario READ Usuario WRITE SetUsuario)
public:
    Q_INVOKABLE TOpcionesPrueba() = default;
    std::string Usuario() const { return usuario_; }
    void SetUsuario(const std::string &v) { usuario_ = v; }

private:
    std::string usuario_;
};

// Returns the whole file as text, or an empty string when it cannot be opened; used as a failure
// message and for byte-for-byte comparisons.
std::string Leer(const std::string &f)
{
    QFile q(QString::fromStdString(f));
    return q.open(QIODevice::ReadOnly) ? q.readAll().toStdString() : std::string();
}

class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        fichero = dir.path().toStdString() + "/usuario.xml";
        opciones = TZvoOption::CreateRoot<TOpcionesPrueba>("ZOVRASII", "", &TOpcionesPrueba::staticMetaObject, "");
    }
    QTemporaryDir dir;
    std::string fichero;
    std::unique_ptr<TOpcionesPrueba> opciones;
};

}  // namespace

TEST_F(PlacementTest, OptionsAndPlacementsKeepEachOthersNodes)
{
    opciones->SetUsuario("ana");
    opciones->SaveXML(fichero, false);
    TZvoFormPlacement p;
    p.Valores = {{"Left", "10"}, {"Top", "20"}, {"WasMaximized", "True"}};
    p.Guardar(fichero, "FormFacturas");
    // Saving a placement keeps the options...
    opciones->SetUsuario("");
    opciones->LoadXML(fichero);
    EXPECT_EQ(opciones->Usuario(), "ana");
    // ...and saving the options at exit keeps the placement.
    opciones->SetUsuario("eva");
    opciones->SaveXML(fichero, false);
    TZvoFormPlacement leida;
    ASSERT_TRUE(leida.Leer(fichero, "FormFacturas")) << Leer(fichero);
    EXPECT_EQ(leida.Valores, p.Valores);
    // A second placement save of the same values changes no byte.
    const std::string antes = Leer(fichero);
    p.Guardar(fichero, "FormFacturas");
    EXPECT_EQ(Leer(fichero), antes);
    // An object name with no saved placement makes Leer return false.
    EXPECT_FALSE(leida.Leer(fichero, "OtroForm"));
}

TEST_F(PlacementTest, AFormComesBackWhereItWasLeftAndMaximisedAfterConstruction)
{
    // Points the form base at the test's file, so the placement saved on close lands where the
    // test reads it; cleared at the end so later tests don't write there.
    TFormBase::SetArchivoOpciones(fichero);
    auto *f = TZvoFormBase::Crear<TFormBase>(nullptr);
    f->setObjectName("FormPrueba");
    f->setGeometry(40, 50, 300, 200);
    f->show();
    // Maximised after the geometry was set, so the 300-wide normal bounds are what the saved Width
    // must hold.
    f->showMaximized();
    f->close();  // frees it; the normal bounds are kept with WasMaximized
    QApplication::processEvents();
    TZvoFormPlacement p;
    ASSERT_TRUE(p.Leer(fichero, "FormPrueba"));
    EXPECT_EQ(p.Valor("WasMaximized"), "True");
    EXPECT_EQ(p.Entero("Width", 0), 300);

    // Sets its object name in its own constructor, so the saved FormPrueba placement is already
    // applied by the time Crear returns.
    struct TFormPrueba : TFormBase {
        explicit TFormPrueba(QWidget *o) : TFormBase(o) { setObjectName("FormPrueba"); }
    };
    auto *g = TZvoFormBase::Crear<TFormPrueba>(nullptr);
    // Right after Crear the maximised state is only recorded here; the window itself follows once
    // events are processed.
    EXPECT_EQ(g->EstadoVentana, Qt::WindowMaximized);
    EXPECT_EQ(g->width(), 300);
    QApplication::processEvents();  // after construction the state is applied
    EXPECT_TRUE(g->windowState() & Qt::WindowMaximized);
    delete g;
    TFormBase::SetArchivoOpciones("");
}

#include "placement_test.moc"
