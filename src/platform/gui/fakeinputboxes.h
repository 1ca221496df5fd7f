#pragma once

#include "platform/gui/inputboxes.h"

#include <deque>
#include <vector>

namespace gui {

/// Records every input box and answers from a script; a box with nothing scripted is reported
/// through `reportFakeMisuse` and counts as cancelled.
class FakeInputBoxes final : public InputBoxes
{
public:
    enum class Kind { Text, Password };
    struct Request
    {
        Kind kind = Kind::Text;
        QString caption;
        QString prompt;
        QString defaultText;
    };

    std::optional<QString> text(QWidget *parent, const QString &caption, const QString &prompt,
                                const QString &defaultText = {}) override;
    std::optional<QString> password(QWidget *parent, const QString &caption, const QString &prompt) override;

    /// Queues the text the next box returns.
    void answer(QString text);
    /// Queues a cancelled box.
    void cancel();
    std::size_t pendingAnswers() const { return m_answers.size(); }

    const std::vector<Request> &shown() const { return m_shown; }
    void clear();

private:
    std::optional<QString> next(Request request);

    struct Answer
    {
        bool cancelled = false;
        QString text;
    };

    std::vector<Request> m_shown;
    std::deque<Answer> m_answers;
};

} // namespace gui
