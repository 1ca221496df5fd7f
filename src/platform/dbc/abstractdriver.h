#pragma once

#include "platform/dbc/abstractplaindriver.h"
#include "platform/dbc/tokenizer.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace dbc {

class TAbstractConnection;
struct TURL;

/// A database driver: the protocols it accepts, its plain drivers, and the connection it makes for a URL.
class TAbstractDriver
{
public:
    TAbstractDriver() = default;
    virtual ~TAbstractDriver() = default;
    TAbstractDriver(const TAbstractDriver &) = delete;
    TAbstractDriver &operator=(const TAbstractDriver &) = delete;

    /// A new connection for the URL; a connection that fails to open fails here.
    virtual std::shared_ptr<TAbstractConnection> Connect(const TURL &url) = 0;
    virtual int GetMajorVersion() const { return 1; }
    virtual int GetMinorVersion() const { return 0; }
    /// A new tokenizer on every call; callers never share one.
    virtual std::unique_ptr<TTokenizer> GetTokenizer() const { return std::make_unique<TTokenizer>(); }

    bool AcceptsProtocol(const QString &protocol) const;
    /// The plain driver of the protocol (letter case ignored), or null.
    std::shared_ptr<TAbstractPlainDriver> GetPlainDriver(const QString &protocol) const;

protected:
    /// Caches the plain driver and registers its protocol as supported.
    void AddSupportedProtocol(std::shared_ptr<TAbstractPlainDriver> plainDriver);

private:
    std::vector<std::shared_ptr<TAbstractPlainDriver>> m_plainDrivers;
};

} // namespace dbc
