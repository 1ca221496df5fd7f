// Painting the first screen of a data grid over 100,000 rows and jumping to the last row, against a plain
// table view over a plain table model holding the same rows, in the same run.
#include "benchdb.h"
#include "controls/dbgrid.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/memtable.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// The row count comes from the shared bench setting, and every row and index below is derived from
// it, so both views always hold the same number of rows.
const int kRows = bench::itemCount();
constexpr int kRuns = 5;
constexpr int kColumns = 4;
// Both views get this size, so each paints the same number of visible rows on its first screen.
constexpr QSize kViewSize(800, 600);

// Each row's fields follow from its 1-based number i: qnt is i % 97 and amt is i * 1.25, so i = 3
// gives qnt 3 and amt 3.75.
struct Row
{
    int id;
    QString nm;
    int qnt;
    double amt;
};

std::vector<Row> makeRows()
{
    std::vector<Row> rows;
    rows.reserve(kRows);
    for (int i = 1; i <= kRows; ++i)
        rows.push_back({i, u"Изделие %1"_s.arg(i), i % 97, i * 1.25});
    return rows;
}

class PlainModel final : public QAbstractTableModel
{
public:
    // The model holds only a reference, so the rows must outlive it; main keeps them alive for the
    // whole run.
    explicit PlainModel(const std::vector<Row> &rows) : m_rows(rows) {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : kColumns; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        const Row &r = m_rows[size_t(index.row())];
        switch (index.column()) {
        case 0: return QString::number(r.id);
        case 1: return r.nm;
        case 2: return QString::number(r.qnt);
        // The amount is shown with two decimals, so 3.75 appears as "3.75" and 5.0 as "5.00".
        default: return QString::number(r.amt, 'f', 2);
        }
    }

private:
    const std::vector<Row> &m_rows;
};

// The time covers building the model and view, painting the first screen, moving to the last row
// and painting again; grab() forces each paint on the offscreen platform.
double baselineMs(const std::vector<Row> &rows)
{
    QElapsedTimer t;
    t.start();
    PlainModel model(rows);
    QTableView view;
    view.resize(kViewSize);
    view.setModel(&model);
    (void)view.grab();
    const QModelIndex last = model.index(kRows - 1, 0);
    view.setCurrentIndex(last);
    view.scrollTo(last);
    (void)view.grab();
    return double(t.nsecsElapsed()) / 1e6;
}

// First() runs before each run, because the previous run left the table on its last row.
double gridMs(dataset::TMemTable &table)
{
    QElapsedTimer t;
    t.start();
    table.First();
    dataset::TDataSource source(&table);
    controls::DBGrid grid;
    grid.resize(kViewSize);
    grid.AddColumn(u"ID"_s);
    grid.AddColumn(u"Nm"_s);
    grid.AddColumn(u"Qnt"_s);
    grid.AddColumn(u"Amt"_s);
    grid.SetDataSource(&source);
    (void)grid.grab();
    table.Last(); // the grid follows the dataset to the last row
    (void)grid.grab();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    // This check runs after the timer has stopped, so it adds no time; a mismatch prints a warning
    // but the run still counts.
    if (grid.currentIndex().row() != kRows - 1)
        std::fprintf(stderr, "grid_scroll: the grid did not follow the dataset\n");
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    // When no platform is set, offscreen is chosen, so the bench runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::vector<Row> rows = makeRows();
    dataset::TMemTable table(u"tb"_s);
    table.AddField(u"ID"_s, dataset::TFieldType::ftInteger);
    table.AddField(u"Nm"_s, dataset::TFieldType::ftString, 40);
    table.AddField(u"Qnt"_s, dataset::TFieldType::ftInteger);
    table.AddField(u"Amt"_s, dataset::TFieldType::ftFloat);
    table.CreateDataSet();
    table.DisableControls();
    for (const Row &r : rows)
        table.AppendRecord({r.id, r.nm, r.qnt, r.amt});
    table.EnableControls();

    double ours = std::numeric_limits<double>::max();
    double base = std::numeric_limits<double>::max();
    // Each run times the baseline first and then the grid, and each side keeps its fastest of
    // kRuns runs.
    for (int run = 0; run < kRuns; ++run) {
        base = std::min(base, baselineMs(rows));
        ours = std::min(ours, gridMs(table));
    }
    // A ratio above 1 means the grid took longer than the plain view.
    std::printf("BENCH grid_scroll: ratio %.2f (%.1f ms vs %.1f ms)\n", ours / base, ours, base);
    return 0;
}
