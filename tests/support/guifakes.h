#pragma once

#include "platform/gui/fakeclock.h"
#include "platform/gui/fakefiledialogs.h"
#include "platform/gui/fakeinputboxes.h"
#include "platform/gui/fakemessageboxes.h"
#include "platform/gui/fakemisuse.h"
#include "platform/gui/fakeshell.h"

#include <gtest/gtest.h>

// Header only: the test binaries that use it link platform_gui, the support library does not.
namespace test {

/// Every service of platform/gui replaced by its fake while the object lives. A box or dialog the
/// test did not script fails the test, and so do scripted answers still unused at the end.
class GuiFakes final
{
public:
    GuiFakes()
        : m_previousHandler(
            gui::setFakeMisuseHandler([](const QString &message) { ADD_FAILURE() << message.toStdString(); }))
    {}

    ~GuiFakes()
    {
        EXPECT_EQ(boxes.pendingAnswers(), 0u) << "scripted message box answers left unused";
        EXPECT_EQ(inputs.pendingAnswers(), 0u) << "scripted input box answers left unused";
        EXPECT_EQ(files.pendingAnswers(), 0u) << "scripted file dialog answers left unused";
        gui::setFakeMisuseHandler(m_previousHandler);
    }

    GuiFakes(const GuiFakes &) = delete;
    GuiFakes &operator=(const GuiFakes &) = delete;

private:
    gui::FakeMisuseHandler m_previousHandler;

public:
    gui::FakeMessageBoxes boxes;
    gui::FakeInputBoxes inputs;
    gui::FakeFileDialogs files;
    gui::FakeShell shell;
    gui::FakeClock clock;

private:
    gui::ScopedBoxes m_boxesInstalled{boxes};
    gui::ScopedInputs m_inputsInstalled{inputs};
    gui::ScopedFiles m_filesInstalled{files};
    gui::ScopedShell m_shellInstalled{shell};
    gui::ScopedClock m_clockInstalled{clock};
};

} // namespace test
