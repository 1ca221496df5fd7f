// Opening the data module and reading the list's first page against a bare SQLite program that opens its
// own connection, reads the reference tables the data module opens and then the list's first page.
#include "benchdm.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace bench;

const int kRows = bench::itemCount();
constexpr int kPage = 40;          // rows of the list a window shows at once
constexpr int kSmallItems = 10000; // the table the first page's time is held to

/// A box during the bench is a failure: printed, never shown.
Tally openAndReadPage(TDM &dm)
{
    Tally t;
    if (!dm.OpenDB())
        throw std::runtime_error("the data module did not open");
    dataset::TDataSet &list = dm.qrLst;
    t.firstN = list.FieldByName(u"N"_s).AsString();
    for (list.First(); !list.Eof() && t.rows < kPage; list.Next()) {
        ++t.rows;
        for (int i = 0; i < list.FieldCount(); ++i)
            t.textChars += list.Fields(i).DisplayText().size();
    }
    return t;
}

/// Every text and number of each row of `sql` into `t`.
void readAll(sqlite3 *db, const char *sql, Tally &t)
{
    const Statement select(db, sql);
    sqlite3_stmt *s = select.get();
    const int n = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            if (sqlite3_column_type(s, i) == SQLITE_TEXT)
                t.addText(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, i)),
                                            sqlite3_column_bytes(s, i)));
            else
                t.numbers += sqlite3_column_double(s, i);
        }
    }
}

/// A connection of its own, the tables the data module opens read whole, then the list's first page.
Tally openAndReadPageBare(const QString &path)
{
    Tally t;
    const RawDb db(path);
    for (const char *table : {"DBInfo", "Usr", "Clnt WHERE slf = 1", "Clnt WHERE slf = 0 ORDER BY Nm LIMIT 256",
                              "DvcTp", "Brnd", "ADt", "Unt", "TMC", "Wrk", "Sts", "PrcTMC", "PrcWrk", "ServTp", "Cfg"})
        readAll(db.handle(), QByteArray("SELECT * FROM ").append(table).constData(), t);
    const QByteArray sql = "SELECT * FROM Dvc ORDER BY N DESC LIMIT " + QByteArray::number(kPage);
    const Statement select(db.handle(), sql.constData());
    sqlite3_stmt *s = select.get();
    const int n = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
        if (t.rows == 0)
            t.firstN = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 2)));
        ++t.rows;
        for (int i = 0; i < n; ++i) {
            if (sqlite3_column_type(s, i) == SQLITE_TEXT) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
                t.textChars += QString::fromUtf8(text, sqlite3_column_bytes(s, i)).size();
            }
        }
    }
    return t;
}

/// One run's times at `items` items: ours and the bare program's.
struct Times
{
    double ours = 0;
    double bare = 0;
};

Times measure(int items)
{
    DmBench bench("dm_open", items);
    TDM &dm = *bench.dm;
    Tally ours;
    Tally baseline;
    Times t;
    // Every run re-opens: OpenDB closes the connection first.
    t.ours = bestMs([&] { return openAndReadPage(dm); }, ours);
    t.bare = bestMs([&] { return openAndReadPageBare(AppPaths::dbPath()); }, baseline);
    dm.CloseDB();
    if (bench.boxes.failed || ours.rows != std::min(kPage, items) || baseline.rows != ours.rows
        || ours.firstN != baseline.firstN) {
        throw std::runtime_error(qPrintable(u"readers disagree (%1/%2 rows, first %3/%4)"_s.arg(ours.rows)
                                                .arg(baseline.rows)
                                                .arg(ours.firstN, baseline.firstN)));
    }
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    const QCoreApplication app(argc, argv);
    try {
        // Our own time at 10,000 items in the same run, before and after (the first run of a process pays for
        // what it sets up once): the first page's time must not grow with the table.
        const Times before = measure(kSmallItems);
        const Times big = measure(kRows);
        const double peakMb = peakResidentMb();
        Times small = measure(kSmallItems);
        small.ours = std::min(small.ours, before.ours);
        // The whole run's peak: filling the file, the data module and the bare program together.
        std::printf("BENCH dm_open_vs_limit: ratio %.2f (%.1f ms vs %.1f ms), opening the data module and reading "
                    "%d list rows vs a bare connection opened, the same tables read and ORDER BY ... LIMIT %d; %d "
                    "items, peak resident memory %.0f MB\n",
                    big.ours / big.bare, big.ours, big.bare, kPage, kPage, kRows, peakMb);
        std::printf("BENCH dm_open_vs_10k: ratio %.2f (%.1f ms vs %.1f ms), the same at %d items vs at %d, both "
                    "ours\n",
                    big.ours / small.ours, big.ours, small.ours, kRows, kSmallItems);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "dm_open: %s\n", e.what());
        return 1;
    }
    return 0;
}
