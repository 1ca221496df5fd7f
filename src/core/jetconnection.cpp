#include "core/jetconnection.h"

#include "core/schema.h"
#include "db/adodriver.h"
#include "platform/ado/jet/jetprovider.h"
#include "platform/dataset/connection.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kDamaged =
    u"Файл базы данных повреждён. Восстановите его из резервной копии; если копии нет, обратитесь к "
    u"специалисту, не записывая ничего в этот файл."_s;

bool isLocked(const QString &text)
{
    return text.contains(u"locked"_s, Qt::CaseInsensitive) || text.contains(u"already in use"_s, Qt::CaseInsensitive);
}

bool isDamaged(const QString &text)
{
    const auto says = [&text](QStringView part) { return text.contains(part, Qt::CaseInsensitive); };
    return says(u"malformed") || says(u"not a database") || (says(u"Unrecognized database format") && !says(u"Access"));
}

/// The heading, the sentence when there is one, and the provider's text: as the detail after a sentence.
QString failureText(const QString &heading, const QString &sentence, const QString &providerText)
{
    QString text = heading;
    if (!sentence.isEmpty())
        text += u"\n\n"_s + sentence;
    if (!providerText.isEmpty())
        text += (sentence.isEmpty() ? u"\n\n"_s : u"\n\nПодробности: "_s) + providerText;
    return text;
}

/// What to tell the user for a provider's text about the file at `path`; empty when there is nothing
/// better to say than the text itself.
QString whatToDo(const QString &path, const QString &text)
{
    const QFileInfo info(path);
    const auto says = [&text](QStringView part) { return text.contains(part, Qt::CaseInsensitive); };
    if (info.isDir())
        return u"На месте файла базы данных находится папка. Уберите её и положите на это место файл базы "
               u"данных или восстановите его из резервной копии."_s;
    if (!info.exists())
        return u"Файл базы данных не найден. Положите его на это место или восстановите из резервной копии."_s;
    if (isLocked(text))
        return u"Базу данных сейчас держит другая программа. Дождитесь, пока она закончит работу, и запустите "
               u"программу снова."_s;
    if (says(u"read-only") || says(u"readonly") || says(u"allow creating files"))
        return u"Программе не разрешено изменять базу данных: файл или его папка доступны только для чтения. "
               u"Дайте пользователю право записи в них и запустите программу снова."_s;
    if (says(u"permission to view"))
        return u"Программе не разрешено читать файл базы данных. Дайте пользователю право чтения и записи и "
               u"запустите программу снова."_s;
    if (info.size() == 0)
        return u"Файл базы данных пуст. Восстановите его из резервной копии."_s;
    if (isDamaged(text))
        return kDamaged;
    return {};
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
    return failureText(u"Не удалось открыть базу данных %1."_s.arg(unbreakable(QDir::toNativeSeparators(path))),
                       whatToDo(path, providerText), providerText);
}

QString readFailureText(const QString &heading, const QString &providerText)
{
    QString sentence;
    if (isLocked(providerText))
        sentence = u"Базу данных сейчас держит другая программа. Дождитесь, пока она закончит работу, и повторите."_s;
    else if (isDamaged(providerText))
        sentence = kDamaged;
    return failureText(heading, sentence, providerText);
}
