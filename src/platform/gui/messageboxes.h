#pragma once

#include "platform/gui/scopedinstall.h"

#include <QFlags>
#include <QString>

class QWidget;

namespace gui {

/// The icon and meaning of a box.
enum class BoxKind { Information, Warning, Error, Confirmation };

enum class Button : unsigned { None = 0, Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8 };
Q_DECLARE_FLAGS(Buttons, Button)

/// One message box as it is shown (and as the fake records it).
struct Box
{
    BoxKind kind = BoxKind::Information;
    QString caption; ///< empty: the application title
    QString text;
    Buttons buttons = Button::Ok;
    Button defaultButton = Button::Ok;
};

/// The answer of a box closed without pressing a button: Cancel when offered, else No, else OK.
Button escapeButton(Buttons buttons);

/// Modal message boxes. Windows reach them through `boxes()` so that a test scripts the answers.
class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;

    /// Shows the box modally; returns the pressed button, or `escapeButton` when it was closed.
    virtual Button exec(QWidget *parent, const Box &box) = 0;

    void information(QWidget *parent, const QString &text, const QString &caption = {});
    void warning(QWidget *parent, const QString &text, const QString &caption = {});
    void error(QWidget *parent, const QString &text, const QString &caption = {});
    /// Yes/No; true only for Yes.
    bool confirm(QWidget *parent, const QString &text, Button defaultButton = Button::Yes,
                 BoxKind kind = BoxKind::Confirmation, const QString &caption = {});
    Button ask(QWidget *parent, BoxKind kind, const QString &text, Buttons buttons, Button defaultButton,
               const QString &caption = {});
};

/// The installed implementation: the QMessageBox one unless a test installed a fake.
MessageBoxes &boxes();
/// Makes `impl` (not owned; null: the real one) the answer of `boxes()`; returns the previous one.
MessageBoxes *installBoxes(MessageBoxes *impl);
using ScopedBoxes = ScopedInstall<MessageBoxes, &installBoxes>;

} // namespace gui

Q_DECLARE_OPERATORS_FOR_FLAGS(gui::Buttons)
