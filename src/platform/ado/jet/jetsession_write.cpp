// The session's checked writes: each INSERT and UPDATE runs in a savepoint, and every row it stores passes
// the pre-update hook, which refuses a value Jet would refuse and notes one Jet would convert.
#include "platform/ado/jet/jetsession.h"

#include "platform/ado/ado.h"
#include "platform/ado/jet/jetsession_p.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace ado::jet {

using namespace cells;

namespace {

const QString kTooSmall = u"The field is too small to accept the amount of data you attempted to add.  "
                          u"Try inserting or pasting less data."_s;

// What a write may not store, found after SQLite's own conversion.
const OleError kMismatchError(kMismatch, kDbCantConvertValue);
const OleError kTooSmallError(kTooSmall, kEFail);
const OleError kFieldOverflowError(u"Numeric field overflow."_s, kDbCantConvertValue);
const OleError kOverflowError(u"Overflow"_s, kDbCantConvertValue);

bool sameValue(sqlite3_value *a, sqlite3_value *b)
{
    if (!a || !b || sqlite3_value_type(a) != sqlite3_value_type(b))
        return false;
    const void *pa = sqlite3_value_blob(a);
    const void *pb = sqlite3_value_blob(b);
    const int size = sqlite3_value_bytes(a);
    return size == sqlite3_value_bytes(b) && (size == 0 || std::memcmp(pa, pb, size_t(size)) == 0);
}

/// The value Jet stores for `value` in a whole-number or Yes/No column when it differs from what SQLite
/// stored (a fraction rounded half to even as CLng rounds, any non-zero truth as -1).
std::optional<qint64> convertedOnStore(JetType type, sqlite3_value *value)
{
    const int storage = sqlite3_value_type(value);
    if (type == JetType::YesNo) {
        if (storage == SQLITE_INTEGER) {
            const qint64 i = sqlite3_value_int64(value);
            return i == 0 || i == -1 ? std::nullopt : std::optional<qint64>(-1);
        }
        if (storage == SQLITE_FLOAT)
            return sqlite3_value_double(value) == 0 ? 0 : -1;
        return std::nullopt;
    }
    if ((type == JetType::Long || type == JetType::Counter) && storage == SQLITE_FLOAT)
        return qint64(std::nearbyint(sqlite3_value_double(value))); // in range: `numberFit` said so
    return std::nullopt;
}

/// Why a column of `type` may not store `value` as SQLite converted it; null when it may.
const OleError *refusal(const ColumnType &type, sqlite3_value *value)
{
    const bool numeric = isNumericJet(type.type) || type.type == JetType::Counter;
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL: return nullptr;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        if (!numeric)
            return nullptr;
        switch (numberFit(type.type, value)) {
        case NumberFit::Fits: return nullptr;
        case NumberFit::TooLarge: return &kFieldOverflowError;
        case NumberFit::Infinite: return &kOverflowError;
        }
        return nullptr;
    case SQLITE_TEXT:
        if (numeric)
            return &kMismatchError;
        if (type.type == JetType::Text) {
            sqlite3_value_text16(value);
            if (sqlite3_value_bytes16(value) / 2 > type.textLength)
                return &kTooSmallError;
        }
        return nullptr;
    default: return numeric ? &kMismatchError : nullptr;
    }
}

} // namespace

int JetSession::runKept(Kept which)
{
    static constexpr const char *kTexts[] = {"BEGIN IMMEDIATE", "SAVEPOINT jet_write", "COMMIT", "RELEASE jet_write"};
    StmtPtr &kept = m_kept[size_t(which)];
    if (!kept) {
        sqlite3_stmt *stmt = nullptr;
        if (const int rc = sqlite3_prepare_v3(m_db, kTexts[size_t(which)], -1, SQLITE_PREPARE_PERSISTENT, &stmt,
                                              nullptr);
            rc != SQLITE_OK)
            return rc;
        kept.reset(stmt);
    }
    const int rc = sqlite3_step(kept.get());
    sqlite3_reset(kept.get());
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

qint64 JetSession::runWrite(Prepared &entry)
{
    sqlite3_stmt *stmt = entry.stmt.get();
    const bool checked = !entry.writeCheck.types.empty();
    // The statement runs inside a savepoint so a value that Jet would refuse (seen by the pre-update
    // hook after SQLite's own conversion) undoes the whole statement. Outside a transaction it is a
    // transaction of its own that takes the write lock first, so a seat that reads and then writes
    // waits for another instead of failing with "busy".
    const bool own = checked && m_transactionLevel == 0;
    const char *undo = own ? "ROLLBACK" : "ROLLBACK TO jet_write; RELEASE jet_write";
    if (checked) {
        if (const int rc = runKept(own ? Kept::Begin : Kept::Savepoint); rc != SQLITE_OK)
            throwSqlite(rc);
    }
    m_writeError = nullptr;
    m_writeFixes.clear();
    m_writeCheck = checked ? &entry.writeCheck : nullptr;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {}
    m_writeCheck = nullptr;
    const qint64 changes = sqlite3_changes64(m_db);
    if (rc == SQLITE_DONE && !m_writeError && !m_writeFixes.empty())
        rc = applyWriteFixes(entry.writeCheck);
    if (rc == SQLITE_DONE && !m_writeError) {
        if (checked && runKept(own ? Kept::Commit : Kept::Release) != SQLITE_OK) {
            const OleError error = mapSqliteError(sqlite3_extended_errcode(m_db),
                                                  QString::fromUtf8(sqlite3_errmsg(m_db)));
            sqlite3_exec(m_db, undo, nullptr, nullptr, nullptr);
            throw error;
        }
        return changes;
    }
    const OleError error = m_writeError ? *m_writeError
                                        : mapSqliteError(sqlite3_extended_errcode(m_db),
                                                         QString::fromUtf8(sqlite3_errmsg(m_db)));
    sqlite3_reset(stmt);
    if (checked)
        sqlite3_exec(m_db, undo, nullptr, nullptr, nullptr);
    throw error;
}

int JetSession::applyWriteFixes(const WriteCheck &check)
{
    const QString table = QString::fromUtf8(check.table).replace(u'"', u"\"\""_s);
    for (const WriteFix &fix : m_writeFixes) {
        const QString column = QString(check.names[size_t(fix.column)]).replace(u'"', u"\"\""_s);
        const QByteArray sql =
            (u"UPDATE \""_s + table + u"\" SET \""_s + column + u"\" = ?1 WHERE rowid = ?2"_s).toUtf8();
        sqlite3_stmt *raw = nullptr;
        if (const int rc = sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &raw, nullptr); rc != SQLITE_OK)
            return rc;
        const StmtPtr stmt(raw);
        sqlite3_bind_int64(raw, 1, fix.value);
        sqlite3_bind_int64(raw, 2, fix.rowid);
        if (const int rc = sqlite3_step(raw); rc != SQLITE_DONE)
            return rc;
    }
    m_writeFixes.clear();
    return SQLITE_DONE;
}

// Every row a checked write stores passes here after SQLite's own conversion, whatever made its
// values: parameters, literals, expressions, defaults, the next auto-number.
void JetSession::preupdateHook(void *self, sqlite3 *db, int op, const char *dbName, const char *table, qint64,
                               qint64 newKey)
{
    auto *session = static_cast<JetSession *>(self);
    const WriteCheck *check = session->m_writeCheck;
    if (!check || session->m_writeError || (op != SQLITE_INSERT && op != SQLITE_UPDATE)
        || sqlite3_stricmp(dbName, "main") != 0 || sqlite3_stricmp(table, check->table.constData()) != 0)
        return;
    const int count = std::min(sqlite3_preupdate_count(db), int(check->types.size()));
    for (int i = 0; i < count; ++i) {
        const ColumnType &type = check->types[size_t(i)];
        if (!isNumericJet(type.type) && type.type != JetType::Counter && type.type != JetType::Text)
            continue;
        sqlite3_value *value = nullptr;
        if (sqlite3_preupdate_new(db, i, &value) != SQLITE_OK || !value)
            continue;
        const OleError *problem = refusal(type, value);
        const auto converted = problem ? std::nullopt : convertedOnStore(type.type, value);
        if (!problem && !converted)
            continue;
        // An update leaves alone what another tool stored in a column it does not touch.
        sqlite3_value *old = nullptr;
        if (op == SQLITE_UPDATE && sqlite3_preupdate_old(db, i, &old) == SQLITE_OK && sameValue(old, value))
            continue;
        if (converted) {
            session->m_writeFixes.push_back({newKey, i, *converted});
            continue;
        }
        session->m_writeError = problem;
        return;
    }
}

} // namespace ado::jet
