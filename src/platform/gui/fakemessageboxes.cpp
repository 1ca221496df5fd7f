/*
 * exec records each box. A one-button box is answered with that button, and a box without buttons
 * with Ok, without touching the script; only boxes offering a choice consume scripted answers.
 */
#include "platform/gui/fakemessageboxes.h"

#include "platform/gui/fakemisuse.h"

using namespace Qt::Literals::StringLiterals;

namespace gui {

namespace {

// True when more than one bit is set, since clearing the lowest bit leaves something: Yes|No stays
// nonzero after bits & (bits - 1), while a lone Ok gives zero.
bool offersChoice(Buttons buttons)
{
    const auto bits = buttons.toInt();
    return (bits & (bits - 1)) != 0;
}

} // namespace

Button FakeMessageBoxes::exec(QWidget *, const Box &box)
{
    m_shown.push_back(box);
    if (!offersChoice(box.buttons))
        return box.buttons ? Button(box.buttons.toInt()) : Button::Ok;

    if (m_answers.empty()) {
        reportFakeMisuse(u"Unexpected message box (no answer scripted): \"%1\""_s.arg(box.text));
        return escapeButton(box.buttons);
    }
    const Button answer = m_answers.front();
    m_answers.pop_front();
    if (!box.buttons.testFlag(answer)) {
        reportFakeMisuse(u"Scripted answer %1 is not a button of the box \"%2\""_s.arg(unsigned(answer)).arg(box.text));
        return escapeButton(box.buttons);
    }
    return answer;
}

void FakeMessageBoxes::answer(Button button)
{
    m_answers.push_back(button);
}

QStringList FakeMessageBoxes::texts() const
{
    QStringList out;
    for (const Box &b : m_shown)
        out << b.text;
    return out;
}

void FakeMessageBoxes::clear()
{
    m_shown.clear();
    m_answers.clear();
}

} // namespace gui
