#include "platform/ado/jet/jetprovider.h"

#include "platform/ado/ado.h"
#include "platform/ado/jet/jetcatalog.h"
#include "platform/ado/jet/jetdamage.h"
#include "platform/ado/jet/jetfunctions.h"
#include "platform/ado/jet/jetpassword.h"
#include "platform/ado/jet/jetsession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace ado::jet {

namespace {

constexpr int kBusyTimeoutMs = 5000; // two workstations may share the file over the network
constexpr qsizetype kHeaderBytes = 32;

class JetProvider final : public Provider
{
public:
    QString name() const override { return QString::fromLatin1(kProviderName); }
    std::unique_ptr<Session> open(const ConnectionString &connection, const QString &user, const QString &password,
                                  int mode) override
    {
        return openSession(connection, user, password, mode);
    }
};

/// Closes a connection that has not been handed to a session yet.
struct DbCloser
{
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;

OleError cannotOpen(const QString &path)
{
    return OleError(u"The Microsoft Jet database engine cannot open the file '"_s + path
                        + u"'.  It is already opened exclusively by another user, or you need permission "
                          u"to view its data."_s,
                    kEFail);
}

/// Jet's text for a folder that does not exist.
OleError notAValidPath(const QString &path)
{
    return OleError(u"'"_s + path
                        + u"' is not a valid path.  Make sure that the path name is spelled correctly "
                          u"and that you are connected to the server on which the file resides."_s,
                    kEFail);
}

OleError unrecognized(const QString &path)
{
    return OleError(u"Unrecognized database format '"_s + path + u"'."_s, kEFail);
}

/// Only an SQLite file goes on to SQLite: an Access file gets its own hint, anything else is refused
/// before SQLite could take an empty file for a new database.
void checkHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw cannotOpen(path);
    const QByteArray header = file.read(kHeaderBytes);
    if (header.startsWith(QByteArrayView("SQLite format 3\0", 16)))
        return;
    const QByteArray atFour = header.mid(4, 15);
    if (atFour == "Standard Jet DB" || atFour == "Standard ACE DB")
        throw OleError(u"Unrecognized database format '"_s + path
                           + u"'. The file is an Access (Jet) database; convert it to this program's format first."_s,
                       kEFail);
    throw unrecognized(path);
}

/// Jet's user-level security is not kept: the built-in user "Admin" with an empty password is the only account.
void checkAccount(const ConnectionString &connection, const QString &user, const QString &password)
{
    const QString name = user.isEmpty() ? connection.value(u"User ID"_s) : user;
    const QString secret = user.isEmpty() && password.isEmpty() ? connection.value(u"Password"_s) : password;
    if ((!name.isEmpty() && name.compare(u"Admin"_s, Qt::CaseInsensitive) != 0) || !secret.isEmpty())
        throw OleError(u"Not a valid account name or password."_s, kDbSecAuthFailed);
}

bool readOnlyMode(const ConnectionString &connection, int mode)
{
    if ((mode & adModeReadWrite) == adModeRead)
        return true;
    const QString text = connection.value(u"Mode"_s).trimmed();
    bool numeric = false;
    const int value = text.toInt(&numeric);
    if (numeric)
        return (value & adModeReadWrite) == adModeRead;
    return text.compare(u"Read"_s, Qt::CaseInsensitive) == 0;
}

/// The stored password hash; nothing when the database has none (or predates the provider's table). A
/// record that cannot be read is no missing password: the file is refused.
std::optional<QString> storedPasswordHash(sqlite3 *db, const QString &path)
{
    sqlite3_stmt *raw = nullptr;
    const int rc = sqlite3_prepare_v2(db, "SELECT value FROM __jet_info WHERE name = 'password'", -1, &raw, nullptr);
    const StmtPtr stmt(raw);
    if (rc == SQLITE_OK) {
        const int step = sqlite3_step(stmt.get());
        if (step == SQLITE_DONE)
            return std::nullopt;
        if (step == SQLITE_ROW) {
            const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), 0));
            return p ? QString::fromUtf8(p) : QString();
        }
    } else if (QString::fromUtf8(sqlite3_errmsg(db)).startsWith(u"no such table: "_s)) {
        return std::nullopt;
    }
    const int code = sqlite3_extended_errcode(db) & 0xff;
    if (code == SQLITE_NOTADB)
        throw unrecognized(path);
    // A damaged file (a header counting more pages than it holds fails its first read) says so in
    // SQLite's words.
    throw readFailure(db, path);
}

/// The order the file's text indexes were built in: the one its record names, the first order where it names
/// none (a file made before the order changed) or one this program does not know.
int storedCollationOrder(sqlite3 *db)
{
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM __jet_info WHERE name = 'collation'", -1, &raw, nullptr) != SQLITE_OK)
        return kCodePointOrder;
    const StmtPtr stmt(raw);
    const int order = sqlite3_step(raw) == SQLITE_ROW ? sqlite3_column_int(raw, 0) : kCodePointOrder;
    return order == kRussianOrder ? order : kCodePointOrder;
}

void keepCollationOrder(sqlite3 *db)
{
    const StmtPtr stmt = prepareStatement(db,
                                          "INSERT OR REPLACE INTO __jet_info (name, value) VALUES ('collation', ?1)");
    sqlite3_bind_int(stmt.get(), 1, kCollationOrder);
    if (sqlite3_step(stmt.get()) != SQLITE_DONE)
        throw OleError(QString::fromUtf8(sqlite3_errmsg(db)), kEFail);
}

/// Builds the file's text indexes again in the collation's order when they are in another (once per file),
/// so an index search finds what a comparison finds. A session that may not write, or that cannot have the
/// file to itself now, compares in the file's order instead: correct, only its index order is not the sort's.
void syncCollation(sqlite3 *db, bool readOnly)
{
    const int stored = storedCollationOrder(db);
    if (stored == kCollationOrder)
        return;
    if (!readOnly) {
        try {
            execSql(db, "BEGIN IMMEDIATE");
            execSql(db, "REINDEX NOCASE");
            execSql(db, "CREATE TABLE IF NOT EXISTS __jet_info (name TEXT PRIMARY KEY, value TEXT)");
            keepCollationOrder(db);
            execSql(db, "COMMIT");
            return;
        } catch (const OleError &) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); // the file stays as it was: read in its order
        }
    }
    installCollation(db, stored);
}

} // namespace

std::unique_ptr<Session> openSession(const ConnectionString &connection, const QString &user, const QString &password,
                                     int mode)
{
    const QString path = connection.value(u"Data Source"_s);
    const QFileInfo info(path);
    if (!path.isEmpty() && !info.absoluteDir().exists())
        throw notAValidPath(path);
    if (path.isEmpty() || !info.exists() || !info.isFile())
        throw OleError(u"Could not find file '"_s + path + u"'."_s, kEFail);
    checkHeader(path);
    checkAccount(connection, user, password);

    const bool readOnly = readOnlyMode(connection, mode);
    sqlite3 *raw = nullptr;
    // A session is used by one thread at a time (as an ADO connection is), so SQLite need not lock its
    // connection on every call; each call of a row loop took a mutex twice.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags, nullptr);
    DbPtr db(raw);
    if (rc != SQLITE_OK)
        throw cannotOpen(path);
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    sqlite3_exec(db.get(), "PRAGMA foreign_keys = OFF", nullptr, nullptr, nullptr);
    // A double-quoted name that is no column must fail as Jet fails, not turn into a string.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);

    const std::optional<QString> hash = storedPasswordHash(db.get(), path);
    // A damaged file is written to by nobody: a write may spread the damage before any read meets it.
    if (const auto damage = readOnly ? cutShort(db.get(), path) : findDamage(db.get(), path))
        throw OleError(*damage, kEFail);
    // A database without a password opens whatever password the caller sends.
    if (hash && !verifyPassword(*hash, connection.value(u"Jet OLEDB:Database Password"_s)))
        throw OleError(u"Not a valid password."_s, kDbSecAuthFailed);

    installJetFunctions(db.get());
    syncCollation(db.get(), readOnly);
    return std::make_unique<JetSession>(db.release());
}

void registerJetProvider()
{
    registerProvider(std::make_shared<JetProvider>());
}

void createDatabase(const QString &path, const QString &password)
{
    if (QFileInfo::exists(path))
        throw OleError(u"Database already exists."_s, kEFail);
    if (!QFileInfo(path).absoluteDir().exists())
        throw notAValidPath(path);
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    DbPtr db(raw);
    try {
        if (rc != SQLITE_OK)
            throw cannotOpen(path);
        execSql(db.get(), "BEGIN");
        execSql(db.get(), "CREATE TABLE __jet_info (name TEXT PRIMARY KEY, value TEXT)");
        execSql(db.get(), "CREATE TABLE __jet_defaults (table_name TEXT NOT NULL, column_name TEXT NOT NULL, "
                          "jet_default TEXT, PRIMARY KEY (table_name, column_name))");
        execSql(db.get(), "INSERT INTO __jet_info (name, value) VALUES ('format', '1')");
        keepCollationOrder(db.get());
        if (!password.isEmpty()) {
            const StmtPtr insert = prepareStatement(db.get(),
                                                    "INSERT INTO __jet_info (name, value) VALUES ('password', ?1)");
            const QByteArray hash = hashPassword(password).toUtf8();
            sqlite3_bind_text(insert.get(), 1, hash.constData(), int(hash.size()), SQLITE_STATIC);
            if (sqlite3_step(insert.get()) != SQLITE_DONE)
                throw OleError(QString::fromUtf8(sqlite3_errmsg(db.get())), kEFail);
        }
        execSql(db.get(), "COMMIT");
    } catch (const OleError &) {
        db.reset();
        QFile::remove(path);
        throw;
    }
}

IntegrityReport checkIntegrity(const QString &path)
{
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        throw notAValidPath(path);
    if (!info.isFile())
        throw OleError(u"Could not find file '"_s + path + u"'."_s, kEFail);
    checkHeader(path);
    sqlite3 *raw = nullptr;
    // Read-write where allowed: a write cut short leaves its journal, which any opening rolls back
    // before the file is read, and the check must see the file as the next user will.
    const int flags = info.isWritable() ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags, nullptr);
    DbPtr db(raw);
    if (rc != SQLITE_OK)
        throw cannotOpen(path);
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    // SQLite's own NOCASE orders Cyrillic otherwise: each sound text index would read as out of order.
    installCollation(db.get(), storedCollationOrder(db.get()));
    IntegrityReport report;
    // Only damage is damage: a lock held by another program, or a journal this user may not roll back,
    // says nothing about the file.
    const auto failed = [&] {
        const int code = sqlite3_extended_errcode(db.get()) & 0xff;
        const QString text = QString::fromUtf8(sqlite3_errmsg(db.get()));
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            report.state = IntegrityReport::State::Busy;
        else if (code == SQLITE_READONLY || code == SQLITE_CANTOPEN)
            report.state = IntegrityReport::State::NeedsWriter;
        else if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
            report.state = IntegrityReport::State::Damaged;
        else
            throw OleError(text, kEFail);
        report.problems << text;
        return report;
    };
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db.get(), "PRAGMA integrity_check", -1, &stmt, nullptr) != SQLITE_OK)
        return failed();
    const StmtPtr owned(stmt);
    int step;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
        const QString line = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        if (line != u"ok"_s)
            report.problems << line;
    }
    if (step != SQLITE_DONE)
        return failed();
    if (const auto damage = cutShort(db.get(), path))
        report.problems << *damage;
    if (!report.problems.isEmpty())
        report.state = IntegrityReport::State::Damaged;
    return report;
}

} // namespace ado::jet
