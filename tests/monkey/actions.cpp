#include "monkey/actions.h"

#include "core/frmwait.h"
#include "monkey/paths.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QtTest/QTest>

using namespace Qt::Literals::StringLiterals;

namespace monkey {

namespace {

/// Keys of the step ops: the key of a character as the keyboard gives it.
void typeChar(QWidget *target, const QString &ch)
{
    const char32_t cp = ch.toUcs4().value(0);
    const auto key = Qt::Key(QChar::toUpper(cp));
    QTest::sendKeyEvent(QTest::Press, target, key, ch, Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, target, key, ch, Qt::NoModifier);
}

bool blocked(QWidget *w)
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

} // namespace

QWidget *reachable(const Step &step)
{
    QWidget *w = findWidget(step.path);
    if (!w || !w->isVisible() || blocked(w))
        return nullptr;
    return w;
}

bool send(QWidget *w, const Step &step, const std::function<bool()> &stop)
{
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
        for (qsizetype i = 0; i < text.size() && alive && !stop(); ++i)
            typeChar(w, text.mid(i, 1));
    } else if (step.op == u"close"_s) {
        // The window manager's close button.
        w->close();
    } else {
        return false;
    }
    return true;
}

bool inputDropped()
{
    const auto *wait = dynamic_cast<const TfrmWait *>(&busy());
    return wait && wait->dropsInput();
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

} // namespace monkey
