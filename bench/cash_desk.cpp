// The cash desk: every money line with the receipt it is linked to, against a bare SQLite loop doing the same
// (every item read into a map, the money lines read by the same statement as the program's, their links to
// items, work lines and material lines resolved by key, each item's texts built once); the texts of both sides
// are compared.
#include "benchdm.h"

#include "core/settings.h"
#include "platform/gui/pagecontrol.h"
#include "platform/gui/tabpage.h"
#include "ui/frmmain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <cstdio>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace bench;

const int kItems = bench::itemCount();
const int kMoneyLines = 3 * kItems;

const int kLinkedLines = std::max(1, kItems / 10); // work lines, and material lines, of the first items

/// Work and material lines of the first items, each item with one of each.
void fillItemLines(const RawDb &db)
{
    db.exec("BEGIN");
    const Statement work(db.handle(), "INSERT INTO DvcWrk (Dvc, Wrk, Qnt) VALUES (?1, 1, 1)");
    const Statement doc(db.handle(), "INSERT INTO TMCDoc (Dvc, N) VALUES (?1, ?1)");
    const Statement line(db.handle(), "INSERT INTO TMCMv (TMCDoc, TMC, Qnt) VALUES (?1, 1, 1)");
    for (int i = 1; i <= kLinkedLines; ++i) {
        for (sqlite3_stmt *s : {work.get(), doc.get(), line.get()}) {
            sqlite3_reset(s);
            sqlite3_bind_int(s, 1, i);
            if (sqlite3_step(s) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(db.handle()));
        }
    }
    db.exec("COMMIT");
}

/// A third of the lines linked to nothing, a third to items spread over the register, a sixth each to work
/// lines and material lines.
void fillMoneyLines(const RawDb &db)
{
    db.exec("BEGIN");
    const Statement insert(db.handle(),
                           "INSERT INTO Csh (Dvc, Dt, Amt, Nts, DvcWrk, TMCMv) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    sqlite3_stmt *s = insert.get();
    const double firstDay = oledate::fromDate(QDate(2024, 1, 1));
    for (int i = 0; i < kMoneyLines; ++i) {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        const int linked = 1 + (i * 7) % kItems;
        switch (i % 6) {
        case 1:
        case 4: sqlite3_bind_int(s, 1, linked); break;
        case 2: sqlite3_bind_int(s, 5, 1 + linked % kLinkedLines); break;
        case 5: sqlite3_bind_int(s, 6, 1 + linked % kLinkedLines); break;
        default: break;
        }
        sqlite3_bind_double(s, 2, firstDay + i / 20.0);
        sqlite3_bind_double(s, 3, 100.0 + i % 500);
        bindText(s, 4, "Оплата");
        if (sqlite3_step(s) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db.handle()));
    }
    db.exec("COMMIT");
}

/// Every link text of the open cash desk.
Tally readLinks(dataset::TDataSet &csh)
{
    Tally t;
    dataset::TField &link = csh.FieldByName(u"clcLnk"_s);
    for (csh.First(); !csh.Eof(); csh.Next()) {
        ++t.rows;
        const QString text = link.AsString();
        t.addText(text);
        if (text.startsWith(u"Квитанция"_s))
            ++t.numbers;
    }
    return t;
}

Tally readOurs(TDM &dm)
{
    dm.qrCshAll.Close();
    dm.qrCshAll.Open();
    return readLinks(dm.qrCshAll);
}

/// The cash desk page of the main window shown from the list page (its list opened under the busy window)
/// and every link text read; the page is left again outside the measured time.
[[gnu::noinline]] double showPage(TDM &dm, TfrmMain &frm, Tally &seen)
{
    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        frm.pcMain->setActivePage(frm.tsCsh);
        QCoreApplication::processEvents(); // the grid paints its first screen
        {
            const dataset::DisableControlsScope quiet(dm.qrCshAll);
            seen = readLinks(dm.qrCshAll);
        }
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
        frm.pcMain->setActivePage(frm.tsLst);
    }
    return best;
}

/// Each item's receipt texts are made once, when a line first names the item (the program keeps them the
/// same way), its date from the stored day number without a time zone. The money lines come from the
/// program's own statement with its three joins, only the link columns read.
Tally readBare(const RawDb &db)
{
    Tally t;
    struct Item
    {
        QString n;
        double day;
        QString texts[3]; // of a link to the item, to its work line, to its material line; made when first asked for
    };
    QHash<int, Item> items;
    items.reserve(kItems);
    {
        const Statement select(db.handle(), "SELECT * FROM Dvc");
        sqlite3_stmt *s = select.get();
        while (sqlite3_step(s) == SQLITE_ROW) {
            const auto *n = reinterpret_cast<const char *>(sqlite3_column_text(s, 2));
            items.insert(sqlite3_column_int(s, 0), {QString::fromUtf8(n), sqlite3_column_double(s, 1), {}});
        }
    }
    const QString none = u"-"_s;
    const QString many = u"??"_s;
    const QString suffixes[3] = {QString(), u", работы"_s, u", материалы"_s};
    const Statement select(db.handle(),
                           "SELECT Csh.*, DvcWrk.Dvc AS WrkDvc, TMCDoc.Dvc AS TMCDvc FROM Csh "
                           "LEFT JOIN DvcWrk ON DvcWrk.DvcWrkID = Csh.DvcWrk LEFT JOIN TMCMv ON TMCMv.TMCMvID = "
                           "Csh.TMCMv LEFT JOIN TMCDoc ON TMCDoc.TMCDocID = TMCMv.TMCDoc ORDER BY Csh.Dt DESC");
    sqlite3_stmt *s = select.get();
    const int columns = sqlite3_column_count(s);
    const int linkColumns[3] = {1, columns - 2, columns - 1}; // Dvc, WrkDvc, TMCDvc
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++t.rows;
        const QString *text = &none;
        int kind = -1;
        for (int k = 0; k < 3; ++k) {
            if (sqlite3_column_type(s, linkColumns[k]) != SQLITE_NULL)
                kind = kind < 0 ? k : 3;
        }
        if (kind == 3) {
            text = &many;
        } else if (kind >= 0) {
            const auto it = items.find(sqlite3_column_int(s, linkColumns[kind]));
            if (it != items.end()) {
                QString &made = it->texts[kind];
                if (made.isEmpty())
                    made = u"Квитанция № %1 от %2"_s.arg(it->n, oledate::toDate(it->day).toString(u"dd.MM.yyyy"_s))
                           + suffixes[kind];
                text = &made;
                ++t.numbers;
            }
        }
        t.addText(*text);
    }
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QApplication app(argc, argv);
    try {
        DmBench bench("cash_desk", kItems);
        const RawDb &raw = *bench.raw;
        TDM &dm = *bench.dm;
        fillItemLines(raw);
        fillMoneyLines(raw);
        PeakGrowth memory;
        memory.begin();
        if (!dm.OpenDB())
            throw std::runtime_error("the data module did not open");
        Tally ours;
        const double oursMs = bestMs([&] { return readOurs(dm); }, ours);
        dm.qrCshAll.Close();
        Tally page;
        double pageMs = 0;
        {
            OpenLocalIni();
            TDM *previous = installDM(&dm);
            {
                TfrmMain frm;
                frm.show();
                pageMs = showPage(dm, frm, page);
            }
            installDM(previous);
        }
        memory.end();
        Tally baseline;
        const double baseMs = bestMs([&] { return readBare(raw); }, baseline);
        dm.CloseDB();
        if (bench.boxes.failed || ours.rows != kMoneyLines || baseline.rows != kMoneyLines
            || ours.numbers != baseline.numbers || ours.textHash != baseline.textHash || page.rows != kMoneyLines
            || page.textHash != baseline.textHash) {
            std::fprintf(stderr, "cash_desk: readers disagree (%lld/%lld rows, %.0f/%.0f linked, texts %s)\n",
                         ours.rows, baseline.rows, ours.numbers, baseline.numbers,
                         ours.textHash == baseline.textHash ? "alike" : "differ");
            return 1;
        }
        std::printf("BENCH cash_desk: ratio %.2f (%.1f ms vs %.1f ms)\n", oursMs / baseMs, oursMs, baseMs);
        std::printf("BENCH cash_desk_page: ratio %.2f (%.1f ms vs %.1f ms)\n", pageMs / baseMs, pageMs, baseMs);
        const double fileSizeMb = fileMb(AppPaths::dbPath());
        std::printf("BENCH cash_desk_memory: ratio %.2f (%.0f MB vs %.0f MB), the growth of the peak resident "
                    "memory while the data module opened and the cash desk was read and shown, %s, vs the "
                    "file\n",
                    memory.grownMb() / fileSizeMb, memory.grownMb(), fileSizeMb, memory.startText());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "cash_desk: %s\n", e.what());
        return 1;
    }
    return 0;
}
