#pragma once

namespace gui {

/// Installs an implementation of a service interface (message boxes, clock, ...) for the lifetime of
/// the guard and puts the previous one back; the implementation is not owned and must outlive the guard.
template <class Interface, Interface *(*Install)(Interface *)>
class ScopedInstall final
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
