#pragma once

#include "controller/Trackable.h"

#include <boost/container/small_vector.hpp>
#include <boost/function.hpp>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// The signal/slot template. A signal, its connections and its trackers belong to one thread at a
// time (the thread of the emitting object); nothing here locks. Only reference counts are atomic.

namespace xq_signal_detail {

// The part of a connection record that connections and blocks reach without the signature.
struct SlotRecordState {
    std::uint64_t id = 0;
    std::weak_ptr<void> tracker;
    bool blocked = false;
};

class SignalInternalsInterface {
public:
    virtual ~SignalInternalsInterface() = default;
    virtual SlotRecordState* FindRecord(std::uint64_t id) = 0;
    virtual const SlotRecordState* FindRecord(std::uint64_t id) const = 0;
};

template <class... Args> class SignalInternals final : public SignalInternalsInterface {
public:
    using Slot = boost::function<void(Args...)>;

    static std::shared_ptr<SignalInternals> Create()
    {
        auto state = std::make_shared<SignalInternals>(Token{});
        state->m_self = state;
        return state;
    }

    struct Token {};
    explicit SignalInternals(Token) {}
    SignalInternals(const SignalInternals&) = delete;
    SignalInternals& operator=(const SignalInternals&) = delete;

    std::uint64_t Connect(std::weak_ptr<void> tracker, Slot slot)
    {
        // The counter never wraps: at its last value every further id is 0.
        const std::uint64_t id = m_nextId == ~std::uint64_t(0) ? 0 : m_nextId++;
        if (m_emitting) {
            // A running pass indexes m_slots; growing it would move the slot being called.
            m_incoming.emplace_back(id, std::move(tracker), std::move(slot));
            return id;
        }
        if (m_slots.capacity() <= m_slots.size() + 1)
            RemoveDead();
        m_slots.emplace_back(id, std::move(tracker), std::move(slot));
        return id;
    }

    void Emit(Args... args)
    {
        if (m_emitting) {
            if (!m_pending)
                m_pending.emplace();
            m_pending->push_back(Pending{std::tuple<std::decay_t<Args>...>(args...), CollectBlocked()});
            return;
        }
        // Keeps the state alive when a slot destroys the owning signal; released after the guard.
        std::shared_ptr<SignalInternals> keepAlive(m_self);
        EmissionGuard guard{this};
        m_emitting = true;
        const BlockedIds blocked = CollectBlocked();
        InvokeSlots(blocked, args...);
        while (m_pending && !m_pending->empty()) {
            Pending& next = m_pending->front();
            std::apply([&](auto&... stored) { InvokeSlots(next.blocked, stored...); }, next.args);
            m_pending->pop_front();
        }
    }

    SlotRecordState* FindRecord(std::uint64_t id) override { return Find(id); }
    const SlotRecordState* FindRecord(std::uint64_t id) const override
    {
        return const_cast<SignalInternals*>(this)->Find(id);
    }

    bool IsEmitting() const { return m_emitting; }
    std::size_t RecordCount() const { return m_slots.size() + m_incoming.size(); }

private:
    struct Record : SlotRecordState {
        Record(std::uint64_t recordId, std::weak_ptr<void> recordTracker, Slot recordSlot)
            : slot(std::move(recordSlot))
        {
            id = recordId;
            tracker = std::move(recordTracker);
        }
        Slot slot;
    };
    // Empty (no allocation) unless some connection is blocked.
    using BlockedIds = std::vector<std::uint64_t>;
    struct Pending {
        std::tuple<std::decay_t<Args>...> args;
        BlockedIds blocked;
    };

    // Returns the signal to idle on every exit, also when a slot throws.
    struct EmissionGuard {
        SignalInternals* state;
        ~EmissionGuard()
        {
            state->m_pending.reset();
            state->m_emitting = false;
            state->MergeIncoming();
        }
    };

    static bool IsDead(const Record& r) { return r.tracker.expired(); }

    void RemoveDead()
    {
        auto first = std::find_if(m_slots.begin(), m_slots.end(), IsDead);
        if (first != m_slots.end())
            m_slots.erase(std::remove_if(first, m_slots.end(), IsDead), m_slots.end());
    }

    void MergeIncoming()
    {
        if (m_incoming.empty())
            return;
        for (Record& r : m_incoming)
            m_slots.push_back(std::move(r));
        m_incoming.clear();
    }

    BlockedIds CollectBlocked() const
    {
        BlockedIds ids;
        for (const Record& r : m_slots)
            if (r.blocked)
                ids.push_back(r.id);
        for (const Record& r : m_incoming)
            if (r.blocked)
                ids.push_back(r.id);
        return ids;
    }

    // Every slot of the pass receives the same argument objects.
    void InvokeSlots(const BlockedIds& blocked, Args&... args)
    {
        MergeIncoming();
        RemoveDead();
        const std::size_t count = m_slots.size();
        for (std::size_t i = 0; i < count; ++i) {
            Record& r = m_slots[i];
            if (!blocked.empty() && std::find(blocked.begin(), blocked.end(), r.id) != blocked.end())
                continue;
            const std::shared_ptr<void> lock = r.tracker.lock();
            if (!lock)
                continue;
            r.slot(args...);
        }
    }

    Record* Find(std::uint64_t id)
    {
        for (Record& r : m_slots)
            if (r.id == id)
                return &r;
        for (Record& r : m_incoming)
            if (r.id == id)
                return &r;
        return nullptr;
    }

    std::weak_ptr<SignalInternals> m_self;
    bool m_emitting = false;
    std::optional<std::deque<Pending>> m_pending;
    boost::container::small_vector<Record, 1> m_slots;
    std::vector<Record> m_incoming;
    std::uint64_t m_nextId = 0;
};

} // namespace xq_signal_detail

// Identifies one connection. Discarding it leaves the connection in place.
class Connection {
public:
    Connection() = default;
    Connection(std::weak_ptr<xq_signal_detail::SignalInternalsInterface> state, std::uint64_t id)
        : m_state(std::move(state)), m_id(id)
    {
    }

    // Ends the connection for good; does nothing when the signal or the record is gone.
    void Disconnect();
    // True while the signal exists and the connection's tracker is alive.
    bool IsConnected() const;

private:
    friend class ConnectionBlock;
    std::weak_ptr<xq_signal_detail::SignalInternalsInterface> m_state;
    std::uint64_t m_id = 0;
};

// Keeps one connection from being called while the guard lives; a connection already blocked by
// somebody else stays theirs.
class ConnectionBlock {
public:
    ConnectionBlock(Connection* connection, bool block);
    ~ConnectionBlock();
    ConnectionBlock(const ConnectionBlock&) = delete;
    ConnectionBlock& operator=(const ConnectionBlock&) = delete;

    bool IsActive() const { return m_active; }

private:
    std::weak_ptr<xq_signal_detail::SignalInternalsInterface> m_state;
    std::uint64_t m_id = 0;
    bool m_active = false;
};

template <class... Args> class Signal;

// Selects a signal whose state is made by its first connection, for the many signals that are
// seldom connected (a property holder's records): it costs nothing until then, and that first
// connection allocates.
struct DeferredSignalState {
    explicit DeferredSignalState() = default;
};

// The face handed out to listeners: connect only, no emitting.
template <class... Args> class Connectable {
public:
    using Internals = xq_signal_detail::SignalInternals<Args...>;
    using Slot = typename Internals::Slot;

    Connectable(const Connectable&) = delete;
    Connectable& operator=(const Connectable&) = delete;

    // Raw form: a weak lifetime token and the slot.
    Connection Connect(std::weak_ptr<void> tracker, Slot slot)
    {
        const std::uint64_t id = State().Connect(std::move(tracker), std::move(slot));
        return Connection(std::weak_ptr<xq_signal_detail::SignalInternalsInterface>(m_state), id);
    }

    // A function object, called while the tracker lives.
    template <class F>
    requires std::is_invocable_v<F&, Args&...> Connection Connect(const Trackable& tracker, F&& function)
    {
        return Connect(std::weak_ptr<void>(tracker.GetToken()), Slot(std::forward<F>(function)));
    }

    // A member function of the object, taking the signal's arguments or nothing; the object is
    // the tracker.
    template <class M, class C, class D>
    requires std::is_function_v<M> && std::is_base_of_v<Trackable, D> Connection Connect(M C::*member,
                                                                                         D* object)
    {
        const Trackable& tracker = *object;
        if constexpr (std::is_invocable_v<M C::*, D*, Args&...>) {
            return Connect(std::weak_ptr<void>(tracker.GetToken()),
                           Slot([member, object](Args... args) { (object->*member)(args...); }));
        } else {
            static_assert(std::is_invocable_v<M C::*, D*>, "member takes neither the arguments nor nothing");
            return Connect(std::weak_ptr<void>(tracker.GetToken()),
                           Slot([member, object](Args...) { (object->*member)(); }));
        }
    }

    // A member function called with bound values; the signal's arguments are ignored.
    template <class M, class C, class D, class V, class... More>
    requires std::is_function_v<M> && std::is_base_of_v<Trackable, D>
        Connection Connect(M C::*member, D* object, V&& value, More&&... more)
    {
        const Trackable& tracker = *object;
        return Connect(
            std::weak_ptr<void>(tracker.GetToken()),
            Slot([member, object,
                  bound = std::make_tuple(std::forward<V>(value), std::forward<More>(more)...)](Args...) {
                std::apply([&](const auto&... b) { (object->*member)(b...); }, bound);
            }));
    }

    // Forwards every emission to another signal, for as long as that signal exists. A target
    // without arguments is emitted without this signal's.
    template <class... Other> Connection Connect(Connectable<Other...>& other)
    {
        auto* target = &other.State();
        if constexpr (sizeof...(Other) == 0)
            return Connect(std::weak_ptr<void>(other.m_state), Slot([target](Args...) { target->Emit(); }));
        else
            return Connect(std::weak_ptr<void>(other.m_state),
                           Slot([target](Args... args) { target->Emit(args...); }));
    }

    // Emits another signal with bound values; the signal's arguments are ignored.
    template <class... Other, class V, class... More>
    Connection Connect(Connectable<Other...>& other, V&& value, More&&... more)
    {
        auto* target = &other.State();
        return Connect(
            std::weak_ptr<void>(other.m_state),
            Slot([target, bound = std::make_tuple(std::forward<V>(value), std::forward<More>(more)...)](
                     Args...) { std::apply([&](const auto&... b) { target->Emit(b...); }, bound); }));
    }

    // Diagnostics and tests.
    bool IsEmitting() const { return m_state && m_state->IsEmitting(); }
    std::size_t RecordCount() const { return m_state ? m_state->RecordCount() : 0; }

protected:
    Connectable() : m_state(Internals::Create()) {}
    explicit Connectable(DeferredSignalState) {}
    ~Connectable() = default;

    // Null until the first connection for a deferred signal.
    Internals& State()
    {
        if (!m_state)
            m_state = Internals::Create();
        return *m_state;
    }

    std::shared_ptr<Internals> m_state;

private:
    template <class... Other> friend class Connectable;
};

template <class... Args> class Signal : public Connectable<Args...> {
public:
    Signal() = default;
    explicit Signal(DeferredSignalState deferred) : Connectable<Args...>(deferred) {}

    // Delivers to every live, unblocked slot in order of connection; a nested emission of the same
    // signal is queued and delivered after the running one. A throwing slot ends the emission,
    // drops the queue and propagates; the signal stays usable.
    void Emit(Args... args)
    {
        if (this->m_state)
            this->m_state->Emit(args...);
    }
};
