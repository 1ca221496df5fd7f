/*
 * Helpers that drive widgets through real events for gtest: focusing, typing, key presses, combo
 * selection, button clicks and answering modal dialogs. Problems are reported with ADD_FAILURE
 * instead of exceptions, except reportMissing, which throws. Where a modal left open would block
 * the test in its own event loop, the helpers close it. ModalAction arms a timer before the code
 * that opens the dialog runs, then acts once a new modal window is showing.
 */
#include "support/widgettest.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace test {

namespace {

constexpr int kPollMs = 10; // often enough that a test never waits noticeably

QString buttonText(const QAbstractButton *b)
{
    // Drops the mnemonic marker so that "&Save" compares equal to "Save".
    return b->text().remove(u'&');
}

/// "name" (Class), as a failure names a widget.
QString describe(const QObject *object)
{
    if (!object)
        return u"nothing"_s;
    return u"\"%1\" (%2)"_s.arg(object->objectName(), QString::fromLatin1(object->metaObject()->className()));
}

// A dialog is rejected so its exec returns; any other widget is simply closed.
void closeModal(QWidget *modal)
{
    if (auto *dlg = qobject_cast<QDialog *>(modal))
        dlg->reject();
    else
        modal->close();
}

} // namespace

// Throws rather than recording a failure, so the test stops at the failed lookup.
void reportMissing(const QObject *root, const char *typeName, const QString &name)
{
    const QString where = root ? u"under \"%1\" (%2)"_s.arg(root->objectName(),
                                                            QString::fromLatin1(root->metaObject()->className()))
                               : u"(no root object)"_s;
    throw MissingWidget(u"no %1 named \"%2\" %3"_s.arg(QString::fromLatin1(typeName), name, where).toStdString());
}

// Shows the window and the widget, activates the window and waits up to 1000 ms. If activation
// fails, it records a failure and returns without moving the focus.
void focusTo(QWidget *widget)
{
    QWidget *window = widget->window();
    if (!window->isVisible())
        window->show();
    if (!widget->isVisible())
        widget->show(); // a child made after its window was shown stays hidden until shown
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window, 1000)) {
        ADD_FAILURE() << "the window " << describe(window).toStdString() << " did not become active";
        return;
    }
    widget->setFocus(Qt::OtherFocusReason);
    if (!widget->hasFocus())
        ADD_FAILURE() << describe(widget).toStdString() << " did not take the focus (it went to "
                      << describe(QApplication::focusWidget()).toStdString() << ")";
}

// Sends each character as a press/release pair carrying its text, with the upper-cased code point
// as the key; for example, 'a' is sent as Qt::Key_A with text "a". A newline becomes Return.
void typeText(QWidget *widget, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            pressKey(widget, Qt::Key_Return);
            continue;
        }
        // One character as the keyboard gives it: a surrogate pair is one key press.
        const qsizetype n = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString ch = text.mid(i, n);
        const char32_t cp = ch.toUcs4().value(0);
        const auto key = Qt::Key(QChar::toUpper(cp));
        QTest::sendKeyEvent(QTest::Press, widget, key, ch, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, ch, Qt::NoModifier);
        i += n - 1;
    }
}

void pressKey(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(widget, key, modifiers);
}

// Ctrl+A selects the existing content so the typed text replaces it, and Return commits.
void enterText(QWidget *widget, const QString &text)
{
    focusTo(widget);
    pressKey(widget, Qt::Key_A, Qt::ControlModifier);
    typeText(widget, text);
    pressKey(widget, Qt::Key_Return);
}

// Puts the cursor at the start without selecting, so the text is typed in front of the existing
// content.
void enterOverStart(QLineEdit *edit, const QString &text)
{
    focusTo(edit);
    edit->setCursorPosition(0);
    typeText(edit, text);
    pressKey(edit, Qt::Key_Return);
}

// Sent directly to the widget, so its focus-out handling runs without the focus really moving.
void sendFocusOut(QWidget *widget)
{
    QFocusEvent ev(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(widget, &ev);
}

// Opens the popup with a click and walks it with keys, as a user would: Home, then Down once per
// item up to the findText index, then Return.
void pickFromCombo(QComboBox *box, const QString &text)
{
    const int index = box->findText(text);
    if (index < 0) {
        ADD_FAILURE() << "no item \"" << text.toStdString() << "\" in " << box->objectName().toStdString();
        return;
    }
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    QAbstractItemView *view = box->view();
    if (!view->isVisible()) {
        ADD_FAILURE() << box->objectName().toStdString() << ": the popup did not open";
        return;
    }
    // In the open list: to its top, down to the item, Enter.
    QTest::keyClick(view, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    // Lets the popup process the Return and close before visibility is checked.
    QApplication::processEvents();
    if (view->isVisible()) {
        ADD_FAILURE() << box->objectName().toStdString() << ": the popup stayed open";
        box->hidePopup();
    }
}

// Clicks the first button whose text matches. On failure it lists every button seen and closes a
// modal root, so its exec cannot hang the test.
void clickButton(QWidget *root, const QString &text)
{
    QStringList seen;
    const auto buttons = root->findChildren<QAbstractButton *>();
    for (QAbstractButton *b : buttons) {
        if (buttonText(b) == text) {
            b->click();
            return;
        }
        seen << buttonText(b);
    }
    ADD_FAILURE() << "no button \"" << text.toStdString() << "\" in \"" << root->windowTitle().toStdString()
                  << "\"; its buttons: " << seen.join(u", "_s).toStdString();
    if (root->isModal() || QApplication::activeModalWidget() == root)
        closeModal(root);
}

// Kept on the heap and owned by ModalAction, so the timer's lambda can capture a stable pointer.
// Destroying the ModalAction destroys the timer and ends polling.
struct ModalAction::State
{
    std::function<void(QWidget *)> action;
    QPointer<QWidget> before;
    QElapsedTimer waited;
    int timeoutMs = 0;
    QTimer poller;
    bool ran = false;

    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        // `before` is skipped so that a modal already open at construction is not mistaken for the
        // awaited one. The action runs once, because the timer stops first.
        if (modal && modal != before && modal->isVisible()) {
            poller.stop();
            ran = true;
            const QPointer<QWidget> guard(modal);
            // Exceptions are caught here because the action runs inside a timer slot, where they
            // must not propagate through Qt's event loop.
            try {
                action(modal);
            } catch (const std::exception &e) {
                ADD_FAILURE() << "modal action failed: " << e.what();
                if (guard)
                    closeModal(guard);
            } catch (...) {
                ADD_FAILURE() << "modal action threw";
                if (guard)
                    closeModal(guard);
            }
            return;
        }
        // The timeout counts from construction. An unexpected modal that is showing but not
        // visible is still closed.
        if (waited.elapsed() > timeoutMs) {
            poller.stop();
            ADD_FAILURE() << "no modal window appeared within " << timeoutMs << " ms";
            if (modal && modal != before)
                closeModal(modal);
        }
    }
};

ModalAction::ModalAction(std::function<void(QWidget *)> action, int timeoutMs) : m_state(std::make_unique<State>())
{
    m_state->action = std::move(action);
    m_state->before = QApplication::activeModalWidget();
    m_state->timeoutMs = timeoutMs;
    m_state->waited.start();
    m_state->poller.setInterval(kPollMs);
    State *s = m_state.get();
    QObject::connect(&s->poller, &QTimer::timeout, &s->poller, [s] { s->poll(); });
    s->poller.start();
}

ModalAction::~ModalAction() = default;

bool ModalAction::done() const
{
    return m_state->ran;
}

// Returns the armed guard; the caller keeps it alive while the code that opens the dialog runs.
std::unique_ptr<ModalAction> answerNextModal(const QString &buttonText)
{
    return std::make_unique<ModalAction>([buttonText](QWidget *modal) { clickButton(modal, buttonText); });
}

} // namespace test
