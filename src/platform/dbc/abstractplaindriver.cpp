/*
 * Looks up a plain driver's client character sets by name (letter case ignored) or by code-page
 * number, scanning in insertion order so the first match wins; no match gives nullopt.
 */
#include "platform/dbc/abstractplaindriver.h"

namespace dbc {

std::optional<TCodePageInfo> TAbstractPlainDriver::GetClientCodePageInformation(const QString &name) const
{
    for (const auto &cp : m_codePages) {
        if (cp.Name.compare(name, Qt::CaseInsensitive) == 0)
            return cp;
    }
    return std::nullopt;
}

std::optional<TCodePageInfo> TAbstractPlainDriver::GetClientCodePageInformation(int cp) const
{
    for (const auto &info : m_codePages) {
        if (info.CP == cp)
            return info;
    }
    return std::nullopt;
}

} // namespace dbc
