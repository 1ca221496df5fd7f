// Posting new rows through the ADO cached result set (each insert followed by the identity fetch that
// fills the new key) against a bare SQLite INSERT + sqlite3_last_insert_rowid over the same schema.
#include "benchdb.h"
#include "core/schema.h"
#include "db/adocachedresultset.h"
#include "db/adodriver.h"
#include "platform/dbc/abstractconnection.h"
#include "platform/dbc/abstractstatement.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

// A tenth of the item count, never below one: GMR_BENCH_ROWS=1000000 gives 100,000 inserts, while
// GMR_BENCH_ROWS=5 gives 5/10 = 0, which is raised to 1.
const int kRows = std::max(1, bench::itemCount() / 10); // 10,000 for 100,000 items

QString rowName(int i)
{
    return u"Type "_s + QString::number(i);
}

// Connects through the ADO driver and opens DvcTp as a cached result set, then times only the
// insert loop and returns its milliseconds.
qint64 runCached(const QString &path)
{
    const auto driver = std::make_shared<db::TAdoDriver>();
    dbc::TURL url;
    url.Protocol = u"ado"_s;
    url.Database = connectionString(path, QString());
    const auto conn = driver->Connect(url);
    const auto st = conn->CreateRegularStatement({});
    // The cast is null when the query returns some other kind of result set, and that case throws.
    const auto rs = std::dynamic_pointer_cast<dbc::TAbstractCachedResultSet>(
        st->ExecuteQuery(u"SELECT * FROM DvcTp"_s));
    if (!rs)
        throw std::runtime_error("no cached result set");

    QElapsedTimer timer;
    timer.start();
    qint64 lastKey = 0;
    for (int i = 0; i < kRows; ++i) {
        rs->MoveToInsertRow();
        rs->UpdateUnicodeString(2, rowName(i));
        rs->InsertRow();
        const qint64 key = rs->GetLong(1);
        // Each key must be above the one before it, so a key left unfilled or repeated by the
        // identity fetch stops the bench.
        if (key <= lastKey)
            throw std::runtime_error("the new row did not get its key");
        lastKey = key;
    }
    // The clock stops before Close, so closing the result set and connection is not counted.
    const qint64 ms = timer.elapsed();
    rs->Close();
    conn->Close();
    return ms;
}

// One prepared statement is reused without a transaction, so each step commits on its own.
qint64 runBaseline(const QString &path)
{
    const bench::RawDb db(path);
    const bench::Statement stmt(db.handle(), "INSERT INTO DvcTp (DvcTpNm) VALUES (?)");
    QElapsedTimer timer;
    timer.start();
    qint64 lastKey = 0;
    for (int i = 0; i < kRows; ++i) {
        const QByteArray name = rowName(i).toUtf8();
        sqlite3_bind_text(stmt.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(stmt.get()) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db.handle()));
        // The reset lets the next bind reuse the statement; the rowid is read from the connection,
        // so the reset does not lose it.
        sqlite3_reset(stmt.get());
        const qint64 key = sqlite3_last_insert_rowid(db.handle());
        if (key <= lastKey)
            throw std::runtime_error("no new key");
        lastKey = key;
    }
    return timer.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        // On a memory file system when there is one: every insert commits, and disk syncs would swamp
        // the work both sides do.
        const QString shm = u"/dev/shm"_s;
        const QTemporaryDir dir(QFileInfo(shm).isDir() && QFileInfo(shm).isWritable()
                                    ? shm + u"/gmr-bench-XXXXXX"_s
                                    : QDir::tempPath() + u"/gmr-bench-XXXXXX"_s);
        const QString ours = dir.filePath(u"ours.mdb"_s);
        const QString base = dir.filePath(u"base.mdb"_s);
        // Each side gets its own fresh file, so neither side's rows shift the other's keys.
        createDatabaseFile(ours, QString());
        createDatabaseFile(base, QString());
        const qint64 oursMs = runCached(ours);
        const qint64 baseMs = runBaseline(base);
        // A baseline under 1 ms counts as 1 ms, so there is no division by zero: 250 ms against 0
        // ms prints 250.00.
        const double ratio = double(oursMs) / double(std::max<qint64>(baseMs, 1));
        std::printf("BENCH cached_insert: ratio %.2f (%lld ms vs %lld ms)\n", ratio, static_cast<long long>(oursMs),
                    static_cast<long long>(baseMs));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "cached_insert: %s\n", e.what());
        return 1;
    }
    return 0;
}
