/*
 * Covers the file-dialog layer in three parts. qtFileFilter turns "name|patterns" filter strings
 * into Qt's "name (patterns);;..." form. FakeFileDialogs answers openFiles, saveFile, openFile and
 * folder from a queue of scripted answers, records each request, and sends misuse to the
 * fake-misuse handler. QtFileDialogs is shown for real to check that MissingQtWords fills in
 * Russian words Qt lacks and that the detail columns fit their texts.
 */
#include "platform/gui/fakefiledialogs.h"
#include "platform/gui/fakemisuse.h"
#include "platform/gui/missingwords.h"
#include "platform/gui/qtfiledialogs.h"
#include "support/guifakes.h"
#include "support/widgettest.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(QtFileFilter, TurnsThePipeFormIntoQtFilters)
{
    struct Case
    {
        const char *name;
        QString in;
        QString want;
    };
    // "*.*" becomes "*", semicolon-separated patterns become space-separated, entries are joined
    // with ";;", and an entry already in Qt form is kept as it is.
    const Case cases[] = {
        {"every file", u"Any file|*.*"_s, u"Any file (*)"_s},
        {"one pattern", u"CSV text file|*.csv"_s, u"CSV text file (*.csv)"_s},
        {"parentheses in the name", u"Icon(16x16)|*.ico"_s, u"Icon(16x16) (*.ico)"_s},
        {"several patterns and entries", u"Pictures|*.jpg;*.bmp;*.png|Any file|*.*"_s,
         u"Pictures (*.jpg *.bmp *.png);;Any file (*)"_s},
        {"extension filter of a save dialog", u".jpg|*.jpg"_s, u".jpg (*.jpg)"_s},
        {"already in Qt form", u"Images (*.png *.jpg)"_s, u"Images (*.png *.jpg)"_s},
        {"empty", QString(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gui::qtFileFilter(c.in), c.want);
    }
}

TEST(FakeFileDialogs, AnswersEachKindFromTheScript)
{
    test::GuiFakes fakes;
    // Answers are used in the order the dialogs are asked: a list for openFiles, a path for
    // saveFile, a cancel that makes openFile return nullopt, and a path for folder.
    fakes.files.answer(QStringList{u"/tmp/a.jpg"_s, u"/tmp/b.pdf"_s});
    fakes.files.answer(u"/tmp/out/Справка.csv"_s);
    fakes.files.cancel();
    fakes.files.answer(u"/opt/Gildmore"_s);

    EXPECT_EQ(gui::files().openFiles(nullptr, {.filter = u"Any file|*.*"_s}),
              QStringList({u"/tmp/a.jpg"_s, u"/tmp/b.pdf"_s}));
    EXPECT_EQ(gui::files().saveFile(nullptr, {.filter = u"CSV text file|*.csv"_s, .defaultSuffix = u".csv"_s}),
              u"/tmp/out/Справка.csv"_s);
    EXPECT_EQ(gui::files().openFile(nullptr, {.title = u"Select icon file (16x16)"_s}), std::nullopt);
    EXPECT_EQ(gui::files().folder(nullptr, {.title = u"Папка Gildmore"_s}), u"/opt/Gildmore"_s);

    const auto &shown = fakes.files.shown();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[1].kind, gui::FakeFileDialogs::Kind::SaveFile);
    EXPECT_EQ(shown[1].dialog.defaultSuffix, u".csv"_s);
    EXPECT_EQ(shown[2].dialog.title, u"Select icon file (16x16)"_s);
    EXPECT_EQ(shown[3].kind, gui::FakeFileDialogs::Kind::Folder);
}

TEST(FakeFileDialogs, ReportsUnscriptedDialogAndSeveralFilesForOne)
{
    gui::FakeFileDialogs fake;
    QStringList reported;
    // Reports are collected rather than failing the test, and the earlier handler is put back
    // before the checks.
    const auto previous = gui::setFakeMisuseHandler([&](const QString &m) { reported << m; });

    // With nothing scripted, openFiles returns an empty list and reports. A two-file answer given
    // to openFile is also reported and yields nullopt. Each report names the dialog's title.
    EXPECT_TRUE(fake.openFiles(nullptr, {.title = u"Добавить файл"_s}).isEmpty());
    fake.answer(QStringList{u"/a"_s, u"/b"_s});
    EXPECT_EQ(fake.openFile(nullptr, {.title = u"Загрузить фото"_s}), std::nullopt);

    gui::setFakeMisuseHandler(previous);
    ASSERT_EQ(reported.size(), 2);
    EXPECT_TRUE(reported[0].contains(u"Добавить файл"_s));
    EXPECT_TRUE(reported[1].contains(u"Загрузить фото"_s));
}

// The file dialog speaks Russian where the system's Qt catalogue is silent: the type of a folder and the
// units of a size, also with no language set for the process.
TEST(QtFileDialogs, NameFoldersAndSizesInRussianAndShowThemWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"sub"_s));
    QFile file(dir.filePath(u"a.bin"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(3000, 'x'));
    file.close();
    const QLocale previous;
    // The default locale and the translator are set for the whole process, so both are restored
    // once the dialog has closed.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    gui::MissingQtWords words;
    QCoreApplication::installTranslator(&words);

    QString folderType, fileSize;
    const test::ModalAction look([&](QWidget *modal) {
        auto *view = modal->findChild<QTreeView *>(u"treeView"_s);
        ASSERT_TRUE(view);
        const QAbstractItemModel *model = view->model();
        // Finds the row whose name matches exactly and returns its text in the given column. Until
        // the row is listed, it returns an empty string.
        const auto text = [&](const QString &name, int column) {
            const QModelIndexList found = model->match(model->index(0, 0, view->rootIndex()), Qt::DisplayRole, name, 1,
                                                       Qt::MatchExactly);
            return found.isEmpty() ? QString() : found.front().siblingAtColumn(column).data().toString();
        };
        // The model lists the folder on a thread of its own.
        for (QDeadlineTimer listed(5000);
             (text(u"a.bin"_s, 1).isEmpty() || text(u"sub"_s, 2).isEmpty()) && !listed.hasExpired();)
            QTest::qWait(20);
        folderType = text(u"sub"_s, 2);
        fileSize = text(u"a.bin"_s, 1);
        // The detail columns show their texts whole.
        const QFontMetrics metrics(view->font());
        for (int column = 1; column < view->header()->count(); ++column)
            for (const QString &name : {u"a.bin"_s, u"sub"_s})
                EXPECT_GT(view->header()->sectionSize(column), metrics.horizontalAdvance(text(name, column)))
                    << "column " << column << " of " << name.toStdString();
        qobject_cast<QDialog *>(modal)->reject();
    });
    gui::FileDialog d;
    d.title = u"Открыть"_s;
    d.directory = dir.path();
    gui::QtFileDialogs().openFile(nullptr, d);

    QCoreApplication::removeTranslator(&words);
    QLocale::setDefault(previous);
    EXPECT_EQ(folderType, u"Папка"_s);
    EXPECT_FALSE(fileSize.contains(u"KiB"_s) || fileSize.contains(u"KB"_s)) << fileSize.toStdString();
    // 3000 bytes is about 2.93 KiB, so with the Russian decimal comma the size begins with "2,9".
    // It must also carry neither English unit.
    EXPECT_TRUE(fileSize.startsWith(u"2,9"_s)) << fileSize.toStdString();
}
