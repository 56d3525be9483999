#include "datacontrolfixture.h"

#include "database/dataset/zvoibdataset.h"
#include "framework/controls/zvodbedit.h"
#include "support/testdb.h"

#include <QFile>
#include <QLineEdit>

namespace {

const char *const kClientes = R"SQL(
CREATE TABLE CLIENTES (CODIGO VARCHAR(10) NOT NULL PRIMARY KEY, NOMBRE VARCHAR(30));
INSERT INTO CLIENTES VALUES ('C1', 'Uno');
INSERT INTO CLIENTES VALUES ('C2', 'Dos');
)SQL";

// On the application's editable dataset of a small database: DelayPost keeps the record in
// edit between two edits of it, and the engine's key violation reaches the user as the
// control's text.
TEST_F(DataControlTest, DelayPostAndKeyViolationOnTheEditableDataset)
{
    std::vector<std::string> scripts;
    for (const std::string &f : TTestDB::DbScripts()) {
        QFile file(QString::fromStdString(f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        scripts.push_back(file.readAll().toStdString());
    }
    scripts.push_back(kClientes);
    auto db = TTestDB::FromSQL(scripts);
    TZvoIBDataSet ds;
    ds.SetTransaction(db->Transaction());
    ds.SetSelectSQL("select * from CLIENTES order by CODIGO");
    ds.SetModifySQL("update CLIENTES set CODIGO = :CODIGO, NOMBRE = :NOMBRE where CODIGO = :OLD_CODIGO");
    ds.DelayPost = true;
    ds.Open();
    TZvoDataSource src;
    src.SetDataSet(&ds);
    auto edit = [&](const char *campo, int y) {
        auto *e = new TZvoDBEdit(&ventana);
        e->setGeometry(140, y, 150, 24);
        e->SetDataSource(&src);
        e->SetDataField(campo);
        return e;
    };
    TZvoDBEdit *codigo = edit("CODIGO", 10);
    TZvoDBEdit *nombre = edit("NOMBRE", 40);
    auto *fuera = new QLineEdit(&ventana);
    fuera->setGeometry(140, 70, 150, 24);
    Mostrar();
    Enfocar(codigo);
    codigo->selectAll();
    QTest::keyClicks(codigo, "C2");
    Enfocar(nombre);
    EXPECT_EQ(ds.State(), dsEdit) << "same dataset: the post waits";
    EXPECT_TRUE(errores.empty());
    Enfocar(fuera);
    ASSERT_EQ(errores.size(), 1u);
    // The text names the field of the control that posted, as the user left it.
    EXPECT_EQ(errores[0], "Clave no válida\rProbablemente NOMBRE: Uno ya exista");
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.FieldByName("CODIGO").AsString(), "C1");
    EXPECT_TRUE(nombre->hasFocus()) << "back to the control that was left";
    ds.Close();
    if (db->Transaction()->InTransaction())
        db->Transaction()->Rollback();
}

}  // namespace
