#pragma once

// Shared by the benchmarks: a bare SQLite handle and statement, the item table filled as the program
// stores it, a tally of what a reader saw, and best-of timing.
#include "platform/base/oledate.h"

#include <QByteArray>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QHashFunctions>
#include <QString>
#include <QtGlobal>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>

namespace bench {

/// Items a bench works on: GMR_BENCH_ROWS when set to a positive number, else `fallback` (100,000 for most),
/// so that growth can be measured (GMR_BENCH_ROWS=1000000 bench/run).
inline int itemCount(int fallback = 100000)
{
    bool ok = false;
    const int rows = qEnvironmentVariableIntValue("GMR_BENCH_ROWS", &ok);
    return ok && rows > 0 ? rows : fallback;
}

/// A bench line's name for a run at `count` (10k, 100k, 1m, 1500): the size it ran at, whatever was asked.
inline QByteArray sizedName(const char *name, qint64 count)
{
    const QByteArray size = count % 1000000 == 0 ? QByteArray::number(count / 1000000) + 'm'
                            : count % 1000 == 0  ? QByteArray::number(count / 1000) + 'k'
                                                 : QByteArray::number(count);
    return QByteArray(name) + '_' + size;
}

/// Makes the database file `path` by `make`, or copies the one made before under the same `key` from the
/// folder GMR_BENCH_CACHE names (big files are costly to fill; the folder keeps each kind once).
inline void makeDatabase(const QString &path, const QString &key, const std::function<void(const QString &)> &make)
{
    const QString cacheDir = qEnvironmentVariable("GMR_BENCH_CACHE");
    if (cacheDir.isEmpty()) {
        make(path);
        return;
    }
    const QString cached = cacheDir + u'/' + key + QStringLiteral(".mdb");
    if (!QFile::exists(cached)) {
        make(path);
        QFile::remove(cached + QStringLiteral(".part"));
        if (!QFile::copy(path, cached + QStringLiteral(".part"))
            || !QFile::rename(cached + QStringLiteral(".part"), cached))
            throw std::runtime_error("cannot keep the database in GMR_BENCH_CACHE");
        return;
    }
    QFile::remove(path);
    if (!QFile::copy(cached, path))
        throw std::runtime_error("cannot copy the database from GMR_BENCH_CACHE");
}

/// The size of a file in MB.
inline double fileMb(const QString &path)
{
    return double(QFile(path).size()) / (1024.0 * 1024.0);
}

/// A memory figure of the process in MB from /proc/self/status ("VmHWM", "VmRSS"), -1 where the system
/// does not tell.
inline double statusMb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key) && line.size() > qsizetype(qstrlen(key)) && line.at(qstrlen(key)) == ':')
            return line.mid(qstrlen(key) + 1).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return -1;
}

/// The peak resident memory of the process so far in MB.
inline double peakResidentMb()
{
    return statusMb("VmHWM");
}

/// The resident memory of the process now in MB.
inline double residentMb()
{
    return statusMb("VmRSS");
}

/// Starts the peak resident memory afresh from the resident memory now (Linux's clear_refs "5"), so that a
/// later peak is of what ran since; false where the system does not allow it.
inline bool resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

/// The growth of the peak resident memory over a stretch of work, from `begin()` to `end()`.
class PeakGrowth final
{
public:
    void begin()
    {
        m_reset = resetPeakResident();
        m_startMb = m_reset ? residentMb() : peakResidentMb();
    }
    void end() { m_grownMb = peakResidentMb() - m_startMb; }
    double grownMb() const { return m_grownMb; }
    /// How the start was taken, for the printed line.
    const char *startText() const { return m_reset ? "peak reset at its start" : "against the peak before it"; }

private:
    bool m_reset = false;
    double m_startMb = 0;
    double m_grownMb = 0;
};

/// The sqlite3 handle of the bench, closed on every way out.
class RawDb final
{
public:
    explicit RawDb(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    RawDb(const RawDb &) = delete;
    RawDb &operator=(const RawDb &) = delete;
    ~RawDb() { sqlite3_close(m_db); }

    sqlite3 *handle() const { return m_db; }
    void exec(const char *sql) const
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }

private:
    sqlite3 *m_db = nullptr;
};

class Statement final
{
public:
    Statement(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement() { sqlite3_finalize(m_stmt); }
    sqlite3_stmt *get() const { return m_stmt; }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

inline void bindText(sqlite3_stmt *stmt, int index, const QByteArray &utf8)
{
    sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

/// Rows as the program stores them: dates as OLE days, money as reals, texts in Russian, a few Nulls;
/// type, maker, status and service keys 1-5, 1-4, 1-4 and 1-3.
inline void fillItems(const RawDb &db, int rows)
{
    db.exec("BEGIN");
    const Statement insert(db.handle(),
                           "INSERT INTO Dvc (Dt, N, ClntNm, ClntTel, ClntAdr, DvcNm, DmgNm, Nts, LSts, DvcTp, ODt, "
                           "ServTp, RecTp, UIN, PrcIn, PrtQnt, Brnd) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
                           "?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)");
    const double firstDay = oledate::fromDate(QDate(2020, 1, 1));
    const QByteArray names[] = {"Иванов Пётр", "Петрова Анна", "Сидоров Илья", "Кузнецова Мария"};
    const QByteArray items[] = {"Кольцо обручальное", "Серьги с фианитом", "Цепь плетение бисмарк", "Брошь"};
    sqlite3_stmt *s = insert.get();
    for (int i = 0; i < rows; ++i) {
        sqlite3_reset(s);
        const double day = firstDay + i / 50;
        sqlite3_bind_double(s, 1, day);
        bindText(s, 2, QByteArray::number(20 + i / 20000) + '-' + QByteArray::number(i).rightJustified(5, '0'));
        bindText(s, 3, names[i % 4]);
        bindText(s, 4, "+7 900 " + QByteArray::number(1000000 + i));
        bindText(s, 5, "г. Москва, ул. Ленина, д. " + QByteArray::number(i % 200));
        bindText(s, 6, items[i % 4]);
        bindText(s, 7, "Царапины на шинке, требуется полировка и проверка закрепки камней");
        if (i % 3 == 0)
            sqlite3_bind_null(s, 8);
        else
            bindText(s, 8, "Клиент просил позвонить");
        sqlite3_bind_int(s, 9, 1 + i % 4);
        sqlite3_bind_int(s, 10, 1 + i % 5);
        if (i % 2 == 0)
            sqlite3_bind_null(s, 11);
        else
            sqlite3_bind_double(s, 11, day + 7);
        sqlite3_bind_int(s, 12, 1 + i % 3);
        sqlite3_bind_int(s, 13, 1 + i % 4);
        bindText(s, 14, QByteArray::number(1000000000000000LL + i));
        sqlite3_bind_double(s, 15, double(i % 100000) / 4.0);
        sqlite3_bind_int(s, 16, i % 10);
        sqlite3_bind_int(s, 17, 1 + i % 4);
        if (sqlite3_step(s) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db.handle()));
    }
    db.exec("COMMIT");
}

/// What a reader saw, so that neither loop can be optimised away and both are seen to read the same.
struct Tally
{
    qint64 rows = 0;
    qint64 textChars = 0;
    double numbers = 0;
    QString firstN;      ///< the first row's number, where a bench checks that both sides start alike
    size_t textHash = 0; ///< the texts read, in their order, where a bench compares them

    void addText(const QString &text)
    {
        textChars += text.size();
        textHash = textHash * 1000003u ^ qHash(text);
    }
};

/// Best of `runs` wall times in milliseconds.
inline double bestMs(const std::function<Tally()> &read, Tally &seen, int runs = 3)
{
    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        seen = read();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

} // namespace bench
