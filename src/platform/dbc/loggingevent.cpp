/*
 * Renders a log event as one line of text: category name, protocol and message, with the error
 * code and error text appended only for an error event.
 */
#include "platform/dbc/loggingevent.h"

using namespace Qt::Literals::StringLiterals;

namespace dbc {

namespace {
QString categoryName(TLoggingCategory c)
{
    switch (c) {
    case TLoggingCategory::lcConnect: return u"Connect"_s;
    case TLoggingCategory::lcDisconnect: return u"Disconnect"_s;
    case TLoggingCategory::lcTransaction: return u"Transaction"_s;
    case TLoggingCategory::lcExecute: return u"Execute"_s;
    case TLoggingCategory::lcPrepStmt: return u"Prepare"_s;
    case TLoggingCategory::lcFetch: return u"Fetch"_s;
    // lcOther breaks out so that it shares the "Other" fallback with any value outside the listed
    // cases.
    case TLoggingCategory::lcOther: break;
    }
    return u"Other"_s;
}
} // namespace

QString TLoggingEvent::AsString() const
{
    QString s = categoryName(Category) + u", proto: "_s + Protocol + u", msg: "_s + Message;
    if (IsError())
        s += u", errcode: "_s + QString::number(ErrorCode) + u", error: "_s + Error;
    return s;
}

} // namespace dbc
