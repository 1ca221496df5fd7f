#pragma once

#include "platform/dbc/dbctypes.h"

#include <QMetaType>
#include <QString>

namespace dbc {

/// One entry of the driver manager's log. An event with an error text is an error event.
struct TLoggingEvent
{
    TLoggingCategory Category = TLoggingCategory::lcOther;
    QString Protocol;
    QString Message;
    qint32 ErrorCode = 0;
    QString Error;

    bool IsError() const { return !Error.isEmpty() || ErrorCode != 0; }
    /// "category, proto: protocol, msg: message[, errcode: n, error: text]".
    QString AsString() const;
};

} // namespace dbc

Q_DECLARE_METATYPE(dbc::TLoggingEvent)
