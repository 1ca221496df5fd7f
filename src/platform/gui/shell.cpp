/*
 * Opens files and links through a replaceable Shell. openPath and openLink check their input and
 * only then call the virtual launch. shell() answers whatever sits in the service slot: the
 * desktop implementation unless another was installed.
 */
#include "platform/gui/shell.h"

#include "platform/gui/desktopshell.h"

#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace gui {

namespace {

using Slot = ServiceSlot<Shell, DesktopShell>;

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
    return Slot::get();
}

Shell *installShell(Shell *impl)
{
    return Slot::install(impl);
}

} // namespace gui
