#include "updater/updaterun.h"

#include "core/dbpassword.h"
#include "core/dbtool.h"
#include "core/schema.h"
#include "core/transaction.h"
#include "platform/ado/ado.h"
#include "platform/base/fileversioninfo.h"
#include "updater/payload.h"
#include "updater/release.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cstdio>
#include <stdexcept>
#include <vector>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kErrCaption = u"Ошибка обновления."_s;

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

/// The new program written beside the old one (so the final rename stays on one file system), flushed
/// to disk and read back; removed again unless it was renamed into place.
class StagedProgram final
{
public:
    /// False when the folder does not take the file or the copy read back differs from the payload.
    bool stage(const QString &programDir, const QByteArray &bytes)
    {
        m_file = std::make_unique<QTemporaryFile>(programDir + u".gmr-update-XXXXXX"_s);
        if (!m_file->open() || m_file->write(bytes) != bytes.size() || !m_file->flush()
            || ::fsync(m_file->handle()) != 0)
            return false;
        m_file->close();
        if (!m_file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                    | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                    | QFileDevice::ExeOther))
            return false;
        QFile check(m_file->fileName());
        if (!check.open(QIODevice::ReadOnly))
            return false;
        const QByteArray written = check.readAll();
        return written.size() == bytes.size() && md5(written) == md5(bytes);
    }

    /// Replaces `target` in one step: a process sees the old program or the new one, never neither.
    void replace(const QString &target)
    {
        if (std::rename(QFile::encodeName(m_file->fileName()).constData(), QFile::encodeName(target).constData()) != 0)
            throw UpdateError(u"Невозможно обновить файл <%1>!"_s.arg(target));
        m_file->setAutoRemove(false);
    }

private:
    std::unique_ptr<QTemporaryFile> m_file;
};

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

/// Copies a template to its backup; an existing backup is the original of an earlier run and stays.
void backUp(const QString &path, const QString &backup)
{
    if (QFileInfo::exists(backup))
        return;
    writeFile(backup, readFile(path));
}

/// A template file to be written once the database step is committed.
struct PendingReport
{
    QString path;
    QByteArray bytes;
};

} // namespace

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
    const TRelease &r = m_release;
    m_ui.LogMsg(u"Проверка текущей версии Gildmore..."_s);

    QString folder = folderText;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString programFile = folder + QLatin1StringView(kProgramResource);
    const QString programDir = QFileInfo(programFile).absolutePath() + u'/';
    if (!QFileInfo(programFile).isFile()) {
        fail(u"В папке %1 программа не найдена!"_s.arg(folderText));
        return TUpdateOutcome::BackToFolder;
    }

    ver::TFileVersionInfo info;
    info.setFileName(programFile);
    const QString installed = info.lastValue(u"FileVersion"_s);
    if (!r.ProgVersions.contains(installed)) {
        fail(u"Это обновление применяется к версии \n<%1>, \nа обнаружена версия \n<%2>!"_s.arg(r.VersionList(),
                                                                                                installed));
        return TUpdateOutcome::Ended;
    }

    const QString dbFile = programDir + u"gmr.mdb"_s;
    std::shared_ptr<ado::Connection> conn;
    QString dbVersion;
    try {
        // A missing file is not a database, and opening it must not leave an empty one behind.
        if (!QFileInfo(dbFile).isFile())
            throw UpdateError(dbFile);
        conn = openDatabase(dbFile, DecodeStr(m_passwordSetting ? m_passwordSetting() : QString()));
        const auto rs = conn->execute(u"select * from DBInfo;"_s);
        if (!rs->eof()) {
            const OleVariant &value = rs->fields().item(u"DBVer"_s).value();
            dbVersion = value.isEmptyOrNull() ? QString() : value.toString();
        }
    } catch (const std::exception &) {
        fail(u"Неизвестная БД: "_s + dbFile);
        return TUpdateOutcome::BackToFolder;
    }
    const qsizetype dbRow = r.DBVersions.indexOf(dbVersion);
    if (dbRow < 0) {
        fail(u"Это обновление применяется к БД версии <%1>, а обнаружена версия <%2>!"_s.arg(r.DBVersions.value(0),
                                                                                             dbVersion));
        return TUpdateOutcome::Ended;
    }

    // No gmr may run from the folder while it changes: every gmr holds the lock shared.
    const QString lockedText =
        u"Невозможно обновить файл <%1>!\nЗавершите работу всех копий программы и попробуйте еще раз."_s.arg(
            programFile);
    if (!m_lock.tryLock(programDir, TRunLock::Mode::Exclusive)) {
        fail(lockedText);
        return TUpdateOutcome::BackToFolder;
    }
    m_ui.Step(TUpdateStep::Checked);

    // Everything up to the commit can still be undone: nothing in the folder has changed but new files.
    StagedProgram staged;
    if (r.ReplaceExe) {
        const std::optional<QByteArray> program = m_payload.resource(QLatin1StringView(kProgramResource));
        if (!program)
            throw UpdateError(u"Обновление не содержит файла %1."_s.arg(QLatin1StringView(kProgramResource)));
        if (!staged.stage(programDir, *program)) {
            fail(lockedText);
            return TUpdateOutcome::BackToFolder;
        }
        m_ui.Step(TUpdateStep::ProgramStaged);
    }

    std::vector<PendingReport> replaced;
    std::vector<PendingReport> patched;
    const auto reportPath = [&](const QString &blank) { return programDir + blank + u".lrf"_s; };
    const auto backupPath = [&](const QString &blank) { return programDir + blank + r.BackupSuffix + u".lrf"_s; };
    if (r.ReplaceReports) {
        for (const QString &blank : r.ReportBlanks) {
            const std::optional<QByteArray> bytes = m_payload.resource(blank + u".lrf"_s);
            if (!bytes)
                throw UpdateError(u"Обновление не содержит файла %1.lrf."_s.arg(blank));
            if (!QFileInfo::exists(reportPath(blank)))
                continue;
            backUp(reportPath(blank), backupPath(blank));
            replaced.push_back({reportPath(blank), *bytes});
        }
    }
    if (r.PatchReports) {
        for (const QString &blank : r.PatchedBlanks) {
            if (!QFileInfo::exists(reportPath(blank)))
                continue;
            backUp(reportPath(blank), backupPath(blank));
            const QString text = QString::fromUtf8(readFile(reportPath(blank)));
            patched.push_back({reportPath(blank), PatchReportText(r, blank, text).toUtf8()});
        }
    }
    if (r.ReplaceReports || r.PatchReports)
        m_ui.Step(TUpdateStep::BackupsMade);

    if (r.UpdateDB) {
        m_ui.LogMsg(u"Обновление БД..."_s);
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
        transaction.commit();
        conn->close();
        m_ui.LogOK();
        m_ui.Step(TUpdateStep::DatabaseUpdated);
    }

    if (r.ReplaceExe) {
        m_ui.LogMsg(u"Обновление файла %1..."_s.arg(programFile));
        staged.replace(programFile);
        m_ui.LogOK();
        m_ui.Step(TUpdateStep::ProgramReplaced);
    }
    const auto writeReports = [&](const std::vector<PendingReport> &reports, TUpdateStep step) {
        m_ui.LogMsg(u"Выполняется обновление бланков отчетов ..."_s);
        for (const PendingReport &report : reports)
            writeFile(report.path, report.bytes);
        m_ui.LogOK();
        m_ui.Step(step);
    };
    if (r.ReplaceReports)
        writeReports(replaced, TUpdateStep::ReportsReplaced);
    if (r.PatchReports)
        writeReports(patched, TUpdateStep::ReportsPatched);

    QString text = u"Обновление прошло успешно!"_s;
    if (r.ReplaceReports || r.PatchReports)
        text += u"\nРезервные копии бланков отчетов сохранены в файлах blkXX%1.lrf"_s.arg(r.BackupSuffix);
    m_ui.Message(gui::BoxKind::Information, u"Обновление завершено."_s, text);
    return TUpdateOutcome::Completed;
}

QVariant MigrateUsrPrm(const QVariant &stored)
{
    if (!stored.isValid() || stored.isNull())
        return stored;
    const QString text = stored.toString();
    if (text.size() != 12)
        return stored;
    const auto hexDigit = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
    };
    if (!hexDigit(text[10]) || !hexDigit(text[11]))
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
