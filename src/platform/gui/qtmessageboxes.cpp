#include "platform/gui/qtmessageboxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace gui {

namespace {

struct ButtonSpec
{
    Button button;
    QMessageBox::StandardButton standard;
    QString text;
};

// In the order the buttons stand in the box.
const ButtonSpec kButtons[] = {
    {Button::Yes, QMessageBox::Yes, u"Да"_s},
    {Button::No, QMessageBox::No, u"Нет"_s},
    {Button::Ok, QMessageBox::Ok, u"OK"_s},
    {Button::Cancel, QMessageBox::Cancel, u"Отмена"_s},
};

QMessageBox::Icon iconOf(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Information: return QMessageBox::Information;
    case BoxKind::Warning: return QMessageBox::Warning;
    case BoxKind::Error: return QMessageBox::Critical;
    case BoxKind::Confirmation: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

/// A box takes the focus while it is up and the window system need not hand it back: the widget that had
/// it gets it again, unless it is gone or another shown window has become the active one.
void giveFocusBack(QWidget *widget)
{
    if (!widget || !widget->isVisible() || !widget->isEnabled() || QApplication::focusWidget() == widget)
        return;
    QWidget *window = widget->window();
    // The box itself may still count as active until its hiding is processed.
    if (QWidget *active = QApplication::activeWindow(); active && active != window && active->isVisible())
        return;
    window->activateWindow();
    widget->setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace

Button QtMessageBoxes::exec(QWidget *parent, const Box &box)
{
    QMessageBox mb(parent);
    mb.setIcon(iconOf(box.kind));
    mb.setWindowTitle(box.caption.isEmpty() ? QGuiApplication::applicationDisplayName() : box.caption);
    mb.setText(box.text);
    mb.setTextFormat(Qt::PlainText); // texts carry user data (names, paths), never markup

    const Buttons buttons = box.buttons ? box.buttons : Buttons(Button::Ok);
    std::vector<std::pair<QAbstractButton *, Button>> shown;
    for (const ButtonSpec &spec : kButtons) {
        if (!buttons.testFlag(spec.button))
            continue;
        QPushButton *b = mb.addButton(spec.standard);
        b->setText(spec.text);
        shown.emplace_back(b, spec.button);
        if (spec.button == box.defaultButton)
            mb.setDefaultButton(b);
    }
    const Button escape = escapeButton(buttons);
    for (const auto &[b, button] : shown) {
        if (button == escape)
            mb.setEscapeButton(b);
    }

    const QPointer<QWidget> focus = QApplication::focusWidget();
    mb.exec();
    giveFocusBack(focus);
    for (const auto &[b, button] : shown) {
        if (b == mb.clickedButton())
            return button;
    }
    return escape;
}

} // namespace gui
