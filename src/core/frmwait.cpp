/*
 * Implements the busy window and the input blocking around it. DoShow raises a nesting level,
 * installs an application-wide filter that drops key and pointer events, and starts a single-shot
 * delay. When the delay fires, or ChkShow forces it, the window is shown on top, centred over the
 * main window, and the code waits until the window system exposes it. DoText and DoProgress
 * repaint and pump events, so painting and timers go on while the filter eats input. DoHide lowers
 * the level and, at zero, hides the window, reactivates the remembered window, pumps once more so
 * buffered input is dropped, and only then removes the filter.
 */
#include "core/frmwait.h"

#include "platform/gui/boundary.h"
#include "platform/gui/clock.h"
#include "platform/gui/timer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kShowDelayMs = 300; // short jobs finish before the window would flash
constexpr int kMapWaitMs = 2000;  // a window system that maps nothing by then is not waited for longer
constexpr int kHeightPlain = 60;
constexpr int kHeightWithBar = 75;
constexpr int kWidth = 242;
// Frames shown one after another in lbPr, one step per DoProgress call.
const QString kSpinner[] = {u"|"_s, u"/"_s, u"-"_s, u"\\"_s};

bool isKeyEvent(QEvent::Type t)
{
    switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut: return true;
    default: return false;
    }
}

bool isPointerEvent(QEvent::Type t)
{
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove: return true;
    default: return false;
    }
}

/// Ends `loop` once the watched window is exposed.
class ExposeWatch final : public QObject
{
public:
    explicit ExposeWatch(QEventLoop &loop) : m_loop(loop) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only an Expose event that leaves the window exposed ends the loop. Returning false lets
        // the event still reach the window. The cast relies on the filter being installed on a
        // QWindow, as waitExposed does.
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed())
            m_loop.quit();
        return false;
    }

private:
    QEventLoop &m_loop;
};

} // namespace

/// Drops keyboard and mouse input while installed on the application.
class TfrmWait::InputFilter final : public QObject
{
public:
    explicit InputFilter(TfrmWait *owner) : m_owner(owner) {}
    // Set again each time the filter is installed. The first left-button press or release seen
    // after that clears it: a release passes through, and a press is dropped.
    bool releaseAllowed = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const QEvent::Type t = event->type();
        if (isKeyEvent(t)) {
            // The Shift+F12 press still triggers escapeHatch, although the key event itself is
            // dropped like every other key event.
            if (t == QEvent::KeyPress) {
                const auto *k = static_cast<QKeyEvent *>(event);
                if (k->key() == Qt::Key_F12 && (k->modifiers() & Qt::ShiftModifier))
                    m_owner->escapeHatch();
            }
            return true;
        }
        if (!isPointerEvent(t))
            return false;
        if (releaseAllowed && (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease)) {
            const auto *m = static_cast<QMouseEvent *>(event);
            if (m->button() == Qt::LeftButton) {
                releaseAllowed = false;
                return t == QEvent::MouseButtonPress; // the release of the starting click goes through once
            }
        }
        return true;
    }

private:
    TfrmWait *m_owner;
};

TfrmWait::TfrmWait(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::Tool), m_filter(std::make_unique<InputFilter>(this))
{
    setObjectName(u"frmWait"_s);
    setCursor(Qt::WaitCursor);
    setFixedWidth(kWidth);
    setFixedHeight(kHeightPlain);

    bvl = new QFrame(this);
    bvl->setObjectName(u"bvl"_s);
    bvl->setFrameShape(QFrame::Panel);
    bvl->setFrameShadow(QFrame::Raised);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(bvl);

    Img = new QLabel(bvl);
    Img->setObjectName(u"Img"_s);
    // Its picture is looked up in the icon theme when the window first shows (see showEvent).
    Img->setFixedSize(48, 48);
    lbText = new QLabel(bvl);
    lbText->setObjectName(u"lbText"_s);
    lbText->setWordWrap(true);
    lbText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont bold = lbText->font();
    bold.setBold(true);
    lbText->setFont(bold);
    ProgressBar = new QProgressBar(bvl);
    ProgressBar->setObjectName(u"ProgressBar"_s);
    ProgressBar->setRange(0, 100);
    ProgressBar->setTextVisible(false);
    ProgressBar->hide();
    lbPr = new QLabel(bvl);
    lbPr->setObjectName(u"lbPr"_s);
    lbPr->setFont(bold);
    lbPr->hide();

    auto *row = new QHBoxLayout(bvl);
    row->setContentsMargins(6, 4, 6, 4);
    row->addWidget(Img);
    auto *right = new QVBoxLayout;
    right->addWidget(lbText, 1);
    auto *bar = new QHBoxLayout;
    bar->addWidget(ProgressBar, 1);
    bar->addWidget(lbPr);
    right->addLayout(bar);
    row->addLayout(right, 1);

    tmr = gui::clock().createTimer(this);
    tmr->setObjectName(u"tmr"_s);
    tmr->setSingleShot(true);
    tmr->setInterval(kShowDelayMs);
    connect(tmr, &gui::Timer::timeout, this, [this] { tmrTimer(); });
    // Registered here; the destructor removes it only while busy() still returns this window, so
    // an indicator installed later stays in place.
    installBusy(this);
    // An error box never appears while input is dropped: it would take no answer.
    m_previousErrorHook = gui::setBeforeErrorBox([this] { DoHide(false); });
}

TfrmWait::~TfrmWait()
{
    // Puts back the error-box hook saved in the constructor, so no hook is left that calls DoHide
    // on a destroyed window.
    gui::setBeforeErrorBox(std::move(m_previousErrorHook));
    // Removed here, before the member m_filter is destroyed after this body, so the application is
    // never left holding a destroyed filter.
    setFilter(false);
    if (&busy() == this)
        installBusy(nullptr);
}

void TfrmWait::setFilter(bool on)
{
    // Repeated calls with the same value do nothing, so nested DoShow calls install the filter
    // only once.
    if (on == m_filterOn)
        return;
    m_filterOn = on;
    if (on) {
        m_filter->releaseAllowed = true;
        qApp->installEventFilter(m_filter.get());
    } else {
        qApp->removeEventFilter(m_filter.get());
    }
}

void TfrmWait::DoShow(const QString &text)
{
    setFilter(true);
    // Taken before this window can become active, so DoHide can later return focus to where the
    // user was.
    m_rememberedActive = QApplication::activeWindow();
    ++m_level;
    lbText->setText(text.left(255));
    // While the window is already visible, a nested show changes only the text. The progress bar
    // and height stay as they are, and no new delay starts.
    if (!isVisible()) {
        m_showPending = true;
        ProgressBar->hide();
        lbPr->hide();
        setFixedHeight(kHeightPlain);
        tmr->start();
    }
}

void TfrmWait::ChkShow()
{
    m_rememberedActive = QApplication::activeWindow();
    // Shows at once only while the delay is still running; otherwise it just updates the
    // remembered active window.
    if (tmr->isActive() && !hasFocus())
        tmrTimer();
}

void TfrmWait::tmrTimer()
{
    tmr->stop();
    if (!isVisible()) {
        // The flag is set only while the window is hidden, since a flag change on a shown widget
        // hides it again.
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        show();
        raise();
    }
    waitExposed();
    repaint();
}

void TfrmWait::waitExposed()
{
    // A window shown just before the caller blocks would otherwise stay unmapped, and so unseen, for as
    // long as the work lasts: the window system maps it through events.
    QWindow *window = windowHandle();
    if (!window || window->isExposed())
        return;
    QEventLoop loop;
    ExposeWatch watch(loop);
    window->installEventFilter(&watch);
    QTimer::singleShot(kMapWaitMs, &loop, &QEventLoop::quit);
    // User input is kept out of this nested loop, so queued clicks are not delivered. The loop
    // ends on exposure or after kMapWaitMs, whichever comes first.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    window->removeEventFilter(&watch);
}

void TfrmWait::DoText(const QString &text)
{
    lbText->setText(text.left(255));
    repaint();
    pumpNoInput();
}

void TfrmWait::DoProgress(int &percent, int delta)
{
    // For example, percent 95 with delta 10 becomes 100, and the caller's variable is updated
    // through the reference.
    percent = std::min(100, percent + delta);
    ProgressBar->setValue(percent);
    // Any non-zero value shows the bar at 75 px and advances the spinner, so even an unchanged
    // percentage visibly moves. Zero hides the bar and goes back to 60 px.
    if (percent != 0) {
        ProgressBar->show();
        lbPr->show();
        setFixedHeight(kHeightWithBar);
        lbPr->setText(kSpinner[m_spinner]);
        m_spinner = (m_spinner + 1) % 4;
    } else {
        ProgressBar->hide();
        lbPr->hide();
        setFixedHeight(kHeightPlain);
    }
    repaint();
    pumpNoInput();
}

void TfrmWait::SetProgress(int percent)
{
    // A copy is passed, so with delta 0 this only shows the value, capped at 100.
    DoProgress(percent, 0);
}

int TfrmWait::GetProgress() const
{
    return ProgressBar->value();
}

void TfrmWait::DoHide(bool nested)
{
    // Nothing busy: no pump, so no queued input is delivered in the middle of the caller's work.
    if (m_level == 0 && !m_filterOn && !m_showPending && !isVisible())
        return;
    // DoHide(false) ends every level at once. DoHide(true) ends one level and never goes below 0:
    // from level 2 it returns at level 1, and a further DoHide(false) then hides the window.
    m_level = nested ? std::max(0, m_level - 1) : 0;
    if (m_level > 0)
        return;
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    tmr->stop();
    m_showPending = false;
    hide();
    if (m_rememberedActive) {
        m_rememberedActive->activateWindow();
        m_rememberedActive = nullptr;
    }
    pumpNoInput(); // input that arrived while busy is dropped, not delivered late
    setFilter(false);
}

void TfrmWait::ProcessMessages()
{
    // Events are pumped only while busy, so an idle caller never has events delivered in the
    // middle of its work.
    if (m_filterOn)
        pumpNoInput();
}

void TfrmWait::WaitShow(const char *text)
{
    DoShow(QString::fromUtf8(text));
    ChkShow();
}

void TfrmWait::WaitText(const char *text)
{
    DoText(QString::fromUtf8(text));
}

void TfrmWait::WaitHide()
{
    DoHide(false);
}

void TfrmWait::pumpNoInput()
{
    // Input events are processed here too; they are dropped only because the filter is installed.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TfrmWait::escapeHatch()
{
    // Every level ends and input flows again: a level that was never ended cannot lock the user out.
    m_level = 0;
    m_showPending = false;
    tmr->stop();
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    hide();
    setFilter(false);
}

void TfrmWait::showEvent(QShowEvent *event)
{
    // Looked up here, not at start: a session may never show the window, and the picture costs a theme
    // look-up and an image read.
    if (Img->pixmap().isNull())
        Img->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    // Stops the delay when the window is shown by any other path, so tmrTimer does not run a
    // second time.
    tmr->stop();
    placeOverMainWindow();
    QWidget::showEvent(event);
}

void TfrmWait::placeOverMainWindow()
{
    QWidget *main = m_mainWindow ? m_mainWindow.data() : nullptr;
    const QScreen *screen = main ? main->screen() : this->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    QPoint pos;
    if (main) {
        const QRect g = main->frameGeometry();
        // For example, a main frame with left 100 and width 800, and this window 242 wide, gives x
        // = 100 + 400 - 121 = 379.
        pos = QPoint(g.left() + g.width() / 2 - width() / 2, g.top() + g.height() / 2 - height() / 2);
    } else {
        pos = area.center() - QPoint(width() / 2, height() / 2);
    }
    // Keeps the whole window inside the available area. The std::max keeps the upper bound from
    // falling below the lower one when the area is narrower than the window.
    pos.setX(std::clamp(pos.x(), area.left(), std::max(area.left(), area.right() - width())));
    pos.setY(std::clamp(pos.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    move(std::max(0, pos.x()), std::max(0, pos.y()));
}

void TfrmWait::closeEvent(QCloseEvent *event)
{
    // A close request only hides the window. The busy level and the input filter stay as they are
    // until DoHide or escapeHatch ends them.
    event->ignore();
    hide();
}
