#include "core/jetconnection.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

/// The text as a person reads it: the no-break spaces and word joiners that keep a path whole are left out.
QString asRead(QString text)
{
    text.remove(QChar(0x2060));
    return text.replace(QChar(0x00A0), u' ');
}

// The failures a user can mend get a sentence saying what is wrong and what to do, and a detail only
// where the sentence does not say it all, both in the user's words. Anything else shows the provider's
// text under the heading.
TEST(OpenFailureText, SaysWhatIsWrongAndWhatToDo)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"gmr.mdb"_s);
    const QString folder = dir.filePath(u"folder.mdb"_s);
    const QString empty = dir.filePath(u"empty.mdb"_s);
    const QString missing = dir.filePath(u"none.mdb"_s);
    writeFile(file, QByteArray(8192, 'x'));
    writeFile(empty, {});
    ASSERT_TRUE(QDir().mkdir(folder));
    struct Case
    {
        const char *name;
        QString path;
        QString provider;
        QString sentence; ///< empty: none
        QString detail;   ///< empty: none
    };
    const QString damaged = u"Файл базы данных повреждён."_s;
    const QString busy = u"Базу данных сейчас держит другая программа."_s;
    const QString readOnly = u"Программе не разрешено изменять базу данных"_s;
    const QString foreign = u"файл не похож на базу данных этой программы."_s;
    const Case cases[] = {
        {"folder",
         folder,
         u"Could not find file '%1'."_s.arg(folder),
         u"На месте файла базы данных находится папка."_s,
         {}},
        {"missing", missing, u"Could not find file '%1'."_s.arg(missing), u"Файл базы данных не найден."_s, {}},
        {"empty", empty, u"Unrecognized database format '%1'."_s.arg(empty), u"Файл базы данных пуст."_s, {}},
        {"malformed", file, u"database disk image is malformed"_s, damaged, {}},
        {"cut short", file, u"database disk image is malformed: the file '%1' ends after 100 of its 4096 bytes"_s,
         damaged, u"файл короче, чем должен быть: 100 из 4096 байт."_s},
        {"not a database", file, u"Unrecognized database format '%1'."_s.arg(file), damaged, foreign},
        {"damaged header", file, u"file is not a database"_s, damaged, foreign},
        {"in use", file, u"Could not use '%1'; file already in use."_s.arg(file), busy, {}},
        {"locked", file, u"Could not update; currently locked."_s, busy, {}},
        {"read-only", file, u"tbCfg: Cannot update.  Database or object is read-only."_s, readOnly, {}},
        {"folder not writable",
         file,
         u"Cannot update.  The folder of the database does not allow creating files; you need permission to write "
         u"to it."_s,
         readOnly,
         {}},
        {"wrong password", file, u"Not a valid password."_s, {}, {}},
        {"Access file",
         file,
         u"Unrecognized database format '%1'. The file is an Access (Jet) database; convert it to this program's "
         u"format first."_s.arg(file),
         {},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = asRead(openFailureText(c.path, c.provider));
        const QString heading = u"Не удалось открыть базу данных %1."_s.arg(QDir::toNativeSeparators(c.path));
        if (c.sentence.isEmpty()) {
            EXPECT_EQ(text, heading + u"\n\n"_s + c.provider);
            continue;
        }
        EXPECT_TRUE(text.startsWith(heading + u"\n\n"_s + c.sentence)) << text.toStdString();
        const QString below = text.mid(heading.size());
        EXPECT_FALSE(below.contains(QRegularExpression(u"[A-Za-z]"_s))) << text.toStdString();
        if (c.detail.isEmpty())
            EXPECT_EQ(below.count(u"\n\n"_s), 1) << text.toStdString();
        else
            EXPECT_TRUE(text.endsWith(u".\n\nПодробности: "_s + c.detail)) << text.toStdString();
    }
}

// A long path is one unbreakable run, in the heading and in a provider's text below it, so the box
// widens for it instead of breaking it at a slash, a hyphen or a space.
TEST(OpenFailureText, APathHasNoLineBreakOpportunity)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"Мои документы/gmr-2025_копия/данные.v2"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + u"/gmr.mdb"_s;
    writeFile(path, QByteArray(8192, 'x'));
    const QString text = openFailureText(
        path, u"Unrecognized database format '%1'. The file is an Access (Jet) database; convert it to this "
              u"program's format first."_s.arg(path));
    const QStringList lines = text.split(u'\n');
    ASSERT_EQ(lines.size(), 3) << text.toStdString();
    for (const QString &line : {lines.at(0), lines.at(2)}) {
        SCOPED_TRACE(line.toStdString());
        const qsizetype start = line.indexOf(u'/');
        ASSERT_GT(start, 0);
        const qsizetype end = line.lastIndexOf(u"mdb"_s) + 3;
        EXPECT_EQ(asRead(line.mid(start, end - start)), path);
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, line);
        for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary())
            EXPECT_FALSE(at > start && at < end) << "a line may break at " << at;
        // The words before the path still wrap.
        breaks.toStart();
        EXPECT_LT(breaks.toNextBoundary(), start);
    }
}

} // namespace

// A read of the open database that fails says what failed; a lock and damage each get their sentence in
// place of the provider's words, any other text stands as it is.
TEST(ReadFailureText, SaysWhatFailedAndWhatToDoForALockOrDamage)
{
    struct Case
    {
        const char *name;
        QString provider;
        QString sentence; ///< empty: none
    };
    const Case cases[] = {
        {"locked", u"Could not update; currently locked."_s, u"База данных занята"_s},
        {"malformed", u"database disk image is malformed"_s, u"Файл базы данных повреждён."_s},
        {"other", u"Disk I/O error."_s, {}},
    };
    const QString heading = u"Не удалось открыть карточку изделия."_s;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = readFailureText(heading, c.provider);
        EXPECT_TRUE(text.startsWith(heading + u"\n\n"_s)) << text.toStdString();
        if (c.sentence.isEmpty()) {
            EXPECT_EQ(text, heading + u"\n\n"_s + c.provider);
        } else {
            EXPECT_TRUE(text.contains(u"\n\n"_s + c.sentence)) << text.toStdString();
            EXPECT_FALSE(text.contains(c.provider)) << text.toStdString();
        }
    }
}
