#pragma once

#include <QString>

#include <functional>

/// The program's busy state as the data module and the windows use it; `TfrmWait` is the real one.
class BusyIndicator
{
public:
    virtual ~BusyIndicator() = default;
    /// Begins a busy level with a text.
    virtual void DoShow(const QString &text) = 0;
    /// Shows the busy state now rather than after its delay, for work that blocks the event loop.
    virtual void ChkShow() {}
    /// Ends one level (nested) or every level.
    virtual void DoHide(bool nested) = 0;
    virtual void DoText(const QString &text) = 0;
    virtual void SetProgress(int percent) = 0;
    /// While busy, processes the pending messages with the input dropped, so work on this thread that calls it
    /// often lets the window appear when due and repaint; outside a busy state nothing.
    virtual void ProcessMessages() {}
};

/// The installed indicator; one that does nothing until the busy window registers itself.
BusyIndicator &busy();
/// Makes `impl` (not owned; null: the idle one) the answer of `busy()`; returns the previous one.
BusyIndicator *installBusy(BusyIndicator *impl);

/// Runs `step` (seconds of work that touches no widget: decoding a huge picture, reading a workbook) on a
/// worker thread while this thread's event loop goes on without user input, so the busy window appears as
/// timed and repaints. Returns when the step has ended, rethrowing what it threw. Off the GUI thread, or
/// without an application object, the step runs in place.
void runBusyStep(const std::function<void()> &step);

/// `step`'s result, computed by runBusyStep.
template<class Step> auto busyStepResult(Step step) -> decltype(step())
{
    decltype(step()) result{};
    runBusyStep([&] { result = step(); });
    return result;
}

/// Begins a busy level and ends every level on scope exit (callers in gmr always end them all);
/// `end()` closes it early, for instance before an error box.
class BusyScope final
{
public:
    explicit BusyScope(const QString &text) { busy().DoShow(text); }
    ~BusyScope() { end(); }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
    void end()
    {
        if (m_active) {
            m_active = false;
            busy().DoHide(false);
        }
    }

private:
    bool m_active = true;
};
