#pragma once

#include "platform/gui/scopedinstall.h"

#include <QString>

class QUrl;

namespace gui {

/// True for an absolute http or https address with a host: the only links the program hands on.
bool isWebLink(const QUrl &url);

/// The desktop's "open": files and folders with their associated program, links in the browser.
/// Windows reach it through `shell()` so that a test records what would have been started.
class Shell
{
public:
    virtual ~Shell() = default;

    /// Opens a local file or folder with its associated program; false when nothing could be started.
    bool openPath(const QString &path);
    /// Opens an http or https address; any other scheme (file:, javascript:, a custom one) and a text
    /// without a scheme are refused: false, nothing is started.
    bool openLink(const QString &link);

protected:
    /// Hands a checked address (a local file URL or a web link) to the desktop.
    virtual bool launch(const QUrl &url) = 0;
};

/// The installed implementation: the desktop one unless a test installed a fake.
Shell &shell();
/// Makes `impl` (not owned; null: the real one) the answer of `shell()`; returns the previous one.
Shell *installShell(Shell *impl);
using ScopedShell = ScopedInstall<Shell, &installShell>;

} // namespace gui
