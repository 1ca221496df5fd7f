// Typing into a lookup edit over 100,000 clients a text whose first match is near the end, the typing pause
// stepped on the fake clock, until the popup shows that row; against a linear scan of a plain model of the
// same rows for the same text, in the same run.
#include "benchdb.h"
#include "controls/vemradblookupedit.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/memtable.h"
#include "platform/gui/fakeclock.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

const int kRows = bench::itemCount();
constexpr int kRuns = 5;
// With 100,000 rows this is 99,991, and every name from this row on starts with "Яблоков", so the
// last ten rows match.
const int kFirstMatch = kRows - 9; // 1-based row of the first name starting with the text

// The text is typed in lower case, and it matches the capitalized names only because the
// comparison ignores case.
const QString kTyped = u"ябл"_s;

std::vector<QString> makeNames()
{
    std::vector<QString> names;
    names.reserve(kRows);
    for (int i = 1; i <= kRows; ++i)
        names.push_back((i >= kFirstMatch ? u"Яблоков %1"_s : u"Клиент %1"_s).arg(i, 6, 10, QChar(u'0')));
    return names;
}

class PlainModel final : public QAbstractListModel
{
public:
    // The model holds only a reference, so the names must outlive it.
    explicit PlainModel(const std::vector<QString> &names) : m_names(names) {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_names.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(m_names[size_t(index.row())]) : QVariant();
    }

private:
    const std::vector<QString> &m_names;
};

// The scan reads each row through data(), as a view would, and stops at the first match. found is
// 1-based so it can be compared with kFirstMatch, and it stays 0 when nothing matches.
double baselineMs(const PlainModel &model, int &found)
{
    QElapsedTimer t;
    t.start();
    found = 0;
    for (int row = 0, n = model.rowCount(); row < n; ++row) {
        if (model.data(model.index(row), Qt::DisplayRole).toString().startsWith(kTyped, Qt::CaseInsensitive)) {
            found = row + 1;
            break;
        }
    }
    return double(t.nsecsElapsed()) / 1e6;
}

double lookupMs(TvemraDBLookupEdit &edit, dataset::TMemTable &table, gui::FakeClock &clock)
{
    // The table is moved to its first record before the timer starts, so every run's search begins
    // from the top.
    table.First();
    QElapsedTimer t;
    t.start();
    for (const QChar c : kTyped) {
        // Each character is sent as a key press that carries only text and key code 0.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit.Edit(), &press);
    }
    // Stepping the fake clock stands in for the typing pause, so no real waiting enters the
    // measured time.
    clock.advance(500);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    // The grid's row index is 0-based, so 1 is added. RecNo is checked as well, which shows that
    // the dataset itself moved to the match.
    const int shown = edit.PopUp()->Grid().currentIndex().row() + 1;
    if (!edit.PopupVisible() || shown != kFirstMatch || table.RecNo() != kFirstMatch)
        std::fprintf(stderr, "lookup_search: the popup shows row %d, not %d\n", shown, kFirstMatch);
    // Escape closes the list; the text goes for the next run.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(edit.Edit(), &escape);
    edit.Edit()->clear();
    // The clock is stepped again after clearing the text, so the pause that the clearing starts is
    // over before the next run.
    clock.advance(500);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gui::FakeClock clock;
    const gui::ScopedClock fakeTime(clock);

    const std::vector<QString> names = makeNames();
    dataset::TMemTable table(u"tbClnt"_s);
    table.AddField(u"ClntID"_s, dataset::TFieldType::ftInteger);
    table.AddField(u"Nm"_s, dataset::TFieldType::ftString, 255);
    table.CreateDataSet();
    table.DisableControls();
    // The ClntID is the 1-based row number, so an ID, RecNo and kFirstMatch all count rows the
    // same way.
    for (int i = 0; i < kRows; ++i)
        table.AppendRecord({i + 1, names[size_t(i)]});
    table.EnableControls();
    dataset::TDataSource source(&table);

    QWidget window;
    window.resize(400, 300);
    TvemraDBLookupEdit edit(&window);
    edit.setGeometry(10, 10, 300, 24);
    edit.SetLookupSource(&source);
    edit.SetLookupField(u"ClntID"_s);
    edit.SetLookupDisplay(u"Nm"_s);
    window.show();
    // The edit must hold focus, with pending events processed, before the key presses are sent to
    // it.
    window.activateWindow();
    edit.Edit()->setFocus();
    QApplication::processEvents();

    const PlainModel model(names);
    double ours = std::numeric_limits<double>::max();
    double base = std::numeric_limits<double>::max();
    for (int run = 0; run < kRuns; ++run) {
        int found = 0;
        base = std::min(base, baselineMs(model, found));
        if (found != kFirstMatch)
            std::fprintf(stderr, "lookup_search: the scan found row %d, not %d\n", found, kFirstMatch);
        ours = std::min(ours, lookupMs(edit, table, clock));
    }
    std::printf("BENCH lookup_search: ratio %.2f (%.1f ms vs %.1f ms)\n", ours / base, ours, base);
    return 0;
}
