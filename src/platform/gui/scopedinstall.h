#pragma once

#include <utility>

namespace gui {

/// The slot of one service interface (message boxes, clock, shell, dialogs): `get()` answers the
/// installed implementation, or the real one (`Real`, made on first use) while none is installed.
template<class Interface, class Real> class ServiceSlot final
{
public:
    static Interface &get()
    {
        if (s_installed)
            return *s_installed;
        static Real real;
        return real;
    }
    /// Makes `impl` (not owned; null: the real one) the answer of `get()`; returns the previous one.
    static Interface *install(Interface *impl) { return std::exchange(s_installed, impl); }

private:
    static inline Interface *s_installed = nullptr;
};

/// Installs an implementation of a service interface (message boxes, clock, ...) for the lifetime of
/// the guard and puts the previous one back; the implementation is not owned and must outlive the guard.
template<class Interface, Interface *(*Install)(Interface *)> class ScopedInstall final
{
public:
    explicit ScopedInstall(Interface &impl) : m_previous(Install(&impl)) {}
    ~ScopedInstall() { Install(m_previous); }

    ScopedInstall(const ScopedInstall &) = delete;
    ScopedInstall &operator=(const ScopedInstall &) = delete;

private:
    Interface *m_previous;
};

} // namespace gui
