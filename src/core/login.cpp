#include "core/login.h"

#include "platform/ado/jet/jetpassword.h"

bool IsUsrPwdHash(const QString &stored)
{
    return stored.startsWith(QLatin1StringView("$argon2id$"));
}

TPwdMatch MatchUsrPwd(const QString &stored, const QString &typed)
{
    if (stored.isEmpty())
        return typed.isEmpty() ? TPwdMatch::Match : TPwdMatch::NoMatch;
    if (IsUsrPwdHash(stored))
        return ado::jet::verifyPassword(stored, typed) ? TPwdMatch::Match : TPwdMatch::NoMatch;
    return stored == typed ? TPwdMatch::MatchLegacyPlain : TPwdMatch::NoMatch;
}

QString MakeUsrPwd(const QString &typed)
{
    return typed.isEmpty() ? QString() : ado::jet::hashPassword(typed);
}

bool IsValidUsrPrmText(const QString &text)
{
    if (text.size() % 2 != 0)
        return false;
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    }
    return true;
}
