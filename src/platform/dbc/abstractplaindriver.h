#pragma once

#include "platform/dbc/consettings.h"

#include <QString>

#include <optional>
#include <vector>

namespace dbc {

/// The native side of a driver: its protocol, description and the client character sets it offers.
class TAbstractPlainDriver
{
public:
    TAbstractPlainDriver(QString protocol, QString description)
        : m_protocol(std::move(protocol)), m_description(std::move(description))
    {}
    virtual ~TAbstractPlainDriver() = default;

    const QString &GetProtocol() const { return m_protocol; }
    const QString &GetDescription() const { return m_description; }

    void AddCodePage(TCodePageInfo cp) { m_codePages.push_back(std::move(cp)); }
    const std::vector<TCodePageInfo> &GetCodePages() const { return m_codePages; }
    /// The character set of that name (letter case ignored), or nothing.
    std::optional<TCodePageInfo> GetClientCodePageInformation(const QString &name) const;
    std::optional<TCodePageInfo> GetClientCodePageInformation(int cp) const;

private:
    QString m_protocol;
    QString m_description;
    std::vector<TCodePageInfo> m_codePages;
};

} // namespace dbc
