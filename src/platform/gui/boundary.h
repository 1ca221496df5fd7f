#pragma once

#include "platform/base/abort.h"
#include "platform/base/dberror.h"

#include <QString>

#include <exception>
#include <functional>
#include <utility>

class QWidget;

namespace gui {

/// Shows an error text as the application's exception handler does: an error box with OK captioned
/// with the application title, through `boxes()`. The hook set by `setBeforeErrorBox` runs first.
void showErrorText(QWidget *parent, const QString &text);

/// What must happen before the application's error box appears: the busy window ends its levels and
/// stops dropping input, so the box can be answered. Returns the hook it replaces.
std::function<void()> setBeforeErrorBox(std::function<void()> hook);

/// Runs `body` at an event boundary (a handler called from Qt's event loop). A `dbc::DbError` or any
/// other std::exception shows its text in an error box; `dataset::Abort` is a silent veto and shows
/// nothing. Nothing escapes. Returns true when the body ran to its end.
template<class F> bool atBoundary(QWidget *parent, F &&body)
{
    try {
        std::forward<F>(body)();
        return true;
    } catch (const dataset::Abort &) {
    } catch (const dbc::DbError &e) {
        showErrorText(parent, e.message());
    } catch (const std::exception &e) {
        showErrorText(parent, QString::fromUtf8(e.what()));
    } catch (...) {
        showErrorText(parent, QStringLiteral("Unknown exception"));
    }
    return false;
}

} // namespace gui
