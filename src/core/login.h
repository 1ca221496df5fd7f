#pragma once

#include "core/usrprm.h"

#include <QString>
#include <QVariant>

namespace dataset {
class TConnection;
}

/// The built-in user, who always logs in with fixed rights and cannot be renamed, disabled or deleted.
inline const QString kAdminUsr = QStringLiteral("Admin");

/// How a typed password compares with a stored `Usr.UsrPwd`.
enum class TPwdMatch {
    NoMatch,
    Match,
    MatchLegacyPlain, ///< matched a plain text of an earlier installation: store its hash instead
};

/// Empty stored value: no password, only an empty text matches; an Argon2id hash: the typed text's hash
/// with its salt; anything else is a legacy plain password that must equal the typed text exactly.
TPwdMatch MatchUsrPwd(const QString &stored, const QString &typed);
/// Whether a stored value is in the hashed form (so never a legacy plain password).
bool IsUsrPwdHash(const QString &stored);
/// The value to store for a typed password: "" (no password) for "", otherwise a fresh Argon2id hash.
/// Throws dbc::DbError when hashing fails.
QString MakeUsrPwd(const QString &typed);
/// Stores the hash of `plain` for user `usrId` whose stored password is still that plain text. Best effort:
/// false, and nothing shown, when the database refuses the write (a read-only file); the next login with
/// the plain password tries again.
bool RehashUsrPwd(dataset::TConnection &connection, const QVariant &usrId, const QString &plain);
/// A rights text a login accepts: empty, or an even number of hexadecimal digits (longer than the
/// bitmap is fine, the extra bytes are ignored).
bool IsValidUsrPrmText(const QString &text);
