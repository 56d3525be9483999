/*
 * Loads stored commands and per-form menu definitions from the database, then binds them to live
 * Qt forms. Cargar fills the command list first, then the form menus, whose items point at those
 * commands by identifier. CrearMenus builds one merged definition per form name from the form's
 * name and class chain, caches it, matches fixed items to the form's menu bars, menus and buttons
 * by object name, and creates actions for the remaining items. Clicks on created actions come back
 * to ItemClick, which finds the item again through the cached merged menu and passes its command
 * text to OnEjecutarComando.
 */
#include "framework/core/zvoappmenus.h"

#include "base/core/trace.h"
#include "base/text/strutils.h"
#include "base/text/textlists.h"
#include "database/session/zvodb.h"
#include "database/session/zvoquery.h"
#include "framework/forms/zvoformbase.h"
#include "platform/dataset/field.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace {

// Rows of the connection's own application plus rows with no application, in identifier order; the
// form-type join is optional, so commands without one still load.
const char kSqlComandos[] =
    "select a.ID, a.COD_APLICACION, a.COD_FORM, a.COD_FORM_COMPONENT, a.COMANDO_CRUDO, a.NOMBRE_TABLA, a.SQL, "
    "a.SOLO_LECTURA, a.MOSTRAR_TODO, b.ES_INFORME, b.ES_CABLINDET from Z_COMANDO a join Z_CONEXION c on "
    "((a.COD_APLICACION = c.COD_APLICACION) or (a.COD_APLICACION is null)) and c.ID_CONEXION = CURRENT_CONNECTION "
    "left join Z_FORM_TIPO b on a.COD_FORM_TIPO = b.CODIGO order by a.ID ";
const char kSqlMenus[] = "select * from Z_GET_MENUS(null) ";

// The menu-item's property that ties it to its database definition (the class library's tag).
const char kPropDefinicion[] = "ZvoMenuDef";

// Used so labels compare without accelerator marks: "&Archivo" and "Archiv&o" both become
// "Archivo".
std::string SinTodosAmpersand(std::string s)
{
    std::erase(s, '&');
    return s;
}

QString Q(const std::string &s) { return QString::fromStdString(s); }

// The actions below a menu, a menu bar or a menu item.
QList<QAction *> Items(QObject *padre)
{
    // A widget (menu or menu bar) gives its own actions; an action gives those of its submenu, or
    // nothing when it has none.
    if (auto *w = qobject_cast<QWidget *>(padre))
        return w->actions();
    if (auto *a = qobject_cast<QAction *>(padre); a && a->menu())
        return a->menu()->actions();
    return {};
}

// Depth-first through submenus; the name given must already be upper case, since only the action's
// name is upper-cased here.
QAction *BuscarPorNombre(QObject *padre, const std::string &nombre)
{
    for (QAction *a : Items(padre)) {
        if (UpperCase(a->objectName().toStdString()) == nombre)
            return a;
        if (QAction *r = BuscarPorNombre(a, nombre))
            return r;
    }
    return nullptr;
}

QAction *Buscar(QObject *padre, const std::string &texto)
{
    // "[NAME]" searches object names at any depth; any other text matches a direct action's label
    // only, ignoring ampersands.
    if (texto.size() >= 2 && texto.front() == '[' && texto.back() == ']')
        return BuscarPorNombre(padre, UpperCase(texto.substr(1, texto.size() - 2)));
    for (QAction *a : Items(padre))
        if (SinTodosAmpersand(a->text().toStdString()) == SinTodosAmpersand(texto))
            return a;
    return nullptr;
}

}  // namespace

TZvoAppMenus::~TZvoAppMenus() = default;

void TZvoAppMenus::Cargar(TZvoDB &session)
{
    // The query is borrowed from the session and must be handed back on both the normal and the
    // failing path.
    TZvoQuery *q = session.GetFreeROQuery();
    try {
        q->SetSQL(kSqlComandos);
        q->Open();
        // Commands are loaded before menus because each menu item resolves its Comando through
        // GetComando while being read.
        for (; !q->Eof(); q->Next()) {
            auto c = std::make_unique<TZvoComando>(this);
            c->SetIdComando(q->FieldByName("ID").AsInteger());
            c->SetApp(q->FieldByName("COD_APLICACION").AsString());
            c->SetForm(q->FieldByName("COD_FORM").AsString());
            c->SetComp(q->FieldByName("COD_FORM_COMPONENT").AsString());
            // The raw command is split at ';', honouring both quote kinds, into name=value entries
            // kept as the command's parameters.
            StringToList(q->FieldByName("COMANDO_CRUDO").AsString(), &c->Parametros(), true, true, TZvoCharSet{';'},
                         TZvoCharSet{'"', '\''}, '=', false);
            // A report flag wins over the header-detail flag; with neither, the form type stays 0.
            if (q->FieldByName("ES_INFORME").AsString() == "S")
                c->SetFormTipo(1);
            else if (q->FieldByName("ES_CABLINDET").AsString() == "S")
                c->SetFormTipo(2);
            c->SetNombreTabla(q->FieldByName("NOMBRE_TABLA").AsString());
            c->SetSQL(q->FieldByName("SQL").AsString());
            c->SetSoloLectura(q->FieldByName("SOLO_LECTURA").AsString() == "S");
            c->SetMostrarTodo(q->FieldByName("MOSTRAR_TODO").AsString() == "S");
            AddComando(std::move(c));
        }
        q->Close();
        q->SetSQL(kSqlMenus);
        q->Open();
        std::string ultimo;
        TZvoFormMenu *menu = nullptr;
        // Rows come grouped by form code; a new group registers its "CODE=class" pair and finds or
        // creates that code's menu.
        for (; !q->Eof(); q->Next()) {
            const std::string codForm = q->FieldByName("S_COD_FORM").AsString();
            if (!menu || codForm != ultimo) {
                ultimo = UpperCase(codForm);
                formClasses_.Add(ultimo + "=" + q->FieldByName("S_NOMBRE_CLASE").AsString());
                menu = GetFormMenu(ultimo);
                if (!menu)
                    menu = AddFormMenu(ultimo);
            }
            const std::string comp = q->FieldByName("S_COD_FORM_COMP").AsString();
            // An item already known by code is updated in place, so a repeated code overwrites
            // earlier values rather than adding a duplicate.
            TZvoFormMenuItem *item = menu->GetItemPorCodigo(comp);
            if (!item)
                item = menu->Add();
            item->Codigo = UpperCase(comp);
            item->Tipo = UpperCase(q->FieldByName("S_COD_FORM_COMP_TIPO").AsString());
            item->PerteneceA = UpperCase(q->FieldByName("S_PERTENECE_A").AsString());
            item->Raiz = UpperCase(q->FieldByName("S_RAIZ").AsString());
            item->Orden = int16_t(q->FieldByName("S_ORDEN").AsInteger());
            item->Etiqueta = q->FieldByName("S_ETIQUETA").AsString();
            // A null command identifier becomes -1, which no loaded command carries unless one was
            // stored with it, so Comando stays null.
            item->IdComando = q->FieldByName("S_ID_COMANDO").IsNull() ? -1 : q->FieldByName("S_ID_COMANDO").AsInteger();
            item->Comando = GetComando(item->IdComando);
            item->EsFijo = q->FieldByName("S_ES_FIJO").AsString() == "S";
            item->Visible = q->FieldByName("S_VISIBLE").AsString() == "S";
            const std::string atajo = q->FieldByName("S_SHORTCUT").AsString();
            if (!atajo.empty()) {
                // Only the first key of the sequence is kept; text that does not parse gives an
                // empty combination.
                const QKeySequence seq = QKeySequence::fromString(Q(atajo), QKeySequence::PortableText);
                item->ShortCut = seq.isEmpty() ? QKeyCombination::fromCombined(0) : seq[0];
                // Marks the shortcut as coming from the definition; left untouched when the row
                // has no shortcut.
                item->AtajoDeComponente = false;
            }
        }
        q->Close();
    } catch (...) {
        session.FreeROQuery(q);
        throw;
    }
    session.FreeROQuery(q);
}

TZvoComando *TZvoAppMenus::AddComando(std::unique_ptr<TZvoComando> comando)
{
    comandos_.push_back(std::move(comando));
    return comandos_.back().get();
}

TZvoComando *TZvoAppMenus::GetComando(int32_t id) const
{
    for (const auto &c : comandos_)
        if (c->IdComando() == id)
            return c.get();
    return nullptr;
}

TZvoFormMenu *TZvoAppMenus::GetFormMenu(const std::string &codigo) const
{
    const std::string c = UpperCase(codigo);
    for (const auto &[k, m] : formMenus_)
        if (k == c)
            return m.get();
    return nullptr;
}

TZvoFormMenu *TZvoAppMenus::AddFormMenu(const std::string &codigo)
{
    formMenus_.emplace_back(UpperCase(codigo), std::make_unique<TZvoFormMenu>(this));
    return formMenus_.back().second.get();
}

TZvoFormMenu *TZvoAppMenus::GetMenuMezclado(const std::string &formName) const
{
    const std::string n = UpperCase(formName);
    for (const auto &[k, m] : menusMezclados_)
        if (k == n)
            return m.get();
    return nullptr;
}

// Example: a form named "Pedidos" of a class TPedidos deriving directly from QWidget gives
// "Pedidos;[TPedidos];[TForm]". Class parts keep their brackets, so they only match form codes
// stored that way.
std::string TZvoAppMenus::RutaClases(const QWidget *form)
{
    std::string r = form->objectName().toStdString();
    for (const QMetaObject *m = form->metaObject(); m && m != &QWidget::staticMetaObject; m = m->superClass())
        r += ";[" + std::string(m->className()) + "]";
    // The class library's plain form, which definitions may name.
    return r + ";[TForm]";
}

TZvoFormMenu *TZvoAppMenus::MezclarMenus(const std::string &ruta)
{
    std::unique_ptr<TZvoFormMenu> r;
    TStringList partes;
    StringToList(ruta, &partes, true, true, TZvoCharSet{';'}, TZvoCharSet{}, '\0', false);
    // Parts are taken from the most specific (form name) to the most general; the first definition
    // found is copied, later ones are merged into the copy.
    for (int i = 0; i < partes.Count(); ++i) {
        if (partes[i].empty())
            continue;
        TZvoFormMenu *m = GetFormMenu(partes[i]);
        if (!m)
            continue;
        if (!r) {
            r = std::make_unique<TZvoFormMenu>(this);
            r->Assign(*m);
        } else {
            r->Mezclar(*m);
        }
    }
    // No part had a definition: callers get null, and CrearMenus caches that null.
    if (!r)
        return nullptr;
    r->Resolver();
    // Kept by the caller's list: released into it.
    return r.release();
}

TZvoFormMenu *TZvoAppMenus::CrearMenus(QWidget *form)
{
    if (!form || form->objectName().isEmpty())
        return nullptr;
    // Merged menus are cached by the upper-cased form name, so two forms with the same name share
    // one.
    const std::string nombre = UpperCase(form->objectName().toStdString());
    TZvoFormMenu *menu = nullptr;
    bool existe = false;
    for (auto &[k, m] : menusMezclados_)
        if (k == nombre) {
            existe = true;
            menu = m.get();
        }
    // A cached entry may hold null; the form then gets no menus without a new merge.
    if (existe) {
        if (menu) {
            // Reusing a cached menu for a new form instance: the controls recorded for the
            // previous instance are dropped first.
            for (int i = 0; i < menu->Count(); ++i)
                menu->GetItem(i)->ClearControls();
            menu->Resolver();  // drops the cache of shortcuts with the old controls
        }
    } else {
        menu = MezclarMenus(RutaClases(form));
        menusMezclados_.emplace_back(nombre, std::unique_ptr<TZvoFormMenu>(menu));
    }
    if (!menu)
        return nullptr;
    // Components that may carry definitions: menu bars, menus, buttons.
    std::vector<QObject *> componentes;
    // Actions are not collected here; fixed top-level items bind only to menu bars, menus and
    // buttons.
    for (QObject *o : form->findChildren<QObject *>())
        if (qobject_cast<QMenuBar *>(o) || qobject_cast<QMenu *>(o) || qobject_cast<QAbstractButton *>(o))
            componentes.push_back(o);
    for (int i = 0; i < menu->Count(); ++i) {
        TZvoFormMenuItem *item = menu->GetItem(i);
        // Only top-level, visible, fixed items bind to components; their children are added
        // beneath through AgregarMenuItem.
        if (!item->PerteneceA.empty() || !item->Visible || !item->EsFijo)
            continue;
        for (QObject *c : componentes) {
            if (UpperCase(c->objectName().toStdString()) != item->Codigo)
                continue;
            AplicarItem(*item, c);
            for (int k = 0; k < item->HijosCount(); ++k)
                AgregarMenuItem(form, c, *item->GetHijos(k));
        }
    }
    return menu;
}

void TZvoAppMenus::AplicarItem(TZvoFormMenuItem &item, QObject *control)
{
    // With AplicarAtajos off, no shortcut is applied and no control is recorded for the item.
    if (!AplicarAtajos)
        return;
    auto *accion = qobject_cast<QAction *>(control);
    // An item without its own shortcut takes the first key of the action's existing shortcut.
    if (!item.TieneAtajo() && accion && !accion->shortcut().isEmpty())
        item.ShortCut = accion->shortcut()[0];
    if (!item.TieneAtajo())
        return;
    if (accion) {
        accion->setShortcut(QKeySequence(item.ShortCut));
    } else {
        // Widgets that cannot carry a shortcut show it in their text instead, e.g. "Guardar"
        // becomes "Guardar (Ctrl+S)".
        const QString texto = QStringLiteral(" (") + QKeySequence(item.ShortCut).toString() + QStringLiteral(")");
        if (auto *b = qobject_cast<QAbstractButton *>(control))
            b->setText(b->text() + texto);
        else if (auto *m = qobject_cast<QMenu *>(control))
            m->setTitle(m->title() + texto);
    }
    // Recorded so a later CrearMenus for a reused menu can clear it with ClearControls.
    item.AddControl(control);
}

void TZvoAppMenus::AgregarMenuItem(QWidget *form, QObject *padre, TZvoFormMenuItem &item)
{
    if (!item.Visible)
        return;
    // Buttons end the recursion: items below a button component are not added.
    if (!qobject_cast<QMenu *>(padre) && !qobject_cast<QMenuBar *>(padre) && !qobject_cast<QAction *>(padre))
        return;
    // A fixed item is first looked for by object name anywhere below the parent, then by label
    // among the direct actions.
    QAction *encontrado = item.EsFijo ? Buscar(padre, "[" + item.Codigo + "]") : nullptr;
    if (!encontrado)
        encontrado = Buscar(padre, item.Etiqueta);
    // Fixed items are never created; if not found, they and their children are skipped.
    if (!encontrado && !item.EsFijo) {
        // Owned by the form, so the action's parent is the form ItemClick uses to find the merged
        // menu again.
        encontrado = new QAction(Q(item.Etiqueta), form);
        encontrado->setObjectName(Q(item.Codigo));
        encontrado->setProperty(kPropDefinicion, true);
        QObject::connect(encontrado, &QAction::triggered, form, [this, encontrado] { ItemClick(encontrado); });
        if (auto *a = qobject_cast<QAction *>(padre)) {
            // A parent action without a submenu gets one, titled with its own text, so children
            // can hang under it.
            if (!a->menu())
                a->setMenu(new QMenu(a->text(), form));
            a->menu()->addAction(encontrado);
        } else {
            static_cast<QWidget *>(padre)->addAction(encontrado);
        }
    }
    if (!encontrado)
        return;
    AplicarItem(item, encontrado);
    for (int k = 0; k < item.HijosCount(); ++k)
        AgregarMenuItem(form, encontrado, *item.GetHijos(k));
}

void TZvoAppMenus::ItemClick(QObject *sender)
{
    // Only actions carry a definition; anything else is just traced with its class name.
    auto *accion = qobject_cast<QAction *>(sender);
    if (!accion) {
        Trace(tlTrace, std::string("Tipo del objeto: ") + (sender ? sender->metaObject()->className() : "nil"));
        return;
    }
    // Works only for actions created by AgregarMenuItem, whose parent is the form and whose object
    // name is the item code.
    auto *form = qobject_cast<QWidget *>(accion->parent());
    TZvoFormMenu *menu = form ? GetMenuMezclado(form->objectName().toStdString()) : nullptr;
    TZvoFormMenuItem *item = menu ? menu->GetItemPorCodigo(accion->objectName().toStdString()) : nullptr;
    if (item && item->Comando && OnEjecutarComando)
        OnEjecutarComando(sender, item->Comando->GetTexto());
}
