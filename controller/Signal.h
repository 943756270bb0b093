#pragma once

#include "controller/Trackable.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// The signal/slot template. A signal, its connections and its trackers belong to one thread at a
// time (the thread of the emitting object); nothing here locks. Only reference counts are atomic.
//
// The connection list, blocking and the emission's bookkeeping are compiled once (Signal.cpp) and
// see slots and arguments only as untyped addresses; a signature adds no more than how its slots
// are called and how a queued emission keeps copies of its arguments. Every translation unit that
// declares a signal therefore instantiates little.

namespace xq_signal_detail {

// The part of a connection record that connections and blocks reach.
struct SlotRecordState {
    std::uint64_t id = 0;
    std::weak_ptr<void> tracker;
    bool blocked = false;
};

// Defined in Signal.cpp; shared by the signal and weakly referenced by its connections.
class SignalCore;

// How the core calls, moves and destroys a slot's function object without knowing its type.
struct SlotOperations {
    // The arguments are the addresses of the emitted objects, in the signature's order.
    void (*call)(void* function, void* const* arguments);
    // Moves the object at from into the raw storage at to, and destroys the one at from.
    void (*relocate)(void* from, void* to) noexcept;
    void (*destroy)(void* function) noexcept;
};

// Calls as a boost::function of the signature would: value arguments are copied for each slot,
// references are passed on, whatever the function returns is dropped.
template <class... Args, class F, std::size_t... I>
void CallSlot(F& function, [[maybe_unused]] void* const* arguments, std::index_sequence<I...>)
{
    if constexpr (std::is_member_pointer_v<F>)
        (void)std::invoke(function, static_cast<Args>(*static_cast<std::remove_reference_t<Args>*>(arguments[I]))...);
    else
        (void)function(static_cast<Args>(*static_cast<std::remove_reference_t<Args>*>(arguments[I]))...);
}

template <class F, class... Args>
inline constexpr SlotOperations InlineSlotOperations{
    [](void* function, void* const* arguments) {
        CallSlot<Args...>(*std::launder(static_cast<F*>(function)), arguments, std::index_sequence_for<Args...>{});
    },
    [](void* from, void* to) noexcept {
        F* source = std::launder(static_cast<F*>(from));
        ::new (to) F(std::move(*source));
        source->~F();
    },
    [](void* function) noexcept { std::launder(static_cast<F*>(function))->~F(); }};

template <class F, class... Args>
inline constexpr SlotOperations HeapSlotOperations{
    [](void* function, void* const* arguments) {
        CallSlot<Args...>(**std::launder(static_cast<F**>(function)), arguments, std::index_sequence_for<Args...>{});
    },
    [](void* from, void* to) noexcept { ::new (to) F*(*std::launder(static_cast<F**>(from))); },
    [](void* function) noexcept { delete *std::launder(static_cast<F**>(function)); }};

// A slot's function object. Small ones (up to three pointers) live inside the record, so that
// connecting one to a signal whose records have room allocates nothing, and a record takes one
// cache line; larger ones live on the heap.
class ErasedSlot {
public:
    static constexpr std::size_t InlineSize = 3 * sizeof(void*);
    template <class F>
    static constexpr bool FitsInline =
        sizeof(F) <= InlineSize && alignof(F) <= alignof(void*) && std::is_nothrow_move_constructible_v<F>;

    ErasedSlot() = default;
    ErasedSlot(ErasedSlot&& other) noexcept;
    ErasedSlot& operator=(ErasedSlot&& other) noexcept;
    ~ErasedSlot()
    {
        if (m_operations)
            Reset();
    }

    // Takes the function object; the slot must be empty.
    template <class... Args, class F> void Emplace(F&& function)
    {
        using Function = std::decay_t<F>;
        if constexpr (FitsInline<Function>) {
            ::new (static_cast<void*>(m_storage)) Function(std::forward<F>(function));
            m_operations = &InlineSlotOperations<Function, Args...>;
        } else {
            ::new (static_cast<void*>(m_storage)) Function*(new Function(std::forward<F>(function)));
            m_operations = &HeapSlotOperations<Function, Args...>;
        }
    }

    void Call(void* const* arguments) { m_operations->call(m_storage, arguments); }
    void Reset() noexcept;

private:
    alignas(void*) unsigned char m_storage[InlineSize];
    const SlotOperations* m_operations = nullptr;
};

// Copies of a queued emission's arguments, kept until its turn.
class QueuedArguments {
public:
    virtual ~QueuedArguments() = default;
    void* const* Addresses() const { return m_addresses; }

protected:
    void* const* m_addresses = nullptr;
};
// Returns a new object that the core owns; plain pointers and bases keep each signature's share
// of instantiation small.
using QueueArguments = QueuedArguments* (*)(void* const* arguments);

template <class T> void* AddressOf(T& value) noexcept
{
    return const_cast<void*>(static_cast<const volatile void*>(std::addressof(value)));
}

template <std::size_t I, class T> struct StoredValue {
    T value;
};

template <class Indices, class... Args> class StoredArguments;
template <std::size_t... I, class... Args>
class StoredArguments<std::index_sequence<I...>, Args...> final
    : public QueuedArguments,
      private StoredValue<I, std::decay_t<Args>>... {
public:
    explicit StoredArguments(void* const* from)
        : StoredValue<I, std::decay_t<Args>>{*static_cast<std::remove_reference_t<Args>*>(from[I])}...,
          m_copies{AddressOf(static_cast<StoredValue<I, std::decay_t<Args>>&>(*this).value)...}
    {
        m_addresses = m_copies;
    }
    static QueuedArguments* Make(void* const* from) { return new StoredArguments(from); }

private:
    void* m_copies[sizeof...(Args)];
};

template <class... Args> constexpr QueueArguments QueueFor()
{
    if constexpr (sizeof...(Args) == 0)
        return nullptr;
    else
        return &StoredArguments<std::index_sequence_for<Args...>, Args...>::Make;
}

std::shared_ptr<SignalCore> CreateSignalCore();
std::uint64_t Connect(SignalCore& core, std::weak_ptr<void> tracker, ErasedSlot&& slot);
// Delivers, or when the signal is already emitting, queues copies made by queue (null for a
// signal without arguments).
void Emit(SignalCore& core, void* const* arguments, QueueArguments queue);
bool IsEmitting(const SignalCore& core);
std::size_t RecordCount(const SignalCore& core);
SlotRecordState* FindRecord(SignalCore& core, std::uint64_t id);
const SlotRecordState* FindRecord(const SignalCore& core, std::uint64_t id);

// Emits the objects themselves: slots taking references see the emitter's objects.
template <class... Args> void EmitObjects(SignalCore& core, std::remove_reference_t<Args>&... args)
{
    void* const arguments[] = {AddressOf(args)..., nullptr};
    Emit(core, arguments, QueueFor<Args...>());
}

// Emits as the signature's own Emit would, converting what it is given.
template <class... Args> void EmitConverted(SignalCore& core, std::type_identity_t<Args>... args)
{
    EmitObjects<Args...>(core, args...);
}

} // namespace xq_signal_detail

// Identifies one connection. Discarding it leaves the connection in place.
class Connection {
public:
    Connection() = default;
    Connection(std::weak_ptr<xq_signal_detail::SignalCore> state, std::uint64_t id)
        : m_state(std::move(state)), m_id(id)
    {
    }

    // Ends the connection for good; does nothing when the signal or the record is gone.
    void Disconnect();
    // True while the signal exists and the connection's tracker is alive.
    bool IsConnected() const;

private:
    friend class ConnectionBlock;
    std::weak_ptr<xq_signal_detail::SignalCore> m_state;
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
    std::weak_ptr<xq_signal_detail::SignalCore> m_state;
    std::uint64_t m_id = 0;
    bool m_active = false;
};

template <class... Args> class Signal;

// The face handed out to listeners: connect only, no emitting.
template <class... Args> class Connectable {
public:
    Connectable(const Connectable&) = delete;
    Connectable& operator=(const Connectable&) = delete;

    // Raw form: a weak lifetime token and the slot (a function object or boost::function taking
    // the signal's arguments; calling an empty boost::function throws, as it would anywhere).
    template <class F>
    requires std::is_invocable_v<std::decay_t<F>&, Args...> Connection Connect(std::weak_ptr<void> tracker,
                                                                               F&& function)
    {
        return ConnectSlot(std::move(tracker), std::forward<F>(function));
    }

    // A function object, called while the tracker lives.
    template <class F>
    requires std::is_invocable_v<F&, Args&...> Connection Connect(const Trackable& tracker, F&& function)
    {
        return ConnectSlot(std::weak_ptr<void>(tracker.GetToken()), std::forward<F>(function));
    }

    // A member function of the object, taking the signal's arguments or nothing; the object is
    // the tracker.
    template <class M, class C, class D>
    requires std::is_function_v<M> && std::is_base_of_v<Trackable, D> Connection Connect(M C::*member,
                                                                                         D* object)
    {
        const Trackable& tracker = *object;
        if constexpr (std::is_invocable_v<M C::*, D*, Args&...>) {
            return ConnectSlot(std::weak_ptr<void>(tracker.GetToken()),
                               [member, object](Args... args) { (object->*member)(args...); });
        } else {
            static_assert(std::is_invocable_v<M C::*, D*>, "member takes neither the arguments nor nothing");
            return ConnectSlot(std::weak_ptr<void>(tracker.GetToken()),
                               [member, object](Args...) { (object->*member)(); });
        }
    }

    // A member function called with bound values; the signal's arguments are ignored.
    template <class M, class C, class D, class V, class... More>
    requires std::is_function_v<M> && std::is_base_of_v<Trackable, D>
        Connection Connect(M C::*member, D* object, V&& value, More&&... more)
    {
        const Trackable& tracker = *object;
        return ConnectSlot(
            std::weak_ptr<void>(tracker.GetToken()),
            [member, object, bound = std::make_tuple(std::forward<V>(value), std::forward<More>(more)...)](Args...) {
                std::apply([&](const auto&... b) { (object->*member)(b...); }, bound);
            });
    }

    // Forwards every emission to another signal, for as long as that signal exists. A target
    // without arguments is emitted without this signal's.
    template <class... Other> Connection Connect(Connectable<Other...>& other)
    {
        xq_signal_detail::SignalCore* target = &other.State();
        if constexpr (sizeof...(Other) == 0)
            return ConnectSlot(std::weak_ptr<void>(other.m_state),
                               [target](Args...) { xq_signal_detail::EmitObjects<>(*target); });
        else
            return ConnectSlot(std::weak_ptr<void>(other.m_state), [target](Args... args) {
                xq_signal_detail::EmitConverted<Other...>(*target, args...);
            });
    }

    // Emits another signal with bound values; the signal's arguments are ignored.
    template <class... Other, class V, class... More>
    Connection Connect(Connectable<Other...>& other, V&& value, More&&... more)
    {
        xq_signal_detail::SignalCore* target = &other.State();
        return ConnectSlot(
            std::weak_ptr<void>(other.m_state),
            [target, bound = std::make_tuple(std::forward<V>(value), std::forward<More>(more)...)](Args...) {
                std::apply([&](const auto&... b) { xq_signal_detail::EmitConverted<Other...>(*target, b...); },
                           bound);
            });
    }

    // Diagnostics and tests.
    bool IsEmitting() const { return m_state && xq_signal_detail::IsEmitting(*m_state); }
    std::size_t RecordCount() const { return m_state ? xq_signal_detail::RecordCount(*m_state) : 0; }

protected:
    // The state is made by the first connection: most signals of a view tree (thousands an
    // editor) are never connected, and each state would cost an allocation for nothing.
    Connectable() = default;
    ~Connectable() = default;

    // Null until the first connection.
    xq_signal_detail::SignalCore& State()
    {
        if (!m_state)
            m_state = xq_signal_detail::CreateSignalCore();
        return *m_state;
    }

    std::shared_ptr<xq_signal_detail::SignalCore> m_state;

private:
    template <class... Other> friend class Connectable;

    template <class F> Connection ConnectSlot(std::weak_ptr<void> tracker, F&& function)
    {
        xq_signal_detail::ErasedSlot slot;
        slot.Emplace<Args...>(std::forward<F>(function));
        const std::uint64_t id = xq_signal_detail::Connect(State(), std::move(tracker), std::move(slot));
        return Connection(m_state, id);
    }
};

template <class... Args> class Signal : public Connectable<Args...> {
public:
    Signal() = default;

    // Delivers to every live, unblocked slot in order of connection; a nested emission of the same
    // signal is queued and delivered after the running one. A throwing slot ends the emission,
    // drops the queue and propagates; the signal stays usable.
    void Emit(Args... args)
    {
        if (this->m_state)
            xq_signal_detail::EmitObjects<Args...>(*this->m_state, args...);
    }
};
