/*
 * Hands out one Russian locale, built on first use and then shared.
 */
#include "platform/base/formatlocale.h"

namespace {

QLocale &current()
{
    static QLocale locale(QLocale::Russian, QLocale::Russia);
    return locale;
}

} // namespace

const QLocale &formatLocale()
{
    return current();
}
