/*
 * Tests TUpdateRun over an Installation folder. The checks must refuse an update and leave
 * everything alone, and the lock must keep gmr from starting during a run. The database statements
 * and the rights migration run in one transaction, and a journal lets an interrupted run be
 * finished by the next one. Report templates are replaced and patched. Failures are injected
 * through onStep, which either throws at a chosen step or, in a forked child, kills the process
 * there. The file-scope fsync, linkat and rename stand in front of the C library's to record the
 * order in which the run's writes reach the disk while g_disk.recording is set.
 */
#include "core/dbpassword.h"
#include "updater/installation.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include <csignal>
#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace test;

namespace {

// The fixture is itself the Installation, so each test works with a fresh folder and uses dir,
// release, run() and the recorded log, boxes and steps directly.
class UpdateRunTest : public ::testing::Test, public Installation
{
};

} // namespace

TEST_F(UpdateRunTest, ReplacesTheProgramWithAFolderTypedWithOrWithoutItsFinalSlash)
{
    // The old program is written back on each pass, because the first pass replaced it.
    for (const bool slash : {false, true}) {
        SCOPED_TRACE(slash ? "with /" : "without /");
        writeAll(dir + u"gmr"_s, oldProgram);
        // tmp.path() has no final slash while `dir` has one. The log line below names the file
        // with the slash either way, so both spellings reach the same file.
        const QString folder = slash ? dir : tmp.path();
        EXPECT_EQ(run(folder), TUpdateOutcome::Completed);
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(
            log, (QStringList{u"Проверка текущей версии Gildmore..."_s, u"Обновление файла %1gmr... - OK"_s.arg(dir)}));
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, gui::BoxKind::Information);
        EXPECT_EQ(shown[0].caption, u"Обновление завершено."_s);
        EXPECT_EQ(shown[0].text, u"Обновление прошло успешно!"_s);
        EXPECT_EQ(readAll(dir + u"gmr"_s), newProgram);
        EXPECT_TRUE(QFileInfo(dir + u"gmr"_s).isExecutable());
        // The old program was executable for its owner only. The replacement must also be
        // executable for others.
        EXPECT_EQ(QFile::permissions(dir + u"gmr"_s) & QFileDevice::ExeOther, QFileDevice::ExeOther);
        EXPECT_EQ(strayFiles(), QStringList());
    }
}

// Each case starts from its own fresh Installation, breaks one thing, and expects the same
// outcome. That is one warning box, exit code 1, only the first log line, a program file unchanged
// byte for byte, and no leftover file named after gmr.
TEST(UpdateRun, RefusesWithItsMessagesAndLeavesTheInstallationAlone)
{
    struct Case
    {
        const char *name;
        std::function<void(Installation &)> arrange;
        TUpdateOutcome outcome;
        QString text; // {typed}: the folder as typed; {dir}: the program folder
    };
    // The fixed start of the version-mismatch message. Each case appends the version it found, or
    // nothing, and then ">!".
    const QString versionText =
        u"Это обновление применяется к версии \n<2025.3.13.1504, 2025.5.16.956>, \nа обнаружена версия \n<"_s;
    const Case cases[] = {
        {"missing program", [](Installation &t) { QFile::remove(t.dir + u"gmr"_s); }, TUpdateOutcome::BackToFolder,
         u"В папке {typed} программа не найдена!"_s},
        {"program is a folder",
         [](Installation &t) {
             QFile::remove(t.dir + u"gmr"_s);
             // A directory in the program's place counts as no program, the same as a missing
             // file.
             QDir(t.dir).mkdir(u"gmr"_s);
         },
         TUpdateOutcome::BackToFolder, u"В папке {typed} программа не найдена!"_s},
        {"already updated", [](Installation &t) { writeAll(t.dir + u"gmr"_s, fakeProgram({kNew})); },
         TUpdateOutcome::Ended, versionText + kNew + u">!"_s},
        {"no version block", [](Installation &t) { writeAll(t.dir + u"gmr"_s, "#!/bin/sh\n"); }, TUpdateOutcome::Ended,
         versionText + u">!"_s},
        {"a later translation wins",
         [](Installation &t) {
             // Of two translations, the later one's version is read. 2024.1.1.1 is reported and
             // refused even though the first translation carries the accepted kOld.
             writeAll(t.dir + u"gmr"_s, fakeProgram({kOld, u"2024.1.1.1"_s}));
         },
         TUpdateOutcome::Ended, versionText + u"2024.1.1.1>!"_s},
        {"no database", [](Installation &t) { QFile::remove(t.dir + u"gmr.mdb"_s); }, TUpdateOutcome::BackToFolder,
         u"Неизвестная БД: {dir}gmr.mdb"_s},
        {"not a database",
         [](Installation &t) {
             QFile::remove(t.dir + u"gmr.mdb"_s);
             // A file that exists but is not a database reads as an unknown database, like a
             // missing one.
             writeAll(t.dir + u"gmr.mdb"_s, QByteArray(4096, 'x'));
         },
         TUpdateOutcome::BackToFolder, u"Неизвестная БД: {dir}gmr.mdb"_s},
        {"wrong password",
         [](Installation &t) {
             QFile::remove(t.dir + u"gmr.mdb"_s);
             createDatabaseFile(t.dir + u"gmr.mdb"_s, u"секрет"_s);
             // The setting holds the encoded form of a different password, so opening fails and is
             // reported as an unknown database.
             t.passwordSetting = EncodeStr(u"другой"_s);
         },
         TUpdateOutcome::BackToFolder, u"Неизвестная БД: {dir}gmr.mdb"_s},
        {"other database version",
         [](Installation &t) { runJetSql(t.db(), u"UPDATE DBInfo SET DBVer = '20990101'"_s, {}); },
         TUpdateOutcome::Ended,
         u"Это обновление применяется к БД версии <20230228>, а обнаружена версия <20990101>!"_s},
        {"gmr running", [](Installation &t) { ASSERT_TRUE(t.gmr.tryLock(t.dir, TRunLock::Mode::Shared)); },
         TUpdateOutcome::BackToFolder,
         u"Невозможно обновить файл <{dir}gmr>!\nЗавершите работу всех копий программы и попробуйте еще раз."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Installation t;
        c.arrange(t);
        // `before` is read after arrange, so the "already updated" case compares against the
        // program it wrote itself.
        const QByteArray before = readAll(t.dir + u"gmr"_s);
        const QString typed = t.tmp.path();
        EXPECT_EQ(t.run(typed), c.outcome);
        EXPECT_EQ(t.exitCode, 1);
        ASSERT_EQ(t.shown.size(), 1u);
        EXPECT_EQ(t.shown[0].kind, gui::BoxKind::Warning);
        EXPECT_EQ(t.shown[0].caption, kErr);
        EXPECT_EQ(t.shown[0].text, QString(c.text).replace(u"{typed}"_s, typed).replace(u"{dir}"_s, t.dir));
        EXPECT_EQ(t.log, QStringList{u"Проверка текущей версии Gildmore..."_s});
        EXPECT_EQ(readAll(t.dir + u"gmr"_s), before);
        // Only files named after gmr are checked, which catches staged copies or backups of the
        // program left beside it.
        EXPECT_EQ(t.strayFiles().filter(u"gmr"_s), QStringList());
    }
}

TEST_F(UpdateRunTest, HoldsGmrsLockForTheWholeRunAndReleasesIt)
{
    release.UpdateDB = true;
    std::vector<bool> gmrCouldStart;
    // At every reported step, a fresh lock stands for a gmr trying to start. Every one of those
    // attempts must fail.
    onStep = [&](TUpdateStep) {
        TRunLock gmr;
        gmrCouldStart.push_back(gmr.tryLock(dir, TRunLock::Mode::Shared));
    };
    EXPECT_EQ(run(dir), TUpdateOutcome::Completed);
    EXPECT_EQ(gmrCouldStart, std::vector<bool>(steps.size(), false));
    // At least three steps must be seen, so the all-false check above cannot pass on an empty
    // list.
    EXPECT_GE(steps.size(), 3u);
    TRunLock gmr;
    // Once the run returns, the lock is released and gmr could start again.
    EXPECT_TRUE(gmr.tryLock(dir, TRunLock::Mode::Shared));
}

TEST_F(UpdateRunTest, ARetryAfterGmrClosedGoesThrough)
{
    {
        TRunLock gmr;
        ASSERT_TRUE(gmr.tryLock(dir, TRunLock::Mode::Shared));
        // The first run is refused while the lock is held. Leaving the scope releases it, and the
        // retry must go through with nothing left over from the refusal blocking it.
        EXPECT_EQ(run(dir), TUpdateOutcome::BackToFolder);
    }
    EXPECT_EQ(run(dir), TUpdateOutcome::Completed);
    EXPECT_EQ(readAll(dir + u"gmr"_s), newProgram);
}

// Each case injects a failure before the commit, either by throwing at a step or through a
// statement that fails. The database, the user rights and blk2.lrf are all in play, and all must
// read back as they were.
TEST_F(UpdateRunTest, AFailureBeforeTheCommitLeavesEverythingAsItWas)
{
    release.UpdateDB = true;
    release.MigrateUsrPrm = true;
    release.PatchReports = true;
    // The statement sets UChkDt, so UChkDt reading `<null>` afterwards shows its effect was rolled
    // back.
    release.DBUpdateSQL = {{u"UPDATE DBInfo SET DBVer = \"20230228\", UChkDt = #2026-01-02#"_s}, {}};
    struct Case
    {
        const char *name;
        std::optional<TUpdateStep> failAt;
        QString badStatement;
    };
    const Case cases[] = {
        {"after the checks", TUpdateStep::Checked, {}},
        {"after staging the program", TUpdateStep::ProgramStaged, {}},
        {"after the backups", TUpdateStep::BackupsMade, {}},
        {"after updating the database's copy", TUpdateStep::DatabaseStaged, {}},
        {"in a statement", std::nullopt, u"UPDATE NoSuchTable SET X = 1"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(dir + u"gmr"_s, oldProgram);
        // Admin's rights are reset on each pass to a value that the migration would change.
        runJetSql(db(), u"UPDATE Usr SET UsrPrm = '00000000001F' WHERE UsrNm = 'Admin'"_s, {});
        // A template holding the text that the patch rewrites, so a patch that was not undone
        // would show.
        writeAll(dir + u"blk2.lrf"_s, "x (скидка - y");
        // The lists are reset to the single good statement, dropping the bad one an earlier case
        // appended.
        release.DBUpdateSQL[1] = {};
        release.DBUpdateSQL[0].resize(1);
        if (!c.badStatement.isEmpty())
            release.DBUpdateSQL[0].append(c.badStatement);
        onStep = [&](TUpdateStep step) {
            // The exception stands for a failure at that step. Its message becomes the box text,
            // which is checked below.
            if (c.failAt && step == *c.failAt)
                throw std::runtime_error("disk gone");
        };
        EXPECT_EQ(run(dir), TUpdateOutcome::Ended);
        EXPECT_EQ(exitCode, 1);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, kErr);
        EXPECT_FALSE(shown[0].text.isEmpty());
        // Only the injected failures have a known text. A failing statement's text comes from the
        // database provider.
        if (c.failAt) {
            EXPECT_EQ(shown[0].text, u"disk gone"_s);
        }
        EXPECT_EQ(readAll(dir + u"gmr"_s), oldProgram);
        EXPECT_TRUE(QFileInfo(dir + u"gmr"_s).isExecutable());
        EXPECT_EQ(scalar(u"SELECT UsrPrm FROM Usr WHERE UsrNm = 'Admin'"_s), u"00000000001F"_s);
        EXPECT_EQ(scalar(u"SELECT UChkDt FROM DBInfo"_s), u"<null>"_s);
        EXPECT_EQ(readAll(dir + u"blk2.lrf"_s), QByteArray("x (скидка - y"));
        EXPECT_EQ(strayFiles().filter(u"gmr"_s), QStringList());
        // Removes a template backup a case may have left, so the next case starts without one.
        QFile::remove(dir + u"blk2-old-230302.lrf"_s);
    }
}

TEST_F(UpdateRunTest, RunsTheStatementsAndTheRightsMigrationInOneCommittedTransaction)
{
    release.UpdateDB = true;
    release.MigrateUsrPrm = true;
    // The list also holds an empty statement, and the run must still complete.
    release.DBUpdateSQL = {{u"UPDATE DBInfo SET DBVer = \"20230228\", UChkDt = #2026-01-02#"_s, u""_s}, {}};
    runJetSql(db(), u"INSERT INTO Usr (UsrNm, UsrPrm) VALUES ('Ann', '00000000003f')"_s, {});
    EXPECT_EQ(run(dir), TUpdateOutcome::Completed);
    EXPECT_EQ(log, (QStringList{u"Проверка текущей версии Gildmore..."_s, u"Обновление БД... - OK"_s,
                                u"Обновление файла %1gmr... - OK"_s.arg(dir)}));
    // Ann's rights 3f become 2F: bit 4 of the last byte is cleared (0x3f to 0x2f) and the pair is
    // written in upper case.
    EXPECT_EQ(scalar(u"SELECT UsrPrm FROM Usr WHERE UsrNm = 'Ann'"_s), u"00000000002F"_s);
    EXPECT_EQ(scalar(u"SELECT UsrPrm FROM Usr WHERE UsrNm = 'Admin'"_s), u"01"_s);
    EXPECT_NE(scalar(u"SELECT UChkDt FROM DBInfo"_s), u"<null>"_s);
}

// The release's own database step runs on the provider; a database made before the item list's index gets
// it, and one made with it is left as it is.
TEST(UpdateRun, TheReleasesOwnDatabaseStepGivesTheListItsIndex)
{
    // Walks the schema's index rows for DvcN and checks that it sits on Dvc.N. The result is false
    // when no index has that name.
    const auto hasListIndex = [](ado::Connection &conn) {
        for (auto rs = conn.openSchema(ado::adSchemaIndexes); !rs->eof(); rs->moveNext()) {
            if (rs->fields().item(u"INDEX_NAME"_s).value().toString() == u"DvcN"_s)
                return rs->fields().item(u"TABLE_NAME"_s).value().toString() == u"Dvc"_s
                       && rs->fields().item(u"COLUMN_NAME"_s).value().toString() == u"N"_s;
        }
        return false;
    };
    ASSERT_TRUE(CurrentRelease().UpdateDB);
    for (const bool madeBefore : {true, false}) {
        SCOPED_TRACE(madeBefore ? "made before the index" : "made with it");
        Installation t;
        // Only the real release's database step is taken over, so the Installation's program
        // versions still apply.
        t.release.UpdateDB = CurrentRelease().UpdateDB;
        t.release.DBUpdateSQL = CurrentRelease().DBUpdateSQL;
        if (madeBefore)
            runJetSql(t.db(), u"DROP INDEX DvcN ON Dvc"_s, {});
        ASSERT_EQ(hasListIndex(*t.db()), !madeBefore);
        EXPECT_EQ(t.run(t.dir), TUpdateOutcome::Completed);
        // value(1) gives an empty string when the log has fewer lines, so the comparison fails
        // instead of reading past the end.
        EXPECT_EQ(t.log.value(1), u"Обновление БД... - OK"_s);
        EXPECT_EQ(t.scalar(u"SELECT DBVer FROM DBInfo"_s), u"20230228"_s);
        EXPECT_TRUE(hasListIndex(*t.db()));
    }
}

TEST_F(UpdateRunTest, AFailureAfterTheCommitKeepsTheOldProgramRunnableAndTheNextRunFinishes)
{
    release.UpdateDB = true;
    // The statement appends "+1", so running it twice would leave "+1+1". This shows whether the
    // statements ran again.
    release.DBUpdateSQL = {{u"UPDATE DBInfo SET DBVer = DBVer & '+1'"_s}, {}};
    // DatabaseUpdated comes after the commit. The database is already changed while the program
    // file is still the old, runnable one.
    onStep = [](TUpdateStep step) {
        if (step == TUpdateStep::DatabaseUpdated)
            throw std::runtime_error("power cut");
    };
    EXPECT_EQ(run(dir), TUpdateOutcome::Ended);
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(readAll(dir + u"gmr"_s), oldProgram);
    EXPECT_TRUE(QFileInfo(dir + u"gmr"_s).isExecutable());
    EXPECT_EQ(scalar(u"SELECT DBVer FROM DBInfo"_s), u"20230228+1"_s);

    onStep = nullptr;
    EXPECT_EQ(run(dir), TUpdateOutcome::Completed);
    // The second run finds the interrupted update and only finishes it: the program is replaced,
    // and the database step is not run again.
    EXPECT_EQ(log,
              (QStringList{u"Проверка текущей версии Gildmore..."_s, u"Завершение прерванного обновления... - OK"_s}));
    EXPECT_EQ(readAll(dir + u"gmr"_s), newProgram);
    EXPECT_EQ(scalar(u"SELECT DBVer FROM DBInfo"_s), u"20230228+1"_s) << "the statements ran once";
    EXPECT_EQ(strayFiles(), QStringList());
}

namespace {

/// Runs the update in a child process killed right after `step`, as a power cut or a kill would end it:
/// no destructor runs, nothing is cleaned up. False when the run never reached the step.
bool killedAfter(Installation &t, TUpdateStep step)
{
    // The run happens in a child process, so the kill ends only the child and this process goes on
    // to inspect the folder.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // SIGKILL cannot be caught, so the child ends at once after the step, with no destructor,
        // unwinding or cleanup.
        t.onStep = [step](TUpdateStep reached) {
            if (reached == step)
                ::raise(SIGKILL);
        };
        t.run(t.dir);
        ::_exit(0);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    // True only when the child was ended by SIGKILL, meaning it reached the step.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace

namespace {

/// What reached the disk and in which order, while `recording`: "sync <inode> <path>" for an fsync,
/// "rename <inode> <from> -> <to>" for a rename and "link -> <to>" for a link. A file is known by its
/// inode: one made without a name is synced before it has the name it is renamed from.
struct DiskOrder
{
    // Guards `events` and `recording` against concurrent calls of the interposed functions.
    std::mutex lock;
    // Off by default, so disk calls made outside the test that wants them go unrecorded.
    bool recording = false;
    QStringList events;

    void add(const QString &event)
    {
        const std::lock_guard guard(lock);
        if (recording)
            events << event;
    }
} g_disk;

QString inodeOf(const struct stat &st)
{
    return QString::number(st.st_ino);
}

QString inodeOf(const char *path)
{
    struct stat st = {};
    // A path that cannot be stat'ed shows as "?" instead of failing the call being recorded.
    return ::stat(path, &st) == 0 ? inodeOf(st) : u"?"_s;
}

/// The position of the first event ending with `suffix`; -1 when there is none.
qsizetype firstEndingWith(const QStringList &events, const QString &suffix)
{
    const auto it = std::find_if(events.cbegin(), events.cend(), [&](const QString &e) { return e.endsWith(suffix); });
    return it == events.cend() ? -1 : it - events.cbegin();
}

} // namespace

// The test program's own fsync, link and rename stand in front of the C library's and note each call.
extern "C" int fsync(int fd)
{
    // RTLD_NEXT finds the next definition in lookup order, the C library's. The static resolves it
    // once and forwards every call to it.
    static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    struct stat st = {};
    // The inode comes from the descriptor, so a file with no name yet is still identified. Its
    // current path comes from the /proc link.
    const QString inode = ::fstat(fd, &st) == 0 ? inodeOf(st) : u"?"_s;
    g_disk.add(u"sync "_s + inode + u' ' + QFileInfo(u"/proc/self/fd/%1"_s.arg(fd)).symLinkTarget());
    return real(fd);
}

extern "C" int linkat(int fromDir, const char *from, int toDir, const char *to, int flags)
{
    static const auto real = reinterpret_cast<int (*)(int, const char *, int, const char *, int)>(
        ::dlsym(RTLD_NEXT, "linkat"));
    // Only the target is recorded, since the source of a link may be given through a descriptor
    // instead of a path.
    g_disk.add(u"link -> "_s + QFile::decodeName(to));
    return real(fromDir, from, toDir, to, flags);
}

extern "C" int rename(const char *from, const char *to)
{
    static const auto real = reinterpret_cast<int (*)(const char *, const char *)>(::dlsym(RTLD_NEXT, "rename"));
    // The source's inode is taken before the real rename, while the file still has its old name.
    g_disk.add(u"rename "_s + inodeOf(from) + u' ' + QFile::decodeName(from) + u" -> "_s + QFile::decodeName(to));
    return real(from, to);
}

// The journal's bytes are synced before it takes its name, and the folder holding that name after it,
// all before the first file is moved into place.
TEST_F(UpdateRunTest, TheJournalAndItsFolderReachTheDiskBeforeTheFirstMove)
{
    release.UpdateDB = true;
    release.DBUpdateSQL = {{u"UPDATE DBInfo SET DBVer = DBVer & '+1'"_s}, {}};
    {
        // Recording starts under the lock, and the events of any earlier test are dropped first.
        const std::lock_guard guard(g_disk.lock);
        g_disk.events.clear();
        g_disk.recording = true;
    }
    EXPECT_EQ(run(dir), TUpdateOutcome::Completed);
    QStringList events;
    {
        const std::lock_guard guard(g_disk.lock);
        // Recording stops before the events are copied out, so no later call is added mid-copy.
        g_disk.recording = false;
        events = g_disk.events;
    }
    const std::string seen = events.join(u'\n').toStdString();
    // The event that gives the journal its name. Every later position is compared against it.
    const qsizetype named = firstEndingWith(events, u" -> "_s + dir + u".gmr-update.journal"_s);
    ASSERT_GE(named, 0) << seen;
    const qsizetype toDb = firstEndingWith(events, u" -> "_s + dir + u"gmr.mdb"_s);
    const qsizetype toProgram = firstEndingWith(events, u" -> "_s + dir + u"gmr"_s);
    ASSERT_GE(toDb, 0) << seen;
    ASSERT_GE(toProgram, 0) << seen;
    // The first move is whichever comes first, the database or the program.
    const qsizetype firstMove = std::min(toDb, toProgram);
    ASSERT_LT(named, firstMove) << seen;

    // The journal was written under another name and renamed: its bytes were synced before.
    ASSERT_TRUE(events.at(named).startsWith(u"rename "_s)) << seen;
    // The journal's inode comes from the second field of its rename event. A sync of that inode
    // under any earlier name counts.
    const QString journal = u"sync "_s + events.at(named).section(u' ', 1, 1) + u' ';
    // The folder is known by its own inode, so its sync is found whatever path the /proc link
    // shows. For example, "sync 12 …", then "rename 12 … -> …journal", then "sync <folder> …",
    // then a move into gmr.mdb passes.
    const QString folderSync = u"sync "_s + inodeOf(QFile::encodeName(dir).constData()) + u' ';
    const auto synced = [&](const QString &prefix, qsizetype from, qsizetype to) {
        return std::any_of(events.cbegin() + from, events.cbegin() + to,
                           [&](const QString &e) { return e.startsWith(prefix); });
    };
    EXPECT_TRUE(synced(journal, 0, named)) << seen;
    EXPECT_TRUE(synced(folderSync, named + 1, firstMove)) << seen;
}

// For each step, a child is killed right after it, and a normal run must then finish the whole
// update exactly once. The final run must then be refused as already done.
TEST(UpdateRunKilled, AfterEveryStepTheNextRunEndsWithTheWholeUpdateDoneOnce)
{
    // A template holding the text the patch rewrites. blk2Patched is what it must read after the
    // update.
    const QByteArray blk2 = "<Memo Value=\"[qrRpt2.&quot;Dsc&quot;] (скидка - \"/>";
    const QString blk2Patched = u"<Memo Value=\"[RoundTo([qrRpt2.&quot;Dsc&quot;],-2)] (скидка ~ \"/>"_s;
    const TUpdateStep steps[] = {
        TUpdateStep::Checked,         TUpdateStep::ProgramStaged,   TUpdateStep::BackupsMade,
        TUpdateStep::DatabaseStaged,  TUpdateStep::Committed,       TUpdateStep::DatabaseUpdated,
        TUpdateStep::ProgramReplaced, TUpdateStep::ReportsReplaced, TUpdateStep::ReportsPatched,
    };
    for (const TUpdateStep step : steps) {
        SCOPED_TRACE(int(step));
        Installation t;
        // Every part of a release switched on; the statement is not idempotent, so running it twice shows.
        t.release.UpdateDB = true;
        t.release.MigrateUsrPrm = true;
        t.release.DBUpdateSQL = {{u"UPDATE DBInfo SET DBVer = DBVer & '+1'"_s}, {}};
        t.release.ReplaceReports = true;
        t.release.ReportBlanks = {u"blk12"_s};
        t.release.PatchReports = true;
        t.payload.add(u"blk12.lrf"_s, "new 12");
        writeAll(t.dir + u"blk12.lrf"_s, "original 12");
        writeAll(t.dir + u"blk2.lrf"_s, blk2);
        // The migration must turn this 1F into 0F, once.
        runJetSql(t.db(), u"UPDATE Usr SET UsrPrm = '00000000001F' WHERE UsrNm = 'Admin'"_s, {});

        ASSERT_TRUE(killedAfter(t, step));
        EXPECT_EQ(t.run(t.dir), TUpdateOutcome::Completed);
        EXPECT_EQ(t.exitCode, 0);
        EXPECT_EQ(readAll(t.dir + u"gmr"_s), t.newProgram);
        EXPECT_TRUE(QFileInfo(t.dir + u"gmr"_s).isExecutable());
        EXPECT_EQ(t.scalar(u"SELECT DBVer FROM DBInfo"_s), u"20230228+1"_s);
        EXPECT_EQ(t.scalar(u"SELECT UsrPrm FROM Usr WHERE UsrNm = 'Admin'"_s), u"00000000000F"_s);
        EXPECT_EQ(readAll(t.dir + u"blk12.lrf"_s), QByteArray("new 12"));
        EXPECT_EQ(QString::fromUtf8(readAll(t.dir + u"blk2.lrf"_s)), blk2Patched);
        // The patched template's backup holds its bytes from before the killed run.
        EXPECT_EQ(readAll(t.dir + u"blk2-old-230302.lrf"_s), blk2);
        EXPECT_EQ(readAll(t.dir + u"blk12-old-230302.lrf"_s), QByteArray("original 12"));
        // The names come back in QDir's default name order. No hidden journal or staged file of
        // the killed run may remain.
        EXPECT_EQ(t.strayFiles(),
                  (QStringList{u"blk12-old-230302.lrf"_s, u"blk12.lrf"_s, u"blk2-old-230302.lrf"_s, u"blk2.lrf"_s}))
            << "no hidden file of the killed run is left";

        // A completed update is refused as before.
        EXPECT_EQ(t.run(t.dir), TUpdateOutcome::Ended);
        ASSERT_EQ(t.shown.size(), 1u);
        EXPECT_TRUE(t.shown[0].text.startsWith(u"Это обновление применяется к версии"_s));
    }
}

TEST_F(UpdateRunTest, ADamagedJournalStopsTheRunAndChangesNothing)
{
    // A journal whose entry names a path outside the folder. It is reported as damaged and nothing
    // is touched.
    writeAll(dir + u".gmr-update.journal"_s, "gmr update journal 1\n" + kNew.toUtf8() + "\n../../etc/x\tgmr\n");
    EXPECT_EQ(run(dir), TUpdateOutcome::Ended);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"Журнал прерванного обновления поврежден: %1.gmr-update.journal"_s.arg(dir));
    EXPECT_EQ(readAll(dir + u"gmr"_s), oldProgram);
}

TEST_F(UpdateRunTest, ReplacesTemplatesKeepingTheFirstBackupOnARerun)
{
    // With the program step off, only the templates are replaced, and the program file stays the
    // old one.
    release.ReplaceExe = false;
    release.ReplaceReports = true;
    release.ReportBlanks = {u"blk12"_s, u"blk13"_s};
    // The payload names the file in upper case and it still replaces blk12.lrf, so the names match
    // regardless of case.
    payload.add(u"BLK12.LRF"_s, "new 12");
    payload.add(u"blk13.lrf"_s, "new 13");
    writeAll(dir + u"blk12.lrf"_s, "original 12");
    // On the second pass the file already holds "new 12". The backup must keep "original 12" from
    // the first pass and not be overwritten.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(run(dir), TUpdateOutcome::Completed);
        EXPECT_EQ(log, (QStringList{u"Проверка текущей версии Gildmore..."_s,
                                    u"Выполняется обновление бланков отчетов ... - OK"_s}));
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(
            shown[0].text,
            u"Обновление прошло успешно!\nРезервные копии бланков отчетов сохранены в файлах blkXX-old-230302.lrf"_s);
        EXPECT_EQ(readAll(dir + u"blk12.lrf"_s), QByteArray("new 12"));
        EXPECT_EQ(readAll(dir + u"blk12-old-230302.lrf"_s), QByteArray("original 12"));
        EXPECT_FALSE(QFileInfo::exists(dir + u"blk13.lrf"_s)); // only templates the folder has
        EXPECT_EQ(readAll(dir + u"gmr"_s), oldProgram);
    }
}

TEST_F(UpdateRunTest, ATemplateMissingFromThePayloadStopsBeforeAnyChange)
{
    release.ReplaceReports = true;
    release.ReportBlanks = {u"blk12"_s};
    // The template exists in the folder but is missing from the payload. This is found before any
    // change, so the program and template stay as they were.
    writeAll(dir + u"blk12.lrf"_s, "original 12");
    EXPECT_EQ(run(dir), TUpdateOutcome::Ended);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"Обновление не содержит файла blk12.lrf."_s);
    EXPECT_EQ(readAll(dir + u"gmr"_s), oldProgram);
    EXPECT_EQ(readAll(dir + u"blk12.lrf"_s), QByteArray("original 12"));
}

TEST_F(UpdateRunTest, PatchesTemplatesAndWrapsAgainOnASecondRun)
{
    release.ReplaceExe = false;
    release.PatchReports = true;
    // The upper-case QRRPT2 comes back as qrRpt2 wrapped in RoundTo(...,-2), the " - " after it
    // becomes " ~ ", and the second Memo's value is replaced with the WrntUntNm field.
    const QByteArray blk3 = "<Memo Value=\"[QRRPT2.&quot;Dsc&quot;] (скидка - \"/><Memo Value=\"мес.&#xD;&#xA;\"/>";
    writeAll(dir + u"blk3.lrf"_s, blk3);
    // In blk4 only the qrRpt4 field is wrapped. The qrRpt2 field without the following text is
    // left as it is.
    writeAll(dir + u"blk4.lrf"_s, "[qrRpt4.&quot;Dsc&quot;] [qrRpt2.&quot;Dsc&quot;]");
    EXPECT_EQ(run(dir), TUpdateOutcome::Completed);
    EXPECT_EQ(log, (QStringList{u"Проверка текущей версии Gildmore..."_s,
                                u"Выполняется обновление бланков отчетов ... - OK"_s}));
    const QString once = u"<Memo Value=\"[RoundTo([qrRpt2.&quot;Dsc&quot;],-2)] (скидка ~ \"/>"
                         "<Memo Value=\"[qrRpt1.&quot;WrntUntNm&quot;]&#xD;&#xA;\"/>"_s;
    EXPECT_EQ(QString::fromUtf8(readAll(dir + u"blk3.lrf"_s)), once);
    EXPECT_EQ(QString::fromUtf8(readAll(dir + u"blk4.lrf"_s)),
              u"[RoundTo([qrRpt4.&quot;Dsc&quot;],-2)] [qrRpt2.&quot;Dsc&quot;]"_s);
    // Patching creates no template that the folder lacks.
    EXPECT_FALSE(QFileInfo::exists(dir + u"blk2.lrf"_s));

    // A second run wraps the field once more, while the backup keeps the bytes from before the
    // first run.
    EXPECT_EQ(run(dir), TUpdateOutcome::Completed);
    EXPECT_TRUE(QString::fromUtf8(readAll(dir + u"blk3.lrf"_s))
                    .startsWith(u"<Memo Value=\"[RoundTo([RoundTo([qrRpt2.&quot;Dsc&quot;],-2)],-2)] (скидка ~ "_s));
    EXPECT_EQ(readAll(dir + u"blk3-old-230302.lrf"_s), blk3);
}

TEST_F(UpdateRunTest, ATemplateThatCannotBeBackedUpStopsWithItsReason)
{
    release.ReplaceExe = false;
    release.PatchReports = true;
    // The folder passes an existence check but cannot be read, so the run stops with the read
    // failure and the file's path.
    QDir(dir).mkdir(u"blk2.lrf"_s); // "exists", but cannot be read as a file
    EXPECT_EQ(run(dir), TUpdateOutcome::Ended);
    EXPECT_EQ(exitCode, 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, kErr);
    EXPECT_TRUE(shown[0].text.startsWith(u"Не удалось прочитать файл %1blk2.lrf"_s.arg(dir)))
        << shown[0].text.toStdString();
}

// Only a twelve-character text whose last two characters parse as hexadecimal changes. Bit 4
// (0x10) of that byte is cleared and written back in upper case: FF becomes EF, 10 becomes 00, and
// 0f comes back as 0F. A last pair that does not parse, including one with a sign, gives a null
// value. Other lengths, the empty text and null come back unchanged.
TEST(MigrateUsrPrm, ClearsBit4OfTheLastByteOfTwelveCharacterTexts)
{
    struct Case
    {
        const char *name;
        QVariant in;
        QVariant want;
    };
    const Case cases[] = {
        {"bit 4 set", u"0102030405FF"_s, u"0102030405EF"_s},
        {"bit 4 clear, lower case", u"01020304050f"_s, u"010203040500F"_s.remove(10, 1)},
        {"first ten kept as they are", u"abcdefghij10"_s, u"abcdefghij00"_s},
        {"last pair not hexadecimal", u"0102030405G1"_s, QVariant()},
        {"last pair with a sign", u"0102030405+1"_s, QVariant()},
        {"eleven characters", u"01020304051"_s, u"01020304051"_s},
        {"thirteen characters", u"0102030405FFF"_s, u"0102030405FFF"_s},
        {"empty", u""_s, u""_s},
        {"null", QVariant(), QVariant()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MigrateUsrPrm(c.in), c.want);
    }
}
