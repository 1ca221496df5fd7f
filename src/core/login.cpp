/*
 * Checks, builds and upgrades stored user passwords and validates rights text. An Argon2id hash is
 * recognised by its prefix, a legacy plain text is matched verbatim and then replaced by its hash
 * through RehashUsrPwd.
 */
#include "core/login.h"

#include "platform/ado/jet/jetpassword.h"
#include "platform/base/dberror.h"
#include "platform/dataset/query.h"

#include <algorithm>

bool IsUsrPwdHash(const QString &stored)
{
    return stored.startsWith(QLatin1StringView("$argon2id$"));
}

TPwdMatch MatchUsrPwd(const QString &stored, const QString &typed)
{
    // An empty stored value means no password at all.
    if (stored.isEmpty())
        return typed.isEmpty() ? TPwdMatch::Match : TPwdMatch::NoMatch;
    if (IsUsrPwdHash(stored))
        return ado::jet::verifyPassword(stored, typed) ? TPwdMatch::Match : TPwdMatch::NoMatch;
    // Compared case-sensitively, exactly as typed.
    return stored == typed ? TPwdMatch::MatchLegacyPlain : TPwdMatch::NoMatch;
}

QString MakeUsrPwd(const QString &typed)
{
    return typed.isEmpty() ? QString() : ado::jet::hashPassword(typed);
}

bool RehashUsrPwd(dataset::TConnection &connection, const QVariant &usrId, const QString &plain)
{
    try {
        dataset::TQuery update(QStringLiteral("qrRehash"));
        update.SetConnection(&connection);
        // Only while the plain text is still stored: a password changed meanwhile is not overwritten.
        update.SQL = {QStringLiteral("UPDATE Usr SET UsrPwd = :pHash WHERE UsrID = :pID AND UsrPwd = :pPlain")};
        update.ParamByName(QStringLiteral("pHash")).Value = MakeUsrPwd(plain);
        update.ParamByName(QStringLiteral("pID")).Value = usrId;
        update.ParamByName(QStringLiteral("pPlain")).Value = plain;
        // One changed row means the hash replaced the plain text; zero when the user is gone or
        // the password already changed.
        return update.ExecSQL() == 1;
    } catch (const dbc::DbError &) {
        return false; // the login goes on with the plain password; the next one tries again
    }
}

bool IsValidUsrPrmText(const QString &text)
{
    // Hex pairs form bytes, so an odd length fails; empty text passes because all_of over nothing
    // is true.
    if (text.size() % 2 != 0)
        return false;
    return std::all_of(text.begin(), text.end(), IsHexDigit);
}
