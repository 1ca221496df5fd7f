#include "core/dberrortext.h"

#include <QLoggingCategory>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

/// The messages of the "gmr.db" category while alive; the others go on to the handler in place.
class DbLog
{
public:
    DbLog()
    {
        s_self = this;
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (QLatin1StringView(context.category) == "gmr.db"_L1)
                s_self->lines.append(text);
            else
                s_self->m_previous(type, context, text);
        });
    }
    ~DbLog() { qInstallMessageHandler(m_previous); }
    DbLog(const DbLog &) = delete;
    DbLog &operator=(const DbLog &) = delete;

    QStringList lines;

private:
    static inline DbLog *s_self = nullptr;
    QtMessageHandler m_previous = nullptr;
};

// The failures a user meets after the start are told in the user's words, each with what to do; any
// other text is shown as it is. The provider's text goes to the log either way.
TEST(DbErrorText, KnownFailuresInTheUsersWordsAndEveryTextLogged)
{
    struct Case
    {
        const char *name;
        QString provider;
        QString starts; ///< empty: the text unchanged
        QString advice;
    };
    const Case cases[] = {
        {"row deleted by another seat", u"0 record(s) updated. Only one record should have been updated."_s,
         u"Эту запись изменил или удалил другой пользователь"_s, u"перечитаны из базы"_s},
        {"busy behind another's lock", u"Could not update; currently locked."_s, u"База данных занята"_s,
         u"Повторите действие"_s},
        {"damaged page", u"database disk image is malformed"_s, u"Файл базы данных повреждён."_s,
         u"восстановите файл из резервной копии"_s},
        {"not a database", u"file is not a database"_s, u"Файл базы данных повреждён."_s, {}},
        {"two rows updated is no one else's change",
         u"2 record(s) updated. Only one record should have been updated."_s,
         {},
         {}},
        {"required value", u"You must enter a value in the 'LSts' field."_s, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DbLog log;
        const QString text = dbErrorText(c.provider, u"tbUsr"_s);
        if (c.starts.isEmpty()) {
            EXPECT_EQ(text, c.provider);
        } else {
            EXPECT_TRUE(text.startsWith(c.starts)) << text.toStdString();
            EXPECT_TRUE(text.contains(c.advice)) << text.toStdString();
            EXPECT_FALSE(text.contains(QRegularExpression(u"[A-Za-z]"_s))) << text.toStdString();
        }
        EXPECT_EQ(log.lines, QStringList{u"tbUsr: "_s + c.provider});
    }
}

} // namespace
