#pragma once

#include <QString>

/// What a database error means to a user, as far as the user can act on it.
enum class DbFault {
    Other,
    ChangedByOther, ///< the row was changed or deleted by someone else since it was read
    Busy,           ///< another program or seat holds a lock
    ReadOnly,       ///< the file or its folder may not be written
    NoReadRight,    ///< the file may not be read
    Damaged,        ///< the file is no database or its pages are damaged
};

/// The kind of a provider's error text (the Jet provider's and the update resolver's words).
DbFault dbFaultOf(const QString &providerText);

/// The text a user reads for a database error met while the program runs (a save, a card's opening): a
/// sentence saying what happened and what to do for a row another user changed or deleted, a database
/// busy behind another's lock and a damaged file; any other text as it is. The provider's text goes to
/// the program's log (category "gmr.db", on the standard error), prefixed with `where` when given.
QString dbErrorText(const QString &providerText, const QString &where = {});
