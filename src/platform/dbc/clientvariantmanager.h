#pragma once

#include "platform/dbc/variantmanager.h"

#include <memory>

namespace dbc {

struct TConSettings;

/// The variant manager a connection hands out: the generic conversions, with the connection settings at
/// hand so that a driver can override `Convert` for its provider.
class TClientVariantManager : public TVariantManager
{
public:
    explicit TClientVariantManager(std::shared_ptr<TConSettings> settings) : m_settings(std::move(settings)) {}

    const std::shared_ptr<TConSettings> &GetConSettings() const { return m_settings; }

private:
    std::shared_ptr<TConSettings> m_settings;
};

} // namespace dbc
