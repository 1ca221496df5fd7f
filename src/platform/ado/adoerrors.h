#pragma once

#include "platform/ado/adodefs.h"

#include <QString>

/// ADO's own errors (those not raised by a provider), with the texts ADO gives them.
namespace ado::detail {

/// The description ADO shows for one of its result codes; empty for codes it leaves to the provider.
QString adoErrorText(qint32 code);
/// Throws `OleError` with ADO's text for `code`, raised by `source` ("ADODB.Recordset", ...).
[[noreturn]] void raise(qint32 code, const QString &source);

} // namespace ado::detail
