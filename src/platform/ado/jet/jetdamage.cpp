#include "platform/ado/jet/jetdamage.h"

#include "platform/ado/ado.h"
#include "platform/ado/jet/jetcatalog.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace ado::jet {

namespace {

constexpr qint64 kHeaderBytes = 100;

qint64 pragmaValue(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        return -1;
    const StmtPtr stmt(raw);
    return sqlite3_step(raw) == SQLITE_ROW ? sqlite3_column_int64(raw, 0) : -1;
}

QString malformed(const QString &path, const QString &what)
{
    return u"database disk image is malformed: the file '%1' %2"_s.arg(path, what);
}

quint32 bigEndian32(const QByteArray &bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return quint32(quint8(bytes[at + i])); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

/// Holds a read transaction, so no other program commits while the pages are looked at.
class ReadTransaction final
{
public:
    explicit ReadTransaction(sqlite3 *db) : m_db(db) { execSql(db, "BEGIN"); }
    ~ReadTransaction() { sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr); }
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

private:
    sqlite3 *m_db;
};

/// Reads pages through the connection's own file handle: closing a second handle on the file would drop
/// the locks SQLite holds on it, as a process's locks on a file end with any of its handles.
class PageReader final
{
public:
    PageReader(sqlite3 *db, qint64 pageSize) : m_pageSize(pageSize)
    {
        sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &m_file);
    }
    /// The page's bytes; empty when it cannot be read whole.
    QByteArray page(qint64 number) const
    {
        QByteArray bytes(m_pageSize, Qt::Uninitialized);
        if (!m_file || !m_file->pMethods
            || m_file->pMethods->xRead(m_file, bytes.data(), int(m_pageSize), (number - 1) * m_pageSize) != SQLITE_OK)
            return {};
        return bytes;
    }

private:
    sqlite3_file *m_file = nullptr;
    qint64 m_pageSize;
};

bool damagedRead(sqlite3 *db)
{
    const int code = sqlite3_extended_errcode(db) & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

struct Root
{
    QString name;
    qint64 page = 0;
};

/// The free pages the freelist names, in order, or a text saying how it is damaged.
std::optional<QString> readFreelist(const PageReader &reader, const QByteArray &header, qint64 pages, qint64 usable,
                                    const QString &path, std::vector<qint64> &free)
{
    const qint64 count = bigEndian32(header, 36);
    qint64 trunk = bigEndian32(header, 32);
    if (count >= pages || (trunk == 0) != (count == 0))
        return malformed(
            path,
            u"counts %1 free pages in a freelist starting at page %2 of its %3"_s.arg(count).arg(trunk).arg(pages));
    const qint64 maxLeaves = usable / 4 - 2;
    const auto outOfRange = [&](qint64 page) {
        return malformed(path, u"has page %1 on its freelist but %2 pages"_s.arg(page).arg(pages));
    };
    while (trunk != 0) {
        if (trunk < 2 || trunk > pages)
            return outOfRange(trunk);
        // More pages than the header counts: the list runs on, or round in a loop.
        if (qint64(free.size()) >= count)
            return malformed(path, u"has more pages on its freelist than the %1 it counts"_s.arg(count));
        free.push_back(trunk);
        const QByteArray page = reader.page(trunk);
        if (page.isEmpty())
            return outOfRange(trunk);
        const qint64 leaves = bigEndian32(page, 4);
        if (leaves > maxLeaves || qint64(free.size()) + leaves > count)
            return malformed(path, u"has a freelist page %1 naming %2 free pages"_s.arg(trunk).arg(leaves));
        for (qint64 i = 0; i < leaves; ++i) {
            const qint64 leaf = bigEndian32(page, 8 + 4 * i);
            if (leaf < 2 || leaf > pages)
                return outOfRange(leaf);
            free.push_back(leaf);
        }
        trunk = bigEndian32(page, 0);
    }
    if (qint64(free.size()) != count)
        return malformed(path, u"has %1 pages on its freelist but counts %2"_s.arg(free.size()).arg(count));
    std::sort(free.begin(), free.end());
    if (std::adjacent_find(free.begin(), free.end()) != free.end())
        return malformed(path, u"has a page twice on its freelist"_s);
    return std::nullopt;
}

/// The pages of the file against its header: the freelist, and each table's and index's root.
std::optional<QString> checkPages(sqlite3 *db, const QString &path, const std::vector<Root> &roots)
{
    const qint64 pages = pragmaValue(db, "PRAGMA page_count");
    const qint64 pageSize = pragmaValue(db, "PRAGMA page_size");
    if (pages < 1 || pageSize < kHeaderBytes)
        return std::nullopt;
    const PageReader reader(db, pageSize);
    const QByteArray first = reader.page(1);
    if (first.isEmpty())
        return malformed(path, u"has no whole first page"_s);
    const qint64 usable = pageSize - quint8(first[20]);
    std::vector<qint64> free;
    if (auto damage = readFreelist(reader, first, pages, usable, path, free))
        return damage;
    // The largest root page, kept only where the file vacuums itself.
    if (const qint64 largestRoot = bigEndian32(first, 52); largestRoot > pages)
        return malformed(path, u"names root page %1 but has %2 pages"_s.arg(largestRoot).arg(pages));
    for (const Root &root : roots) {
        const QByteArray page = root.page <= pages ? reader.page(root.page) : QByteArray();
        const quint8 kind = page.isEmpty() ? 0 : quint8(page[root.page == 1 ? kHeaderBytes : 0]);
        const bool onFreelist = std::binary_search(free.begin(), free.end(), root.page);
        // Interior and leaf pages of index and table b-trees.
        if (onFreelist || (kind != 2 && kind != 5 && kind != 10 && kind != 13))
            return malformed(path, u"keeps '%1' at page %2, which is no b-tree page"_s.arg(root.name).arg(root.page));
    }
    return std::nullopt;
}

std::optional<QString> quickCheck(sqlite3 *db, const QString &path)
{
    const StmtPtr stmt = prepareStatement(db, "PRAGMA quick_check(1)");
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) {
        if (damagedRead(db))
            return QString::fromUtf8(sqlite3_errmsg(db));
        throw readFailure(db, path);
    }
    const QString line = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), 0)));
    if (line == u"ok"_s)
        return std::nullopt;
    return malformed(path, u"fails the quick check: "_s + line);
}

} // namespace

OleError readFailure(sqlite3 *db, const QString &path)
{
    const int code = sqlite3_extended_errcode(db) & 0xff;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return OleError(u"Could not use '"_s + path + u"'; file already in use."_s, kEFail);
    return OleError(QString::fromUtf8(sqlite3_errmsg(db)), kEFail);
}

std::optional<QString> cutShort(sqlite3 *db, const QString &path)
{
    // A file in write-ahead mode may keep its newest pages in the log, beyond the end of the file.
    if (QFileInfo::exists(path + u"-wal"_s))
        return std::nullopt;
    const qint64 pages = pragmaValue(db, "PRAGMA page_count");
    const qint64 pageSize = pragmaValue(db, "PRAGMA page_size");
    const qint64 size = QFileInfo(path).size();
    if (pages < 0 || pageSize <= 0 || size >= pages * pageSize)
        return std::nullopt;
    return u"database disk image is malformed: the file '%1' ends after %2 of its %3 bytes"_s.arg(path).arg(size).arg(
        pages * pageSize);
}

std::optional<QString> findDamage(sqlite3 *db, const QString &path, qint64 quickCheckBytes)
{
    const ReadTransaction read(db);
    std::vector<Root> roots;
    {
        // The first read of the transaction takes the lock that keeps writers out until it ends.
        const StmtPtr stmt = prepareStatement(db, "SELECT name, rootpage FROM sqlite_master WHERE rootpage > 0");
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
            roots.push_back({QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), 0))),
                             sqlite3_column_int64(stmt.get(), 1)});
        if (rc != SQLITE_DONE) {
            if (damagedRead(db))
                return QString::fromUtf8(sqlite3_errmsg(db));
            throw readFailure(db, path);
        }
    }
    if (auto damage = cutShort(db, path))
        return damage;
    // In write-ahead mode the file's own pages may be older than the log's: only SQLite reads them right.
    if (!QFileInfo::exists(path + u"-wal"_s))
        if (auto damage = checkPages(db, path, roots))
            return damage;
    if (QFileInfo(path).size() <= quickCheckBytes)
        return quickCheck(db, path);
    return std::nullopt;
}

} // namespace ado::jet
