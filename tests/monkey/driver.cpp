#include "monkey/driver.h"

#include "core/cfgvalues.h"
#include "core/demodata.h"
#include "core/frmwait.h"
#include "core/paths.h"
#include "core/schema.h"
#include "monkey/dbwatch.h"
#include "monkey/transport.h"
#include "platform/ado/ado.h"
#include "platform/capture/fakecamera.h"
#include "platform/gui/fakeclock.h"
#include "platform/gui/fakeshell.h"
#include "platform/gui/filedialogs.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/pagecontrol.h"
#include "platform/gui/tabpage.h"
#include "platform/gui/qtmessageboxes.h"
#include "platform/ini/inistore.h"
#include "support/qtwarnings.h"
#include "ui/frmmain.h"
#include "ui/startup.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRandomGenerator64>
#include <QRegularExpression>
#include <QTabBar>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>
#include <set>

using namespace Qt::Literals::StringLiterals;

namespace monkey {

namespace {

// The screen every window must fit.
constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;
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
// Buttons on the only way to a window, weighted up so that a run of minutes reaches it: the webcam window
// (one button on a page of the card the run seldom stays on) and the state-register dialog (the print
// dialog, its report "9. Чек ФР" and its preview button, then the receipt window's print button).
const std::map<QString, int> kWayButtons = {
    {u"btWebCam"_s, 16}, {u"rgRpt_8"_s, 6}, {u"btPreview"_s, 6}, {u"btPrn"_s, 6}};
// The print dialog's preview button once report 9 is chosen: the next step of that way, taken before another
// click or an arrow key moves the choice on.
constexpr int kReceiptChosenWeight = 40;
// Sessions that start with the fiscal register and the state-register sender switched on: the only way
// to the state-register dialog, which the settings window alone would seldom open up.
constexpr int kFiscalPresetPercent = 40;
// Sessions on a computer without a camera: the webcam window must open and close all the same.
constexpr int kNoCameraPercent = 30;

// ---------------------------------------------------------------------------------------------------
// Widget paths: "Class:name:index" from the top-level window down, the index counting the earlier
// siblings of the same class and name, top-levels (visible ones only) ordered by position.

QString segment(const QWidget *w, const QList<QWidget *> &siblings)
{
    int index = 0;
    const QByteArray cls = w->metaObject()->className();
    for (const QWidget *s : siblings) {
        if (s == w)
            break;
        if (s->metaObject()->className() == cls && s->objectName() == w->objectName())
            ++index;
    }
    return u"%1:%2:%3"_s.arg(QString::fromLatin1(cls), w->objectName()).arg(index);
}

QList<QWidget *> visibleTopLevels()
{
    QList<QWidget *> out;
    const auto all = QApplication::topLevelWidgets();
    for (QWidget *w : all) {
        if (w->isVisible())
            out << w;
    }
    std::sort(out.begin(), out.end(), [](const QWidget *a, const QWidget *b) {
        const QRect ga = a->geometry(), gb = b->geometry();
        if (ga.y() != gb.y())
            return ga.y() < gb.y();
        if (ga.x() != gb.x())
            return ga.x() < gb.x();
        if (ga.width() != gb.width())
            return ga.width() < gb.width();
        return qstrcmp(a->metaObject()->className(), b->metaObject()->className()) < 0;
    });
    return out;
}

QList<QWidget *> childWidgets(const QWidget *parent)
{
    QList<QWidget *> out;
    for (QObject *o : parent->children()) {
        if (auto *w = qobject_cast<QWidget *>(o); w && !w->isWindow())
            out << w;
    }
    return out;
}

QString widgetPath(QWidget *w)
{
    QStringList parts;
    while (!w->isWindow()) {
        parts.prepend(segment(w, childWidgets(w->parentWidget())));
        w = w->parentWidget();
    }
    parts.prepend(segment(w, visibleTopLevels()));
    return parts.join(u'/');
}

QWidget *findWidget(const QString &path)
{
    const QStringList parts = path.split(u'/');
    QList<QWidget *> candidates = visibleTopLevels();
    QWidget *found = nullptr;
    for (const QString &part : parts) {
        found = nullptr;
        for (QWidget *c : std::as_const(candidates)) {
            if (segment(c, candidates) == part) {
                found = c;
                break;
            }
        }
        if (!found)
            return nullptr;
        candidates = childWidgets(found);
    }
    return found;
}

/// The window a widget belongs to for the write rules: the first window up the parent chain that is not
/// a message box, a menu or another of Qt's own dialogs.
QString ownerClass(QWidget *w)
{
    while (w) {
        QWidget *win = w->window();
        const QString cls = QString::fromLatin1(win->metaObject()->className());
        if (cls.startsWith(u"Tfrm"_s))
            return cls;
        w = win->parentWidget();
    }
    return {};
}

// ---------------------------------------------------------------------------------------------------
// What a person sends.

struct KeyChoice
{
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int weight;
};

const std::vector<KeyChoice> kKeys = {
    {Qt::Key_Tab, Qt::NoModifier, 8},      {Qt::Key_Backtab, Qt::ShiftModifier, 4},
    {Qt::Key_Return, Qt::NoModifier, 6},   {Qt::Key_Escape, Qt::NoModifier, 3},
    {Qt::Key_Up, Qt::NoModifier, 4},       {Qt::Key_Down, Qt::NoModifier, 6},
    {Qt::Key_Left, Qt::NoModifier, 2},     {Qt::Key_Right, Qt::NoModifier, 2},
    {Qt::Key_PageUp, Qt::NoModifier, 2},   {Qt::Key_PageDown, Qt::NoModifier, 2},
    {Qt::Key_Plus, Qt::KeypadModifier, 2}, {Qt::Key_Minus, Qt::KeypadModifier, 2},
    {Qt::Key_Delete, Qt::NoModifier, 3},   {Qt::Key_F2, Qt::NoModifier, 3},
    {Qt::Key_F3, Qt::NoModifier, 2},       {Qt::Key_Return, Qt::ControlModifier, 2},
    {Qt::Key_A, Qt::ControlModifier, 2},
};

const QString kDigits = u"0123456789"_s;
const QString kLatin = u"abcdefghijklmnopqrstuvwxyz"_s;
const QString kCyrillic = u"абвгдеёжзийклмнопрстуфхцчшщъыьэюя"_s;
const QString kSigns = u"[% ,.-"_s;

QStringList hostileTexts()
{
    return {u"1e15"_s, u"-3"_s, u"−3"_s, u"31.02.2025"_s, QString(300, u'Ж'), u"'"_s, QString(), u"12,5"_s, u"100"_s,
            u"99999999999999999999"_s, u"Иванов"_s, u"0"_s, u"29.02.2023"_s, u"%"_s, u"1.5"_s,
            // A UIN: the state-register sender takes exactly 16 digits.
            u"6430000000012345"_s};
}

/// Keys of the step ops: the key of a character as the keyboard gives it.
void typeChar(QWidget *target, const QString &ch)
{
    const char32_t cp = ch.toUcs4().value(0);
    const auto key = Qt::Key(QChar::toUpper(cp));
    QTest::sendKeyEvent(QTest::Press, target, key, ch, Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, target, key, ch, Qt::NoModifier);
}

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

/// Texts that only a library or the database could have written, never the program on purpose.
const QRegularExpression kRawText(
    u"Unknown exception|std::|basic_string|bad_alloc|bad_function_call|bad_optional|bad_variant|out_of_range|"
    "invalid_argument|\\bstoi\\b|\\bstod\\b|vector::|map::at|SQL logic error|no such (table|column|function)|"
    "syntax error|near \"|constraint failed|datatype mismatch|unrecognized token|database is locked|SQLITE_|"
    "incomplete input|bad parameter|not an error|Q_ASSERT|nullptr"_s,
    QRegularExpression::CaseInsensitiveOption);

/// QTest's own note on a key that its receiver and the receiver's window left unaccepted (a Return on the
/// card's material grid, ignored once the windows it opened had closed): the window system drops such a key
/// silently, and the program's own warnings still fail the run.
const QString kKeyNotAccepted = u"Keyboard event not accepted by receiving widget"_s;

/// A window a person could close, other than the main window: one left open after the main window closed
/// (a report preview, on X11) keeps the run's loop going. The splash and tooltips close by themselves.
QWidget *otherOpenWindow(const QWidget *mainWindow)
{
    const auto windows = visibleTopLevels();
    for (QWidget *w : windows) {
        const Qt::WindowType type = w->windowType();
        if (w != mainWindow && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool))
            return w;
    }
    return nullptr;
}

/// The busy window drops keyboard and mouse input: what a person sends now goes nowhere.
bool inputDropped()
{
    const auto *wait = dynamic_cast<const TfrmWait *>(&busy());
    return wait && wait->dropsInput();
}

} // namespace

std::optional<Failure> BoxTrapWatch::stepInto(const std::optional<QString> &boxText)
{
    if (!boxText) {
        m_count = 0;
        return std::nullopt;
    }
    if (*boxText != m_text || m_count == 0) {
        m_text = *boxText;
        m_count = 0;
    }
    if (++m_count < m_limit)
        return std::nullopt;
    return Failure{u"trap"_s,
                   u"the box \"%1\" was answered %2 times in a row and is still there"_s.arg(m_text).arg(m_count)};
}

bool closeNextWindow(QWidget *mainWindow)
{
    if (QWidget *p = QApplication::activePopupWidget()) {
        p->close();
    } else if (QWidget *m = QApplication::activeModalWidget()) {
        if (auto *box = qobject_cast<QMessageBox *>(m); box && box->escapeButton())
            box->escapeButton()->click();
        else if (auto *dlg = qobject_cast<QDialog *>(m))
            dlg->reject();
        else
            m->close();
    } else if (QWidget *w = otherOpenWindow(mainWindow)) {
        // The window manager's close button.
        w->close();
    } else if (mainWindow && mainWindow->isVisible()) {
        mainWindow->close();
    } else {
        return false;
    }
    return true;
}

namespace {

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
        : m_options(options), m_random(quint32(options.seed ^ (options.seed >> 32))),
          m_files(QDir(options.programDir).filePath(u"Out-monkey"_s)),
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
            m_plan.clear();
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
        for (const QString &w : m_windows)
            r.windows << w;
        for (const QString &w : m_widgets)
            r.widgets << w;
        return r;
    }

    /// Qt's own messages: a warning or worse fails the run.
    void qtMessage(QtMsgType type, const QString &text)
    {
        if (type == QtDebugMsg || type == QtInfoMsg || offscreenPlatformNote(text) || text == kKeyNotAccepted)
            return;
        fail(u"qt-message"_s, text);
    }

    /// Every box the program shows passes here on its way to the screen.
    void boxShown(const gui::Box &box)
    {
        const QString text = box.text;
        // The provider's own texts ("Overflow", Jet's messages) are the program's on purpose.
        if (kRawText.match(text).hasMatch())
            fail(u"error-box"_s, text);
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
            if (w->isWindow() && (w->isModal() || w->windowType() == Qt::Popup)) {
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
        if (!m_report.failure)
            m_report.failure = Failure{kind, text};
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
        for (QWidget *w : visibleTopLevels()) {
            const QSize size = w->frameGeometry().size();
            if (size.width() > kScreenWidth || size.height() > kScreenHeight)
                fail(u"size"_s,
                     u"%1 \"%2\" is %3×%4%5"_s.arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle())
                         .arg(size.width())
                         .arg(size.height())
                         .arg(widestInside(w)));
        }
        const std::set<QString> owners{m_lastOwner, m_owner};
        if (auto broken = m_db.check(owners))
            fail(broken->kind, broken->text);
        m_lastOwner = m_owner;
    }

    /// The innermost widget of `window` too large for the screen (what makes the window so), as ", by PATH".
    static QString widestInside(QWidget *window)
    {
        QWidget *found = nullptr;
        int depth = -1;
        const auto children = window->findChildren<QWidget *>();
        for (QWidget *c : children) {
            const QSize hint = c->minimumSizeHint().expandedTo(c->minimumSize());
            // Hidden ones count too: a page control is as large as its largest page, shown or not.
            if (c->isWindow() || (hint.width() <= kScreenWidth && hint.height() <= kScreenHeight))
                continue;
            int d = 0;
            for (QWidget *p = c; p != window; p = p->parentWidget())
                ++d;
            if (d > depth) {
                depth = d;
                found = c;
            }
        }
        return found ? u", by "_s + widgetPath(found) : QString();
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
        const Step step = m_options.replay ? (*m_options.replay)[m_replayAt++] : choose(window);
        record(step);
        m_next.start();
        perform(step);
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
        m_db.allowLogins();
        std::vector<Step> steps;
        if (m_options.replay) {
            while (m_replayAt < m_options.replay->size() && (*m_options.replay)[m_replayAt].op == kPreset)
                steps.push_back((*m_options.replay)[m_replayAt++]);
        } else {
            if (chance(kFiscalPresetPercent))
                steps.push_back(Step{kPreset, u"session"_s, {u"fiscal"_s}});
            if (chance(kNoCameraPercent))
                steps.push_back(Step{kPreset, u"session"_s, {u"nocamera"_s}});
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
    // Choosing a step

    int below(int n) { return n <= 1 ? 0 : int(m_random.bounded(quint64(n))); }
    bool chance(int percent) { return below(100) < percent; }

    Step choose(QWidget *window)
    {
        if (!m_plan.empty()) {
            Step s = m_plan.front();
            m_plan.erase(m_plan.begin());
            return s;
        }
        const QString cls = QString::fromLatin1(window->metaObject()->className());
        if (cls == u"TfrmAuth"_s)
            return login(window);
        if (auto *box = qobject_cast<QMessageBox *>(window)) {
            const auto buttons = box->buttons();
            if (!buttons.isEmpty() && !chance(10))
                return clickStep(buttons[below(int(buttons.size()))]);
            return keyStep(window, Qt::Key_Escape, Qt::NoModifier);
        }
        if (window == m_mainWindow && !QApplication::activeModalWidget() && sessionSteps() > m_sessionLength)
            return Step{u"close"_s, widgetPath(window), {}};
        const int roll = below(100);
        if (roll < 45) {
            if (auto s = clickSomething(window))
                return *s;
        }
        QWidget *target = keyTarget(window);
        if (roll < 85) {
            int total = 0;
            for (const auto &k : kKeys)
                total += k.weight;
            const int typed = 20; // weight of a typed character
            int r = below(total + typed);
            if (r >= total)
                return charStep(target);
            for (const auto &k : kKeys) {
                if (r < k.weight)
                    return keyStep(target, k.key, k.mods);
                r -= k.weight;
            }
        }
        const QStringList texts = hostileTexts();
        return Step{u"text"_s, widgetPath(target), {texts[below(int(texts.size()))]}};
    }

    int sessionSteps() const { return m_report.steps - m_sessionStart; }

    Step login(QWidget *window)
    {
        m_sessionStart = m_report.steps;
        m_sessionLength = 150 + below(250);
        // Admin and the restricted user in turn; now and then the login is left.
        const bool admin = m_report.sessions % 2 == 1;
        auto *ok = window->findChild<QAbstractButton *>(u"btOk"_s);
        auto *cancel = window->findChild<QAbstractButton *>(u"btCancel"_s);
        auto *name = window->findChild<QWidget *>(u"lcbNm"_s);
        if (chance(3) && cancel)
            return clickStep(cancel);
        if (name && ok) {
            // The name typed, Enter to take it from the lookup's list, then OK (gone when Enter logged in).
            QWidget *edit = name->findChild<QLineEdit *>();
            if (!edit)
                edit = name;
            m_plan.push_back(keyStep(edit, Qt::Key_Return, Qt::NoModifier));
            m_plan.push_back(clickStep(ok));
            return Step{u"text"_s, widgetPath(edit), {admin ? u"Admin"_s : u"Мастер"_s}};
        }
        return keyStep(window, Qt::Key_Return, Qt::NoModifier);
    }

    QWidget *keyTarget(QWidget *window) const
    {
        QWidget *focus = QApplication::focusWidget();
        if (focus && focus->window() == window && focus->isVisible())
            return focus;
        if (QWidget *f = window->focusWidget(); f && f->isVisible())
            return f;
        return window;
    }

    static Step clickStep(QWidget *w, QPoint at = {}, bool twice = false)
    {
        if (at.isNull())
            at = w->rect().center();
        return Step{
            twice ? u"dclick"_s : u"click"_s, widgetPath(w), {QString::number(at.x()), QString::number(at.y())}};
    }

    static Step keyStep(QWidget *w, Qt::Key key, Qt::KeyboardModifiers mods)
    {
        return Step{u"key"_s, widgetPath(w), {QString::number(int(key)), QString::number(int(mods))}};
    }

    Step charStep(QWidget *w)
    {
        const int roll = below(100);
        const QString &set = roll < 35 ? kDigits : roll < 60 ? kCyrillic : roll < 85 ? kLatin : kSigns;
        return Step{u"chr"_s, widgetPath(w), {set.mid(below(int(set.size())), 1)}};
    }

    /// A click on one of the visible items of a menu or a menu bar.
    std::optional<Step> clickAction(QWidget *menu, const std::function<QRect(QAction *)> &geometry)
    {
        QList<QAction *> actions;
        for (QAction *a : menu->actions()) {
            if (a->isVisible() && !a->isSeparator())
                actions << a;
        }
        if (actions.isEmpty())
            return std::nullopt;
        return clickStep(menu, geometry(actions[below(int(actions.size()))]).center());
    }

    /// A button's or a box's weight among the click targets of `window`.
    static int buttonWeight(QWidget *window, QWidget *w)
    {
        const QString name = w->objectName();
        const auto way = kWayButtons.find(name);
        if (way == kWayButtons.end())
            return 2;
        if (name == u"btPreview"_s && window->objectName() == u"frmPrn"_s) {
            const auto *receipt = window->findChild<QAbstractButton *>(u"rgRpt_8"_s);
            if (receipt && receipt->isChecked())
                return kReceiptChosenWeight;
        }
        return way->second;
    }

    /// A tab of `tabs` to click. A page holding the webcam's button (the card's files page) weighs as much as
    /// the other tabs together: the run seldom stays on it long enough to find the button otherwise.
    int chooseTab(QTabBar *tabs)
    {
        const int n = tabs->count();
        const auto *pages = qobject_cast<gui::PageControl *>(tabs->parentWidget());
        std::vector<int> weights(size_t(n), 1);
        for (int i = 0; pages && i < n && i < pages->count(); ++i) {
            if (pages->page(i)->findChild<QWidget *>(u"btWebCam"_s))
                weights[size_t(i)] = std::max(1, n - 1);
        }
        int r = below(std::accumulate(weights.begin(), weights.end(), 0));
        for (int i = 0; i < n; ++i) {
            if (r < weights[size_t(i)])
                return i;
            r -= weights[size_t(i)];
        }
        return n - 1;
    }

    /// A click where a person could click in `window`: a button, a box, a tab, a menu item, a grid cell
    /// or header, an edit.
    std::optional<Step> clickSomething(QWidget *window)
    {
        if (auto *menu = qobject_cast<QMenu *>(window))
            return clickAction(menu, [menu](QAction *a) { return menu->actionGeometry(a); });
        struct Target
        {
            QWidget *widget;
            int weight;
        };
        std::vector<Target> targets;
        const auto widgets = window->findChildren<QWidget *>();
        for (QWidget *w : widgets) {
            if (!w->isVisibleTo(window) || !w->isEnabled() || w->visibleRegion().isEmpty())
                continue;
            if (qobject_cast<QAbstractItemView *>(w->parentWidget())
                && w == static_cast<QAbstractItemView *>(w->parentWidget())->viewport())
                targets.push_back({w, 6});
            else if (qobject_cast<QHeaderView *>(w) || qobject_cast<QTabBar *>(w) || qobject_cast<QMenuBar *>(w))
                targets.push_back({w, 2});
            else if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w))
                targets.push_back({w, buttonWeight(window, w)});
            else if (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w))
                targets.push_back({w, 1});
        }
        if (targets.empty())
            return std::nullopt;
        int total = 0;
        for (const auto &t : targets)
            total += t.weight;
        int r = below(total);
        QWidget *w = targets.back().widget;
        for (const auto &t : targets) {
            if (r < t.weight) {
                w = t.widget;
                break;
            }
            r -= t.weight;
        }
        if (auto *view = qobject_cast<QAbstractItemView *>(w->parentWidget()); view && view->viewport() == w) {
            QAbstractItemModel *model = view->model();
            if (!model || model->rowCount(view->rootIndex()) == 0 || model->columnCount(view->rootIndex()) == 0)
                return clickStep(w);
            const QModelIndex top = view->indexAt(QPoint(1, 1));
            const int first = top.isValid() ? top.row() : 0;
            const int row = std::min(first + below(12), model->rowCount(view->rootIndex()) - 1);
            const int column = below(model->columnCount(view->rootIndex()));
            const QRect cell = view->visualRect(model->index(row, column, view->rootIndex())) & w->rect();
            if (cell.isEmpty())
                return clickStep(w);
            return clickStep(w, cell.center(), chance(20));
        }
        if (auto *header = qobject_cast<QHeaderView *>(w)) {
            const int n = header->count();
            if (n == 0)
                return clickStep(w);
            const int logical = header->logicalIndex(below(n));
            const int pos = header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2;
            const QPoint at = header->orientation() == Qt::Horizontal ? QPoint(pos, header->height() / 2)
                                                                      : QPoint(header->width() / 2, pos);
            if (!header->rect().contains(at))
                return clickStep(w);
            return clickStep(w, at);
        }
        if (auto *tabs = qobject_cast<QTabBar *>(w); tabs && tabs->count() > 0)
            return clickStep(w, tabs->tabRect(chooseTab(tabs)).center());
        if (auto *bar = qobject_cast<QMenuBar *>(w))
            return clickAction(bar, [bar](QAction *a) { return bar->actionGeometry(a); });
        return clickStep(w);
    }

    // -----------------------------------------------------------------------------------------------
    // Doing a step

    /// A widget no person can reach now: outside the open popup, or behind a modal window. QTest hands
    /// its events to the widget itself, past Qt's modal blocking, so a replay cut down by delta debugging
    /// must not send them.
    static bool blocked(QWidget *w)
    {
        QWidget *window = w->window();
        if (QWidget *popup = QApplication::activePopupWidget())
            return window != popup;
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || window == modal)
            return false;
        // A window opened from the modal one (its child) is not behind it.
        for (QWidget *p = window->parentWidget(); p; p = p->parentWidget()) {
            if (p == modal)
                return false;
        }
        return true;
    }

    void perform(const Step &step)
    {
        if (step.op == kPreset)
            return applyPreset(step);
        QWidget *w = findWidget(step.path);
        if (!w || !w->isVisible() || blocked(w)) {
            ++m_report.skipped;
            return;
        }
        // A window disabled while its handler runs (lets pending events run, so the next step comes then)
        // takes no keys: the window system drops them, where QTest would hand them over and warn.
        if ((step.op == u"key"_s || step.op == u"chr"_s || step.op == u"text"_s) && !w->isEnabled())
            return;
        m_windows.insert(QString::fromLatin1(w->window()->metaObject()->className()));
        if (const auto *box = qobject_cast<QMessageBox *>(w->window())) {
            if (auto trapped = m_boxAnswers.stepInto(box->text()))
                fail(trapped->kind, trapped->text);
        }
        m_widgets.insert(QString::fromLatin1(w->metaObject()->className()));
        // The window manager activates a window clicked into (a modal window or a popup lets no click by),
        // unless the window takes no focus, as a lookup's drop-down.
        if ((step.op == u"click"_s || step.op == u"dclick"_s || step.op == u"text"_s)
            && w->window() != QApplication::activeWindow() && !QApplication::activeModalWidget()
            && !QApplication::activePopupWidget() && !(w->window()->windowFlags() & Qt::WindowDoesNotAcceptFocus)) {
            w->window()->activateWindow();
            QCoreApplication::processEvents();
        }
        const QPointer<QWidget> alive(w);
        const auto arg = [&](int i) { return step.args.value(i).toInt(); };
        if (step.op == u"click"_s || step.op == u"dclick"_s) {
            const QPoint at(arg(0), arg(1));
            if (step.op == u"dclick"_s)
                QTest::mouseDClick(w, Qt::LeftButton, {}, at);
            else
                QTest::mouseClick(w, Qt::LeftButton, {}, at);
        } else if (step.op == u"key"_s) {
            QTest::keyClick(w, Qt::Key(arg(0)), Qt::KeyboardModifiers(arg(1)));
        } else if (step.op == u"chr"_s) {
            typeChar(w, step.args.value(0));
        } else if (step.op == u"text"_s) {
            // What a person does to replace a field's text: select it all, then type (or delete).
            if (!w->hasFocus())
                QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
            if (alive)
                QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
            const QString text = step.args.value(0);
            if (text.isEmpty() && alive)
                QTest::keyClick(w, Qt::Key_Delete);
            // A key may open a box whose loop the run ends in: the closing run types no more.
            for (qsizetype i = 0; i < text.size() && alive && !m_closing; ++i)
                typeChar(w, text.mid(i, 1));
        } else if (step.op == u"close"_s) {
            // The window manager's close button.
            w->close();
        } else {
            ++m_report.skipped;
        }
    }

    RunOptions m_options;
    QRandomGenerator64 m_random;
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
    QTimer m_next;
    QFile m_log;
    QElapsedTimer m_elapsed;
    RunReport m_report;
    std::vector<Step> m_plan;
    size_t m_replayAt = 0;
    QPointer<TfrmMain> m_mainWindow;
    QString m_owner, m_lastOwner;
    int m_sessionStart = 0;
    int m_sessionLength = 0;
    bool m_closing = false;
    int m_closeSteps = 0;
    BoxTrapWatch m_boxAnswers{kMaxBoxAnswers};
    QPointer<QWidget> m_shownWhileDropped;
    int m_droppedLooks = 0;
    std::set<QString> m_windows, m_widgets;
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
    std::printf("steps %d, skipped %d, sessions %d\nwindows: %s\nwidgets: %s\n", report.steps, report.skipped,
                report.sessions, qPrintable(report.windows.join(u' ')), qPrintable(report.widgets.join(u' ')));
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
