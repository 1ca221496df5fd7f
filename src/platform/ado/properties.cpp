/*
 * Looks up a collection's Property entries by zero-based position or by name; item raises an
 * item-not-found error when nothing matches, while find returns null.
 */
#include "platform/ado/ado.h"

#include "platform/ado/adoerrors.h"

using namespace Qt::Literals::StringLiterals;

namespace ado {

const Property &Properties::item(int index) const
{
    if (index < 0 || index >= count())
        detail::raise(kAdErrItemNotFound, u"ADODB.Properties"_s);
    return m_items[size_t(index)];
}

const Property &Properties::item(const QString &name) const
{
    for (const Property &p : m_items) {
        // Letter case is ignored, so "Precision" and "PRECISION" find the same entry, and the
        // first match in stored order wins.
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return p;
    }
    detail::raise(kAdErrItemNotFound, u"ADODB.Properties"_s);
}

const Property *Properties::find(const QString &name) const
{
    for (const Property &p : m_items) {
        // Unlike item(name), this compares exactly, letter case included.
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

} // namespace ado
