// Opening the data module and reading the list's first page against a bare SQLite loop over the list's rows.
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
constexpr int kPage = 40; // rows of the list a window shows at once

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

Tally readBare(const RawDb &db, int limit = 0)
{
    Tally t;
    const QByteArray sql = "SELECT * FROM Dvc ORDER BY N DESC"
                           + (limit > 0 ? " LIMIT " + QByteArray::number(limit) : QByteArray());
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

} // namespace

int main(int argc, char **argv)
{
    const QCoreApplication app(argc, argv);
    try {
        DmBench bench("dm_open", kRows);
        const RawDb &raw = *bench.raw;
        TDM &dm = *bench.dm;
        Tally ours;
        Tally baseline;
        // Every run re-opens: OpenDB closes the connection first.
        const double oursMs = bestMs([&] { return openAndReadPage(dm); }, ours);
        const double baseMs = bestMs([&] { return readBare(raw); }, baseline);
        Tally limited;
        const double limitMs = bestMs([&] { return readBare(raw, kPage); }, limited);
        dm.CloseDB();
        if (bench.boxes.failed || ours.rows != kPage || baseline.rows != kRows || ours.firstN != baseline.firstN
            || limited.rows != kPage || limited.firstN != ours.firstN) {
            std::fprintf(stderr, "dm_open: readers disagree (%lld/%lld rows, first %s/%s)\n", ours.rows, baseline.rows,
                         qPrintable(ours.firstN), qPrintable(baseline.firstN));
            return 1;
        }
        // The whole run's peak: filling the file, the data module and the bare loop together.
        std::printf("BENCH dm_open: ratio %.2f (%.1f ms vs %.1f ms), opening the data module and reading %d list "
                    "rows vs a bare loop over all %d rows, peak resident memory %.0f MB\n",
                    oursMs / baseMs, oursMs, baseMs, kPage, kRows, peakResidentMb());
        std::printf("BENCH dm_open_vs_limit: ratio %.2f (%.1f ms vs %.1f ms), the same vs a bare ORDER BY ... LIMIT "
                    "%d, %d items\n",
                    oursMs / limitMs, oursMs, limitMs, kPage, kRows);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "dm_open: %s\n", e.what());
        return 1;
    }
    return 0;
}
