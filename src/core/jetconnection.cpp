#include "core/jetconnection.h"

#include "core/dberrortext.h"
#include "core/schema.h"
#include "db/adodriver.h"
#include "platform/ado/jet/jetprovider.h"
#include "platform/dataset/connection.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kReadOnlySentence =
    u"Программе не разрешено изменять базу данных: файл или его папка доступны только для чтения. Дайте "
    u"пользователю право записи в них и запустите программу снова."_s;

/// What to tell the user about a failed opening of the file at `path`.
struct Advice
{
    QString sentence; ///< what is wrong and what to do; empty: nothing better than the provider's text
    QString detail;   ///< a detail the sentence does not give, in the user's words; empty: none
};

/// A file cut short: the provider counts the bytes it holds and the bytes its header promises.
QString cutShortDetail(const QString &text)
{
    static const QRegularExpression counts(u"ends after (\\d+) of its (\\d+) bytes"_s);
    const QRegularExpressionMatch m = counts.match(text);
    return m.hasMatch() ? u"файл короче, чем должен быть: %1 из %2 байт."_s.arg(m.captured(1), m.captured(2))
                        : QString();
}

Advice adviceFor(const QString &path, const QString &text)
{
    const QFileInfo info(path);
    if (info.isDir())
        return {u"На месте файла базы данных находится папка. Уберите её и положите на это место файл базы "
                u"данных или восстановите его из резервной копии."_s,
                {}};
    if (!info.exists())
        return {u"Файл базы данных не найден. Положите его на это место или восстановите из резервной копии."_s, {}};
    const DbFault fault = dbFaultOf(text);
    switch (fault) {
    case DbFault::Busy:
        return {u"Базу данных сейчас держит другая программа. Дождитесь, пока она закончит работу, и запустите "
                u"программу снова."_s,
                {}};
    case DbFault::ReadOnly: return {kReadOnlySentence, {}};
    case DbFault::NoReadRight:
        return {u"Программе не разрешено читать файл базы данных. Дайте пользователю право чтения и записи и "
                u"запустите программу снова."_s,
                {}};
    default: break;
    }
    if (info.size() == 0)
        return {u"Файл базы данных пуст. Восстановите его из резервной копии."_s, {}};
    if (fault != DbFault::Damaged)
        return {};
    const bool foreign = text.contains(u"Unrecognized database format"_s, Qt::CaseInsensitive)
                         || text.contains(u"not a database"_s, Qt::CaseInsensitive);
    return {u"Файл базы данных повреждён. Восстановите его из резервной копии; если копии нет, обратитесь к "
            u"специалисту, не записывая ничего в этот файл."_s,
            foreign ? u"файл не похож на базу данных этой программы."_s : cutShortDetail(text)};
}

/// The path with no place to break a line: a no-break space for each space, a word joiner after each
/// character a line may break after.
QString unbreakable(const QString &path)
{
    QString out;
    out.reserve(path.size() * 2);
    for (const QChar c : path) {
        out += c == u' ' ? QChar(0x00A0) : c;
        if (c == u'/' || c == u'\\' || c == u'-' || c == u'_' || c == u'.')
            out += QChar(0x2060);
    }
    return out;
}

QString heading(const QString &path)
{
    return u"Не удалось открыть базу данных %1."_s.arg(unbreakable(QDir::toNativeSeparators(path)));
}

} // namespace

void setupJetConnection(dataset::TConnection &connection)
{
    ado::jet::registerJetProvider();
    db::registerAdoDriver();
    connection.Protocol = u"ado"_s;
    connection.SetAutoCommit(false);
    connection.SetTransactIsolationLevel(dbc::TTransactionIsolation::tiNone);
}

void setupJetConnection(dataset::TConnection &connection, const QString &path, const QString &password)
{
    setupJetConnection(connection);
    connection.Database = connectionString(path, password);
}

QString openFailureText(const QString &path, const QString &providerText)
{
    const Advice advice = adviceFor(path, providerText);
    if (advice.sentence.isEmpty()) {
        if (providerText.isEmpty())
            return heading(path);
        // The provider's own words; the path in them stays on one line as in the heading.
        QString detail = providerText;
        detail.replace(path, unbreakable(path));
        return heading(path) + u"\n\n"_s + detail;
    }
    QString text = heading(path) + u"\n\n"_s + advice.sentence;
    if (!advice.detail.isEmpty())
        text += u"\n\nПодробности: "_s + advice.detail;
    return text;
}

QString readFailureText(const QString &what, const QString &providerText)
{
    return what + u"\n\n"_s + dbErrorText(providerText, what);
}

QString notWritableText(const QString &path)
{
    const QFileInfo file(path);
    if (file.isWritable() && QFileInfo(file.absolutePath()).isWritable())
        return {};
    return heading(path) + u"\n\n"_s + kReadOnlySentence;
}
