// Reading a whole item table through the ADO recordset against a bare SQLite loop over the same rows.
#include "core/schema.h"
#include "platform/ado/ado.h"
#include "benchdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace bench;

// One Dvc row is expected per item. Both readers are checked against this count.
const int kRows = bench::itemCount();

// The reader walks the recordset forward to eof. Text adds its length, and any other non-empty
// value is added to numbers, so every field of every row is read.
Tally readRecordset(const std::shared_ptr<ado::Connection> &conn)
{
    Tally t;
    const auto rs = ado::Recordset::create();
    rs->open(u"SELECT * FROM Dvc"_s, conn);
    // The fields are taken once before the loop and read again on each row as the cursor moves.
    ado::Fields &fields = rs->fields();
    const int n = fields.count();
    for (; !rs->eof(); rs->moveNext()) {
        ++t.rows;
        for (int i = 0; i < n; ++i) {
            const OleVariant &v = fields.item(i).value();
            if (v.isText())
                t.textChars += v.stringValue().size();
            else if (!v.isEmptyOrNull())
                t.numbers += v.toDouble();
        }
    }
    return t;
}

// This loop mirrors readRecordset on bare SQLite. NULL and BLOB columns are skipped.
Tally readBare(const RawDb &db)
{
    Tally t;
    const Statement select(db.handle(), "SELECT * FROM Dvc");
    sqlite3_stmt *s = select.get();
    const int n = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++t.rows;
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(s, i)) {
            case SQLITE_TEXT: {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
                // The UTF-8 bytes are decoded to a QString so that text is counted in the same
                // units as stringValue().size().
                t.textChars += QString::fromUtf8(text, sqlite3_column_bytes(s, i)).size();
                break;
            }
            case SQLITE_FLOAT: t.numbers += sqlite3_column_double(s, i); break;
            case SQLITE_INTEGER: t.numbers += double(sqlite3_column_int64(s, i)); break;
            default: break;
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
        const QTemporaryDir dir;
        const QString path = dir.filePath(u"gmr.mdb"_s);
        createDatabaseFile(path, {});
        const RawDb raw(path);
        fillItems(raw, kRows);
        const auto conn = openDatabase(path, {});

        Tally ours;
        Tally baseline;
        // Each side is timed with bestMs, and the Tally of its runs is kept for the check below.
        const double oursMs = bestMs([&] { return readRecordset(conn); }, ours);
        const double baseMs = bestMs([&] { return readBare(raw); }, baseline);
        // Both row counts must equal kRows and the text lengths must agree. The number sums are
        // not compared.
        if (ours.rows != kRows || baseline.rows != kRows || ours.textChars != baseline.textChars) {
            std::fprintf(stderr, "recordset_read: readers disagree (%lld/%lld rows, %lld/%lld characters)\n", ours.rows,
                         baseline.rows, ours.textChars, baseline.textChars);
            return 1;
        }
        std::printf("BENCH recordset_read: ratio %.2f (%.1f ms vs %.1f ms)\n", oursMs / baseMs, oursMs, baseMs);
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "recordset_read: %s\n", e.what());
        return 1;
    }
}
