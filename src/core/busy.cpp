/*
 * Keeps one replaceable busy indicator, with a do-nothing default, and runs long steps on a worker
 * thread while the GUI thread's event loop keeps running.
 */
#include "core/busy.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <exception>
#include <memory>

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
    // Returns null rather than the idle object, so the result can be passed back to installBusy to
    // restore the previous state.
    BusyIndicator *previous = g_busy == &g_idle ? nullptr : g_busy;
    g_busy = impl ? impl : &g_idle;
    return previous;
}

void runBusyStep(const std::function<void()> &step)
{
    const QCoreApplication *app = QCoreApplication::instance();
    // Waiting on an event loop is only meaningful on the GUI thread.
    if (!app || QThread::currentThread() != app->thread()) {
        step();
        return;
    }
    std::exception_ptr failure;
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            step();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    // Queued to this thread: the loop ends once the worker is done, even when that was before exec().
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // wait makes sure the thread has fully ended before the unique_ptr destroys it.
    worker->wait();
    if (failure)
        std::rethrow_exception(failure);
}
