// The steps of the item list read a page at a time (`TKeysetPages` over the list's own statement through the
// data module's kind of connection) against the plain program's same step over bare SQLite: the SQL the step
// needs and one page of the list's statement (`bareListSql`, its 12 columns with the lookups joined), every
// cell of the page read. Then the process's peak memory against the goal of 150 MB. Neither side paints: the
// step's reading is measured, the grid's painting of 256 rows is alike on both sides.
#include "benchdm.h"
#include "benchview.h"
#include "core/jetconnection.h"
#include "platform/dataset/connection.h"
#include "platform/dataset/readonlyquery.h"
#include "platform/dataset/sqlpagesource.h"

#include <QCoreApplication>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace bench;
using dataset::TKeysetPages;

const int kRows = bench::itemCount();
constexpr int kPage = TKeysetPages::kPageRows;
constexpr int kRuns = 3;

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// One page of our rows read through: every value of every row, as a grid's paint would.
qint64 readPage(TKeysetPages &pages, qint64 first, Tally &seen)
{
    qint64 rows = 0;
    for (qint64 at = first; at < first + kPage; ++at) {
        const dataset::TPagedRow *row = pages.RowAt(at);
        if (!row)
            break;
        for (const QVariant &v : row->Values) {
            if (v.typeId() == QMetaType::QString)
                seen.addText(v.toString());
        }
        ++rows;
    }
    seen.rows += rows;
    return rows;
}

// The bare program's page: the list's statement with `where` and `tail` (its ORDER BY's LIMIT and OFFSET),
// every cell read as text.
qint64 barePage(const RawDb &db, const QString &where, const QString &tail, Tally &seen, const QString &order = {})
{
    QString sql = bareListSql(where) + u' ' + tail;
    if (!order.isEmpty())
        sql.replace(u"ORDER BY Dvc.N DESC"_s, order);
    const QByteArray text = sql.toUtf8();
    const Statement page(db.handle(), text.constData());
    qint64 rows = 0;
    while (sqlite3_step(page.get()) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(page.get()); ++c) {
            if (const auto *t = sqlite3_column_text(page.get(), c))
                seen.addText(QString::fromUtf8(reinterpret_cast<const char *>(t)));
        }
        ++rows;
    }
    seen.rows += rows;
    return rows;
}

qint64 bareScalar(const RawDb &db, const QByteArray &sql)
{
    const Statement s(db.handle(), sql.constData());
    return sqlite3_step(s.get()) == SQLITE_ROW ? sqlite3_column_int64(s.get(), 0) : -1;
}

struct Step
{
    const char *name;
    std::function<void()> prepare; // untimed, before each run of either side: the state the step starts from
    std::function<void()> ours;
    std::function<void()> bare;
    bool writes = false; // the bare side's writes leave the list's marks behind: counted again after it
};

double best(const std::function<void()> &prepare, const std::function<void()> &run)
{
    double ms = std::numeric_limits<double>::max();
    for (int i = 0; i < kRuns; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        run();
        ms = std::min(ms, elapsedMs(timer));
    }
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    const QCoreApplication app(argc, argv);
    try {
        DmBench bench("list_pages", kRows);
        TDM &dm = *bench.dm;
        const RawDb &raw = *bench.raw;
        dataset::TConnection db;
        setupJetConnection(db, AppPaths::dbPath());
        dataset::TQuery exec(u"qrExec"_s);
        exec.SetConnection(&db);
        dataset::TSqlPageSource source(db, u"N"_s, u"DvcID"_s);
        TKeysetPages pages(source);
        QString filter;
        // A new filter forgets the rows and the count, as the list's would.
        const auto setFilter = [&](const QString &client) {
            if (client == filter)
                return;
            filter = client;
            dm.qrLst.ParamByName(u"pClntNm"_s).SetAsString(client);
            source.SetText(dm.qrLst.SQL, dm.qrLst.Params());
            pages.Reset();
        };
        setFilter(u"%"_s);
        // The rows forgotten before a step; the count and its marks, once read, kept (they follow the writes).
        const auto forget = [&] { pages.RowEdited(); };
        Tally ours;
        Tally bare;
        const QString all = u"1"_s;
        const QString client = u"ifnull(Dvc.ClntNm,'') LIKE '%Петрова%'"_s;
        const QString firstPage = u"LIMIT %1"_s.arg(kPage);
        const qint64 count = bareScalar(raw, "SELECT count(*) FROM Dvc");
        const qint64 middle = count / 2;
        // A row three quarters down the list, for the locate.
        const qint64 deepId = bareScalar(raw,
                                         QByteArray("SELECT DvcID FROM Dvc ORDER BY N DESC, DvcID DESC LIMIT 1 OFFSET ")
                                             + QByteArray::number(count * 3 / 4));
        QByteArray deepN;
        {
            const Statement n(raw.handle(),
                              ("SELECT N FROM Dvc WHERE DvcID = " + QByteArray::number(deepId)).constData());
            if (sqlite3_step(n.get()) == SQLITE_ROW)
                deepN = reinterpret_cast<const char *>(sqlite3_column_text(n.get(), 0));
        }
        qint64 deleteId = 0;
        qint64 deletePosition = 0;
        dataset::TReadOnlyQuery identity(u"qrIdentity"_s);
        identity.SetConnection(&db);
        identity.SQL = QStringList{u"SELECT @@IDENTITY"_s};
        const std::vector<Step> steps = {
            {"open_first_page", [&] { forget(); }, [&] { readPage(pages, 0, ours); },
             [&] { barePage(raw, all, firstPage, bare); }},
            {"count_after_paint", [&] { pages.Reset(); }, [&] { ours.rows += pages.Count(); },
             [&] { bare.rows += bareScalar(raw, "SELECT count(*) FROM Dvc"); }},
            {"page_down",
             [&] {
                 forget();
                 Tally t;
                 readPage(pages, 0, t);
             },
             [&] { readPage(pages, kPage, ours); },
             [&] { barePage(raw, all, u"LIMIT %1 OFFSET %1"_s.arg(kPage), bare); }},
            {"ctrl_end", [&] { forget(); },
             [&] {
                 pages.Last();
                 ours.rows += 1;
             },
             [&] { barePage(raw, all, firstPage, bare, u"ORDER BY Dvc.N"_s); }},
            {"ctrl_home",
             [&] {
                 forget();
                 pages.Last();
             },
             [&] { readPage(pages, 0, ours); }, [&] { barePage(raw, all, firstPage, bare); }},
            {"drag_to_middle",
             [&] {
                 forget();
                 pages.Count();
             },
             [&] { readPage(pages, middle, ours); },
             [&] { barePage(raw, all, u"LIMIT %1 OFFSET %2"_s.arg(kPage).arg(middle), bare); }},
            {"drag_to_end",
             [&] {
                 forget();
                 pages.Count();
             },
             [&] { readPage(pages, count - kPage, ours); },
             [&] { barePage(raw, all, u"LIMIT %1 OFFSET %2"_s.arg(kPage).arg(count - kPage), bare); }},
            {"locate_key",
             [&] {
                 forget();
                 pages.Count(); // the count comes after the list's first paint
             },
             [&] {
                 const std::optional<qint64> at = pages.PositionOf(deepId);
                 readPage(pages, at.value_or(0) / kPage * kPage, ours);
             },
             [&] {
                 // Its position (the rows before its number), then the page from it.
                 const qint64 before = bareScalar(raw, "SELECT count(*) FROM Dvc WHERE N > '" + deepN + "'");
                 barePage(raw, u"Dvc.N <= '%1'"_s.arg(QString::fromUtf8(deepN)), firstPage, bare);
                 bare.rows += before;
             }},
            {"filter_on", [&] { setFilter(u"%"_s); },
             [&] {
                 setFilter(u"%Петрова%"_s);
                 readPage(pages, 0, ours);
             },
             [&] { barePage(raw, client, firstPage, bare); }},
            {"filter_off", [&] { setFilter(u"%Петрова%"_s); },
             [&] {
                 setFilter(u"%"_s);
                 readPage(pages, 0, ours);
             },
             [&] { barePage(raw, all, firstPage, bare); }},
            {"new_row",
             [&] {
                 forget();
                 pages.Count();
             },
             [&] {
                 // Numbered to stand deep in the list, right before the row located above.
                 exec.SQL = QStringList{u"INSERT INTO Dvc (N, LSts, RecTp, ClntNm) VALUES ('%1a', 1, 1, 'Новый')"_s.arg(
                     QString::fromUtf8(deepN))};
                 exec.ExecSQL();
                 identity.Open();
                 const qint64 id = identity.Fields(0).Value().toLongLong();
                 identity.Close();
                 const std::optional<qint64> at = pages.RowInserted(id);
                 readPage(pages, at.value_or(0) / kPage * kPage, ours);
             },
             [&] {
                 raw.exec(
                     ("INSERT INTO Dvc (N, LSts, RecTp, ClntNm) VALUES ('" + deepN + "a', 1, 1, 'Новый')").constData());
                 const qint64 before = bareScalar(raw, "SELECT count(*) FROM Dvc WHERE N > '" + deepN + "a'");
                 barePage(raw, u"Dvc.N <= '%1a'"_s.arg(QString::fromUtf8(deepN)), firstPage, bare);
                 bare.rows += before;
             },
             true},
            {"delete",
             [&] {
                 pages.Count();
                 raw.exec(
                     ("INSERT INTO Dvc (N, LSts, RecTp, ClntNm) VALUES ('" + deepN + "b', 1, 1, 'Новый')").constData());
                 deleteId = bareScalar(raw, "SELECT max(DvcID) FROM Dvc");
                 deletePosition = pages.RowInserted(deleteId).value_or(0);
             },
             [&] {
                 exec.SQL = QStringList{u"DELETE FROM Dvc WHERE DvcID = %1"_s.arg(deleteId)};
                 exec.ExecSQL();
                 pages.RowRemoved(deletePosition, deleteId);
                 readPage(pages, deletePosition / kPage * kPage, ours);
             },
             [&] {
                 raw.exec(("DELETE FROM Dvc WHERE DvcID = " + QByteArray::number(deleteId)).constData());
                 barePage(raw, u"Dvc.N <= '%1'"_s.arg(QString::fromUtf8(deepN)), firstPage, bare);
             },
             true},
            {"card_ok",
             [&] {
                 forget();
                 pages.Count();
                 pages.PositionOf(deepId);
             },
             [&] {
                 exec.SQL = QStringList{u"UPDATE Dvc SET DvcNm = 'Кольцо' WHERE DvcID = %1"_s.arg(deepId)};
                 exec.ExecSQL();
                 pages.RowEdited(deepId); // its page read again around it
                 const std::optional<qint64> at = pages.PositionOf(deepId);
                 readPage(pages, at.value_or(0) / kPage * kPage, ours);
             },
             [&] {
                 raw.exec(("UPDATE Dvc SET DvcNm = 'Кольцо' WHERE DvcID = " + QByteArray::number(deepId)).constData());
                 barePage(raw, u"Dvc.N <= '%1'"_s.arg(QString::fromUtf8(deepN)), firstPage, bare);
             }},
            {"card_cancel",
             [&] {
                 forget();
                 pages.PositionOf(deepId);
             },
             [&] {
                 const std::optional<qint64> at = pages.PositionOf(deepId);
                 readPage(pages, at.value_or(0) / kPage * kPage, ours);
             },
             [&] { barePage(raw, u"Dvc.N <= '%1'"_s.arg(QString::fromUtf8(deepN)), firstPage, bare); }},
        };
        for (const Step &step : steps) {
            const double oursMs = best(step.prepare, step.ours);
            const double bareMs = best(step.prepare, step.bare);
            setFilter(u"%"_s); // every step starts from the whole list
            if (step.writes)
                pages.Reset();
            std::printf("BENCH %s: ratio %.2f (%.1f ms vs %.1f ms)\n",
                        sizedName((u"list_pages_"_s + QString::fromLatin1(step.name)).toLatin1().constData(), kRows)
                            .constData(),
                        oursMs / bareMs, oursMs, bareMs);
            std::fflush(stdout);
        }
        const double peak = peakResidentMb();
        std::printf("BENCH %s: ratio %.2f (%.0f MB vs 150 MB), the peak resident memory (VmHWM) over every step\n",
                    sizedName("list_pages_peak_memory", kRows).constData(), peak / 150.0, peak);
        if (ours.rows == 0 || bare.rows == 0 || bench.boxes.failed)
            throw std::runtime_error("a side read nothing");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "list_pages: %s\n", e.what());
        return 1;
    }
    return 0;
}
