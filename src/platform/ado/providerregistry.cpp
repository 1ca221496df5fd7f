/*
 * Keeps the process-wide table of providers, keyed by lower-cased name so lookups ignore letter
 * case. One mutex guards every insert, removal and lookup, so they may run from several threads.
 */
#include "platform/ado/provider.h"

#include <QHash>

#include <mutex>

namespace ado {

namespace {

struct Registry
{
    std::mutex mutex;
    QHash<QString, std::shared_ptr<Provider>> providers; // by lower-cased name
};

Registry &registry()
{
    // Built on the first call; C++ makes this initialisation thread-safe.
    static Registry r;
    return r;
}

} // namespace

void registerProvider(std::shared_ptr<Provider> provider)
{
    Q_ASSERT(provider);
    Registry &r = registry();
    // The name is lowered before the lock is taken, and insert replaces any provider already
    // stored under the same key.
    const QString key = provider->name().toLower();
    const std::lock_guard lock(r.mutex);
    r.providers.insert(key, std::move(provider));
}

void unregisterProvider(const QString &name)
{
    Registry &r = registry();
    const std::lock_guard lock(r.mutex);
    r.providers.remove(name.toLower());
}

std::shared_ptr<Provider> findProvider(const QString &name)
{
    Registry &r = registry();
    const std::lock_guard lock(r.mutex);
    // An absent key gives a default-constructed, null shared_ptr.
    return r.providers.value(name.toLower());
}

} // namespace ado
