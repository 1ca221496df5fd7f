#include "updater/updaterun.h"

#include "core/dbpassword.h"
#include "core/dbtool.h"
#include "core/schema.h"
#include "core/transaction.h"
#include "core/usrprm.h"
#include "platform/ado/ado.h"
#include "platform/base/fileversioninfo.h"
#include "updater/payload.h"
#include "updater/release.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cstdio>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kErrCaption = u"Ошибка обновления."_s;
// The run's hidden files: what it stages, and its journal of the moves still to make.
const QString kStagedPrefix = u".gmr-update-"_s;
const QString kJournalName = u".gmr-update.journal"_s;
const QByteArray kJournalHeader = "gmr update journal 1";

/// A failure of the run's own file work, with the text the user reads.
class UpdateError final : public std::runtime_error
{
public:
    explicit UpdateError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

QString errorText(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const dbc::DbError *>(&e))
        return db->message();
    return QString::fromStdString(e.what());
}

QByteArray md5(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw UpdateError(u"Не удалось прочитать файл %1: %2"_s.arg(path, f.errorString()));
    return f.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw UpdateError(u"Не удалось записать файл %1: %2"_s.arg(path, f.errorString()));
}

/// Makes the folder's renames durable: a rename lives in the folder, not in the file.
void syncFolder(const QString &dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void moveInto(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw UpdateError(u"Невозможно обновить файл <%1>!"_s.arg(to));
}

/// Copies a template to its backup; an existing backup is the original of an earlier run and stays.
void backUp(const QString &path, const QString &backup)
{
    if (QFileInfo::exists(backup))
        return;
    writeFile(backup, readFile(path));
}

/// A new file written beside the one it replaces (so the move stays on one file system), flushed to disk;
/// removed again with the object unless the run's journal took it over.
class StagedFile final
{
public:
    /// Writes `bytes` with `permissions`; false when the folder does not take the file or the copy read
    /// back differs.
    bool write(const QString &programDir, const QByteArray &bytes, QFileDevice::Permissions permissions)
    {
        if (!create(programDir) || m_file->write(bytes) != bytes.size() || !m_file->flush()
            || ::fsync(m_file->handle()) != 0)
            return false;
        m_file->close();
        if (!m_file->setPermissions(permissions))
            return false;
        QFile check(m_file->fileName());
        if (!check.open(QIODevice::ReadOnly))
            return false;
        const QByteArray written = check.readAll();
        return written.size() == bytes.size() && md5(written) == md5(bytes);
    }

    /// An empty file to be filled through its path (the database copy); false when the folder refuses it.
    bool create(const QString &programDir)
    {
        m_file = std::make_unique<QTemporaryFile>(programDir + kStagedPrefix + u"XXXXXX"_s);
        return m_file->open();
    }

    QString path() const { return m_file ? m_file->fileName() : QString(); }
    bool staged() const { return m_file != nullptr; }
    /// The journal has it now: it must outlive this run, whatever ends it.
    void keep() { m_file->setAutoRemove(false); }

private:
    std::unique_ptr<QTemporaryFile> m_file;
};

/// One move of the journal: a staged file's name and the name of the file it replaces, both in the
/// program folder.
struct Move
{
    QString staged;
    QString target;
};

/// A name the journal may carry: a file of the program folder itself, no path.
bool plainName(const QString &name)
{
    return !name.isEmpty() && !name.contains(u'/') && name != u"."_s && name != u".."_s;
}

/// Written whole or not at all, then made durable: once it is there, the run is finished, never undone.
/// Its bytes are synced before it takes its name, and its name (with the staged files' names, all in the
/// folder) before this returns, so a power cut never leaves files moved without the journal that finishes
/// them.
void writeJournal(const QString &programDir, const QString &release, const std::vector<Move> &moves)
{
    QByteArray text = kJournalHeader + '\n' + release.toUtf8() + '\n';
    for (const Move &m : moves)
        text += m.staged.toUtf8() + '\t' + m.target.toUtf8() + '\n';
    StagedFile journal;
    if (!journal.write(programDir, text, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw UpdateError(u"Не удалось записать файл %1"_s.arg(programDir + kJournalName));
    journal.keep();
    moveInto(journal.path(), programDir + kJournalName);
    syncFolder(programDir);
}

/// The journal of a killed run: its release and its moves. Throws UpdateError when it is damaged.
std::pair<QString, std::vector<Move>> readJournal(const QString &programDir)
{
    const QString path = programDir + kJournalName;
    const QList<QByteArray> lines = readFile(path).split('\n');
    const auto damaged = [&] { return UpdateError(u"Журнал прерванного обновления поврежден: %1"_s.arg(path)); };
    if (lines.size() < 3 || lines.first() != kJournalHeader || !lines.last().isEmpty())
        throw damaged();
    std::vector<Move> moves;
    for (qsizetype i = 2; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).split('\t');
        const QString staged = fields.value(0).isEmpty() ? QString() : QString::fromUtf8(fields.at(0));
        const QString target = fields.size() == 2 ? QString::fromUtf8(fields.at(1)) : QString();
        if (!plainName(staged) || !staged.startsWith(kStagedPrefix) || !plainName(target))
            throw damaged();
        moves.push_back({staged, target});
    }
    return {QString::fromUtf8(lines.at(1)), moves};
}

/// Removes what a run killed before its journal left behind: its staged files changed nothing yet.
void removeStrays(const QString &programDir)
{
    const QDir dir(programDir);
    for (const QString &name : dir.entryList({kStagedPrefix + u"*"_s}, QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(dir.filePath(name));
}

QString lockedText(const QString &programFile)
{
    return u"Невозможно обновить файл <%1>!\nЗавершите работу всех копий программы и попробуйте еще раз."_s.arg(
        programFile);
}

/// A template's new bytes, staged beside it.
struct PendingReport
{
    QString name;
    StagedFile file;
};

} // namespace

/// The program file and folder a run works on.
struct TUpdateRun::Folder
{
    QString programFile;
    QString programDir; ///< with its final "/"
    QString dbFile;
};

/// What a run stages before it commits, in the order the moves are made.
struct TUpdateRun::Plan
{
    StagedFile database;
    StagedFile program;
    std::vector<PendingReport> replaced;
    std::vector<PendingReport> patched;
};

TUpdateRun::TUpdateRun(const TRelease &release, const TPayload &payload, TUpdateUi ui,
                       std::function<QString()> passwordSetting)
    : m_release(release), m_payload(payload), m_ui(std::move(ui)), m_passwordSetting(std::move(passwordSetting))
{}

TUpdateOutcome TUpdateRun::Run(const QString &folderText)
{
    m_exitCode = 1;
    TUpdateOutcome outcome = TUpdateOutcome::Ended;
    try {
        outcome = run(folderText);
    } catch (const std::exception &e) {
        fail(errorText(e));
    }
    m_lock.unlock();
    if (outcome == TUpdateOutcome::Completed)
        m_exitCode = 0;
    return outcome;
}

void TUpdateRun::fail(const QString &text)
{
    m_ui.Message(gui::BoxKind::Warning, kErrCaption, text);
}

TUpdateOutcome TUpdateRun::run(const QString &folderText)
{
    m_ui.LogMsg(u"Проверка текущей версии Gildmore..."_s);
    Folder folder;
    if (!locate(folderText, folder))
        return TUpdateOutcome::BackToFolder;
    if (QFileInfo::exists(folder.programDir + kJournalName)) {
        if (!lock(folder))
            return TUpdateOutcome::BackToFolder;
        if (finishInterrupted(folder)) {
            completed(m_release.ReplaceReports || m_release.PatchReports);
            return TUpdateOutcome::Completed;
        }
    }
    qsizetype dbRow = -1;
    if (const auto refused = checkVersions(folder, dbRow))
        return *refused;
    if (!m_lock.locked() && !lock(folder))
        return TUpdateOutcome::BackToFolder;
    removeStrays(folder.programDir);
    m_ui.Step(TUpdateStep::Checked);

    Plan plan;
    if (!stage(folder, dbRow, plan))
        return TUpdateOutcome::BackToFolder;
    apply(folder, plan);
    completed(m_release.ReplaceReports || m_release.PatchReports);
    return TUpdateOutcome::Completed;
}

bool TUpdateRun::locate(const QString &folderText, Folder &folder)
{
    QString typed = folderText;
    if (!typed.endsWith(u'/'))
        typed += u'/';
    folder.programFile = typed + QLatin1StringView(kProgramResource);
    folder.programDir = QFileInfo(folder.programFile).absolutePath() + u'/';
    folder.dbFile = folder.programDir + u"gmr.mdb"_s;
    if (QFileInfo(folder.programFile).isFile())
        return true;
    fail(u"В папке %1 программа не найдена!"_s.arg(folderText));
    return false;
}

std::optional<TUpdateOutcome> TUpdateRun::checkVersions(const Folder &folder, qsizetype &dbRow)
{
    const TRelease &r = m_release;
    ver::TFileVersionInfo info;
    info.setFileName(folder.programFile);
    const QString installed = info.lastValue(u"FileVersion"_s);
    if (!r.ProgVersions.contains(installed)) {
        fail(u"Это обновление применяется к версии \n<%1>, \nа обнаружена версия \n<%2>!"_s.arg(r.VersionList(),
                                                                                                installed));
        return TUpdateOutcome::Ended;
    }

    QString dbVersion;
    try {
        // A missing file is not a database, and opening it must not leave an empty one behind.
        if (!QFileInfo(folder.dbFile).isFile())
            throw UpdateError(folder.dbFile);
        const auto conn = openDatabase(folder.dbFile, DecodeStr(m_passwordSetting ? m_passwordSetting() : QString()));
        const auto rs = conn->execute(u"select * from DBInfo;"_s);
        if (!rs->eof()) {
            const OleVariant &value = rs->fields().item(u"DBVer"_s).value();
            dbVersion = value.isEmptyOrNull() ? QString() : value.toString();
        }
        conn->close();
    } catch (const std::exception &) {
        fail(u"Неизвестная БД: "_s + folder.dbFile);
        return TUpdateOutcome::BackToFolder;
    }
    dbRow = r.DBVersions.indexOf(dbVersion);
    if (dbRow < 0) {
        fail(u"Это обновление применяется к БД версии <%1>, а обнаружена версия <%2>!"_s.arg(r.DBVersions.value(0),
                                                                                             dbVersion));
        return TUpdateOutcome::Ended;
    }
    return std::nullopt;
}

bool TUpdateRun::lock(const Folder &folder)
{
    // No gmr may run from the folder while it changes: every gmr holds the lock shared.
    if (m_lock.tryLock(folder.programDir, TRunLock::Mode::Exclusive))
        return true;
    fail(lockedText(folder.programFile));
    return false;
}

bool TUpdateRun::finishInterrupted(const Folder &folder)
{
    m_ui.LogMsg(u"Завершение прерванного обновления..."_s);
    const auto [release, moves] = readJournal(folder.programDir);
    // A staged file that is gone was moved already; the moves are made in the journal's order.
    for (const Move &m : moves) {
        if (QFileInfo::exists(folder.programDir + m.staged))
            moveInto(folder.programDir + m.staged, folder.programDir + m.target);
    }
    syncFolder(folder.programDir);
    if (!QFile::remove(folder.programDir + kJournalName))
        throw UpdateError(u"Не удалось удалить файл %1"_s.arg(folder.programDir + kJournalName));
    removeStrays(folder.programDir);
    m_ui.LogOK();
    return release == m_release.NewProgVersion;
}

bool TUpdateRun::stage(const Folder &folder, qsizetype dbRow, Plan &plan)
{
    const TRelease &r = m_release;
    if (r.ReplaceExe) {
        const std::optional<QByteArray> program = m_payload.resource(QLatin1StringView(kProgramResource));
        if (!program)
            throw UpdateError(u"Обновление не содержит файла %1."_s.arg(QLatin1StringView(kProgramResource)));
        const auto executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                | QFileDevice::ExeOther;
        if (!plan.program.write(folder.programDir, *program, executable)) {
            fail(lockedText(folder.programFile));
            return false;
        }
        m_ui.Step(TUpdateStep::ProgramStaged);
    }
    stageReports(folder, plan);
    if (r.UpdateDB)
        stageDatabase(folder, dbRow, plan);
    return true;
}

void TUpdateRun::stageReports(const Folder &folder, Plan &plan)
{
    const TRelease &r = m_release;
    const auto reportPath = [&](const QString &blank) { return folder.programDir + blank + u".lrf"_s; };
    const auto backupPath = [&](const QString &blank) {
        return folder.programDir + blank + r.BackupSuffix + u".lrf"_s;
    };
    const auto pending = [&](std::vector<PendingReport> &into, const QString &blank, const QByteArray &bytes) {
        PendingReport &report = into.emplace_back();
        report.name = blank + u".lrf"_s;
        if (!report.file.write(folder.programDir, bytes, QFile::permissions(reportPath(blank))))
            throw UpdateError(u"Не удалось записать файл %1"_s.arg(reportPath(blank)));
    };
    if (r.ReplaceReports) {
        for (const QString &blank : r.ReportBlanks) {
            const std::optional<QByteArray> bytes = m_payload.resource(blank + u".lrf"_s);
            if (!bytes)
                throw UpdateError(u"Обновление не содержит файла %1.lrf."_s.arg(blank));
            if (!QFileInfo::exists(reportPath(blank)))
                continue;
            backUp(reportPath(blank), backupPath(blank));
            pending(plan.replaced, blank, *bytes);
        }
    }
    if (r.PatchReports) {
        for (const QString &blank : r.PatchedBlanks) {
            if (!QFileInfo::exists(reportPath(blank)))
                continue;
            backUp(reportPath(blank), backupPath(blank));
            const QString text = QString::fromUtf8(readFile(reportPath(blank)));
            pending(plan.patched, blank, PatchReportText(r, blank, text).toUtf8());
        }
    }
    if (r.ReplaceReports || r.PatchReports)
        m_ui.Step(TUpdateStep::BackupsMade);
}

void TUpdateRun::stageDatabase(const Folder &folder, qsizetype dbRow, Plan &plan)
{
    const TRelease &r = m_release;
    m_ui.LogMsg(u"Обновление БД..."_s);
    // The statements run on a copy, so the database in place changes in one move, after the journal.
    StagedFile &copy = plan.database;
    if (!copy.create(folder.programDir))
        throw UpdateError(u"Не удалось записать файл в папку %1"_s.arg(folder.programDir));
    const QString copyPath = copy.path();
    QFile::remove(copyPath); // the name is the run's; the copy takes it
    if (!QFile::copy(folder.dbFile, copyPath) || !QFile::setPermissions(copyPath, QFile::permissions(folder.dbFile)))
        throw UpdateError(u"Не удалось записать файл %1"_s.arg(copyPath));
    {
        const auto conn = openDatabase(copyPath, DecodeStr(m_passwordSetting ? m_passwordSetting() : QString()));
        Transaction transaction(*conn);
        if (r.MigrateUsrPrm) {
            const auto users = conn->execute(u"SELECT * FROM Usr"_s);
            for (; !users->eof(); users->moveNext()) {
                const OleVariant &stored = users->fields().item(u"UsrPrm"_s).value();
                const QVariant before = stored.isEmptyOrNull() ? QVariant() : QVariant(stored.toString());
                const QVariant after = MigrateUsrPrm(before);
                if (after == before)
                    continue;
                runJetSql(
                    conn, u"UPDATE Usr SET UsrPrm = :UsrPrm WHERE UsrID = :UsrID"_s,
                    {{u"UsrPrm"_s, after.isValid() ? OleVariant::fromString(after.toString()) : OleVariant::null()},
                     {u"UsrID"_s, users->fields().item(u"UsrID"_s).value()}});
            }
        }
        for (const QString &sql : r.DBUpdateSQL.at(size_t(dbRow))) {
            if (!sql.trimmed().isEmpty())
                conn->execute(sql, nullptr, ado::adExecuteNoRecords);
        }
        createMissingIndexes(*conn);
        transaction.commit();
        conn->close();
    }
    QFile written(copyPath);
    if (!written.open(QIODevice::ReadOnly) || ::fsync(written.handle()) != 0)
        throw UpdateError(u"Не удалось записать файл %1"_s.arg(copyPath));
    m_ui.LogOK();
    m_ui.Step(TUpdateStep::DatabaseStaged);
}

void TUpdateRun::apply(const Folder &folder, Plan &plan)
{
    const TRelease &r = m_release;
    const QString dir = folder.programDir;
    const auto name = [](const StagedFile &f) { return QFileInfo(f.path()).fileName(); };
    std::vector<Move> moves;
    if (plan.database.staged())
        moves.push_back({name(plan.database), QFileInfo(folder.dbFile).fileName()});
    if (plan.program.staged())
        moves.push_back({name(plan.program), QFileInfo(folder.programFile).fileName()});
    for (const auto *reports : {&plan.replaced, &plan.patched}) {
        for (const PendingReport &report : *reports)
            moves.push_back({name(report.file), report.name});
    }
    // From here the staged files belong to the journal: a run that ends now is finished by the next one.
    for (StagedFile *file : {&plan.database, &plan.program}) {
        if (file->staged())
            file->keep();
    }
    for (auto *reports : {&plan.replaced, &plan.patched}) {
        for (PendingReport &report : *reports)
            report.file.keep();
    }
    writeJournal(dir, r.NewProgVersion, moves);
    m_ui.Step(TUpdateStep::Committed);

    if (plan.database.staged()) {
        moveInto(plan.database.path(), folder.dbFile);
        m_ui.Step(TUpdateStep::DatabaseUpdated);
    }
    if (r.ReplaceExe) {
        m_ui.LogMsg(u"Обновление файла %1..."_s.arg(folder.programFile));
        moveInto(plan.program.path(), folder.programFile);
        m_ui.LogOK();
        m_ui.Step(TUpdateStep::ProgramReplaced);
    }
    const auto moveReports = [&](const std::vector<PendingReport> &reports, TUpdateStep step) {
        m_ui.LogMsg(u"Выполняется обновление бланков отчетов ..."_s);
        for (const PendingReport &report : reports)
            moveInto(report.file.path(), dir + report.name);
        m_ui.LogOK();
        m_ui.Step(step);
    };
    if (r.ReplaceReports)
        moveReports(plan.replaced, TUpdateStep::ReportsReplaced);
    if (r.PatchReports)
        moveReports(plan.patched, TUpdateStep::ReportsPatched);
    syncFolder(dir);
    if (!QFile::remove(dir + kJournalName))
        throw UpdateError(u"Не удалось удалить файл %1"_s.arg(dir + kJournalName));
}

void TUpdateRun::completed(bool withReports)
{
    QString text = u"Обновление прошло успешно!"_s;
    if (withReports)
        text += u"\nРезервные копии бланков отчетов сохранены в файлах blkXX%1.lrf"_s.arg(m_release.BackupSuffix);
    m_ui.Message(gui::BoxKind::Information, u"Обновление завершено."_s, text);
}

QVariant MigrateUsrPrm(const QVariant &stored)
{
    if (!stored.isValid() || stored.isNull())
        return stored;
    const QString text = stored.toString();
    if (text.size() != 12)
        return stored;
    if (!IsHexDigit(text[10]) || !IsHexDigit(text[11]))
        return QVariant();
    const uint byte = text.mid(10, 2).toUInt(nullptr, 16) & 0xEF;
    return QVariant(text.left(10) + u"%1"_s.arg(byte, 2, 16, QChar(u'0')).toUpper());
}

QString PatchReportText(const TRelease &release, const QString &blank, QString text)
{
    for (const TReportPatch &patch : release.ReportPatches) {
        if (patch.Blanks.contains(blank, Qt::CaseInsensitive))
            text.replace(patch.From, patch.To, Qt::CaseInsensitive);
    }
    return text;
}
