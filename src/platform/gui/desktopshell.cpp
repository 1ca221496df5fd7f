/*
 * Hands each URL the shell launches to QDesktopServices and returns its success flag.
 */
#include "platform/gui/desktopshell.h"

#include <QDesktopServices>
#include <QUrl>

namespace gui {

bool DesktopShell::launch(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace gui
