#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <set>

struct sqlite3;

namespace monkey {

/// The database file as the run sees it between two steps, read beside the program's own connection.
class DbWatch final
{
public:
    struct Broken
    {
        QString kind; ///< "database", "range", "link" or "unchanged"
        QString text;
    };

    explicit DbWatch(QString path);
    ~DbWatch();
    DbWatch(const DbWatch &) = delete;
    DbWatch &operator=(const DbWatch &) = delete;

    /// The file's integrity, every value within its column's range, the links every row has, and no table
    /// changed since the last call that none of `windows` (class names; an empty name: any window) may
    /// write. The first broken rule, or nothing.
    std::optional<Broken> check(const std::set<QString> &windows);

    /// Between sessions, while the program is closed: the two users the run logs in as ("Admin" and the
    /// `restricted` one) enabled and without a password again (a password typed in the users window is not
    /// known to the next login, which would fail from then on), the restricted one with the rights `rights`
    /// (hex, as the users window stores them), and the tables' state taken as it is now.
    void allowLogins(const QString &restricted, const QString &rights);

    /// The tables' state taken as it is now, after another workstation wrote to them.
    void retake() { (void)check({QString()}); }

    /// The watch's read-only connection, once the file exists (after the first `check`).
    sqlite3 *connection() const { return m_db; }

    /// The tables a window of class `window` may write; nothing for a window the rules do not know.
    static std::optional<std::set<QString>> writable(const QString &window);

private:
    std::optional<Broken> checkTable(const QString &table, QByteArray &hash);

    QString m_path;
    sqlite3 *m_db = nullptr;
    std::map<QString, QByteArray> m_hashes;
};

} // namespace monkey
