#pragma once

#include "platform/gui/shell.h"

#include <QStringList>
#include <QUrl>

#include <vector>

namespace gui {

/// Records what the shell would have started instead of starting it.
class FakeShell final : public Shell
{
public:
    /// What `launch` answers (true unless set).
    void setResult(bool ok) { m_result = ok; }

    const std::vector<QUrl> &launched() const { return m_launched; }
    /// The local paths opened, in order.
    QStringList paths() const;
    /// The links opened, in order.
    QStringList links() const;
    void clear() { m_launched.clear(); }

protected:
    bool launch(const QUrl &url) override;

private:
    std::vector<QUrl> m_launched;
    bool m_result = true;
};

} // namespace gui
