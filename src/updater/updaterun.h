#pragma once

#include "core/runlock.h"
#include "platform/gui/messageboxes.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class TPayload;
struct TRelease;

/// How a run ended: the update is in place; the user may correct the folder (or close gmr) and retry;
/// or the updater ends.
enum class TUpdateOutcome { Completed, BackToFolder, Ended };

/// Points after which the window catches up (log, cursor); a test may fail or kill a run there.
enum class TUpdateStep {
    Checked,         ///< the checks passed and the lock is held
    ProgramStaged,   ///< the new program is written beside the old one and verified
    BackupsMade,     ///< the templates to change are backed up and their new texts written beside them
    DatabaseStaged,  ///< a copy of the database is updated and committed beside the old one
    Committed,       ///< the journal of the moves to make is on disk: from here a run is finished, not undone
    DatabaseUpdated, ///< the updated database is in place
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
/// (program file, its version, the database and its version, no gmr running). Then every new file is
/// written beside the one it replaces, in the folder's hidden ".gmr-update-XXXXXX" files: the program,
/// the templates' new texts, and a copy of the database with the statements committed in it; the
/// templates are backed up. A journal listing the moves is written next, and only then is each file
/// renamed into place. A run killed before the journal changed nothing, and the next run removes its
/// hidden files; a run killed after it is finished by the next run, which makes the remaining moves
/// and nothing else (no statement runs twice, no template is patched twice). gmr's lock file is held
/// exclusively from the check to the end of the run.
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
    struct Folder;
    struct Plan;

    TUpdateOutcome run(const QString &folderText);
    /// The program file and its folder; false (with the message shown) when there is no program.
    bool locate(const QString &folderText, Folder &folder);
    /// The installed program's and the database's versions; the row of the database statements.
    std::optional<TUpdateOutcome> checkVersions(const Folder &folder, qsizetype &dbRow);
    /// Takes gmr's lock; false (with the message shown) while a gmr runs from the folder.
    bool lock(const Folder &folder);
    /// Finishes the moves a killed run recorded; true when it was this release's run.
    bool finishInterrupted(const Folder &folder);
    /// Writes every new file beside its target; false (with the message shown) when the folder takes none.
    bool stage(const Folder &folder, qsizetype dbRow, Plan &plan);
    void stageReports(const Folder &folder, Plan &plan);
    void stageDatabase(const Folder &folder, qsizetype dbRow, Plan &plan);
    /// Records the moves and makes them.
    void apply(const Folder &folder, Plan &plan);
    void completed(bool withReports);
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
