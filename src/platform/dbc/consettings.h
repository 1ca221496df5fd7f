#pragma once

#include "platform/dbc/dbctypes.h"

#include <QString>

namespace dbc {

class TAbstractConnection;

/// A client character set that a plain driver offers.
struct TCodePageInfo
{
    QString Name;
    int Encoding = 0;  ///< the driver's encoding number
    int CP = 65001;    ///< code page number
    int CharWidth = 4; ///< largest number of bytes per character
};

/// Connection settings record shared by a connection and everything it hands out.
///
/// Ownership: the connection owns the record through a `std::shared_ptr`; statements and result sets hold
/// the connection itself (`std::shared_ptr`), so a connection always outlives them. Objects that keep only
/// the record (variant managers, metadata) read `OwnerConnection`, which the connection clears in its
/// destructor: it is null, never dangling, once the connection is gone.
struct TConSettings
{
    TAbstractConnection *OwnerConnection = nullptr; ///< not owning
    TControlsCodePage CPType = TControlsCodePage::cCP_UTF8;
    bool AutoEncode = false;
    TCodePageInfo ClientCodePage;
    /// Format of timestamps that arrive as text ("yyyy-MM-dd hh:mm:ss" in QDateTime terms).
    QString TimestampReadFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
};

} // namespace dbc
