/*
 * Window and focus helpers for the data forms: opening registered form classes with an id, code
 * and opener, listing and closing top-level windows in opening order, and finding a control's
 * window, data source and field. They also move the focus by position or tab order, build and
 * merge menus by path and group, read the clipboard, tell image kinds apart and write desktop
 * launchers. Form classes sit in one process-wide map keyed by the upper-cased class name. Focus
 * moves end in SetFocusVisible, which first makes current every tab page hiding the control.
 */
#include "framework/forms/zovrautilswin.h"

#include <algorithm>
#include <limits>

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "base/system/fileutils.h"
#include "base/text/strutils.h"
#include "base/text/textlists.h"
#include "framework/forms/zvoformbase.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/field.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QStackedWidget>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QTabWidget>

#include <climits>
#include <map>
#include <cstdlib>
#include <fstream>

namespace {

// The opener blocks when it is modal, either by the form's own EsModal or by Qt's modality; a null
// opener never blocks.
bool OpenerBloquea(QWidget *padre)
{
    auto *p = qobject_cast<TZvoFormBase *>(padre);
    return padre && ((p && p->EsModal()) || padre->isModal());
}

bool SinBorde(QWidget *w) { return w && (w->windowFlags() & Qt::FramelessWindowHint); }

// Creates the form with the class factory; the first form ever opened becomes the main form. It is
// shown at once unless the opener blocks, or the opener is borderless and the form is not; a form
// inside an MDI subwindow is always shown. On any exception the form, if it still exists, is
// deleted and the exception goes on.
QWidget *Abrir(QWidget *padre, const TZvoClaseForm &clase, int id, const std::string &code, bool hijo)
{
    QWidget *main = TZvoFormBase::MainForm();
    // A form opened from the main form belongs to the application, as the first one does.
    QWidget *owner = (padre && padre == main) ? nullptr : padre;
    QWidget *form = clase(owner);
    // The guard tracks whether the form is already gone, so the catch deletes it only if it still
    // exists.
    QPointer<QWidget> guard(form);
    try {
        if (!main)
            TZvoFormBase::SetMainForm(form);
        if (auto *f = qobject_cast<TZvoFormBase *>(form)) {
            if (id != 0) {
                if (!hijo)
                    Trace(tlTrace, "Set Id = " + std::to_string(id));
                f->SetId(id);
            }
            if (!code.empty())
                f->SetCode(code);
            // A form opened from the main form gets no FormPadre unless it is opened as a child.
            if (hijo || (padre && padre != main))
                f->FormPadre = padre;
        }
        // Only a child opening disables the opener; the new form is enabled again because it would
        // otherwise be disabled along with its owner.
        const bool mdi = qobject_cast<QMdiSubWindow *>(form->parentWidget()) != nullptr;
        if (!OpenerBloquea(padre) && (!SinBorde(padre) || SinBorde(form)) && !mdi) {
            form->show();
            if (hijo && padre) {
                padre->setEnabled(false);
                // A window owned by the opener would be disabled with it; it is the one
                // the user answers.
                form->setEnabled(true);
            }
        } else if (mdi) {
            form->show();
        }
    } catch (...) {
        delete guard.data();
        throw;
    }
    return form;
}

}  // namespace

namespace {
// A function-local static, so a registration made from another static initializer finds the map
// already built.
std::map<std::string, TZvoClaseForm> &ClasesForm()
{
    static std::map<std::string, TZvoClaseForm> clases;
    return clases;
}
}  // namespace

void RegistrarClaseForm(const std::string &nombreClase, TZvoClaseForm clase)
{
    // Names are upper-cased when registered and when looked up, so "TFormCli" and "TFORMCLI" are
    // one class; registering again replaces the factory.
    ClasesForm()[UpperCase(nombreClase)] = std::move(clase);
}

TZvoClaseForm ClaseFormRegistrada(const std::string &nombreClase)
{
    const auto it = ClasesForm().find(UpperCase(nombreClase));
    // An unknown name gives an empty function, which the caller must test before calling it.
    return it == ClasesForm().end() ? TZvoClaseForm() : it->second;
}

QWidget *AbrirFormulario(QWidget *padre, const TZvoClaseForm &clase, int id, const std::string &code)
{
    return Abrir(padre, clase, id, code, false);
}

QWidget *AbrirFormularioHijo(QWidget *padre, const TZvoClaseForm &clase, int id, const std::string &code)
{
    return Abrir(padre, clase, id, code, true);
}

// Top-level windows sorted by the form order property. Windows without it get the largest value
// and go last.
QWidgetList FormulariosPantalla()
{
    QWidgetList forms = QApplication::topLevelWidgets();
    auto orden = [](const QWidget *w) {
        const QVariant v = w->property(TZvoFormBase::kPropiedadOrden);
        return v.isValid() ? v.toULongLong() : std::numeric_limits<qulonglong>::max();
    };
    // A stable sort keeps Qt's order among equal keys; orders 3, none, 1 come out as 1, 3, none.
    std::stable_sort(forms.begin(), forms.end(), [&](const QWidget *a, const QWidget *b) { return orden(a) < orden(b); });
    return forms;
}

// Closes the first visible window other than the main form, in opening order, one per pass, until
// none is left. TZvoFormBase windows get UWM_CERRAR so that they close through their own handling;
// other windows get close().
bool CerrarVentanas()
{
    for (;;) {
        const QWidgetList forms = FormulariosPantalla();
        QWidget *victim = nullptr;
        for (QWidget *w : forms)
            if (w != TZvoFormBase::MainForm() && w->isVisible()) {
                victim = w;
                break;
            }
        if (!victim)
            return true;
        if (qobject_cast<TZvoFormBase *>(victim))
            PostZvoMessage(victim, UWM_CERRAR);
        else
            victim->close();
        QPointer<QWidget> v(victim);
        // Deferred deletes are flushed before and after the events are processed, so a form that
        // closed is really gone when the windows are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A refusal shows as the same window count with the victim still alive and visible; a form
        // that closed but is not yet deleted is hidden, so it counts as progress.
        if (QApplication::topLevelWidgets().size() == forms.size() && v && v->isVisible())
            return false;
    }
}

// Walks up the parents to the first window; a null control, or one with no window above it, gives
// null.
QWidget *GetFormDeControl(QObject *c)
{
    for (QObject *o = c; o; o = o->parent())
        if (auto *w = qobject_cast<QWidget *>(o); w && w->isWindow())
            return w;
    return nullptr;
}

// With no form given, the active window is used; no window or no focus widget gives null.
QWidget *GetControlActivo(QWidget *form)
{
    QWidget *f = form ? form : QApplication::activeWindow();
    if (!f)
        return nullptr;
    QWidget *c = f->focusWidget();
    if (!c)
        return nullptr;
    // The in-place editor of a grid stands for its grid.
    for (QWidget *p = c->parentWidget(); p && p != f; p = p->parentWidget())
        if (auto *view = qobject_cast<QAbstractItemView *>(p)) {
            c = view;
            break;
        }
    // A tab widget stands for its current page.
    if (auto *tabs = qobject_cast<QTabWidget *>(c); tabs && tabs->currentWidget())
        c = tabs->currentWidget();
    return c;
}

TDataSource *GetDataSourceDeControl(QObject *c)
{
    // Only a control that publishes a DataSource property counts, and only when that property
    // holds a TDataSource.
    if (!c || c->metaObject()->indexOfProperty("DataSource") < 0)
        return nullptr;
    return qobject_cast<TDataSource *>(c->property("DataSource").value<QObject *>());
}

TDataSource *GetDataSourceActivo(QWidget *form) { return GetDataSourceDeControl(GetControlActivo(form)); }

// Tests isHidden on the control and on each parent up to and including its window, and stops
// there, so the windows above do not matter.
bool EsVisible(QWidget *c)
{
    for (QWidget *w = c; w; w = w->parentWidget()) {
        if (w->isHidden())
            return false;
        if (w->isWindow())
            break;
    }
    return true;
}

namespace {

// A page of a page control, with its page control.
QTabWidget *PageControlDe(const QWidget *page)
{
    // QTabWidget keeps its pages in an internal QStackedWidget, so a page's parent is that stack
    // and the stack's parent is the tab widget; indexOf confirms that the widget really is one of
    // its pages.
    auto *stack = qobject_cast<QStackedWidget *>(page->parentWidget());
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(const_cast<QWidget *>(page)) >= 0 ? tabs : nullptr;
}

// A published object property holding a field.
TField *CampoPublicado(QObject *c, const char *nombre)
{
    // Null when the property is missing or does not hold a TField.
    return qobject_cast<TField *>(c->property(nombre).value<QObject *>());
}

}  // namespace

// Tries, in order: a SelectedField property, a Field property, a DataSource and DataField pair
// naming a field of the source's dataset, and then the current column of a view over a
// TDataSetModel. When both DataSource and DataField are published, they alone give the answer,
// null included.
TField *GetCampoDeControl(QObject *c)
{
    if (!c)
        return nullptr;
    if (TField *f = CampoPublicado(c, "SelectedField"))
        return f;
    if (TField *f = CampoPublicado(c, "Field"))
        return f;
    const QVariant fuente = c->property("DataSource"), campo = c->property("DataField");
    if (fuente.isValid() && campo.isValid()) {
        // DataField may be published as any text kind.
        const std::string nombre =
            campo.canConvert<QString>() ? campo.toString().toStdString() : std::string();
        auto *ds = qobject_cast<TDataSource *>(fuente.value<QObject *>());
        // A source with no dataset, or an empty field name, gives null.
        if (ds && ds->DataSet() && !nombre.empty())
            return ds->DataSet()->FindField(nombre);
        return nullptr;
    }
    // A view of a dataset: the field of its current column.
    if (auto *view = qobject_cast<QAbstractItemView *>(c))
        if (auto *model = qobject_cast<TDataSetModel *>(view->model())) {
            const int col = view->currentIndex().column();
            // With no current index the column is -1, which is rejected here.
            if (col >= 0 && col < model->columnCount())
                return model->ColumnField(col);
        }
    return nullptr;
}

TField *GetCampoActivo(QWidget *form) { return GetCampoDeControl(GetControlActivo(form)); }

// Walks from the control up to its window. Each tab page met on the way is made current, and the
// walk goes on from the tab widget, above its internal stack. Any other hidden widget on the path
// stops it without focusing anything. Line edits also get their text selected.
void SetFocusVisible(QWidget *c)
{
    if (!c)
        return;
    Trace(tlTrace, "SetFocusVisible " + c->objectName().toStdString());
    // A page sits in its page control's stack: it is shown by making it the current page.
    QWidget *w = c;
    while (w && !w->isWindow()) {
        if (QTabWidget *tabs = PageControlDe(w)) {
            Trace(tlTrace, "...activar página " + w->objectName().toStdString());
            tabs->setCurrentWidget(w);
            w = tabs;
            continue;
        }
        // A hidden widget that is not a page cannot be brought forward, so the focus is not set.
        if (w->isHidden())
            return;
        w = w->parentWidget();
    }
    c->setFocus(Qt::OtherFocusReason);
    if (auto *e = qobject_cast<QLineEdit *>(c))
        e->selectAll();
}

namespace {

// A candidate takes focus by Tab, is enabled and passes EsVisible.
bool Candidato(QWidget *w)
{
    if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled())
        return false;
    return EsVisible(w);
}

QPoint Origen(QWidget *w) { return w->mapToGlobal(QPoint(0, 0)); }

bool Enfocar(QWidget *target)
{
    if (!target)
        return false;
    SetFocusVisible(target);
    return true;
}

// Every descendant of the control's window other than the control itself is weighed by
// ControlMasCercano against the best so far. False when nothing lies in that direction.
bool IrControl(QWidget *c, bool horizontal, bool positivo)
{
    QWidget *form = GetFormDeControl(c);
    if (!c || !form)
        return false;
    QWidget *mejor = nullptr;
    for (QWidget *w : form->findChildren<QWidget *>())
        if (w != c && Candidato(w))
            mejor = ControlMasCercano(horizontal, positivo, c, mejor, w);
    return Enfocar(mejor);
}

}  // namespace

// The distance is the signed offset between top-left corners along the axis, positive in the
// direction asked for. A sibling of the reference wins over a non-sibling. Otherwise a control off
// the reference's row (or column, when moving vertically) gets 30000 added, the smaller total
// wins, and a tie goes to the one nearer on the other axis.
QWidget *ControlMasCercano(bool horizontal, bool positivo, QWidget *ref, QWidget *mejor, QWidget *cand)
{
    if (!ref || !cand)
        return mejor;
    const QPoint r = Origen(ref);
    auto distancia = [&](QWidget *w) {
        const QPoint p = Origen(w);
        long d = horizontal ? (positivo ? p.x() - r.x() : r.x() - p.x()) : (positivo ? p.y() - r.y() : r.y() - p.y());
        return d;
    };
    long d = distancia(cand);
    // With no best yet, a candidate level with or behind the reference is not taken and null is
    // kept.
    if (!mejor)
        return d > 0 ? cand : nullptr;
    const bool candMismo = cand->parentWidget() == ref->parentWidget();
    const bool mejorMismo = mejor->parentWidget() == ref->parentWidget();
    if (candMismo && d > 0 && !mejorMismo)
        return cand;
    if (!candMismo && mejorMismo)
        return mejor;
    // A candidate that is not ahead never replaces the best.
    if (d <= 0)
        return mejor;
    // Off the reference's row (or column) counts as far away.
    auto penal = [&](QWidget *w, long dist) {
        const QPoint p = Origen(w);
        if (horizontal) {
            if (r.y() + ref->height() < p.y() || p.y() + w->height() < r.y())
                dist += 30000;
        } else if (r.x() + ref->width() < p.x() || p.x() + w->width() < r.x()) {
            dist += 30000;
        }
        return dist;
    };
    // Moving right from a control at x 100, one on the same row at x 400 scores 300, and one a row
    // below at x 150 scores 30050, so the first wins.
    d = penal(cand, d);
    const long e = penal(mejor, distancia(mejor));
    if (d < e)
        return cand;
    if (d > e)
        return mejor;
    const QPoint pc = Origen(cand), pm = Origen(mejor);
    return horizontal ? (std::abs(pc.y() - r.y()) < std::abs(pm.y() - r.y()) ? cand : mejor)
                      : (std::abs(pc.x() - r.x()) < std::abs(pm.x() - r.x()) ? cand : mejor);
}

bool IrControlArriba(QWidget *c) { return IrControl(c, false, false); }
bool IrControlAbajo(QWidget *c) { return IrControl(c, false, true); }
bool IrControlIzquierda(QWidget *c) { return IrControl(c, true, false); }
bool IrControlDerecha(QWidget *c) { return IrControl(c, true, true); }

// Follows the focus chain from the control and takes the first sibling that is a candidate; coming
// back to the control means there is none.
bool IrControlSiguiente(QWidget *c)
{
    if (!c || !c->parentWidget())
        return false;
    // Tab order among the siblings: Qt keeps it as the focus chain.
    for (QWidget *w = c->nextInFocusChain(); w && w != c; w = w->nextInFocusChain())
        if (w->parentWidget() == c->parentWidget() && Candidato(w))
            return Enfocar(w);
    return false;
}

namespace {

bool TabStop(const QWidget *w) { return (w->focusPolicy() & Qt::TabFocus) != 0; }

// Direct child widgets in tab order: Qt keeps the tab order as the form's focus chain.
QWidgetList HijosEnOrdenTab(QWidget *k)
{
    // Numbers every widget of the form by its place in the form's focus chain, then sorts the
    // direct children by that number; children outside the chain go last in their child order.
    QWidgetList hijos;
    for (QObject *o : k->children())
        if (auto *w = qobject_cast<QWidget *>(o); w && !w->isWindow())
            hijos.append(w);
    QWidget *form = GetFormDeControl(k);
    std::map<const QWidget *, int> orden;
    int i = 0;
    QWidget *w = form;
    do {
        orden.emplace(w, i++);
        w = w->nextInFocusChain();
    } while (w && w != form);
    std::stable_sort(hijos.begin(), hijos.end(), [&](const QWidget *a, const QWidget *b) {
        const auto ia = orden.find(a), ib = orden.find(b);
        return (ia == orden.end() ? INT_MAX : ia->second) < (ib == orden.end() ? INT_MAX : ib->second);
    });
    return hijos;
}

bool UtilYHabilitado(const QWidget *w) { return !w->isHidden() && w->isEnabled(); }

void SeleccionarTexto(QWidget *w)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->selectAll();
}

}  // namespace

// Depth-first search for the first control that takes the focus. It runs through a tab widget's
// pages in page order, otherwise through the visible, enabled children in tab order. The widget
// itself is returned only when no descendant qualifies, so a focusable group box yields its first
// field rather than itself.
QWidget *PrimerCampo(QWidget *k)
{
    if (!k)
        return nullptr;
    Trace(tlTrace, "PrimerCampo(" + k->objectName().toStdString() + "[" + k->metaObject()->className() + "])");
    if (auto *tabs = qobject_cast<QTabWidget *>(k)) {
        for (int i = 0; i < tabs->count(); ++i)
            if (QWidget *r = PrimerCampo(tabs->widget(i)))
                return r;
    } else {
        for (QWidget *h : HijosEnOrdenTab(k))
            if (UtilYHabilitado(h))
                if (QWidget *r = PrimerCampo(h))
                    return r;
    }
    // A window is never returned, so a form with no fields gives null.
    return UtilYHabilitado(k) && TabStop(k) && !k->isWindow() ? k : nullptr;
}

bool EnfocarPrimerCampo(QWidget *c)
{
    if (!c)
        return false;
    // The search starts from the control's window, not from the control.
    QWidget *p = PrimerCampo(GetFormDeControl(c));
    if (!p)
        return false;
    SetFocusVisible(p);
    SeleccionarTexto(p);
    return true;
}

namespace {

bool PuedeEnfocar(QWidget *w) { return w->isEnabled() && EsVisible(w); }

// A container qualifies when it can be focused and is a tab stop, a tab widget or a tab page.
bool CandidatoContenedor(QWidget *w)
{
    return PuedeEnfocar(w) && (TabStop(w) || qobject_cast<QTabWidget *>(w) || PageControlDe(w));
}

}  // namespace

// Descends towards the top-left candidate. A tab widget makes its first visible tab current and
// goes into it; another container picks, among its direct candidate children, the one that is
// further left, or that overlaps horizontally and is higher. When nothing below took the focus,
// the container itself gets it.
bool EnfocarContenedor(QWidget *c)
{
    if (!c)
        return false;
    if (QWidget *form = GetFormDeControl(c); form && form->isHidden())
        return false;
    if (!CandidatoContenedor(c))
        return false;
    bool enfocado = false;
    if (auto *tabs = qobject_cast<QTabWidget *>(c)) {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i)) {
                tabs->setCurrentIndex(i);
                enfocado = EnfocarContenedor(tabs->widget(i));
                break;
            }
    } else {
        QWidget *pick = nullptr;
        for (QObject *o : c->children()) {
            auto *h = qobject_cast<QWidget *>(o);
            if (!h || h->isWindow() || !CandidatoContenedor(h))
                continue;
            const QRect g = h->geometry();
            if (!pick) {
                pick = h;
                continue;
            }
            const QRect p = pick->geometry();
            // With the pick at left 100 and width 50, a child at left 20 and width 40 ends at 60 <
            // 100, so it is to the left; a child at left 120 with a smaller top overlaps and is
            // higher.
            const bool aLaIzquierda = g.left() + g.width() < p.left();
            const bool solapaYMasAlto =
                g.left() < p.left() + p.width() && g.left() + g.width() > p.left() && g.top() < p.top();
            if (aLaIzquierda || solapaYMasAlto)
                pick = h;
        }
        if (pick)
            enfocado = EnfocarContenedor(pick);
    }
    if (!enfocado)
        c->setFocus(Qt::OtherFocusReason);
    return true;
}

namespace {

// Only the first & is removed, so "Arc&hivo" matches "Archivo".
std::string SinAmpersand(const QString &caption)
{
    QString s = caption;
    const int i = s.indexOf(QLatin1Char('&'));
    if (i >= 0)
        s.remove(i, 1);
    return s.toStdString();
}

// Splits the path on sep and goes one menu level per token, matching item text without its
// mnemonic. A missing level is added as a submenu, and an existing item with no submenu is given
// one. Returns the item of the last token, or null when no token is read.
template <class Raiz>
QAction *FindCreate(Raiz *raiz, const std::string &ruta, char sep)
{
    if (!raiz || sep == '\0')
        throw EZvoError("FindCreateMenu error: parámeter \"root\" es nulo o delimitador vacío.");
    std::string resto = ruta, token;
    QWidget *nivel = raiz;
    QAction *item = nullptr;
    while (GetTokenS(resto, token, std::string(1, sep), '\0')) {
        item = nullptr;
        for (QAction *a : nivel->actions())
            if (SinAmpersand(a->text()) == token) {
                item = a;
                break;
            }
        if (!item) {
            // Below the root each level is an item's QMenu, so any level that is not the bar is a
            // menu.
            auto *sub = new QMenu(QString::fromStdString(token), nivel);
            if (auto *bar = qobject_cast<QMenuBar *>(nivel))
                item = bar->addMenu(sub);
            else
                item = static_cast<QMenu *>(nivel)->addMenu(sub);
        }
        // This applies to the last token as well, so the item returned always carries a submenu.
        if (!item->menu()) {
            auto *sub = new QMenu(item->text(), nivel);
            item->setMenu(sub);
        }
        nivel = item->menu();
    }
    return item;
}

}  // namespace

QAction *FindCreateMenu(QMenuBar *raiz, const std::string &ruta, char sep) { return FindCreate(raiz, ruta, sep); }
QAction *FindCreateMenu(QMenu *raiz, const std::string &ruta, char sep) { return FindCreate(raiz, ruta, sep); }

// Copies text, name, visibility, enabled state, shortcut, icon and GroupIndex once, and triggering
// the copy triggers the original. Submenus are copied recursively, separators included; later
// changes to the original are not followed.
void CopiarMenuItem(QAction *destino, QAction *origen)
{
    if (!destino || !origen)
        return;
    destino->setObjectName(origen->objectName());
    destino->setText(origen->text());
    QObject::connect(destino, &QAction::triggered, origen, &QAction::trigger);
    destino->setVisible(origen->isVisible());
    destino->setEnabled(origen->isEnabled());
    destino->setShortcut(origen->shortcut());
    destino->setIcon(origen->icon());
    destino->setProperty("GroupIndex", origen->property("GroupIndex"));
    if (QMenu *sub = origen->menu()) {
        QObject *owner = destino->parent();
        // The new submenu is parented to the copy's parent when that parent is a widget, and has
        // no parent otherwise.
        auto *nuevo = new QMenu(origen->text(), qobject_cast<QWidget *>(owner));
        for (QAction *a : sub->actions()) {
            if (a->isSeparator()) {
                nuevo->addSeparator();
                continue;
            }
            auto *copia = new QAction(nuevo);
            CopiarMenuItem(copia, a);
            nuevo->addAction(copia);
        }
        destino->setMenu(nuevo);
    }
}

// Inserts copies of the source bar's items of one GroupIndex, in source order, before the first
// target item with a higher group. Only the first run of that group in the source is copied. With
// target groups 0, 0, 5 and grupo 3, the copies go in at index 2, before the 5.
void MezclarMenuGrupo(QMenuBar *destino, QMenuBar *origen, int grupo)
{
    if (!destino || !origen)
        return;
    auto grupoDe = [](const QAction *a) { return a->property("GroupIndex").toInt(); };
    const QList<QAction *> destinos = destino->actions();
    int idx = static_cast<int>(destinos.size());
    for (int i = 0; i < destinos.size(); ++i)
        if (grupoDe(destinos[i]) > grupo) {
            idx = i;
            break;
        }
    const QList<QAction *> origenes = origen->actions();
    int i = 0;
    while (i < origenes.size() && grupoDe(origenes[i]) != grupo)
        ++i;
    for (; i < origenes.size() && grupoDe(origenes[i]) == grupo; ++i) {
        auto *copia = new QAction(destino);
        CopiarMenuItem(copia, origenes[i]);
        QAction *antes = idx < destino->actions().size() ? destino->actions()[idx] : nullptr;
        destino->insertAction(antes, copia);
        // Each insertion shifts the later items, so idx advances to keep the source order.
        ++idx;
    }
}

// False when the clipboard holds no image, or when it does not convert to a QImage.
bool PegarPortapapeles(QImage &destino)
{
    const QMimeData *datos = QApplication::clipboard()->mimeData();
    if (!datos || !datos->hasImage())
        return false;
    destino = qvariant_cast<QImage>(datos->imageData());
    return !destino.isNull();
}

bool PegarPortapapeles(QString &destino)
{
    const QMimeData *datos = QApplication::clipboard()->mimeData();
    if (!datos || !datos->hasText())
        return false;
    destino = datos->text();
    return true;
}

// Reads at most the first 8 bytes from the start, then rewinds, so the caller can read the stream
// from the beginning. "BM" is a bitmap, the PNG signature table a PNG, and bytes FF D8 a JPEG;
// anything else, a short stream included, gives cgNinguna.
TClaseGrafico ClaseGraficoDeStream(std::istream &s)
{
    char b[8] = {};
    // The error state is cleared before each seek, since a stream left at end of file refuses to
    // seek.
    s.clear();
    s.seekg(0);
    s.read(b, 8);
    const std::streamsize n = s.gcount();
    s.clear();
    s.seekg(0);
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (n >= 2 && b[0] == 'B' && b[1] == 'M')
        return cgBitmap;
    if (n == 8 && std::equal(b, b + 8, reinterpret_cast<const char *>(png)))
        return cgPNG;
    if (n >= 2 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8)
        return cgJPEG;
    return cgNinguna;
}

// The extension decides first, in any letter case; only an unknown extension opens the file and
// reads its header. ICO is known only by its extension.
TClaseGrafico ClaseGraficoDeFichero(const std::string &fichero)
{
    const std::string ext = UpperCase(QFileInfo(QString::fromStdString(fichero)).suffix().toStdString());
    if (ext == "BMP")
        return cgBitmap;
    if (ext == "PNG")
        return cgPNG;
    if (ext == "ICO")
        return cgIcono;
    if (ext == "JPG" || ext == "JPEG")
        return cgJPEG;
    std::ifstream in(fichero, std::ios::binary);
    // Raises EZvoError when the file cannot be opened.
    if (!in)
        throw EZvoError("No se puede abrir el fichero " + fichero);
    return ClaseGraficoDeStream(in);
}

namespace {

// A value of a desktop entry: backslash and control characters written as its escapes.
std::string EscaparValorDesktop(const std::string &s)
{
    std::string r;
    for (char ch : s) {
        switch (ch) {
        case '\\': r += "\\\\"; break;
        case '\n': r += "\\n"; break;
        case '\t': r += "\\t"; break;
        case '\r': r += "\\r"; break;
        default: r += ch;
        }
    }
    return r;
}

}  // namespace

// The argument my "x" at 5% becomes "my \"x\" at 5%%".
std::string ArgumentoExecDesktop(const std::string &argumento)
{
    // Every argument in double quotes, so blanks and reserved characters need no thought;
    // inside them ", `, $ and \ take a backslash, and % is a field code unless doubled.
    std::string r = "\"";
    for (char ch : argumento) {
        if (ch == '"' || ch == '`' || ch == '$' || ch == '\\')
            r += '\\';
        if (ch == '%')
            r += '%';
        r += ch;
    }
    return r + "\"";
}

// Writes a desktop entry named after nombre in the user's desktop folder, falling back to Desktop
// under the home folder and creating the folder if needed. Exec runs destino with every argument
// quoted, and Path is destino's folder. Returns the path of the file written.
std::string CrearAccesoDirecto(const std::string &nombre, const std::string &destino,
                               const std::vector<std::string> &argumentos)
{
    QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty())
        desktop = QDir::homePath() + QStringLiteral("/Desktop");
    QDir().mkpath(desktop);
    std::string exec = ArgumentoExecDesktop(destino);
    for (const std::string &a : argumentos)
        exec += " " + ArgumentoExecDesktop(a);
    // The quoting above comes first; the value's own escapes are applied over it.
    std::string text = "[Desktop Entry]\nType=Application\nName=" + EscaparValorDesktop(nombre) +
                       "\nExec=" + EscaparValorDesktop(exec) + "\nPath=" +
                       EscaparValorDesktop(QFileInfo(QString::fromStdString(destino)).absolutePath().toStdString()) +
                       "\n";
    QString fichero = QString::fromStdString(nombre);
    // A name of "A/B" writes the file A_B.desktop.
    fichero.replace('/', '_');  // a name is not a path
    const std::string path = (desktop + "/" + fichero + ".desktop").toStdString();
    ReplaceFileContents(path, text, 0700);
    return path;
}
