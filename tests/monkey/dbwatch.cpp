/*
 * Watches the program's database file through a separate read-only SQLite connection, opened on
 * the first check that finds the file. Each check runs SQLite's quick integrity check, then counts
 * rows lacking any of a fixed list of links, then hashes every user table row by row while testing
 * each value against the Jet range of its declared column type. The hashes are kept from call to
 * call: a table whose hash changed is reported only when no window in use may write it. The first
 * broken rule is returned. allowLogins writes through its own short-lived read-write connection,
 * then checks once with an empty window name to take the state anew.
 */
#include "monkey/dbwatch.h"

#include "monkey/statement.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

#include <sqlite3.h>

#include <cmath>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace monkey {

namespace {

// Jet's ranges: a long is 32 bits; currency is a 64-bit count of ten-thousandths; a date lies between
// the years 100 and 9999 (as OLE days); a text column holds 255 characters.
constexpr double kMaxCurrency = 922337203685477.5807;
constexpr double kMinDate = -657434.0;
// The fraction lets a time of day on the last allowed day pass.
constexpr double kMaxDate = 2958465.99999;
constexpr int kMaxText = 255;

/// The links every row has, whatever a window does.
const char *const kLinks[][2] = {
    {"DvcWrk", "Dvc"}, {"TMCDoc", "Dvc"}, {"TMCMv", "TMCDoc"}, {"DocADt", "DocID"}, {"Dvc", "RecTp"}, {"Dvc", "N"},
};

/// What a declared column type allows; empty when the value is fine.
QString outOfRange(const QString &type, int kind, sqlite3_stmt *s, int i)
{
    // NULL passes for every type: these rules test ranges, not whether a value is required.
    if (kind == SQLITE_NULL)
        return {};
    const QString t = type.toUpper();
    // Read for every type but used only after the kind is known to be a number; the caller took
    // the kind before this conversion.
    const double number = sqlite3_column_double(s, i);
    if (t.contains(u"CURRENCY"_s)) {
        if (kind != SQLITE_INTEGER && kind != SQLITE_FLOAT)
            return u"money column holds no number"_s;
        // A NaN or infinity fails here, and so does 1e15, which is above about 9.22e14.
        if (!std::isfinite(number) || std::fabs(number) > kMaxCurrency)
            return u"money out of range: %1"_s.arg(number, 0, 'g', 17);
    } else if (t.contains(u"DATETIME"_s)) {
        if (kind != SQLITE_INTEGER && kind != SQLITE_FLOAT)
            return u"date column holds no number"_s;
        // Written with a negation so that a NaN, for which both comparisons are false, fails too.
        if (!(number >= kMinDate && number <= kMaxDate))
            return u"date out of range: %1"_s.arg(number, 0, 'g', 17);
    } else if (t.contains(u"YESNO"_s)) {
        const qint64 v = sqlite3_column_int64(s, i);
        // Only the integers 0 and -1 pass; a stored 1, or the text "true", is reported by its
        // text.
        if (kind != SQLITE_INTEGER || (v != 0 && v != -1))
            return u"yes/no column holds %1"_s.arg(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, i))));
    } else if (t.contains(u"DOUBLE"_s)) {
        if (kind != SQLITE_INTEGER && kind != SQLITE_FLOAT)
            return u"number column holds text"_s;
        if (!std::isfinite(number))
            return u"number not finite"_s;
    } else if (t == u"INTEGER"_s) {
        const qint64 v = sqlite3_column_int64(s, i);
        if (kind != SQLITE_INTEGER)
            return u"long column holds %1"_s.arg(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, i))));
        // For example, 2147483648 fails.
        if (v < INT32_MIN || v > INT32_MAX)
            return u"long out of range: %1"_s.arg(v);
    } else if (t.startsWith(u"VARCHAR"_s)) {
        // Counted in UTF-16 units of the decoded text, not in bytes: 255 Cyrillic letters take 510
        // bytes and still pass.
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, i)),
                                               sqlite3_column_bytes(s, i));
        if (text.size() > kMaxText)
            return u"text of %1 characters"_s.arg(text.size());
    }
    return {};
}

} // namespace

DbWatch::DbWatch(QString path) : m_path(std::move(path)) {}

DbWatch::~DbWatch()
{
    // When no check ever opened the file, the handle is null and closing it does nothing.
    sqlite3_close(m_db);
}

// Keys are window class names; TfrmMain and TfrmLoadFromFile share the same register set.
std::optional<std::set<QString>> DbWatch::writable(const QString &window)
{
    // The item register: the list, the card with its lines, the cash desk and the group documents; a
    // new receipt takes the number counter; the card's lookups add clients and the other-data names.
    static const std::set<QString> kRegister = {u"Dvc"_s, u"TMCDoc"_s, u"TMCMv"_s,  u"DvcWrk"_s,
                                                u"Csh"_s, u"DocADt"_s, u"GrpDoc"_s, u"GrpDocRec"_s,
                                                u"Cfg"_s, u"Clnt"_s,   u"ADt"_s};
    static const std::map<QString, std::set<QString>> kRules = {
        {u"TfrmMain"_s, kRegister},
        {u"TfrmAuth"_s, {}},
        {u"TfrmUsrs"_s, {u"Usr"_s, u"UsrSthPrm"_s}},
        // The flat book serves the material and work prices besides the plain books.
        {u"TfrmHdBk"_s,
         {u"Clnt"_s, u"DvcTp"_s, u"Brnd"_s, u"Unt"_s, u"Sts"_s, u"ServTp"_s, u"ADt"_s, u"PrcTMC"_s, u"PrcWrk"_s}},
        {u"TfrmTreeHB"_s, {u"TMC"_s, u"Wrk"_s}},
        // The settings window's fiscal page edits the tax system of each service type.
        {u"TfrmCfg"_s, {u"Cfg"_s, u"ServTp"_s}},
        {u"TfrmFindPrt"_s, {}},
        {u"TfrmPrn"_s, {u"Dvc"_s, u"Csh"_s, u"Cfg"_s}},
        {u"TfrmFPrn"_s, {u"Dvc"_s, u"Csh"_s}},
        {u"TfrmDMDK"_s, {}},
        {u"TfrmLoadFromFile"_s, kRegister},
        {u"TfrmWebCam"_s, {}},
        {u"TfrmAbout"_s, {u"DBInfo"_s}},
    };
    const auto it = kRules.find(window);
    if (it == kRules.end())
        return std::nullopt;
    return it->second;
}

std::optional<DbWatch::Broken> DbWatch::check(const std::set<QString> &windows)
{
    if (!m_db) {
        if (!QFile::exists(m_path))
            return std::nullopt;
        // The error text is read from the handle that the failed open returned.
        if (sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return Broken{u"database"_s, QString::fromUtf8(sqlite3_errmsg(m_db))};
        // Waits up to 2000 ms while the program or the other workstation holds a lock, rather than
        // failing at once as busy.
        sqlite3_busy_timeout(m_db, 2000);
    }
    try {
        {
            // The first row is "ok" when the file is sound; otherwise it names the first problem.
            // The braces end each statement before the next one starts.
            Statement integrity(m_db, u"PRAGMA quick_check"_s);
            if (integrity.step() && integrity.text(0) != u"ok"_s)
                return Broken{u"database"_s, integrity.text(0)};
        }
        for (const auto &link : kLinks) {
            // Each pair is a table and a column: {"TMCMv", "TMCDoc"} counts TMCMv rows whose
            // TMCDoc is NULL. Only NULL is counted, not a key naming a missing row.
            Statement missing(m_db, u"SELECT count(*) FROM %1 WHERE %2 IS NULL"_s.arg(QLatin1StringView(link[0]),
                                                                                      QLatin1StringView(link[1])));
            if (missing.step() && sqlite3_column_int64(missing.get(), 0) != 0)
                return Broken{u"link"_s, u"%1 rows of %2 without %2.%3"_s.arg(sqlite3_column_int64(missing.get(), 0))
                                             .arg(QLatin1StringView(link[0]), QLatin1StringView(link[1]))};
        }
        // What the windows in use may write; a window the rules do not know may write anything.
        std::optional<std::set<QString>> allowed = std::set<QString>{};
        // A union over the windows: {TfrmCfg, TfrmAbout} allows Cfg, ServTp and DBInfo. One
        // unknown window, the empty name included, removes the limit.
        for (const QString &w : windows) {
            const auto tables = writable(w);
            if (!tables) {
                allowed.reset();
                break;
            }
            allowed->insert(tables->begin(), tables->end());
        }
        QStringList tables;
        {
            // Skips SQLite's own tables and names starting with an underscore; ESCAPE is needed
            // because "_" is a LIKE wildcard. Ordered by name, so the first failure is the same
            // from run to run.
            Statement list(m_db, u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                                 "AND name NOT LIKE '\\_%' ESCAPE '\\' ORDER BY name"_s);
            while (list.step())
                tables << list.text(0);
        }
        std::optional<Broken> changed;
        for (const QString &table : std::as_const(tables)) {
            QByteArray hash;
            if (auto broken = checkTable(table, hash))
                return broken;
            const auto before = m_hashes.find(table);
            // A table seen for the first time only has its hash recorded. Only the first forbidden
            // change is kept, and the loop goes on so the other tables' hashes stay current.
            if (before != m_hashes.end() && before->second != hash && allowed && !allowed->contains(table)
                && !changed) {
                QStringList names(windows.begin(), windows.end());
                changed = Broken{u"unchanged"_s, u"%1 changed while %2 was in use"_s.arg(table, names.join(u", "_s))};
            }
            // Stored even after a reported change, so the same change is not reported again at the
            // next call.
            m_hashes[table] = hash;
        }
        return changed;
    } catch (const std::runtime_error &e) {
        return Broken{u"database"_s, QString::fromUtf8(e.what())};
    }
}

void DbWatch::allowLogins(const QString &restricted, const QString &rights)
{
    sqlite3 *db = nullptr;
    // A write connection of its own, so the watch's connection stays read-only.
    if (sqlite3_open_v2(QFile::encodeName(m_path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt *s = nullptr;
        // Touches only Admin and the restricted user. Enabled is set to -1 (Jet's yes), and UsrPrm
        // changes only for the restricted user, through ?1 and ?2.
        if (sqlite3_prepare_v2(db,
                               "UPDATE Usr SET UsrPwd = NULL, Enabled = -1, "
                               "UsrPrm = CASE WHEN UsrNm = ?1 THEN ?2 ELSE UsrPrm END WHERE UsrNm IN ('Admin', ?1)",
                               -1, &s, nullptr)
            == SQLITE_OK) {
            const QByteArray user = restricted.toUtf8(), prm = rights.toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes before the local arrays go out of
            // scope.
            sqlite3_bind_text(s, 1, user.constData(), int(user.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, prm.constData(), int(prm.size()), SQLITE_TRANSIENT);
            sqlite3_step(s);
        }
        // A failed open or prepare is not reported. Finalizing a null statement and closing a null
        // handle do nothing.
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    // What the next check compares with; a broken rule shows again at the next step's check.
    (void)check({QString()});
}

std::optional<DbWatch::Broken> DbWatch::checkTable(const QString &table, QByteArray &hash)
{
    QStringList types;
    {
        // Column 2 of table_info is the declared type, in column order, so types[i] matches column
        // i of the SELECT below.
        Statement info(m_db, u"PRAGMA table_info(\"%1\")"_s.arg(table));
        while (info.step())
            types << info.text(2);
    }
    QCryptographicHash digest(QCryptographicHash::Sha1);
    // Ordered by rowid so the hash does not depend on the order in which SQLite scans the rows.
    Statement rows(m_db, u"SELECT * FROM \"%1\" ORDER BY rowid"_s.arg(table));
    while (rows.step()) {
        for (int i = 0; i < int(types.size()); ++i) {
            // The type first: reading a value converted to another type changes what it reports.
            const int kind = sqlite3_column_type(rows.get(), i);
            if (const QString wrong = outOfRange(types[i], kind, rows.get(), i); !wrong.isEmpty())
                return Broken{u"range"_s, u"%1 column %2: %3"_s.arg(table).arg(i).arg(wrong)};
            const int size = sqlite3_column_bytes(rows.get(), i);
            // SQLite's kinds run from 1 to 5, giving '1' to '5'. The tag keeps NULL apart from
            // empty text, and integer 1 apart from the text "1".
            const char tag = char('0' + kind);
            digest.addData(QByteArrayView(&tag, 1));
            // Blobs are hashed raw; every other kind is hashed as its text form, so a float is
            // hashed by how SQLite renders it.
            if (kind == SQLITE_BLOB)
                digest.addData(QByteArrayView(static_cast<const char *>(sqlite3_column_blob(rows.get(), i)), size));
            else
                digest.addData(
                    QByteArrayView(reinterpret_cast<const char *>(sqlite3_column_text(rows.get(), i)), size));
        }
    }
    // A 20-byte SHA-1 digest, compared with the digest from the previous check.
    hash = digest.result();
    return std::nullopt;
}

} // namespace monkey
