#pragma once

// Database files damaged the ways a disk or a crashed tool damages them: a freelist naming pages the file
// lacks, a table whose root page holds garbage. Each damage is written with plain file writes after
// SQLite closed the file, as no program of ours would write it.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>

namespace damaged {

inline qint64 pragmaOf(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    const qint64 value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

inline QByteArray bigEndian32(quint32 v)
{
    const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

inline void patch(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(offset));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

inline QByteArray read(const QString &path, qint64 offset, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.seek(offset) ? file.read(size) : QByteArray();
}

inline quint32 bigEndian32At(const QString &path, qint64 offset)
{
    const QByteArray b = read(path, offset, 4);
    if (b.size() < 4)
        return 0;
    return quint32(quint8(b[0])) << 24 | quint32(quint8(b[1])) << 16 | quint32(quint8(b[2])) << 8 | quint8(b[3]);
}

/// Leaves `pages` free pages (about) in the file: a table filled and dropped.
inline void addFreePages(const QString &path, int pages)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    const QByteArray sql = "CREATE TABLE Spill (T TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                           "FROM n WHERE i < "
                           + QByteArray::number(pages)
                           + ") INSERT INTO Spill SELECT printf('%03900d', i) FROM n; DROP TABLE Spill";
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_GT(pragmaOf(path, "PRAGMA freelist_count"), pages / 2);
}

/// The root page of a table or index.
inline qint64 rootPage(const QString &path, const QString &name)
{
    return pragmaOf(path, ("SELECT rootpage FROM sqlite_master WHERE name = '" + name.toUtf8() + "'").constData());
}

/// Fills the root page of the table or index `name` with junk, as a disk fault would.
inline void overwriteRootPage(const QString &path, const QString &name)
{
    const qint64 size = pragmaOf(path, "PRAGMA page_size");
    const qint64 root = rootPage(path, name);
    ASSERT_GT(root, 0) << name.toStdString();
    patch(path, (root - 1) * size, QByteArray(int(size), '\x55'));
}

/// One way to damage a file that has free pages (`addFreePages`) and a table `table`.
struct Damage
{
    const char *name;
    std::function<void(const QString &path, const QString &table)> apply;
};

/// The damages a check that reads only the header, the freelist's pages and the roots must find.
inline std::vector<Damage> freelistAndRootDamages()
{
    const auto pageSize = [](const QString &p) { return pragmaOf(p, "PRAGMA page_size"); };
    const auto pages = [](const QString &p) { return pragmaOf(p, "PRAGMA page_count"); };
    const auto firstTrunk = [](const QString &p) { return qint64(bigEndian32At(p, 32)); };
    return {
        {"freelist starting past the end",
         [=](const QString &p, const QString &) { patch(p, 32, bigEndian32(quint32(pages(p) + 7))); }},
        {"free page past the end",
         [=](const QString &p, const QString &) {
             patch(p, (firstTrunk(p) - 1) * pageSize(p) + 8, bigEndian32(quint32(pages(p) + 100)));
         }},
        {"more free pages counted than listed",
         [=](const QString &p, const QString &) {
             patch(p, 36, bigEndian32(quint32(pragmaOf(p, "PRAGMA freelist_count") + 1)));
         }},
        {"table's root page also on the freelist",
         [=](const QString &p, const QString &t) {
             patch(p, (firstTrunk(p) - 1) * pageSize(p) + 8, bigEndian32(quint32(rootPage(p, t))));
         }},
        {"table's root page overwritten", [](const QString &p, const QString &t) { overwriteRootPage(p, t); }},
    };
}

} // namespace damaged
