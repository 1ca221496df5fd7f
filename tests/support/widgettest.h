#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

class QComboBox;
class QLineEdit;
class QWidget;

namespace test {

/// Thrown by `findByName`; GoogleTest reports it as the failure of the test that asked.
class MissingWidget : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void reportMissing(const QObject *root, const char *typeName, const QString &name);

/// The descendant of `root` with this objectName and type; the test fails with the name when there is none.
template<class T = QWidget> T *findByName(const QObject *root, const QString &name)
{
    if (root) {
        if (T *found = root->findChild<T *>(name))
            return found;
    }
    reportMissing(root, T::staticMetaObject.className(), name);
}

/// Shows the widget and its window, activates it and gives the widget the focus; fails the test, naming the window
/// or the widget, when the window does not become active or the focus does not arrive.
void focusTo(QWidget *widget);
/// Key presses for each character of `text` (Cyrillic included; "\n" is Return) sent to `widget`.
void typeText(QWidget *widget, const QString &text);
void pressKey(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
/// Focuses the widget, selects what it holds, types `text` and presses Return (the edit's editing ends).
void enterText(QWidget *widget, const QString &text);
/// Focuses the line edit, types `text` over its start (a masked edit keeps the rest) and presses Return.
void enterOverStart(QLineEdit *edit, const QString &text);
/// Sends the widget a focus-out event, as leaving it with Tab does.
void sendFocusOut(QWidget *widget);

/// Opens the combo box's popup with a click and picks its item `text` there with the keys, as a person
/// does; fails the test when there is no such item or the popup does not open or close.
void pickFromCombo(QComboBox *box, const QString &text);

/// Clicks the button of `root` whose text is `text` (mnemonic "&" ignored); fails the test when there is none.
void clickButton(QWidget *root, const QString &text);

/// Runs an action on the next modal window that appears (a message box, a dialog's exec()).
/// Keep the object alive across the call that opens the window. The action runs inside the window's
/// own event loop; it should end the window (click a button, accept, reject). The test fails when no
/// new modal window appears within the time-out (an open one is then closed, so the test goes on)
/// and when the action throws; destroying the object before the window appeared cancels it.
class ModalAction final
{
public:
    explicit ModalAction(std::function<void(QWidget *modal)> action, int timeoutMs = 5000);
    ~ModalAction();

    ModalAction(const ModalAction &) = delete;
    ModalAction &operator=(const ModalAction &) = delete;

    /// Whether the action has run.
    bool done() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

/// Schedules: on the next modal window, click its button `buttonText`.
std::unique_ptr<ModalAction> answerNextModal(const QString &buttonText);

} // namespace test
