/*
 * Builds data-entry controls on a form and measures and scrolls them. CrearCamposFromDataset walks
 * an open dataset's visible fields: GetInsWinCtl picks each field's container (the container
 * itself, or a tab page named by the dictionary group), BuscarHueco finds a free place in
 * fixed-width columns, and an edit or memo with a label goes there. The caller learns how far the
 * controls overflow the container's client area. TamanoNecesario works out the size a control's
 * children need from their alignment property, HacerVisibleEnScroll scrolls an enclosing scroll
 * area to show a control, and NombreLibre gives a component an unused object name.
 */
#include "framework/controls/camposgenerados.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "database/dictionary/dicinterno.h"
#include "framework/controls/zvodbedit.h"
#include "framework/controls/zvolabel.h"
#include "framework/controls/zvodbgrid.h"
#include "framework/controls/zvodbmemo.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/field.h"
#include "platform/dataset/ibcustomdataset.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QFrame>
#include <QLCDNumber>
#include <QLabel>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Column n's left edge is at (n+1)*129 + n*8, so column 0 starts at 129 and column 1 at 266, with
// room to the left where BuscarHueco reserves the label's width.
constexpr int kAnchoColumna = 129;
constexpr int kSeparacionColumnas = 8;

// The tab widget a page belongs to, when w is one of its pages.
QTabWidget *TabDePagina(const QWidget *w)
{
    // A tab page's parent is the tab widget's internal QStackedWidget, whose parent is the tab
    // widget; indexOf confirms w is really one of its pages.
    auto *pila = qobject_cast<QStackedWidget *>(w ? w->parentWidget() : nullptr);
    auto *tab = pila ? qobject_cast<QTabWidget *>(pila->parentWidget()) : nullptr;
    return tab && tab->indexOf(const_cast<QWidget *>(w)) >= 0 ? tab : nullptr;
}

bool EsPanel(const QWidget *w)
{
    // Scroll areas, labels, splitters, stacks, tool boxes and LCD numbers are frames in Qt but not
    // panels here; apart from other frames, only a plain QWidget counts.
    if (qobject_cast<const QAbstractScrollArea *>(w) || qobject_cast<const QLabel *>(w) ||
        qobject_cast<const QSplitter *>(w) || qobject_cast<const QStackedWidget *>(w) ||
        qobject_cast<const QToolBox *>(w) || qobject_cast<const QLCDNumber *>(w))
        return false;
    return qobject_cast<const QFrame *>(w) || w->metaObject() == &QWidget::staticMetaObject;
}

// The controls the layout works with: child widgets that are windows of their own in the
// class library's sense (captions are drawn on their parent there, so labels do not count).
QList<QWidget *> HijosConVentana(const QWidget *k)
{
    QList<QWidget *> r;
    for (QObject *o : k->children())
        if (auto *w = qobject_cast<QWidget *>(o); w && !w->isWindow() && !qobject_cast<QLabel *>(w))
            r.append(w);
    return r;
}

bool Visible(const QWidget *w, const QWidget *k) { return w->isVisibleTo(k); }

// Hidden on purpose (a window or control not shown yet is not).
bool Oculto(const QWidget *w) { return w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide); }

std::string Num(int v) { return std::to_string(v); }

// Font size in points of a control (pixel sizes taken at 96 dots per inch); 0 when unknown.
int TamanoFuente(const QWidget *c)
{
    if (!c)
        return 0;
    const QFont f = c->font();
    // Example: a 12-pixel font gives lround(12*72/96) = 9 points.
    if (f.pointSize() > 0)
        return f.pointSize();
    if (f.pixelSize() > 0)
        return int(std::lround(f.pixelSize() * 72.0 / 96.0));
    return 0;
}

TCampo *CampoDic(TDicInterno *dic, const std::string &nombre) { return dic ? dic->FindCampo(nombre) : nullptr; }

// A memo over the whole client area of k (a page of its own).
void CrearMemoDeCampo(TDataSource *fuente, TField *f, QWidget *k)
{
    auto *m = new TZvoDBMemo(k);
    m->SetDataSource(fuente);
    m->SetDataField(f->FieldName());
    m->setProperty(kPropiedadAlign, int(alClient));
    QLayout *lay = k->layout() ? k->layout() : new QVBoxLayout(k);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m);
    m->show();
}

// The first grid of k, or a new one over its whole client area, on the data source.
void CrearRejillaDeCampos(TDataSource *fuente, QWidget *k)
{
    // Only a direct child grid is reused, so a repeated call rebinds its data source rather than
    // adding a second grid.
    auto *g = k->findChild<TZvoDBGrid *>(QString(), Qt::FindDirectChildrenOnly);
    if (!g) {
        g = new TZvoDBGrid(k);
        g->setObjectName(QString::fromStdString(NombreLibre(g)));
        g->setProperty(kPropiedadAlign, int(alClient));
        g->AlwaysShowEditor = true;
        QLayout *lay = k->layout() ? k->layout() : new QVBoxLayout(k);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(g);
        g->show();
    }
    g->SetDataSource(fuente);
}

}  // namespace

int IzquierdaColumna(int columna) { return (columna + 1) * kAnchoColumna + columna * kSeparacionColumnas; }

int ColumnaDeX(int x) { return x / kAnchoColumna; }

TAlineacion AlineacionDe(const QWidget *c)
{
    // Tab pages always fill their parent; other controls read the kPropiedadAlign property, and a
    // missing or out-of-range value counts as alNone.
    if (TabDePagina(c))
        return alClient;
    const QVariant v = c->property(kPropiedadAlign);
    if (!v.isValid())
        return alNone;
    const int a = v.toInt();
    return a >= alNone && a <= alCustom ? TAlineacion(a) : alNone;
}

THueco BuscarHueco(QWidget *k, int anchoEtiqueta, int ancho, int sepY, int sepX, int alturaMaxima, int columnaPedida,
                   int alto)
{
    THueco h;
    // Automatic placement continues in the rightmost used column and wraps at alturaMaxima; a
    // requested column gets limite -1, so it never wraps.
    const bool automatico = columnaPedida == -1;
    int limite;
    if (automatico) {
        h.Columna = 0;
        h.Izquierda = -1;
        limite = alturaMaxima;
    } else {
        h.Columna = columnaPedida;
        h.Izquierda = IzquierdaColumna(columnaPedida);
        limite = -1;
    }
    h.Arriba = -1;
    const QList<QWidget *> hijos = HijosConVentana(k);
    const QWidget *ultimo = nullptr;
    // Records the right and bottom extents of visible children and the lowest control of the
    // chosen column: automatically the one whose left edge is furthest right, else the one whose
    // left edge equals the requested column's.
    for (const QWidget *x : hijos) {
        if (!Visible(x, k))
            continue;
        h.MaxAbajo = std::max(h.MaxAbajo, x->y() + x->height() + sepY);
        h.MaxDerecha = std::max(h.MaxDerecha, x->x() + x->width() + sepX);
        if (automatico && x->x() > h.Izquierda) {
            ultimo = x;
            h.Izquierda = x->x();
            h.Arriba = x->y();
        } else if (x->x() == h.Izquierda && x->y() > h.Arriba) {
            ultimo = x;
            h.Arriba = x->y();
        }
    }
    // With no such control the place is the column's top; otherwise sepY below the lowest control.
    if (!ultimo) {
        h.Izquierda = IzquierdaColumna(h.Columna);
        h.Arriba = sepY;
    } else {
        h.Arriba = ultimo->y() + ultimo->height() + sepY;
    }
    for (;;) {
        // Example: alturaMaxima 400, sepY 4, alto 20: 28 < 400, and a top of 380 gives 404 > 400,
        // so the field moves to the next column. The first test stops a field taller than an empty
        // column from wrapping forever.
        if (2 * sepY + alto < limite && h.Arriba + alto + sepY > limite) {
            // The column is full and a field fits in an empty one: the next column.
            h.Arriba = sepY;
            // The left edge divided by the column width gives the next column: 129 gives 1, 266
            // gives 2.
            h.Columna = h.Izquierda / kAnchoColumna;
            h.Izquierda = IzquierdaColumna(h.Columna);
            continue;
        }
        // The label's room is part of the place; touching counts as overlapping.
        const int l = h.Izquierda - anchoEtiqueta, t = h.Arriba, r = h.Izquierda + ancho, b = h.Arriba + alto;
        const QWidget *choca = nullptr;
        // Every gathered child is tested, hidden ones included; the place moves below the first
        // one hit and the test repeats until nothing overlaps.
        for (const QWidget *x : hijos) {
            const int xl = x->x(), xt = x->y(), xr = x->x() + x->width(), xb = x->y() + x->height();
            if (l <= xr && xl <= r && t <= xb && xt <= b) {
                choca = x;
                break;
            }
        }
        if (!choca)
            break;
        h.Arriba = choca->y() + choca->height() + sepY;
    }
    // The extents include the new place, so callers can tell how far the container must grow.
    h.MaxAbajo = std::max(h.MaxAbajo, h.Arriba + alto + sepY);
    h.MaxDerecha = std::max(h.MaxDerecha, h.Izquierda + ancho + sepX);
    return h;
}

QWidget *GetInsWinCtl(QWidget *contenedor, TField *campo, const std::string &grupo)
{
    QWidget *r = nullptr;
    if (!contenedor) {
        r = nullptr;
    } else if (TabDePagina(contenedor) || EsPanel(contenedor)) {
        r = contenedor;
    } else if (auto *tab = qobject_cast<QTabWidget *>(contenedor)) {
        std::string g = grupo;
        if (g.empty() && campo && campo->DataType() == ftMemo)
            g = campo->DisplayLabel();  // the label, or the name when it has none
        if (!g.empty()) {
            const QString titulo = QString::fromStdString(g);
            for (int i = 0; i < tab->count() && !r; ++i)
                if (tab->tabText(i) == titulo)
                    r = tab->widget(i);
            if (!r) {
                r = new QWidget;
                tab->addTab(r, titulo);
            }
        } else if (tab->count() > 0) {
            r = tab->widget(0);
        } else {
            r = new QWidget;
            const int i = tab->addTab(r, QStringLiteral("General"));
            tab->setTabVisible(i, false);
        }
    } else {
        throw EZvoError(std::string("No se puede usar controles de tipo ") + contenedor->metaObject()->className() +
                        " en la función GetInsWinCtl");
    }
    if (!r)
        throw EZvoError("No se puede encontrar ningún contenedor para colocar el campo de introducida");
    return r;
}

// Tries the class name minus its first character plus 0, 1, 2…: a TZvoDBGrid whose window already
// holds ZvoDBGrid0 gets ZvoDBGrid1. findChild searches the owner's whole subtree, and the owner's
// own name is also avoided.
std::string NombreLibre(QObject *componente, QObject *owner)
{
    if (!componente)
        return {};
    if (!owner) {
        if (auto *w = qobject_cast<QWidget *>(componente); w && w->parentWidget())
            owner = w->parentWidget()->window();
        else
            owner = componente->parent();
    }
    if (!owner)
        return {};
    const std::string base = std::string(componente->metaObject()->className()).substr(1);
    for (int n = 0;; ++n) {
        const QString nombre = QString::fromStdString(base + std::to_string(n));
        if (owner->objectName() != nombre && !owner->findChild<QObject *>(nombre))
            return nombre.toStdString();
    }
}

QSize TamanoNecesario(QWidget *c, bool soloHijos)
{
    if (!c)
        return {0, 0};
    // Tab pages are measured even though the tab widget hides the inactive ones; other controls
    // hidden on purpose need no room.
    const bool pagina = TabDePagina(c) != nullptr;
    if (!pagina && Oculto(c))
        return {0, 0};
    QList<QWidget *> hijos;
    auto *tab = qobject_cast<QTabWidget *>(c);
    if (tab) {
        for (int i = 0; i < tab->count(); ++i)
            hijos.append(tab->widget(i));
    } else if (!qobject_cast<QAbstractItemView *>(c)) {
        // A grid's or tree's content is not measured.
        for (QObject *o : c->children())
            if (auto *w = qobject_cast<QWidget *>(o); w && !w->isWindow())
                hijos.append(w);
    }
    // Client children overlap, so their maxima count; left/right ones add their current widths;
    // top/bottom ones add their heights; unaligned ones need their position plus their size.
    int clienteW = 0, clienteH = 0, ladosW = 0, ladosH = 0, barrasW = 0, barrasH = 0, derecha = 0, abajo = 0;
    for (QWidget *h : hijos) {
        if (!TabDePagina(h) && Oculto(h))
            continue;
        const QSize m = TamanoNecesario(h, false);
        switch (AlineacionDe(h)) {
        case alClient:
            clienteW = std::max(clienteW, m.width());
            clienteH = std::max(clienteH, m.height());
            break;
        case alLeft:
        case alRight:
            ladosW += h->width();
            ladosH = std::max(ladosH, m.height());
            break;
        case alTop:
        case alBottom:
            barrasW = std::max(barrasW, m.width());
            barrasH += h->height();
            break;
        case alNone:
        case alCustom:
            derecha = std::max(derecha, h->x() + m.width());
            abajo = std::max(abajo, h->y() + m.height());
            break;
        }
    }
    // Example: a 100-wide left panel beside a client child needing 300x200, under a 25-high top
    // bar, gives 400x225 when the panel and bar need no more.
    int w = std::max({ladosW + clienteW, barrasW, derecha});
    int h = std::max(barrasH + std::max(clienteH, ladosH), abajo);
    if (tab && tab->count() > 0) {
        QWidget *primera = tab->widget(0);
        // If the first page has a width but no height yet, the tab frame's overhead is the tab
        // widget's size minus the page's; otherwise 30 pixels are added for the tab bar.
        if (primera->width() > 0 && primera->height() <= 0) {
            if (w > 0)
                w = tab->width() + w - primera->width();
            if (h > 0)
                h = tab->height() + h - primera->height();
        } else if (h > 0) {
            h += 30;  // the tabs
        }
    }
    int extra = 0;
    if (auto *e = qobject_cast<TZvoDBEdit *>(c); e && e->Button())
        extra = e->Button()->width();
    const TAlineacion a = AlineacionDe(c);
    // Unless only the children are asked for, a control keeps its current size on any axis its
    // alignment does not stretch, with an edit's button width added; the minimum size applies
    // either way.
    if (!soloHijos) {
        if (a == alNone || a == alTop || a == alBottom)
            h = c->height();
        if (a == alNone || a == alLeft || a == alRight)
            w = c->width() + extra;
    }
    if (w < c->minimumWidth())
        w = c->minimumWidth() + extra;
    if (h < c->minimumHeight())
        h = c->minimumHeight();
    return {w, h};
}

void HacerVisibleEnScroll(QWidget *c)
{
    if (!c || !c->parentWidget())
        return;
    QAbstractScrollArea *area = nullptr;
    // Climbs until a parent is some scroll area's viewport; reaching a window first means nothing
    // scrolls.
    for (QWidget *p = c->parentWidget(); p; p = p->parentWidget()) {
        auto *a = qobject_cast<QAbstractScrollArea *>(p->parentWidget());
        if (a && a->viewport() == p) {
            area = a;
            break;
        }
        if (p->isWindow())
            return;
    }
    if (!area)
        return;
    QWidget *vista = area->viewport();
    const QPoint pos = c->mapTo(vista, QPoint(0, 0));
    Trace(tlTrace, "Control " + c->objectName().toStdString() + " dentro de " + area->objectName().toStdString() +
                       " L/T/W/H: " + Num(pos.x()) + "/" + Num(pos.y()) + "/" + Num(c->width()) + "/" +
                       Num(c->height()) + ", client W/H: " + Num(vista->width()) + "/" + Num(vista->height()));
    QScrollBar *hb = area->horizontalScrollBar();
    QScrollBar *vb = area->verticalScrollBar();
    Trace(tlTrace, "Scrollbars pos antes   (v/h): " + Num(vb->value()) + "/" + Num(hb->value()));
    // On each axis, a start before the viewport scrolls back by that amount, and an end past it
    // scrolls forward by the excess: y 450 with height 100 in a 500-high viewport moves the bar
    // 50. A control bigger than the viewport is aligned at its start instead.
    auto ajustar = [](QScrollBar *barra, int inicio, int tam, int cliente) {
        int fin = inicio + tam;
        if (inicio < 0) {
            barra->setValue(barra->value() + inicio);
        } else if (fin > cliente) {
            if (tam > cliente)
                fin = inicio + cliente;
            barra->setValue(barra->value() + fin - cliente);
        }
    };
    ajustar(hb, pos.x(), c->width(), vista->width());
    ajustar(vb, pos.y(), c->height(), vista->height());
    Trace(tlTrace, "Scrollbars pos despues (v/h): " + Num(vb->value()) + "/" + Num(hb->value()));
}

void CrearCamposFromDataset(TDataSource *fuente, QWidget *contenedor, bool comoRejilla, int libre1, int alturaMaxima,
                            int &extraAncho, int &extraAlto, bool libre2)
{
    (void)libre1, (void)libre2;
    // Each output ends as the largest amount any placed field extends past the client area.
    extraAncho = 0;
    extraAlto = 0;
    TDataSet *d = fuente ? fuente->DataSet() : nullptr;
    if (!d || !d->Active())
        throw EZvoError("Solo se puede crear los campos de introducida desde un dataset abierto "
                        "(ZovraUtilsWin.CrearCamposFromDataset)");
    // Groups and widths come from the internal dictionary, which only TIBCustomDataSet datasets
    // give; other datasets place fields without a group.
    auto *ibx = dynamic_cast<TIBCustomDataSet *>(d);
    TDicInterno *dic = ibx ? ibx->DicInterno() : nullptr;
    // Grid mode puts one grid for the whole dataset in the dictionary group's container, instead
    // of a control per field.
    if (comoRejilla) {
        CrearRejillaDeCampos(fuente, GetInsWinCtl(contenedor, nullptr, dic ? dic->NombreGrupo : std::string()));
        return;
    }
    for (int i = 0; i < d->FieldCount(); ++i) {
        TField *f = d->Fields(i);
        if (!f->Visible)
            continue;
        TCampo *e = CampoDic(dic, f->FieldName());
        QWidget *k = GetInsWinCtl(contenedor, f, e ? e->NombreGrupo : std::string());
        const bool memo = f->DataType() == ftMemo;
        if (memo && TabDePagina(k)) {
            CrearMemoDeCampo(fuente, f, k);
            continue;
        }
        // Example: a 9-point font gives 135x21, an unknown size 120x20; a dictionary width
        // replaces the width, and a memo doubles the width and quadruples the height, 270x84.
        const int puntos = TamanoFuente(contenedor);
        int w = puntos > 0 ? puntos * 15 : 120;
        int alto = puntos > 0 ? puntos + 12 : 20;
        if (e && e->Anchura > 0)
            w = e->Anchura;
        if (memo) {
            // Among the edits of a panel a memo filling it would cover them: it takes a place
            // of its own, twice as wide and four lines high, with its label.
            w *= 2;
            alto *= 4;
        }
        // Automatic placement with 123 pixels reserved for the label, gaps of 4 vertically and 6
        // horizontally.
        const THueco h = BuscarHueco(k, 123, w, 4, 6, alturaMaxima, -1, alto);
        QWidget *control;
        if (memo) {
            auto *m = new TZvoDBMemo(k);
            m->SetDataSource(fuente);
            m->SetDataField(f->FieldName());
            control = m;
        } else {
            auto *edit = new TZvoDBEdit(k);
            edit->SetDataSource(fuente);
            edit->SetDataField(f->FieldName());
            edit->SetColumna(h.Columna);
            edit->SetReadOnlyColor(edit->palette().color(QPalette::Button));
            control = edit;
        }
        control->setGeometry(h.Izquierda, h.Arriba, w, alto);
        const QRect cliente = k->contentsRect();
        if (h.MaxDerecha - cliente.width() > extraAncho)
            extraAncho = h.MaxDerecha - cliente.width();
        if (h.MaxAbajo - cliente.height() > extraAlto)
            extraAlto = h.MaxAbajo - cliente.height();
        control->show();
        // Every placed control, edit or memo, gets its own 8-point label linked to it.
        auto *label = new TZvoLabel(k);
        label->resize(120, label->height());
        label->SetZvoDBEdit(control);
        label->SetDBEditCaption("FieldName");
        QFont fuenteLabel = label->font();
        fuenteLabel.setPointSize(8);
        label->setFont(fuenteLabel);
        label->show();
    }
}
