#pragma once

#include "core/runlock.h"
#include "platform/gui/messageboxes.h"

#include <QString>
#include <QVariant>

#include <functional>

class TPayload;
struct TRelease;

/// How a run ended: the update is in place; the user may correct the folder (or close gmr) and retry;
/// or the updater ends.
enum class TUpdateOutcome { Completed, BackToFolder, Ended };

/// Points after which the window catches up (log, cursor); a test may fail a run there.
enum class TUpdateStep {
    Checked,         ///< the checks passed and the lock is held
    ProgramStaged,   ///< the new program is written beside the old one and verified
    BackupsMade,     ///< the templates to change are backed up
    DatabaseUpdated, ///< the database statements are committed
    ProgramReplaced, ///< the new program is in place
    ReportsReplaced,
    ReportsPatched,
};

/// What the run needs of its window.
struct TUpdateUi
{
    std::function<void(const QString &line)> LogMsg;
    /// Appends " - OK" to the last line of the log.
    std::function<void()> LogOK;
    std::function<void(gui::BoxKind kind, const QString &caption, const QString &text)> Message;
    std::function<void(TUpdateStep step)> Step;
};

/// Brings the installation in a program folder up to a release, without widgets. The checks come first
/// (program file, its version, the database and its version, no gmr running); then everything that can
/// fail is done where it can still be undone: the new program is written to a temporary file beside
/// the old one and verified, templates are backed up, the database statements run in one transaction;
/// only after the commit is the program renamed into place and are the templates written. gmr's lock
/// file is held exclusively from the check to the end of the run.
class TUpdateRun final
{
public:
    /// `passwordSetting` gives the scrambled database password setting, as gmr reads it.
    TUpdateRun(const TRelease &release, const TPayload &payload, TUpdateUi ui,
               std::function<QString()> passwordSetting);
    TUpdateRun(const TUpdateRun &) = delete;
    TUpdateRun &operator=(const TUpdateRun &) = delete;

    /// Runs the update on the folder as the user typed it (a missing final "/" is added).
    TUpdateOutcome Run(const QString &folderText);
    /// 0 after a completed run, 1 after any other.
    int ExitCode() const { return m_exitCode; }

private:
    TUpdateOutcome run(const QString &folderText);
    void fail(const QString &text);

    const TRelease &m_release;
    const TPayload &m_payload;
    TUpdateUi m_ui;
    std::function<QString()> m_passwordSetting;
    TRunLock m_lock;
    int m_exitCode = 1;
};

/// `Usr`.`UsrPrm` after the release's rights migration: a text of exactly 12 characters keeps its first 10
/// and gets its last byte (characters 11 and 12, hexadecimal) back without bit 4, in upper-case digits;
/// when that pair is not hexadecimal the result is Null (an invalid QVariant). Any other value, Null
/// included, comes back unchanged.
QVariant MigrateUsrPrm(const QVariant &stored);

/// A template's text with the patches of `release` that name `blank` applied in order (every occurrence,
/// letter case ignored).
QString PatchReportText(const TRelease &release, const QString &blank, QString text);
