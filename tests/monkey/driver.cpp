#include "monkey/driver.h"

#include "core/cfgvalues.h"
#include "core/demodata.h"
#include "core/paths.h"
#include "core/schema.h"
#include "core/usrprm.h"
#include "monkey/actions.h"
#include "monkey/boxtrap.h"
#include "monkey/cardwatch.h"
#include "monkey/chooser.h"
#include "monkey/dbrules.h"
#include "monkey/dbwatch.h"
#include "monkey/grids.h"
#include "monkey/invariants.h"
#include "monkey/paths.h"
#include "monkey/peer.h"
#include "monkey/transport.h"
#include "monkey/typed.h"
#include "platform/ado/ado.h"
#include "platform/capture/fakecamera.h"
#include "platform/gui/fakeclock.h"
#include "platform/gui/fakeshell.h"
#include "platform/gui/filedialogs.h"
#include "platform/gui/tabpage.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/qtmessageboxes.h"
#include "platform/ini/inistore.h"
#include "ui/frmmain.h"
#include "ui/startup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <set>

using namespace Qt::Literals::StringLiterals;

namespace monkey {

namespace {

// Time moved on after each step: past the 500 ms typing pause of the lookup and date edits.
constexpr int kStepMs = 600;
// Closing down after the run may take a few boxes; more than this is a window that will not close.
constexpr int kMaxCloseSteps = 60;
// A close-down step that found nothing left to close waits this long for the loop still open to end.
constexpr int kCloseWaitMs = 100;
// Answers in a row to a message box of one text: a box no person gets out of.
constexpr int kMaxBoxAnswers = 50;
// Looks, while the busy window drops input, at a window that opened meanwhile and waits for an answer.
constexpr int kMaxDroppedLooks = 20;
// Sessions that start with the fiscal register and the state-register sender switched on: the only way
// to the state-register dialog, which the settings window alone would seldom open up.
constexpr int kFiscalPresetPercent = 40;
// Sessions on a computer without a camera: the webcam window must open and close all the same.
constexpr int kNoCameraPercent = 30;
// Sessions that start on the last evening of the year, a few minutes before midnight: the run's clock (a step
// moves it on by kStepMs) crosses into the new year during the session.
constexpr int kYearEndPercent = 10;
// How long before midnight such a session starts, at most (a session takes 150 to 400 steps).
constexpr int kYearEndSeconds = 150;
// The user the run logs in as every other session, and the rights it is given: no deleting receipts, no
// changing a receipt's accept date and number, no deleting or changing clients (rights bits 1 to 4).
const QString kRestrictedUser = u"Мастер"_s;
const QString kRestrictedRights = u"1E"_s;
// A bare "Overflow" in a box is the provider's own text where the program should have refused in Russian.
constexpr bool kBareOverflowFails = true;
// What the questions before a delete ask ("Удалить строку?" and the like).
const QString kDeleteQuestion = u"Удалить"_s;

/// Files: nothing is opened (the run has no files of a person's to offer); saved files go to the
/// program folder's "Out-monkey".
class MonkeyFiles final : public gui::FileDialogs
{
public:
    explicit MonkeyFiles(QString dir) : m_dir(std::move(dir)) { QDir().mkpath(m_dir); }
    std::optional<QString> openFile(QWidget *, const gui::FileDialog &) override { return std::nullopt; }
    QStringList openFiles(QWidget *, const gui::FileDialog &) override { return {}; }
    std::optional<QString> saveFile(QWidget *, const gui::FileDialog &dialog) override
    {
        QString name = dialog.fileName.isEmpty() ? u"saved"_s : QFileInfo(dialog.fileName).fileName();
        QString suffix = dialog.defaultSuffix;
        if (suffix.startsWith(u'.'))
            suffix.remove(0, 1);
        if (!suffix.isEmpty() && QFileInfo(name).suffix().isEmpty())
            name += u'.' + suffix;
        return QDir(m_dir).filePath(name);
    }
    std::optional<QString> folder(QWidget *, const gui::FileDialog &) override { return std::nullopt; }

private:
    QString m_dir;
};

/// The op of a step taken between sessions: settings stored before the next start-up.
const QString kPreset = u"preset"_s;

class Monkey;
Monkey *g_monkey = nullptr;

volatile std::sig_atomic_t g_stopAsked = 0;

extern "C" void onStopSignal(int)
{
    g_stopAsked = 1;
}

class Monkey final : public QObject
{
public:
    explicit Monkey(const RunOptions &options)
        : m_options(options), m_chooser(options.seed), m_files(QDir(options.programDir).filePath(u"Out-monkey"_s)),
          m_db(QDir(options.programDir).filePath(u"gmr.mdb"_s))
    {
        m_next.setSingleShot(true);
        m_next.setInterval(0);
        connect(&m_next, &QTimer::timeout, this, &Monkey::tick);
        qApp->installEventFilter(this);
        if (!options.logFile.isEmpty()) {
            m_log.setFileName(options.logFile);
            (void)m_log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
        }
        m_elapsed.start();
    }
    ~Monkey() override { qApp->removeEventFilter(this); }

    RunReport run()
    {
        while (!m_report.failure && !m_closing) {
            m_mainWindow = nullptr;
            ++m_report.sessions;
            presetSession();
            m_next.start();
            RunGmr({.ProgramDir = m_options.programDir, .MainShown = [this](TfrmMain &main) { m_mainWindow = &main; }});
            m_next.stop();
            m_chooser.endSession();
            // The data module's datasets are gone with the session.
            m_typed.drop();
            if (done())
                break;
        }
        // The last checks: what the shutdown wrote.
        if (!m_report.failure)
            check();
        return report();
    }

    RunReport report() const
    {
        RunReport r = m_report;
        r.seconds = (m_failedAt ? *m_failedAt : m_elapsed.elapsed()) / 1000.0;
        for (const QString &w : m_windows)
            r.windows << w;
        for (const QString &w : m_widgets)
            r.widgets << w;
        r.windowSteps = m_windowSteps;
        r.pageSteps = m_pageSteps;
        return r;
    }

    /// Qt's own messages: a warning or worse fails the run.
    void qtMessage(QtMsgType type, const QString &text)
    {
        if (failingQtMessage(type, text))
            fail(u"qt-message"_s, text);
    }

    /// Every box the program shows passes here on its way to the screen.
    void boxShown(const gui::Box &box)
    {
        const QString text = box.text;
        // The provider's own texts are the program's on purpose; a bare "Overflow" is not: every overflow
        // is refused in Russian.
        if (rawText(text) || (kBareOverflowFails && text == u"Overflow"_s))
            fail(u"error-box"_s, text);
        // A box over a pending edit refused it, or asks what to do with it.
        m_typed.drop();
        ++m_boxesShown;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) && watched->isWidgetType()
            && !qobject_cast<QMessageBox *>(static_cast<QWidget *>(watched)->window()))
            m_boxAnswers.stepInto(std::nullopt);
        // A modal window or a popup runs its own loop: the next step is taken there.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            // The other workstation does not wait for the person's answer.
            if (w->isWindow() && w->isModal())
                m_peer.release();
            if (w->isWindow() && (w->isModal() || w->windowType() == Qt::Popup)) {
                if (w->windowType() == Qt::Popup && !qobject_cast<QMenu *>(w))
                    ++m_report.listsOpened;
                m_next.start();
                if (inputDropped())
                    m_shownWhileDropped = w;
            }
        }
        return false;
    }

private:
    bool done() const
    {
        if (m_options.replay)
            return m_replayAt >= m_options.replay->size();
        return m_report.steps >= m_options.maxSteps || m_elapsed.elapsed() >= qint64(m_options.seconds * 1000)
               || stopAsked();
    }

    void fail(const QString &kind, const QString &text)
    {
        const QString said = kind + u": "_s + text;
        if (std::any_of(m_ignored.begin(), m_ignored.end(), [&](const QString &i) { return said.startsWith(i); }))
            return;
        if (!m_report.failure) {
            m_report.failure = Failure{kind, text};
            m_failedAt = m_elapsed.elapsed();
        }
    }

    /// Until nothing is pending: posted events, Qt's own timers, then the program's timers moved on.
    void settle()
    {
        const auto drain = [] {
            for (int i = 0; i < 20; ++i) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            }
        };
        drain();
        m_clock.advance(kStepMs);
        drain();
    }

    void check()
    {
        if (auto oversized = oversizedWindow())
            fail(oversized->kind, oversized->text);
        const std::set<QString> owners{m_lastOwner, m_owner};
        if (auto broken = m_db.check(owners))
            fail(broken->kind, broken->text);
        m_lastOwner = m_owner;
        if (m_db.connection()) {
            if (auto notStored = m_typed.check(m_db.connection()))
                fail(notStored->kind, notStored->text);
            const StepContext step{.dayBefore = m_dayBefore,
                                   .dayAfter = m_clock.now().date(),
                                   .restricted = m_mainWindow && CurrentUser().Name == kRestrictedUser,
                                   .highlighted = m_deleteAnswered ? m_highlighted : decltype(m_highlighted)()};
            if (auto broken = m_rules.check(m_db.connection(), step))
                fail(broken->kind, broken->text);
            if (auto wrong = m_totals.check(m_db.connection(), m_mainWindow))
                fail(wrong->kind, wrong->text);
        }
        if (auto off = gridOffItsRecord())
            fail(off->kind, off->text);
        if (auto other = rightsOfAnotherUser())
            fail(other->kind, other->text);
        m_dayBefore = m_clock.now().date();
    }

    /// What names a window in a failure: a message box's text, else the title.
    static QString windowText(const QWidget *window)
    {
        if (const auto *box = qobject_cast<const QMessageBox *>(window))
            return box->text();
        return window->windowTitle();
    }

    QWidget *current() const
    {
        if (QWidget *p = QApplication::activePopupWidget())
            return p;
        if (QWidget *m = QApplication::activeModalWidget())
            return m;
        // The splash takes no input: a person waits for the login.
        if (QWidget *a = QApplication::activeWindow(); a && a->isVisible() && !a->inherits("TfrmSplh"))
            return a;
        if (m_mainWindow && m_mainWindow->isVisible())
            return m_mainWindow;
        return nullptr;
    }

    void tick()
    {
        if (m_report.failure)
            return closeDown();
        settle();
        QWidget *window = current();
        m_owner = window ? ownerClass(window) : QString();
        check();
        if (m_report.failure || done() || m_closing)
            return closeDown();
        if (!window) {
            m_next.start(1);
            return;
        }
        // While the busy window drops input a person's keys and clicks go nowhere, and QTest's would still
        // move the focus (it hands a click to the widget past the application's filters): wait for it to
        // end. A window that opened meanwhile waits in vain.
        if (inputDropped()) {
            if (window == m_shownWhileDropped && ++m_droppedLooks >= kMaxDroppedLooks)
                fail(u"trap"_s, u"%1 \"%2\" opened and waits for an answer while input is dropped"_s.arg(
                                    QString::fromLatin1(window->metaObject()->className()), windowText(window)));
            m_next.start(1);
            return;
        }
        m_droppedLooks = 0;
        if (auto missing = missingWeighted(window, m_weightsFound))
            fail(u"weights"_s, u"%1 has no \"%2\", which the chooser weights"_s.arg(
                                   QString::fromLatin1(window->metaObject()->className()), *missing));
        if (window->windowType() == Qt::Popup && !qobject_cast<QMenu *>(window))
            ++m_report.listSteps;
        Step step = m_options.replay ? (*m_options.replay)[m_replayAt++]
                                     : m_chooser.choose(window, m_mainWindow, m_report.sessions);
        if (!m_options.replay) {
            if (auto peer = m_peer.choose(m_chooser, step)) {
                // A lock holds during the step chosen; a write takes the person's step's place.
                if (Peer::isLock(*peer))
                    m_heldStep = step;
                step = *peer;
            }
        }
        record(step);
        m_next.start();
        if (Peer::isLock(step))
            return performLocked();
        if (Peer::isPeer(step))
            return peerWrite(step);
        perform(step);
    }

    /// The other workstation's write: the database watch takes it as the new state, and what the person
    /// typed meanwhile may now be refused.
    void peerWrite(const Step &step)
    {
        // Not the person's answer to a delete question.
        m_deleteAnswered = false;
        if (!m_peer.write(step))
            ++m_report.skipped;
        m_db.retake();
        m_typed.drop();
    }

    /// The person's next step while the other workstation holds the file locked.
    void performLocked()
    {
        std::optional<Step> held = std::exchange(m_heldStep, std::nullopt);
        if (m_options.replay && m_replayAt < m_options.replay->size())
            held = (*m_options.replay)[m_replayAt++];
        if (!held || Peer::isPeer(*held)) {
            ++m_report.skipped;
            return;
        }
        record(*held);
        const Peer::Lock lock(m_peer);
        perform(*held);
    }

    void record(const Step &step)
    {
        ++m_report.steps;
        if (m_log.isOpen()) {
            m_log.write(formatStep(step).toUtf8() + '\n');
            m_log.flush();
        }
    }

    /// Before a session: the seed may have set the fiscal register up earlier. A step of its own, so that
    /// a replay starts its session with the same settings.
    void presetSession()
    {
        m_camera.setNoDevices(false);
        m_db.allowLogins(kRestrictedUser, kRestrictedRights);
        // The run changed the database itself.
        m_rules.reset();
        std::vector<Step> steps;
        if (m_options.replay) {
            while (m_replayAt < m_options.replay->size() && (*m_options.replay)[m_replayAt].op == kPreset)
                steps.push_back((*m_options.replay)[m_replayAt++]);
        } else {
            if (m_chooser.chance(kFiscalPresetPercent))
                steps.push_back(Step{kPreset, u"session"_s, {u"fiscal"_s}});
            if (m_chooser.chance(kNoCameraPercent))
                steps.push_back(Step{kPreset, u"session"_s, {u"nocamera"_s}});
            if (m_chooser.chance(kYearEndPercent)) {
                const QDate last(m_clock.now().date().year(), 12, 31);
                const QDateTime start(last, QTime(23, 59, 59).addSecs(-m_chooser.below(kYearEndSeconds)));
                if (start > m_clock.now())
                    steps.push_back(Step{kPreset, u"session"_s, {u"clock"_s, start.toString(Qt::ISODate)}});
            }
        }
        for (const Step &step : steps) {
            record(step);
            applyPreset(step);
        }
    }

    /// "nocamera": the computer has no camera. "fiscal": this user's settings as the settings window
    /// stores them, read by the next start-up, the sender's address the run's own transport module.
    void applyPreset(const Step &step)
    {
        if (step.args.value(0) == u"nocamera"_s) {
            m_camera.setNoDevices(true);
            return;
        }
        if (step.args.value(0) == u"clock"_s) {
            m_clock.setNow(QDateTime::fromString(step.args.value(1), Qt::ISODate));
            m_dayBefore = m_clock.now().date();
            return;
        }
        if (step.args.value(0) != u"fiscal"_s) {
            ++m_report.skipped;
            return;
        }
        AppPaths::initDefault(m_options.programDir);
        ini::IniFile local(AppPaths::localIniPath());
        // The register the settings window offers first, as the session starts: an earlier session may
        // have chosen another model or port, which the register does not answer to.
        const TCfgValues defaults;
        local.writeBool(u"FR"_s, u"Enable"_s, true);
        local.writeInteger(u"FR"_s, u"Mdl"_s, defaults.FRMdl);
        local.writeInteger(u"FR"_s, u"Port"_s, defaults.FRPort);
        local.writeInteger(u"FR"_s, u"PortSpeed"_s, defaults.FRPSpd);
        local.writeBool(u"DMDKTM"_s, u"Enabled"_s, true);
        local.writeBool(u"DMDKTM"_s, u"Send"_s, true);
        local.writeString(u"DMDKTM"_s, u"Adr"_s, m_module.host());
        local.writeInteger(u"DMDKTM"_s, u"Port"_s, m_module.port());
    }

    /// Ends the run: popups, modal windows and any other window closed, then the main window (a person's
    /// last keys).
    void closeDown()
    {
        m_closing = true;
        if (++m_closeSteps > kMaxCloseSteps) {
            // exit() would end only the innermost of the loops open: the run ends here, its report first.
            fail(u"hang"_s, u"the windows do not close"_s);
            printReport(report());
            std::_Exit(3);
        }
        settle();
        if (!m_report.failure)
            check();
        m_next.start();
        if (!closeNextWindow(m_mainWindow)) {
            // Everything is closed and yet a loop runs (a wait with no window of its own): look again.
            m_next.start(kCloseWaitMs);
        }
    }

    // -----------------------------------------------------------------------------------------------
    // Doing a step

    void perform(const Step &step)
    {
        m_deleteAnswered = false;
        if (step.op == kPreset)
            return applyPreset(step);
        QWidget *w = reachable(step);
        if (!w) {
            ++m_report.skipped;
            return;
        }
        // A window disabled while its handler runs (lets pending events run, so the next step comes then)
        // takes no keys: the window system drops them, where QTest would hand them over and warn.
        if ((step.op == u"key"_s || step.op == u"chr"_s || step.op == u"text"_s) && !w->isEnabled())
            return;
        m_windows.insert(QString::fromLatin1(w->window()->metaObject()->className()));
        const auto *question = qobject_cast<QMessageBox *>(w->window());
        m_deleteAnswered = question && question->text().contains(kDeleteQuestion);
        if (const auto *box = qobject_cast<QMessageBox *>(w->window())) {
            if (auto trapped = m_boxAnswers.stepInto(box->text()))
                fail(trapped->kind, trapped->text);
        }
        m_widgets.insert(QString::fromLatin1(w->metaObject()->className()));
        ++m_windowSteps[QString::fromLatin1(w->window()->metaObject()->className())];
        for (QWidget *p = w; p && !p->isWindow(); p = p->parentWidget()) {
            if (qobject_cast<gui::TabPage *>(p))
                ++m_pageSteps[p->objectName()];
        }
        // What a delete asked for now would remove; a question box keeps the rows of the step that asked.
        if (!qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            m_highlighted = highlightedRows();
        const int boxes = m_boxesShown;
        const QPointer<QWidget> target(w);
        if (!send(w, step, [this] { return m_closing; }))
            ++m_report.skipped;
        if (cancels(step, target))
            m_typed.drop();
        else if (types(step) && target && m_boxesShown == boxes)
            m_typed.typed(target);
    }

    /// A step that types: a character, a text, or a key that gives one (a keypad «+» sent to a grid opens its
    /// editor with the «+»).
    static bool types(const Step &step)
    {
        if (step.op == u"chr"_s || step.op == u"text"_s)
            return true;
        const int key = step.args.value(0).toInt();
        const auto mods = Qt::KeyboardModifiers(step.args.value(1).toInt());
        return step.op == u"key"_s && key >= Qt::Key_Space && key < Qt::Key_Escape
               && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    }

    /// A step that drops the pending edits: Escape, a cancel button, a window closed.
    static bool cancels(const Step &step, QWidget *w)
    {
        if (step.op == u"close"_s)
            return true;
        if (step.op == u"key"_s && step.args.value(0).toInt() == Qt::Key_Escape)
            return true;
        return step.op.endsWith(u"click"_s) && w && w->objectName().contains(u"Cancel"_s);
    }

    RunOptions m_options;
    Chooser m_chooser;
    gui::FakeClock m_clock{QDateTime(QDate(2025, 3, 20), QTime(10, 0))};
    gui::ScopedClock m_clockInstalled{m_clock};
    MonkeyFiles m_files;
    gui::ScopedFiles m_filesInstalled{m_files};
    gui::FakeShell m_shell;
    gui::ScopedShell m_shellInstalled{m_shell};
    capture::FakeBackend m_camera;
    capture::ScopedBackend m_cameraInstalled{m_camera};
    ScopedLocalNetwork m_network;
    FakeTransportModule m_module;
    DbWatch m_db;
    Peer m_peer{QDir(m_options.programDir).filePath(u"gmr.mdb"_s)};
    std::optional<Step> m_heldStep;
    QTimer m_next;
    QFile m_log;
    QElapsedTimer m_elapsed;
    RunReport m_report;
    size_t m_replayAt = 0;
    QPointer<TfrmMain> m_mainWindow;
    QString m_owner, m_lastOwner;
    bool m_closing = false;
    int m_closeSteps = 0;
    BoxTrapWatch m_boxAnswers{kMaxBoxAnswers};
    QPointer<QWidget> m_shownWhileDropped;
    int m_droppedLooks = 0;
    std::set<QString> m_windows, m_widgets;
    std::map<QString, int> m_windowSteps, m_pageSteps;
    DbRules m_rules;
    TypedWatch m_typed;
    CardWatch m_totals;
    int m_boxesShown = 0;
    std::map<QString, std::set<qint64>> m_highlighted;
    bool m_deleteAnswered = false;
    std::optional<qint64> m_failedAt;
    /// Failures left unreported, by how they start ("kind: text"; MONKEY_IGNORE, separated by commas): a
    /// fault known and not yet mended hides none of the others.
    const QStringList m_ignored = qEnvironmentVariable("MONKEY_IGNORE").split(u',', Qt::SkipEmptyParts);
    QDate m_dayBefore = m_clock.now().date();
    /// The weighted names found in their windows in this run.
    std::set<const Weighted *> m_weightsFound;
};

/// Boxes shown as the program shows them, each seen by the monkey first.
class WatchedBoxes final : public gui::MessageBoxes
{
public:
    gui::Button exec(QWidget *parent, const gui::Box &box) override
    {
        if (g_monkey)
            g_monkey->boxShown(box);
        return m_real.exec(parent, box);
    }

private:
    gui::QtMessageBoxes m_real;
};

void onQtMessage(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (g_monkey)
        g_monkey->qtMessage(type, text);
    if (type != QtDebugMsg)
        fprintf(stderr, "%s\n", qPrintable(text));
}

} // namespace

void stopOnSignals()
{
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
}

bool stopAsked()
{
    return g_stopAsked != 0;
}

RunReport runMonkey(const RunOptions &options)
{
    Monkey monkey(options);
    WatchedBoxes boxes;
    const gui::ScopedBoxes boxesInstalled(boxes);
    g_monkey = &monkey;
    const QtMessageHandler previous = qInstallMessageHandler(onQtMessage);
    RunReport report = monkey.run();
    qInstallMessageHandler(previous);
    g_monkey = nullptr;
    return report;
}

void printReport(const RunReport &report)
{
    const auto counts = [](const std::map<QString, int> &steps) {
        QStringList out;
        for (const auto &[name, n] : steps)
            out << u"%1 %2"_s.arg(name).arg(n);
        return out.join(u", "_s);
    };
    std::printf("steps %d, skipped %d, sessions %d, %.0f s\n", report.steps, report.skipped, report.sessions,
                report.seconds);
    std::printf("steps per window: %s\nsteps per page: %s\n", qPrintable(counts(report.windowSteps)),
                qPrintable(counts(report.pageSteps)));
    std::printf("lists opened %d, steps in them %d (%.1f per list)\n", report.listsOpened, report.listSteps,
                report.listsOpened ? double(report.listSteps) / report.listsOpened : 0.0);
    std::printf("windows: %s\nwidgets: %s\n", qPrintable(report.windows.join(u' ')),
                qPrintable(report.widgets.join(u' ')));
    if (report.failure)
        std::printf("FAIL %s: %s\n", qPrintable(report.failure->kind), qPrintable(report.failure->text));
    std::fflush(stdout);
}

void makeProgramFolder(const QString &dir)
{
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(u"gmr.mdb"_s);
    QFile::remove(path);
    createDatabaseFile(path, {});
    fillDemoData(*openDatabase(path, {}));
    // Without its templates no report gets as far as its preview.
    const QDir templates(QStringLiteral(MONKEY_TEMPLATE_DIR));
    for (const QString &name : templates.entryList({u"*.lrf"_s}, QDir::Files)) {
        QFile::remove(QDir(dir).filePath(name));
        QFile::copy(templates.filePath(name), QDir(dir).filePath(name));
    }
}

} // namespace monkey
