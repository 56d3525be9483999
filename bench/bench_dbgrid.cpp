// The data grid over a memory table of 100,000 rows (text, integer, float, date, boolean):
// (a) PgDn from the first to the last row with each page painted, beside the same pages read
// from the model alone (data() of every visible cell); (b) CopiarRejilla of 10,000 rows beside
// the same text built from the model's cells. Each is run several times in one process and
// reported as the median; BM_*Ratio give the grid's time over the model's.
#include "database/dataset/zvodatasource.h"
#include "database/dataset/zvomemorytable.h"
#include "framework/controls/zvodbgrid.h"
#include "platform/dataset/datasetmodel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr int kCopyRows = 10000;
constexpr int kRuns = 5;

std::unique_ptr<TZvoMemoryTable> MakeTable(int rows)
{
    auto t = std::make_unique<TZvoMemoryTable>();
    t->FieldDefs() = {{"NOMBRE", ftString, 30}, {"N", ftInteger}, {"IMPORTE", ftFloat}, {"FECHA", ftDate},
                      {"ACTIVO", ftBoolean}};
    t->Open();
    TField &nombre = t->FieldByName("NOMBRE"), &n = t->FieldByName("N"), &importe = t->FieldByName("IMPORTE"),
           &fecha = t->FieldByName("FECHA"), &activo = t->FieldByName("ACTIVO");
    for (int i = 0; i < rows; ++i) {
        t->Append();
        nombre.SetAsString("Cliente número " + std::to_string(i));
        n.SetAsInteger(i);
        importe.SetAsFloat(i * 1.25);
        fecha.SetAsDateTime(TDateTime(45000 + i % 1000));
        activo.SetAsBoolean(i % 3 == 0);
        t->Post();
    }
    t->First();
    return t;
}

TZvoMemoryTable &Table()
{
    static std::unique_ptr<TZvoMemoryTable> t = MakeTable(kRows);
    return *t;
}

TZvoMemoryTable &CopyTable()
{
    static std::unique_ptr<TZvoMemoryTable> t = MakeTable(kCopyRows);
    return *t;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Counts the paint events a widget gets.
class TPaintCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

struct TPgDnRun {
    int paints = 0;
    double seconds = 0;
    int pages = 0;
    int rowsPerPage = 0;
};

// The grid, shown, walked with PgDn from the first row to the last, each page painted.
TPgDnRun GridPgDn(int64_t mode)
{
    TZvoMemoryTable &t = Table();
    t.First();
    TZvoDataSource ds;
    ds.SetDataSet(&t);
    TZvoDBGrid grid;
    grid.resize(900, 600);
    grid.SetDataSource(&ds);
    grid.show();
    grid.activateWindow();
    // Painting needs the window on the (offscreen) screen.
    for (int i = 0; i < 200 && !(grid.windowHandle() && grid.windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    grid.setFocus();
    TPaintCounter paints;
    grid.viewport()->installEventFilter(&paints);
    grid.viewport()->repaint();
    QImage image(grid.size(), QImage::Format_ARGB32_Premultiplied);
    grid.installEventFilter(&paints);
    TPgDnRun run;
    run.rowsPerPage = grid.viewport()->height() / grid.verticalHeader()->defaultSectionSize();
    auto t0 = std::chrono::steady_clock::now();
    for (;;) {
        QKeyEvent pgdn(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(&grid, &pgdn);
        // What the event loop does between two keys: the closed cell editor goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (mode == 1)
            grid.viewport()->repaint();
        else if (mode == 0)
            grid.render(&image);
        ++run.pages;
        const int row = grid.currentIndex().row();
        if (row == grid.model()->rowCount() - 1 && !grid.Model()->canFetchMore())
            break;
    }
    run.seconds = Seconds(t0);
    run.paints = paints.count;
    if (t.RecNo() != kRows)
        throw std::runtime_error("the grid did not reach the last row");
    return run;
}

// Qt's own table view over the same model, PgDn and repaint as the grid (what Qt's
// painting costs without the grid).
double PlainViewPgDn()
{
    TZvoMemoryTable &t = Table();
    t.First();
    TDataSetModel model(&t);
    QTableView view;
    view.resize(900, 600);
    view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 6);
    view.setModel(&model);
    view.show();
    for (int i = 0; i < 200 && !(view.windowHandle() && view.windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    view.setFocus();
    view.setCurrentIndex(model.index(0, 0));
    auto t0 = std::chrono::steady_clock::now();
    for (;;) {
        QKeyEvent pgdn(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(&view, &pgdn);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        view.viewport()->repaint();
        if (view.currentIndex().row() == model.rowCount() - 1 && !model.canFetchMore())
            break;
    }
    return Seconds(t0);
}

// The model alone: the same pages, every visible cell's display text asked once.
double ModelPgDn(int pages, int rowsPerPage)
{
    TZvoMemoryTable &t = Table();
    t.First();
    auto t0 = std::chrono::steady_clock::now();
    TDataSetModel model(&t);
    size_t chars = 0;
    int top = 0;
    for (int p = 0; p < pages; ++p) {
        top = std::min(top + rowsPerPage, kRows - rowsPerPage);
        while (top + rowsPerPage > model.rowCount() && model.canFetchMore())
            model.fetchMore();
        t.SetRecNo(top + 1);
        for (int r = top; r < top + rowsPerPage; ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                chars += static_cast<size_t>(model.data(model.index(r, c)).toString().size());
    }
    benchmark::DoNotOptimize(chars);
    return Seconds(t0);
}

void BM_PgDnRatio(benchmark::State &state)
{
    std::vector<double> grid, model, plain;
    TPgDnRun run;
    for (auto _ : state) {
        for (int i = 0; i < kRuns; ++i) {
            run = GridPgDn(state.range(0));
            grid.push_back(run.seconds);
            model.push_back(ModelPgDn(run.pages, run.rowsPerPage));
            if (state.range(0) == 1)
                plain.push_back(PlainViewPgDn());
        }
    }
    if (!plain.empty()) {
        state.counters["qtableview_ms"] = Median(plain) * 1000;
        state.counters["grid_over_qtableview"] = Median(grid) / Median(plain);
    }
    state.counters["pages"] = run.pages;
    state.counters["paints"] = run.paints;
    state.counters["rows_per_page"] = run.rowsPerPage;
    state.counters["grid_ms"] = Median(grid) * 1000;
    state.counters["model_ms"] = Median(model) * 1000;
    state.counters["grid_over_model"] = Median(grid) / Median(model);
}

// The text CopiarRejilla writes, built from the model's cells.
std::string ModelText(TDataSetModel &model)
{
    while (model.canFetchMore())
        model.fetchMore();
    std::string text;
    std::vector<int> cols;
    for (int c = 0; c < model.columnCount(); ++c)
        if (model.ColumnField(c)->DataType() != ftBoolean) {
            cols.push_back(c);
            text += model.ColumnField(c)->DisplayLabel() + "\t";
        }
    text += "\r\n";
    for (int r = 0; r < model.rowCount(); ++r) {
        for (int c : cols) {
            text += model.data(model.index(r, c), Qt::EditRole).toString().toStdString();
            text += '\t';
        }
        text += "\r\n";
    }
    return text;
}

void BM_CopiarRejillaRatio(benchmark::State &state)
{
    TZvoMemoryTable &t = CopyTable();
    TZvoDataSource ds;
    ds.SetDataSet(&t);
    TZvoDBGrid grid;
    grid.SetDataSource(&ds);
    std::vector<double> copy, model;
    size_t size = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRuns; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            grid.CopiarRejilla({});
            copy.push_back(Seconds(t0));
            size = static_cast<size_t>(QGuiApplication::clipboard()->text().size());
            t0 = std::chrono::steady_clock::now();
            TDataSetModel m(&t);
            std::string text = ModelText(m);
            model.push_back(Seconds(t0));
            if (QString::fromStdString(text) != QGuiApplication::clipboard()->text())
                state.SkipWithError("the grid's copy differs from the model's text");
        }
    }
    state.counters["chars"] = static_cast<double>(size);
    state.counters["copy_ms"] = Median(copy) * 1000;
    state.counters["model_ms"] = Median(model) * 1000;
    state.counters["copy_over_model"] = Median(copy) / Median(model);
}

}  // namespace

// 0: each page painted into an image (the view's own painting); 1: repainted on the screen,
// with the platform's flush of the window; 2: not painted (the grid's moves alone).
BENCHMARK(BM_PgDnRatio)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopiarRejillaRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
