// Opening the item card of an item with 50 material, 50 work and 50 money lines in a database of 100,000
// items (the item already current in the list), against the bare SQLite queries of the same rows filling
// plain item models shown in table views; and locating an item by key in the list, against the same in a
// list of 10,000 items.
#include "benchdm.h"

#include "core/login.h"
#include "core/settings.h"
#include "platform/dataset/query.h"
#include "platform/gui/pagecontrol.h"
#include "ui/framcard.h"
#include "ui/frmmain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTableView>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace bench;

const int kRows = bench::itemCount();
constexpr int kLines = 50;
constexpr int kItem = 777;        // the item whose card opens
constexpr int kSmallList = 10000; // the list a key Locate is compared with

void fillLines(const RawDb &db)
{
    db.exec("BEGIN");
    db.exec(
        "INSERT INTO TMC (TMCID, TMCNm, UpID, IsFld, Ratio, ClsID, PrcIn, PrcOut) VALUES (100, 'Золото 585', 1, 0, 1, "
        "NULL, 100, 150)");
    db.exec("INSERT INTO Wrk (WrkID, WrkNm, WrkArt, WrkPrc, UpID, IsFld) VALUES (100, 'Полировка', 'П-1', 500, 0, 0)");
    db.exec(qPrintable(u"INSERT INTO TMCDoc (TMCDocID, Dvc, N) VALUES (1, %1, 'R-1')"_s.arg(kItem)));
    for (int i = 1; i <= kLines; ++i) {
        db.exec(qPrintable(u"INSERT INTO TMCMv (TMCDoc, TMC, IQnt, IBQnt, Qnt, BQnt, InArt, Rmd, Loss, PrcIn, PrcOut) "
                           "VALUES (1, 100, %1, %1, 1, 1, 1, 0, 0, 100, 150)"_s.arg(i)));
        db.exec(
            qPrintable(u"INSERT INTO DvcWrk (Dvc, Wrk, Qnt, Prc, Foto) VALUES (%1, 100, 1, 500, %2)"_s.arg(kItem).arg(
                i == 1 ? 1 : 0)));
        db.exec(
            qPrintable(u"INSERT INTO Csh (Dvc, Dt, Amt, Nts) VALUES (%1, 45000, %2, 'Оплата')"_s.arg(kItem).arg(i)));
    }
    db.exec("COMMIT");
}

/// The card of the list's current item opened and painted; leaving it again is not timed.
Tally openCard(TfrmMain &frm, TDM &dm, double &ms)
{
    Tally t;
    QElapsedTimer timer;
    timer.start();
    frm.pcMain->setActivePage(frm.tsDtls);
    (void)frm.grab();
    ms = double(timer.nsecsElapsed()) / 1e6;
    t.rows = dm.qrDvc_TMCMv.FetchAllAndCount() + dm.qrDvc_Wrk.FetchAllAndCount() + dm.qrDvc_Csh.FetchAllAndCount();
    t.firstN = dm.qrLst.FieldByName(u"N"_s).AsString();
    frm.Card().DtlsPostOnHide = false;
    frm.pcMain->setActivePage(frm.tsLst);
    return t;
}

/// The mean time of a Locate by key in `list` over `keys` (its key index built before, by a first Locate).
double locateMs(dataset::TDataSet &list, const std::vector<int> &keys)
{
    if (!list.Locate(u"DvcID"_s, keys.front()))
        throw std::runtime_error("the item is not in the list");
    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (const int key : keys) {
            if (!list.Locate(u"DvcID"_s, key))
                throw std::runtime_error("the item is not in the list");
        }
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6 / double(keys.size()));
    }
    return best;
}

Tally bareCard(const RawDb &db)
{
    Tally t;
    const char *queries[] = {
        "SELECT TMCMv.* FROM TMCMv INNER JOIN TMCDoc ON TMCDoc.TMCDocID = TMCMv.TMCDoc WHERE TMCDoc.Dvc = 777",
        "SELECT * FROM DvcWrk WHERE Dvc = 777", "SELECT * FROM Csh WHERE Dvc = 777"};
    QWidget window;
    window.resize(1366, 760);
    std::vector<std::unique_ptr<QStandardItemModel>> models;
    for (const char *sql : queries) {
        const Statement select(db.handle(), sql);
        sqlite3_stmt *s = select.get();
        const int n = sqlite3_column_count(s);
        auto model = std::make_unique<QStandardItemModel>(0, n);
        while (sqlite3_step(s) == SQLITE_ROW) {
            QList<QStandardItem *> row;
            for (int i = 0; i < n; ++i)
                row.append(new QStandardItem(QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i))));
            model->appendRow(row);
            ++t.rows;
        }
        auto *view = new QTableView(&window);
        view->setModel(model.get());
        view->resize(1300, 240);
        models.push_back(std::move(model));
    }
    (void)window.grab();
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        DmBench bench("card_open", kRows);
        fillLines(*bench.raw);
        TDM &dm = *bench.dm;
        PeakGrowth memory;
        memory.begin();
        OpenLocalIni();
        installDM(&dm);
        CurrentUser().Rights.SetAdm();
        TfrmMain frm;
        if (!dm.OpenDB())
            throw std::runtime_error("the data module did not open");
        frm.resize(1366, 760);
        frm.show();
        // Locating the item in the list, its own line: a key Locate over all items against one over 10,000,
        // each over keys spread through its whole list.
        const auto spreadKeys = [](int rows) {
            std::vector<int> keys;
            for (int i = 0; i < 10000; ++i)
                keys.push_back(1 + int((qint64(i) * 7919) % rows));
            return keys;
        };
        const std::vector<int> bigKeys = spreadKeys(kRows);
        const std::vector<int> smallKeys = spreadKeys(std::min(kRows, kSmallList));
        QElapsedTimer firstTimer;
        firstTimer.start();
        if (!dm.qrLst.Locate(u"DvcID"_s, kItem))
            throw std::runtime_error("the item is not in the list");
        // Right after opening: the list holds its first rows, so the Locate reads on until the item.
        const double firstLocateMs = double(firstTimer.nsecsElapsed()) / 1e6;
        // What a user meets after the window was idle a moment: the list opened again and read in idle turns.
        dm.qrLst.Close();
        dm.qrLst.Open();
        QElapsedTimer idleTimer;
        idleTimer.start();
        while (dm.qrLst.CanFetchMore())
            QCoreApplication::processEvents();
        const double idleReadMs = double(idleTimer.nsecsElapsed()) / 1e6;
        QElapsedTimer idleLocateTimer;
        idleLocateTimer.start();
        if (!dm.qrLst.Locate(u"DvcID"_s, kItem))
            throw std::runtime_error("the item is not in the list");
        const double idleLocateMs = double(idleLocateTimer.nsecsElapsed()) / 1e6;
        // Both lists bare (the data module's list also runs its scroll handlers on every move).
        const auto bareLocateMs = [&](const QString &sql, const std::vector<int> &keys) {
            dataset::TQuery list(u"qrLocate"_s);
            list.SetConnection(&dm.DB);
            list.SQL = QStringList{sql};
            list.SetSortedFields(u"N DESC"_s);
            list.Open();
            return locateMs(list, keys);
        };
        const double listMs = locateMs(dm.qrLst, std::vector<int>(bigKeys.begin(), bigKeys.begin() + 1000));

        if (!dm.qrLst.Locate(u"DvcID"_s, kItem))
            throw std::runtime_error("the item is not in the list");
        Tally ours;
        double oursMs = std::numeric_limits<double>::max();
        for (int run = 0; run < 5; ++run) {
            double ms = 0;
            ours = openCard(frm, dm, ms);
            oursMs = std::min(oursMs, ms);
        }
        memory.end();
        const double bigMs = bareLocateMs(u"SELECT * FROM Dvc"_s, bigKeys);
        const double smallMs = bareLocateMs(u"SELECT * FROM Dvc WHERE DvcID <= %1"_s.arg(kSmallList), smallKeys);

        Tally baseline;
        const double baseMs = bestMs([&] { return bareCard(*bench.raw); }, baseline, 5);
        if (bench.boxes.failed || ours.rows != 3 * kLines || baseline.rows != 3 * kLines) {
            std::fprintf(stderr, "card_open: readers disagree (%lld/%lld lines)\n", ours.rows, baseline.rows);
            return 1;
        }
        std::printf("BENCH card_open: ratio %.2f (%.1f ms vs %.1f ms), the card alone, %d items, %d lines of each "
                    "kind\n",
                    oursMs / baseMs, oursMs, baseMs, kRows, kLines);
        const double fileSizeMb = fileMb(AppPaths::dbPath());
        std::printf("BENCH card_open_memory: ratio %.2f (%.0f MB vs %.0f MB), the growth of the peak resident "
                    "memory while the data module opened, the list was shown and searched and the card opened, "
                    "%s, vs the file\n",
                    memory.grownMb() / fileSizeMb, memory.grownMb(), fileSizeMb, memory.startText());
        std::printf("BENCH locate_key: ratio %.2f (%.5f ms vs %.5f ms), a Locate by key in the list of %d items vs "
                    "in a list of %d; in the data module's list with its scroll handlers %.4f ms; its first "
                    "Locate right after opening, which reads on to the item, %.1f ms; after the list was read in "
                    "idle turns (%.1f ms), its first Locate %.2f ms\n",
                    bigMs / smallMs, bigMs, smallMs, kRows, std::min(kRows, kSmallList), listMs, firstLocateMs,
                    idleReadMs, idleLocateMs);
        frm.close();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "card_open: %s\n", e.what());
        return 1;
    }
    return 0;
}
