#pragma once

#include <QString>

#include <sqlite3.h>

#include <stdexcept>

namespace monkey {

/// One statement on the run's own connection to the database file, its rows read as they come.
class Statement final
{
public:
    /// Throws std::runtime_error with the database's text when the statement cannot be prepared.
    Statement(sqlite3 *db, const QString &sql)
    {
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &m_s, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_s);
            throw std::runtime_error(sqlite3_errmsg(db));
        }
    }
    ~Statement() { sqlite3_finalize(m_s); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int index, qint64 value) { sqlite3_bind_int64(m_s, index, value); }
    bool step() { return sqlite3_step(m_s) == SQLITE_ROW; }
    sqlite3_stmt *get() const { return m_s; }
    int columns() const { return sqlite3_column_count(m_s); }
    bool null(int i) const { return sqlite3_column_type(m_s, i) == SQLITE_NULL; }
    qint64 integer(int i) const { return sqlite3_column_int64(m_s, i); }
    double number(int i) const { return sqlite3_column_double(m_s, i); }
    QString text(int i) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_s, i)),
                                 sqlite3_column_bytes(m_s, i));
    }

private:
    sqlite3_stmt *m_s = nullptr;
};

} // namespace monkey
