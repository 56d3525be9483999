/*
 * Tests TDicInterno, a collection of TCampo entries with a case-insensitive index by name, and
 * TRels, a collection of TRel entries. Naming or renaming an entry updates the index, and deleting
 * an entry drops the key only when that key points to it. Indexed readers throw EZvoError with
 * fixed messages. Assign copies settings, entries, selected fields, tables, procedure parameters
 * and menus into new objects owned by the target. Properties are published through Qt's
 * meta-object system, so other code reads and writes them by name and in a fixed order.
 */
#include "database/dictionary/dicinterno.h"
#include "database/dictionary/rels.h"

#include "base/core/zvoexception.h"

#include <gtest/gtest.h>

#include <QMetaProperty>

namespace {

// Add creates the entry inside the dictionary, and SetCampo registers the name in the index;
// FindCampo only sees entries named this way.
TCampo *AddNamed(TDicInterno &dic, const std::string &name)
{
    TCampo *c = dic.Add();
    c->SetCampo(name);
    return c;
}

}  // namespace

TEST(TDicInternoTest, FindCampoIgnoresCase)
{
    TDicInterno dic;
    TCampo *nombre = AddNamed(dic, "Nombre");
    AddNamed(dic, "CIF");
    // The lookup ignores case, and an empty name is never found.
    EXPECT_EQ(dic.FindCampo("NOMBRE"), nombre);
    EXPECT_EQ(dic.FindCampo("nombre"), nombre);
    EXPECT_EQ(dic.FindCampo("OTRO"), nullptr);
    EXPECT_EQ(dic.FindCampo(""), nullptr);
}

TEST(TDicInternoTest, RenamingMovesTheKey)
{
    TDicInterno dic;
    TCampo *c = AddNamed(dic, "A");
    // Renaming removes the old key; clearing the name removes the entry's key entirely, leaving
    // the index empty.
    c->SetCampo("B");
    EXPECT_EQ(dic.FindCampo("B"), c);
    EXPECT_EQ(dic.FindCampo("A"), nullptr);
    c->SetCampo("");
    EXPECT_EQ(dic.FindCampo("B"), nullptr);
    EXPECT_EQ(dic.IndiceCampos().Count(), 0);
}

TEST(TDicInternoTest, SharedNamePointsToTheLastOneNamed)
{
    TDicInterno dic;
    TCampo *first = AddNamed(dic, "X");
    TCampo *second = AddNamed(dic, "x");
    // The second entry, named "x", takes over the key that "X" had, so the index holds one key for
    // two entries.
    EXPECT_EQ(dic.FindCampo("X"), second);
    EXPECT_EQ(dic.IndiceCampos().Count(), 1);
    // Deleting the entry removes it from the collection and removes its key, so "X" is no longer
    // found even though the first entry still has that name.
    delete second;  // the key goes with the entry it points to
    EXPECT_EQ(dic.FindCampo("X"), nullptr);
    EXPECT_EQ(dic.Count(), 1);
    EXPECT_EQ(dic.GetCampo(0), first);
}

TEST(TDicInternoTest, RemovingAnEntryTheKeyDoesNotPointToKeepsTheKey)
{
    TDicInterno dic;
    TCampo *first = AddNamed(dic, "X");
    TCampo *second = AddNamed(dic, "X");
    // Renaming the first entry gives it "Y" but leaves "X" pointing to the second entry, which
    // owns that key.
    first->SetCampo("Y");
    EXPECT_EQ(dic.FindCampo("X"), second);
    EXPECT_EQ(dic.FindCampo("Y"), first);
    // Only the key "Y", which points to the removed entry, goes away.
    dic.Delete(first->Index());
    EXPECT_EQ(dic.FindCampo("X"), second);
    EXPECT_EQ(dic.FindCampo("Y"), nullptr);
}

TEST(TDicInternoTest, PosicionIsClamped)
{
    TDicInterno dic;
    TCampo *c = dic.Add();
    // A new entry has position -1; SetPosicion clamps to 0..999999, so -5 gives 0, 1000000 gives
    // 999999, and -1 also gives 0, which means -1 cannot be set back.
    EXPECT_EQ(c->Posicion(), -1);
    struct Case {
        int32_t in, out;
    } cases[] = {{-5, 0}, {1000000, 999999}, {999999, 999999}, {0, 0}, {17, 17}, {-1, 0}};
    for (const auto &k : cases) {
        c->SetPosicion(k.in);
        EXPECT_EQ(c->Posicion(), k.out) << k.in;
    }
}

TEST(TDicInternoTest, NewEntryDefaults)
{
    // An entry made outside any dictionary has index -1.
    TCampo c;
    EXPECT_TRUE(c.Visible);
    EXPECT_EQ(c.PosX, -1);
    EXPECT_EQ(c.PosY, -1);
    EXPECT_EQ(c.Posicion(), -1);
    EXPECT_TRUE(c.ValorDefecto.IsEmpty());
    EXPECT_FALSE(c.SoloLectura);
    EXPECT_EQ(c.Index(), -1);
}

TEST(TDicInternoTest, IndexedReadersRefuseOutOfBounds)
{
    // With one entry, index 1 is already out of range; the selected-field list is empty, so even 0
    // is out of range; each message carries the class, the method and the bad index.
    TDicInterno dic;
    dic.Add();
    struct Case {
        std::function<void()> call;
        const char *message;
    } cases[] = {
        {[&] { dic.GetCampo(-1); }, "TDicInterno.GetCampo index out of bounds (-1)"},
        {[&] { dic.GetCampo(1); }, "TDicInterno.GetCampo index out of bounds (1)"},
        {[&] { dic.GetSelectedField(0); }, "TDicInterno.GetSelectedField index out of bounds (0)"},
        {[&] { dic.GetSelectedTable(-1); }, "TDicInterno.GetSelectedTable index out of bounds (-1)"},
        {[&] { dic.GetProcParam(3); }, "TDicInterno.GetProcParam index out of bounds (3)"},
    };
    for (const auto &k : cases) {
        try {
            k.call();
            ADD_FAILURE() << "no exception for " << k.message;
        } catch (const EZvoError &e) {
            EXPECT_STREQ(e.what(), k.message);
        }
    }
    // Failed reads must leave the collection unchanged.
    EXPECT_EQ(dic.Count(), 1);
}

class TDicInternoAssignTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The source gets two entries, one selected field, one table, one procedure parameter and
        // one menu line, and its warnings are computed so that HayAdvertencias is true.
        source.Titulo = "Facturas";
        source.GranTabla = true;
        source.SelectSQL = "SELECT * FROM T";
        source.FiltroDelSistema = "A = 1";
        TCampo *c = AddNamed(source, "IMPORTE");
        c->Etiqueta = "Importe";
        c->SetPosicion(3);
        c->Advertencia = "ojo";
        c->ValorDefecto = TZvoVariant(12);
        c->RDBFieldScale = 2;
        AddNamed(source, "FECHA")->Visible = false;
        auto f = std::make_unique<TZovraFieldDesc>();
        f->FieldName = "IMPORTE";
        f->TableName = "T";
        source.SelectedFields().push_back(std::move(f));
        auto t = std::make_unique<TZovraTableDesc>();
        t->TableName = "T";
        source.SelectedTables().push_back(std::move(t));
        auto p = std::make_unique<TZovraFieldDesc>();
        p->ColumnName = "P_EJERCICIO";
        source.ProcParams().push_back(std::move(p));
        source.NeedMenusAdicionales().Add("Menu 1");
        source.CalcularAdvertencias();
    }
    TDicInterno source;
};

TEST_F(TDicInternoAssignTest, CopiesEverythingAsNewObjects)
{
    TDicInterno copy;
    // The target starts with an entry of its own, which Assign must replace.
    AddNamed(copy, "VIEJO");
    copy.Assign(&source);
    // Clearing the source after the copy shows that the copy holds its own objects, not shared
    // ones.
    source.Clear();

    EXPECT_EQ(copy.Titulo, "Facturas");
    EXPECT_TRUE(copy.GranTabla);
    EXPECT_EQ(copy.SelectSQL, "SELECT * FROM T");
    EXPECT_EQ(copy.FiltroDelSistema, "A = 1");
    EXPECT_FALSE(copy.HayAdvertencias());  // not copied; the reader computes it
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.FindCampo("VIEJO"), nullptr);
    TCampo *c = copy.FindCampo("importe");
    ASSERT_NE(c, nullptr);
    // Copied entries belong to the copy, not to the source.
    EXPECT_EQ(c->Dictionary(), &copy);
    EXPECT_EQ(c->Etiqueta, "Importe");
    EXPECT_EQ(c->Posicion(), 3);
    EXPECT_EQ(c->RDBFieldScale, 2);
    EXPECT_EQ(c->ValorDefecto.AsInteger(), 12);
    EXPECT_FALSE(copy.FindCampo("FECHA")->Visible);
    ASSERT_EQ(copy.SelectedFieldCount(), 1);
    EXPECT_EQ(copy.GetSelectedField(0)->FieldName, "IMPORTE");
    EXPECT_EQ(copy.GetSelectedTable(0)->TableName, "T");
    EXPECT_EQ(copy.GetProcParam(0)->ColumnName, "P_EJERCICIO");
    ASSERT_NE(copy.MenusAdicionales(), nullptr);
    // Text ends each line with a newline.
    EXPECT_EQ(copy.MenusAdicionales()->Text(), "Menu 1\n");
    copy.CalcularAdvertencias();
    EXPECT_TRUE(copy.HayAdvertencias());
}

TEST_F(TDicInternoAssignTest, SourceWithoutMenusEmptiesButKeepsTheList)
{
    TDicInterno target;
    // A target that already has a menu list is emptied but keeps the list when the source has
    // none; a target without one stays without one.
    target.NeedMenusAdicionales().Add("old");
    TDicInterno bare;
    target.Assign(&bare);
    ASSERT_NE(target.MenusAdicionales(), nullptr);
    EXPECT_EQ(target.MenusAdicionales()->Count(), 0);

    TDicInterno none;
    none.Assign(&bare);
    EXPECT_EQ(none.MenusAdicionales(), nullptr);
}

TEST_F(TDicInternoAssignTest, NilSourceChangesNothing)
{
    // Assign(nullptr) changes nothing, and TCampo::Assign ignores an object of another class such
    // as TRel.
    source.Assign(nullptr);
    EXPECT_EQ(source.Count(), 2);
    EXPECT_EQ(source.Titulo, "Facturas");
    TCampo *c = source.GetCampo(0);
    c->Assign(nullptr);
    EXPECT_EQ(c->Campo(), "IMPORTE");
    TRel rel;
    c->Assign(&rel);  // another class is ignored
    EXPECT_EQ(c->Etiqueta, "Importe");
}

TEST_F(TDicInternoAssignTest, ClearResetsEverything)
{
    // Clear leaves a menu list that exists but is empty, rather than no list.
    source.Clear();
    EXPECT_EQ(source.Count(), 0);
    EXPECT_EQ(source.IndiceCampos().Count(), 0);
    EXPECT_EQ(source.Titulo, "");
    EXPECT_FALSE(source.GranTabla);
    EXPECT_FALSE(source.HayAdvertencias());
    EXPECT_EQ(source.SelectedFieldCount() + source.SelectedTableCount() + source.ProcParamCount(), 0);
    ASSERT_NE(source.MenusAdicionales(), nullptr);
    EXPECT_EQ(source.MenusAdicionales()->Count(), 0);
}

TEST(TDicInternoTest, CalcularAdvertencias)
{
    TDicInterno dic;
    dic.Add();
    // One entry without a warning gives false; adding one entry with a warning makes it true.
    dic.CalcularAdvertencias();
    EXPECT_FALSE(dic.HayAdvertencias());
    dic.Add()->Advertencia = "x";
    dic.CalcularAdvertencias();
    EXPECT_TRUE(dic.HayAdvertencias());
}

// The reader and the fields set these by name; a name nobody publishes counts as absent.
TEST(TDicInternoTest, PropertiesByName)
{
    TDicInterno dic;
    TCampo *c = dic.Add();
    // Writing Campo by property goes through the same path as SetCampo, so the index sees the new
    // name.
    EXPECT_TRUE(c->setProperty("Campo", QVariant::fromValue(std::string("NIF"))));
    EXPECT_EQ(dic.FindCampo("nif"), c);
    // Writing Posicion by property is clamped as well: 2000000 becomes 999999.
    EXPECT_TRUE(c->setProperty("Posicion", 2000000));
    EXPECT_EQ(c->Posicion(), 999999);
    EXPECT_TRUE(c->setProperty("Etiqueta", QVariant::fromValue(std::string("N.I.F."))));
    EXPECT_EQ(c->Etiqueta, "N.I.F.");
    EXPECT_TRUE(c->setProperty("SoloLectura", true));
    EXPECT_TRUE(c->SoloLectura);
    EXPECT_TRUE(c->setProperty("RDBFieldLength", QVariant::fromValue<int16_t>(40)));
    EXPECT_EQ(c->RDBFieldLength, 40);
    EXPECT_TRUE(c->setProperty("ValorDefecto", QVariant::fromValue(TZvoVariant("S"))));
    EXPECT_EQ(c->ValorDefecto.AsString(), "S");
    // ValorDefecto accepts a variant of a different type than the one it held before.
    EXPECT_TRUE(c->setProperty("ValorDefecto", QVariant::fromValue(TZvoVariant(3))));  // another type
    EXPECT_EQ(c->ValorDefecto.AsInteger(), 3);
    // An unpublished name gives an invalid QVariant; a published string property that was never
    // set reads as empty.
    EXPECT_EQ(c->property("OjearCampo").value<std::string>(), "");
    EXPECT_FALSE(c->property("NoExiste").isValid());
    EXPECT_TRUE(c->property("Visible").toBool());

    EXPECT_TRUE(dic.setProperty("GranTabla", true));
    EXPECT_TRUE(dic.GranTabla);
    EXPECT_TRUE(dic.setProperty("Titulo", QVariant::fromValue(std::string("Clientes"))));
    EXPECT_EQ(dic.Titulo, "Clientes");
}

// Other code reads and writes the entry's properties by name and in this order.
TEST(TDicInternoTest, PublishedNamesInOrder)
{
    // The order must match the declaration order of TCampo's properties exactly, since other code
    // depends on it.
    const std::vector<std::string> expected = {"NombreTabla", "NombreCampo", "Campo", "Etiqueta", "Descripcion", "Anchura", "Posicion", "SoloLectura", "SoloLecturaSinc", "Visible", "Salto", "Ayuda", "OjearTabla", "OjearDescCampo", "OjearDescAnchura", "OjearSQL", "OjearDatos", "OjearExcluir", "OjearCampo", "OjearMultiSelDelim", "Codigo", "CorregirCIF", "EsCif", "Sino", "ValDefecto", "Numerador", "Generador", "Refrescar", "TabGranTabla", "TabTitulo", "TabProtegerNoNulo", "UsLectura", "UsEscritura", "FiltroPorDefecto", "FiltroDelSistema", "MinScale", "CampoEtiqueta", "AgrupConsolidacion", "RDBFieldLength", "RDBFieldPrecision", "RDBFieldScale", "RDBFieldType", "RDBFieldSubType", "NombreGrupo", "PosX", "PosY", "ProtegerLectura", "ProtegerEscritura", "CondProteger", "EsContrasena", "Advertencia", "Resaltado", "WildCard", "OrderByPos", "ValorDefecto"};
    // propertyOffset skips the inherited properties, so only those TCampo declares itself are
    // listed.
    const QMetaObject &mo = TCampo::staticMetaObject;
    std::vector<std::string> names;
    for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i)
        names.emplace_back(mo.property(i).name());
    EXPECT_EQ(names, expected);
}

// A value unlike the default for every published property, set by name.
void SetEveryProperty(QObject *o)
{
    // Picks a value per type that differs from a fresh object's default: a bool is negated, an int
    // becomes 100 + index, a short becomes 200 + index, a string becomes "v_" plus the name, and a
    // TZvoVariant becomes 3.5. A property of any other type leaves the value invalid and fails the
    // assertion with its name and type, so a property of a new type needs a case here.
    const QMetaObject *mo = o->metaObject();
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
        QMetaProperty p = mo->property(i);
        QVariant v;
        switch (p.metaType().id()) {
        case QMetaType::Bool: v = !o->property(p.name()).toBool(); break;
        case QMetaType::Int: v = 100 + i; break;
        case QMetaType::Short: v = QVariant::fromValue<int16_t>(static_cast<int16_t>(200 + i)); break;
        default:
            if (p.metaType() == QMetaType::fromType<std::string>())
                v = QVariant::fromValue(std::string("v_") + p.name());
            else if (p.metaType() == QMetaType::fromType<TZvoVariant>())
                v = QVariant::fromValue(TZvoVariant(3.5));
        }
        ASSERT_TRUE(v.isValid()) << p.name() << " of type " << p.typeName();
        ASSERT_TRUE(p.write(o, v)) << p.name();
    }
}

TEST(TDicInternoTest, AssignCopiesEveryProperty)
{
    TDicInterno dic;
    TCampo *source = dic.Add();
    SetEveryProperty(source);
    TCampo *copy = dic.Add();
    // After Assign, every published property of the copy must equal the source's.
    copy->Assign(source);
    const QMetaObject &mo = TCampo::staticMetaObject;
    for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i) {
        const char *name = mo.property(i).name();
        EXPECT_EQ(copy->property(name), source->property(name)) << name;
    }
    // Both entries now carry the name "v_Campo", and the key points to the copy because it was
    // named last.
    EXPECT_EQ(dic.FindCampo("v_Campo"), copy);  // named last
    // Clear must return every published property to the value of a freshly built TCampo.
    copy->Clear();
    TCampo fresh;
    for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i) {
        const char *name = mo.property(i).name();
        EXPECT_EQ(copy->property(name), fresh.property(name)) << name;
    }
}

// The same property-by-property check applies to the dictionary's own published settings.
TEST(TDicInternoTest, AssignCopiesEveryTableSetting)
{
    TDicInterno source;
    SetEveryProperty(&source);
    TDicInterno copy;
    copy.Assign(&source);
    const QMetaObject &mo = TDicInterno::staticMetaObject;
    for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i) {
        const char *name = mo.property(i).name();
        EXPECT_EQ(copy.property(name), source.property(name)) << name;
    }
}

TEST(TRelsTest, AssignCopiesAndSetItemReplaces)
{
    TRels rels;
    TRel *r = rels.Add();
    r->NomIndex = "FK_1";
    r->Campo = "COD_CLIENTE";
    r->Posicion = 0;
    r->TablaRel = "CLIENTE";
    r->CampoRel = "CODIGO";
    r->Muestra = true;
    EXPECT_TRUE(rels.Add()->setProperty("TablaRel", QVariant::fromValue(std::string("PAIS"))));

    TRels copy;
    // Clearing the source after the copy shows the copied items are new objects; each one reports
    // the copy as its collection.
    copy.Assign(&rels);
    rels.Clear();
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.GetItem(0)->Campo, "COD_CLIENTE");
    EXPECT_TRUE(copy.GetItem(0)->Muestra);
    EXPECT_EQ(copy.GetItem(1)->TablaRel, "PAIS");
    EXPECT_EQ(copy.GetItem(0)->Collection(), &copy);

    // SetItem copies the values of the given item into slot 0, so Muestra becomes false because
    // item 1 never set it.
    copy.SetItem(0, copy.GetItem(1));
    EXPECT_EQ(copy.GetItem(0)->TablaRel, "PAIS");
    EXPECT_FALSE(copy.GetItem(0)->Muestra);
    // Assign(nullptr) leaves the items as they are; reading past the end throws, and Delete
    // shortens the list.
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_THROW(copy.GetItem(2), EZvoError);
    copy.Delete(0);
    EXPECT_EQ(copy.Count(), 1);
}
