#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace dataset {

/// An assignable dataset or field event: one handler at a time, assigned, read, saved, replaced and
/// restored by value. Copies share the handler, so a saved copy compares equal (`==`) to the event it was
/// taken from for as long as nobody assigns a new handler: that is how code tells "still my handler".
/// Calling an empty event does nothing.
template<typename... Args> class Event
{
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(std::nullptr_t) {}
    template<typename F,
             typename = std::enable_if_t<std::is_invocable_v<F &, Args...> && !std::is_same_v<std::decay_t<F>, Event>>>
    Event(F &&handler) : m_handler(std::make_shared<Handler>(std::forward<F>(handler)))
    {}

    explicit operator bool() const { return m_handler && *m_handler; }
    /// Same handler object (identity, not behaviour): two separate assignments of one lambda differ.
    bool operator==(const Event &other) const { return m_handler == other.m_handler; }
    bool operator==(std::nullptr_t) const { return !*this; }

    /// Runs the handler, if any; exceptions pass through. The handler stays alive while it runs even if it
    /// replaces itself.
    void operator()(Args... args) const
    {
        if (const auto keep = m_handler; keep && *keep)
            (*keep)(std::forward<Args>(args)...);
    }

private:
    std::shared_ptr<Handler> m_handler;
};

/// Detaches an event for a quiet stretch and puts the same handler back on every exit:
/// `const DetachEvent keep(ds.AfterPost);`.
template<typename E> class DetachEvent
{
public:
    explicit DetachEvent(E &event) : m_event(event), m_saved(std::exchange(event, E())) {}
    ~DetachEvent() { m_event = std::move(m_saved); }
    DetachEvent(const DetachEvent &) = delete;
    DetachEvent &operator=(const DetachEvent &) = delete;

private:
    E &m_event;
    E m_saved;
};

} // namespace dataset
