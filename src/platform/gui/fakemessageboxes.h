#pragma once

#include "platform/gui/messageboxes.h"

#include <QStringList>

#include <deque>
#include <vector>

namespace gui {

/// Records every box and answers from a script. A box with one button answers it by itself; a box
/// with a choice takes the next scripted answer, and one shown with nothing scripted, or answered
/// with a button it does not offer, is reported through `reportFakeMisuse` and gets its escape button.
class FakeMessageBoxes final : public MessageBoxes
{
public:
    Button exec(QWidget *parent, const Box &box) override;

    /// Queues the answer of the next box that offers a choice.
    void answer(Button button);
    std::size_t pendingAnswers() const { return m_answers.size(); }

    const std::vector<Box> &shown() const { return m_shown; }
    /// The texts of the boxes shown, in order.
    QStringList texts() const;
    void clear();

private:
    std::vector<Box> m_shown;
    std::deque<Button> m_answers;
};

} // namespace gui
