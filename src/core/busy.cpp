#include "core/busy.h"

namespace {

class IdleBusy final : public BusyIndicator
{
public:
    void DoShow(const QString &) override {}
    void DoHide(bool) override {}
    void DoText(const QString &) override {}
    void SetProgress(int) override {}
};

IdleBusy g_idle;
BusyIndicator *g_busy = &g_idle;

} // namespace

BusyIndicator &busy()
{
    return *g_busy;
}

BusyIndicator *installBusy(BusyIndicator *impl)
{
    BusyIndicator *previous = g_busy == &g_idle ? nullptr : g_busy;
    g_busy = impl ? impl : &g_idle;
    return previous;
}
