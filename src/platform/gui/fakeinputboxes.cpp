/*
 * Text and password boxes are both recorded in shown(), and both take the next entry from one FIFO
 * of answers, each either a text or a cancel mark. The explicit cancelled flag keeps an empty
 * answered text distinct from a cancellation.
 */
#include "platform/gui/fakeinputboxes.h"

#include "platform/gui/fakemisuse.h"

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace gui {

std::optional<QString> FakeInputBoxes::text(QWidget *, const QString &caption, const QString &prompt,
                                            const QString &defaultText)
{
    return next({Kind::Text, caption, prompt, defaultText});
}

std::optional<QString> FakeInputBoxes::password(QWidget *, const QString &caption, const QString &prompt)
{
    return next({Kind::Password, caption, prompt, {}});
}

void FakeInputBoxes::answer(QString text)
{
    m_answers.push_back({false, std::move(text)});
}

void FakeInputBoxes::cancel()
{
    m_answers.push_back({true, {}});
}

void FakeInputBoxes::clear()
{
    m_shown.clear();
    m_answers.clear();
}

// The request is recorded first, so the misuse message quotes the prompt from the stored copy
// after the argument was moved in.
std::optional<QString> FakeInputBoxes::next(Request request)
{
    m_shown.push_back(std::move(request));
    if (m_answers.empty()) {
        reportFakeMisuse(u"Unexpected input box (no answer scripted): \"%1\""_s.arg(m_shown.back().prompt));
        return std::nullopt;
    }
    const Answer answer = std::move(m_answers.front());
    m_answers.pop_front();
    if (answer.cancelled)
        return std::nullopt;
    return answer.text;
}

} // namespace gui
