/*
 * launch records every URL and returns the configured result; paths and links split that record by
 * whether each URL is a local file, keeping the order.
 */
#include "platform/gui/fakeshell.h"

namespace gui {

QStringList FakeShell::paths() const
{
    QStringList out;
    for (const QUrl &u : m_launched) {
        if (u.isLocalFile())
            out << u.toLocalFile();
    }
    return out;
}

QStringList FakeShell::links() const
{
    QStringList out;
    for (const QUrl &u : m_launched) {
        if (!u.isLocalFile())
            out << u.toString();
    }
    return out;
}

bool FakeShell::launch(const QUrl &url)
{
    m_launched.push_back(url);
    return m_result;
}

} // namespace gui
