#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TPayload;
struct TRelease;

namespace gui {
class PageControl;
class TabPage;
} // namespace gui

// The updater's window has the name of gmr's main window; the namespace keeps the two apart where one
// binary (the screenshot tool) holds both.
namespace updater {

/// The update wizard: the release notes, the choice of the program folder, and the update log.
class TfrmMain final : public QWidget
{
    Q_OBJECT
public:
    TfrmMain(const TRelease &release, const TPayload &payload, const QString &initialDir, QWidget *parent = nullptr);

    void btNextClick();
    void Log_Msg(const QString &line);
    void Log_OK();

    /// The exit code of the program: that of the last run, 0 when none ran.
    int ExitCode() const { return m_exitCode; }
    /// Gives the scrambled database password setting (gmr's, by default).
    std::function<QString()> PasswordSetting;
    /// Run when the updater is to end (after a completed run or a refusal); closes the window by default.
    std::function<void(int exitCode)> Finish;

private:
    void FormCreate();
    void ProcessUpdate();
    void deDirButtonClick();

    const TRelease &m_release;
    const TPayload &m_payload;
    int m_exitCode = 0;

    gui::PageControl *pcMain;
    gui::TabPage *ts1;
    gui::TabPage *ts2;
    gui::TabPage *ts3;
    QLabel *lbHdr;
    QPlainTextEdit *mNews;
    QLineEdit *deDir;
    QToolButton *deDirButton;
    QPlainTextEdit *mUpdLog;
    QPushButton *btNext;
};

/// The folder the wizard offers first: the updater's own folder when it holds the program, else the
/// folder "Gildmore" in the user's home.
QString DefaultProgramDir(const QString &updaterDir, const QString &homeDir);

} // namespace updater
