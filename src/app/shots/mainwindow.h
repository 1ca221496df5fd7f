#pragma once

#include "core/formats.h"

#include <QLocale>
#include <QTranslator>

#include <memory>

class TfrmMain;

namespace shots {

/// A workshop's desktop for the scope: the Russian locale (its date order and separators) and Qt's own
/// Russian texts.
class RussianDesktop final
{
public:
    RussianDesktop();
    ~RussianDesktop();
    RussianDesktop(const RussianDesktop &) = delete;
    RussianDesktop &operator=(const RussianDesktop &) = delete;

private:
    QLocale m_previous;
    FormatSettings m_previousFormats = defaultFormats();
    QTranslator m_qt;
};

/// The main window over the demo register, logged in as Admin, at the given size.
std::unique_ptr<TfrmMain> adminMainWindow(int width, int height);

} // namespace shots
