/*
 * The updater's wizard window, with three pages in one page control whose tabs are hidden. Page
 * one shows the versions the release applies to and its notes, page two asks for the program
 * folder, and page three shows the log while a TUpdateRun works. The Next button moves from page
 * one to two; from page two it starts ProcessUpdate, which wires the run's callbacks to the log,
 * message boxes and event pumping. A BackToFolder outcome returns to page two, and any other
 * outcome calls Finish with the run's exit code.
 */
#include "updater/frmmain.h"

#include "core/settings.h"
#include "platform/gui/filedialogs.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/pagecontrol.h"
#include "platform/gui/screenfit.h"
#include "platform/gui/tabpage.h"
#include "updater/payload.h"
#include "updater/release.h"
#include "updater/updaterun.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace updater {

namespace {

constexpr int kWidth = 419;
constexpr int kHeight = 467;
constexpr int kHeaderHeight = 54;
constexpr int kBottomHeight = 60;
constexpr int kDirButtonWidth = 23;

// A bold, word-wrapped label, used for the numbered instructions on the folder page.
QLabel *boldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

/// A cursor over the application while the object lives: the hourglass while the run works, the normal
/// one while a message of the run is shown.
class OverrideCursor final
{
public:
    // Each object pushes one override and its destructor pops it, so cursors nest: the arrow set
    // inside Message is popped when the box closes, and the wait cursor shows again.
    explicit OverrideCursor(Qt::CursorShape shape) { QApplication::setOverrideCursor(shape); }
    ~OverrideCursor() { QApplication::restoreOverrideCursor(); }
    OverrideCursor(const OverrideCursor &) = delete;
    OverrideCursor &operator=(const OverrideCursor &) = delete;
};

} // namespace

// Only references to the release and payload are kept, so both must outlive the window; main
// passes the function-local statics of CurrentRelease and EmbeddedPayload.
TfrmMain::TfrmMain(const TRelease &release, const TPayload &payload, const QString &initialDir, QWidget *parent)
    : QWidget(parent), m_release(release), m_payload(payload)
{
    setObjectName(u"frmMain"_s);
    setWindowTitle(u"Обновление Gildmore"_s);
    // Handed to each TUpdateRun, which decodes it to open the database.
    PasswordSetting = DbPasswordSetting;
    // The exit code is ignored here; main reads ExitCode after the event loop ends.
    Finish = [this](int) { close(); };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pcMain = new gui::PageControl(this);
    pcMain->setObjectName(u"pcMain"_s);
    // With no tabs, pages change only through btNextClick and ProcessUpdate.
    pcMain->setTabsVisible(false);
    layout->addWidget(pcMain, 1);

    ts1 = pcMain->addPage(u"ts1"_s, QString());
    auto *l1 = new QVBoxLayout(ts1);
    lbHdr = new QLabel(ts1);
    lbHdr->setObjectName(u"lbHdr"_s);
    lbHdr->setWordWrap(true);
    lbHdr->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lbHdr->setMinimumHeight(kHeaderHeight);
    l1->addWidget(lbHdr);
    mNews = new QPlainTextEdit(ts1);
    mNews->setObjectName(u"mNews"_s);
    mNews->setReadOnly(true);
    l1->addWidget(mNews, 1);

    ts2 = pcMain->addPage(u"ts2"_s, QString());
    auto *l2 = new QVBoxLayout(ts2);
    l2->addWidget(boldLabel(u"1. Укажите расположение программы Gildmore:"_s, ts2));
    auto *dirRow = new QHBoxLayout;
    dirRow->setSpacing(0);
    // The text is passed to the run as typed; TUpdateRun::locate adds a trailing "/" when it is
    // missing.
    deDir = new QLineEdit(initialDir, ts2);
    deDir->setObjectName(u"deDir"_s);
    QFont italic = deDir->font();
    italic.setItalic(true);
    deDir->setFont(italic);
    dirRow->addWidget(deDir, 1);
    deDirButton = new QToolButton(ts2);
    deDirButton->setObjectName(u"deDirButton"_s);
    deDirButton->setText(u"…"_s);
    deDirButton->setFixedWidth(kDirButtonWidth);
    dirRow->addWidget(deDirButton);
    l2->addLayout(dirRow);
    l2->addSpacing(12);
    l2->addWidget(boldLabel(u"2. Закройте все работающие копии программы\n"
                            "3. Cделайте резервную копию папки программы \n"
                            "4. Нажмите кнопку \"Далее>>\""_s,
                            ts2));
    l2->addStretch(1);

    ts3 = pcMain->addPage(u"ts3"_s, QString());
    auto *l3 = new QVBoxLayout(ts3);
    mUpdLog = new QPlainTextEdit(ts3);
    mUpdLog->setObjectName(u"mUpdLog"_s);
    mUpdLog->setReadOnly(true);
    mUpdLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    l3->addWidget(mUpdLog);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(u"pnlBottom"_s);
    bottom->setFixedHeight(kBottomHeight);
    auto *lb = new QVBoxLayout(bottom);
    lb->setContentsMargins(0, 0, 8, 0);
    auto *line = new QFrame(bottom);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    lb->addWidget(line);
    lb->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btNext = new QPushButton(u"Далее >>"_s, bottom);
    btNext->setObjectName(u"btNext"_s);
    buttons->addWidget(btNext);
    lb->addLayout(buttons);
    lb->addStretch(1);
    layout->addWidget(bottom);

    connect(btNext, &QPushButton::clicked, this, [this] { btNextClick(); });
    connect(deDirButton, &QToolButton::clicked, this, [this] { deDirButtonClick(); });
    resize(kWidth, kHeight);
    gui::centreOnScreen(this);
    // Called last because it fills lbHdr and mNews, which must exist by then.
    FormCreate();
}

void TfrmMain::FormCreate()
{
    pcMain->setActivePage(ts1);
    // The accepted versions are joined with ", ", so a release with two versions lists both on one
    // line.
    lbHdr->setText(u"Это обновление предназначено для версии: "_s + m_release.VersionList()
                   + u"\nВерсия программы после обновления: "_s + m_release.NewProgVersion);
    mNews->setPlainText(m_release.News.join(u'\n'));
}

void TfrmMain::btNextClick()
{
    // On page three nothing happens; the button is disabled there during a run.
    if (pcMain->activePage() == ts1)
        pcMain->setActivePage(ts2);
    else if (pcMain->activePage() == ts2)
        ProcessUpdate();
}

void TfrmMain::Log_Msg(const QString &line)
{
    mUpdLog->appendPlainText(line);
}

void TfrmMain::Log_OK()
{
    // Appends to the end of the last line instead of starting a new one, so a LogMsg line such as
    // "Обновление БД..." becomes "Обновление БД... - OK".
    QTextCursor cursor = mUpdLog->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(u" - OK"_s);
}

void TfrmMain::deDirButtonClick()
{
    // The dialog starts at the current text; when it is cancelled it yields nullopt and the field
    // stays as it was.
    const std::optional<QString> dir = gui::files().folder(this,
                                                           {u"Папка Gildmore"_s, QString(), deDir->text(), {}, {}});
    if (dir)
        deDir->setText(QDir::toNativeSeparators(*dir));
}

void TfrmMain::ProcessUpdate()
{
    // Disabled first, so a click handled by processEvents inside Step cannot start a second run.
    btNext->setEnabled(false);
    pcMain->setActivePage(ts3);
    mUpdLog->clear();
    TUpdateOutcome outcome;
    {
        // The wait cursor lasts only for this block, so it is gone before page two is shown again
        // or Finish runs.
        const OverrideCursor wait(Qt::WaitCursor);
        // Paints page three before the run blocks the event loop.
        repaint();
        TUpdateUi ui;
        ui.LogMsg = [this](const QString &line) { Log_Msg(line); };
        ui.LogOK = [this] { Log_OK(); };
        ui.Message = [this](gui::BoxKind kind, const QString &caption, const QString &text) {
            const OverrideCursor normal(Qt::ArrowCursor);
            gui::boxes().exec(this, gui::Box{kind, caption, text, gui::Button::Ok, gui::Button::Ok});
        };
        // Pumps events at each step, so log lines and repaints show during long file and database
        // work.
        ui.Step = [](TUpdateStep) { QCoreApplication::processEvents(); };
        TUpdateRun run(m_release, m_payload, std::move(ui), PasswordSetting);
        outcome = run.Run(deDir->text());
        // The run sets 1 at its start and 0 only on a completed update.
        m_exitCode = run.ExitCode();
    }
    // The run returns this when the folder has no program, the lock is refused, the database is
    // unknown, or staging the program fails; the user may then pick another folder.
    if (outcome == TUpdateOutcome::BackToFolder) {
        pcMain->setActivePage(ts2);
        btNext->setEnabled(true);
        return;
    }
    // Reached on a completed run and also on a refusal such as a version mismatch, which ends the
    // wizard with exit code 1.
    if (Finish)
        Finish(m_exitCode);
}

QString DefaultProgramDir(const QString &updaterDir, const QString &homeDir)
{
    // For an updater folder D that holds the file D/gmr, D is offered; otherwise the folder
    // Gildmore under the home folder is offered.
    if (QFileInfo(QDir(updaterDir).filePath(QLatin1StringView(kProgramResource))).isFile())
        return updaterDir;
    return QDir(homeDir).filePath(u"Gildmore"_s);
}

} // namespace updater
