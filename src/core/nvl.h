#pragma once

#include <QVariant>

/// `def` when `value` is Null; otherwise `value` converted to the type of `def` when that is an integer,
/// single, double, money, Boolean, 32-bit unsigned or text, and unchanged for any other type of `def`.
/// Throws dbc::DbError when the value does not convert ("abc" to an integer).
QVariant Nvl(const QVariant &value, const QVariant &def);
