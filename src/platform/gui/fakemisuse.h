#pragma once

#include <QString>

#include <functional>

namespace gui {

/// Where the fakes report a box, dialog or answer a test did not script. The default handler stops
/// the process with the message; the test support library routes it into a test failure.
using FakeMisuseHandler = std::function<void(const QString &message)>;

/// Installs `handler` (empty: the default) and returns the previous one.
FakeMisuseHandler setFakeMisuseHandler(FakeMisuseHandler handler);
void reportFakeMisuse(const QString &message);

} // namespace gui
