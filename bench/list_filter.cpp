// Applying a filter of the item list in the main window (the client search over 100,000 items, a quarter of
// them matching) against the plain Qt program of the list (`BareList`) running the same condition: both
// timed from the filter's start to their first page painted.
#include "benchdm.h"
#include "benchview.h"
#include "core/settings.h"
#include "ui/frmmain.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>

#include <sqlite3.h>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace bench;

const int kRows = bench::itemCount();
constexpr int kRuns = 3;
// The baseline's condition: what the list's provider runs for a client search of "Петрова".
const QString kBareWhere = u"ifnull(Dvc.ClntNm,'') LIKE '%Петрова%'"_s;

qint64 bareCount(const RawDb &db)
{
    const QByteArray sql = ("SELECT count(*) FROM Dvc WHERE " + kBareWhere).toUtf8();
    const Statement count(db.handle(), sql.constData());
    return sqlite3_step(count.get()) == SQLITE_ROW ? sqlite3_column_int64(count.get(), 0) : -1;
}

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    const QApplication app(argc, argv);
    try {
        DmBench bench("list_filter", kRows);
        OpenLocalIni();
        TDM &dm = *bench.dm;
        installDM(&dm);
        Tally ours;
        Tally baseline;
        double oursMs = std::numeric_limits<double>::max();
        {
            TfrmMain frm;
            if (!dm.OpenDB())
                throw std::runtime_error("the data module did not open");
            frm.show();
            QApplication::processEvents();
            auto *search = frm.findChild<QCheckBox *>(u"cbLstFltr"_s);
            auto *grid = frm.findChild<QWidget *>(u"dbgLst"_s);
            frm.findChild<QLineEdit *>(u"edLstFltr"_s)->setText(u"Петрова"_s);
            for (int run = 0; run < kRuns; ++run) {
                search->setChecked(false);
                QApplication::processEvents();
                QElapsedTimer timer;
                timer.start();
                search->setChecked(true); // the filter is applied: the list re-opens
                QApplication::processEvents();
                grid->repaint();
                oursMs = std::min(oursMs, elapsedMs(timer));
                ours.firstN = dm.qrLst.FieldByName(u"N"_s).AsString();
                ours.rows = dm.qrLst.FetchAllAndCount(); // after the timer: the count reads every row
            }
        }
        double baseMs = std::numeric_limits<double>::max();
        {
            BareList bare(AppPaths::dbPath());
            bare.show(u"1"_s);
            for (int run = 0; run < kRuns; ++run) {
                bare.show(u"1"_s);
                QElapsedTimer timer;
                timer.start();
                bare.show(kBareWhere);
                baseMs = std::min(baseMs, elapsedMs(timer));
                baseline.firstN = bare.model().index(0, 3).data().toString();
            }
            baseline.rows = bareCount(*bench.raw);
        }
        dm.CloseDB();
        installDM(nullptr);
        if (bench.boxes.failed || ours.rows != baseline.rows || ours.rows == 0 || ours.firstN != baseline.firstN) {
            std::fprintf(stderr, "list_filter: the lists disagree (%lld/%lld rows, first %s/%s)\n", ours.rows,
                         baseline.rows, qPrintable(ours.firstN), qPrintable(baseline.firstN));
            return 1;
        }
        std::printf("BENCH list_filter: ratio %.2f (%.1f ms vs %.1f ms), a client filter matching %lld of %d items "
                    "to its first page painted, vs the plain Qt program of the list\n",
                    oursMs / baseMs, oursMs, baseMs, ours.rows, kRows);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "list_filter: %s\n", e.what());
        return 1;
    }
    return 0;
}
