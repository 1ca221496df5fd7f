/*
 * Sorts a provider's error text into a fault kind by case-insensitive substrings and turns the
 * three kinds a user can act on into sentences. Every other kind falls back to the provider's own
 * text. The checks run in a fixed order, so a text that matches several patterns takes the first
 * kind that matches.
 */
#include "core/dberrortext.h"

#include <QLoggingCategory>

using namespace Qt::Literals::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcDb, "gmr.db")

} // namespace

DbFault dbFaultOf(const QString &providerText)
{
    const auto says = [&providerText](QStringView part) { return providerText.contains(part, Qt::CaseInsensitive); };
    // The resolver found no row by the row's key and the values it was read with.
    if (providerText.startsWith(u"0 record(s) updated."_s))
        return DbFault::ChangedByOther;
    // This check comes before ReadOnly, so a text mentioning both "locked" and "read-only" counts
    // as Busy.
    if (says(u"locked") || says(u"already in use"))
        return DbFault::Busy;
    if (says(u"read-only") || says(u"readonly") || says(u"allow creating files"))
        return DbFault::ReadOnly;
    if (says(u"permission to view"))
        return DbFault::NoReadRight;
    // "Unrecognized database format" counts as damage only when "Access" does not also appear in
    // the text.
    if (says(u"malformed") || says(u"not a database") || (says(u"Unrecognized database format") && !says(u"Access")))
        return DbFault::Damaged;
    return DbFault::Other;
}

QString dbErrorText(const QString &providerText, const QString &where)
{
    // The text is logged before it is classified, so the log also gets texts that are passed to
    // the user unchanged.
    qCInfo(lcDb).noquote() << (where.isEmpty() ? providerText : where + u": "_s + providerText);
    switch (dbFaultOf(providerText)) {
    case DbFault::ChangedByOther:
        return u"Эту запись изменил или удалил другой пользователь, поэтому изменения не сохранены. Данные будут "
               u"перечитаны из базы: проверьте их и при необходимости внесите изменения снова."_s;
    case DbFault::Busy:
        return u"База данных занята: с ней сейчас работает другая программа или другой пользователь. Повторите "
               u"действие через несколько секунд."_s;
    case DbFault::Damaged:
        return u"Файл базы данных повреждён. Закройте программу и восстановите файл из резервной копии; если копии "
               u"нет, обратитесь к специалисту, не записывая ничего в этот файл."_s;
    case DbFault::ReadOnly:
    case DbFault::NoReadRight:
    case DbFault::Other: break;
    }
    return providerText;
}
