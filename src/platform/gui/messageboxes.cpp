/*
 * Every convenience box is built as a Box and goes through the virtual exec, so a fake exec sees
 * each box. boxes() and installBoxes() route to a service slot whose default is QtMessageBoxes.
 */
#include "platform/gui/messageboxes.h"

#include "platform/gui/qtmessageboxes.h"

namespace gui {

namespace {

using Slot = ServiceSlot<MessageBoxes, QtMessageBoxes>;

} // namespace

Button escapeButton(Buttons buttons)
{
    // Checked in this order: Yes|No|Cancel answers Cancel, Yes|No answers No, and Yes alone
    // answers None.
    for (const Button b : {Button::Cancel, Button::No, Button::Ok}) {
        if (buttons.testFlag(b))
            return b;
    }
    return Button::None;
}

void MessageBoxes::information(QWidget *parent, const QString &text, const QString &caption)
{
    exec(parent, {BoxKind::Information, caption, text, Button::Ok, Button::Ok});
}

void MessageBoxes::warning(QWidget *parent, const QString &text, const QString &caption)
{
    exec(parent, {BoxKind::Warning, caption, text, Button::Ok, Button::Ok});
}

void MessageBoxes::error(QWidget *parent, const QString &text, const QString &caption)
{
    exec(parent, {BoxKind::Error, caption, text, Button::Ok, Button::Ok});
}

bool MessageBoxes::confirm(QWidget *parent, const QString &text, Button defaultButton, BoxKind kind,
                           const QString &caption)
{
    // Any answer but Yes gives false, including No from a Yes/No box closed without a button.
    return ask(parent, kind, text, Button::Yes | Button::No, defaultButton, caption) == Button::Yes;
}

Button MessageBoxes::ask(QWidget *parent, BoxKind kind, const QString &text, Buttons buttons, Button defaultButton,
                         const QString &caption)
{
    return exec(parent, {kind, caption, text, buttons, defaultButton});
}

MessageBoxes &boxes()
{
    return Slot::get();
}

MessageBoxes *installBoxes(MessageBoxes *impl)
{
    return Slot::install(impl);
}

} // namespace gui
