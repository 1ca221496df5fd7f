#include "platform/gui/shell.h"

#include "platform/gui/desktopshell.h"

#include <QUrl>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace gui {

namespace {

Shell *g_installed = nullptr;

} // namespace

bool isWebLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

bool Shell::openPath(const QString &path)
{
    if (path.isEmpty())
        return false;
    return launch(QUrl::fromLocalFile(path));
}

bool Shell::openLink(const QString &link)
{
    const QUrl url(link.trimmed());
    if (!isWebLink(url))
        return false;
    return launch(url);
}

Shell &shell()
{
    if (g_installed)
        return *g_installed;
    static DesktopShell real;
    return real;
}

Shell *installShell(Shell *impl)
{
    return std::exchange(g_installed, impl);
}

} // namespace gui
