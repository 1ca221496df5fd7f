// Applying a filter of the item list in the main window (the client search over 100,000 items) against
// the bare query with the same condition read row by row.
#include "benchdm.h"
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

Tally readBare(const RawDb &db)
{
    Tally t;
    const Statement select(db.handle(),
                           "SELECT Dvc.* FROM Dvc WHERE ifnull(ClntNm,'') LIKE '%Петрова%' AND "
                           "ifnull(ClntTel,'') LIKE '%' AND ifnull(N,'') LIKE '%' AND ifnull(ServTp,0) LIKE '%' "
                           "AND ifnull(UIN,'') LIKE '%' ORDER BY Dvc.N DESC");
    sqlite3_stmt *s = select.get();
    const int n = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++t.rows;
        for (int i = 0; i < n; ++i) {
            if (sqlite3_column_type(s, i) == SQLITE_TEXT)
                t.textChars += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, i)),
                                                 sqlite3_column_bytes(s, i))
                                   .size();
        }
    }
    return t;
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
        double oursMs = 0;
        {
            TfrmMain frm;
            if (!dm.OpenDB())
                throw std::runtime_error("the data module did not open");
            frm.show();
            QApplication::processEvents();
            auto *search = frm.findChild<QCheckBox *>(u"cbLstFltr"_s);
            frm.findChild<QLineEdit *>(u"edLstFltr"_s)->setText(u"Петрова"_s);
            oursMs = std::numeric_limits<double>::max();
            for (int run = 0; run < 3; ++run) {
                search->setChecked(false);
                QElapsedTimer timer;
                timer.start();
                search->setChecked(true); // the filter is applied: the list re-opens
                QApplication::processEvents();
                oursMs = std::min(oursMs, double(timer.nsecsElapsed()) / 1e6);
                ours.rows = dm.qrLst.RecordCount();
            }
        }
        const double baseMs = bestMs([&] { return readBare(*bench.raw); }, baseline);
        dm.CloseDB();
        installDM(nullptr);
        if (bench.boxes.failed || ours.rows != baseline.rows || ours.rows == 0) {
            std::fprintf(stderr, "list_filter: readers disagree (%lld/%lld rows)\n", ours.rows, baseline.rows);
            return 1;
        }
        std::printf("BENCH list_filter: ratio %.2f (%.1f ms vs %.1f ms)\n", oursMs / baseMs, oursMs, baseMs);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "list_filter: %s\n", e.what());
        return 1;
    }
    return 0;
}
