#include "controller/Signal.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace xq_signal_detail {

ErasedSlot::ErasedSlot(ErasedSlot&& other) noexcept : m_operations(other.m_operations)
{
    if (m_operations) {
        m_operations->relocate(other.m_storage, m_storage);
        other.m_operations = nullptr;
    }
}

ErasedSlot& ErasedSlot::operator=(ErasedSlot&& other) noexcept
{
    if (this != &other) {
        Reset();
        if (other.m_operations) {
            other.m_operations->relocate(other.m_storage, m_storage);
            m_operations = std::exchange(other.m_operations, nullptr);
        }
    }
    return *this;
}

void ErasedSlot::Reset() noexcept
{
    if (const SlotOperations* operations = std::exchange(m_operations, nullptr))
        operations->destroy(m_storage);
}

class SignalCore final {
public:
    struct Token {};
    explicit SignalCore(Token) {}
    SignalCore(const SignalCore&) = delete;
    SignalCore& operator=(const SignalCore&) = delete;

    static std::shared_ptr<SignalCore> Create()
    {
        auto state = std::make_shared<SignalCore>(Token{});
        state->m_self = state;
        return state;
    }

    std::uint64_t Connect(std::weak_ptr<void> tracker, ErasedSlot&& slot)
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

    void Emit(void* const* arguments, QueueArguments queue)
    {
        if (m_emitting) {
            if (!m_pending)
                m_pending = std::make_unique<std::deque<Pending>>();
            m_pending->push_back(Pending{std::unique_ptr<QueuedArguments>(queue ? queue(arguments) : nullptr), CollectBlocked()});
            return;
        }
        // Keeps the state alive when a slot destroys the owning signal; released after the guard.
        std::shared_ptr<SignalCore> keepAlive(m_self);
        EmissionGuard guard{this};
        m_emitting = true;
        const BlockedIds blocked = CollectBlocked();
        InvokeSlots(blocked, arguments);
        while (m_pending && !m_pending->empty()) {
            Pending& next = m_pending->front();
            InvokeSlots(next.blocked, next.arguments ? next.arguments->Addresses() : nullptr);
            m_pending->pop_front();
        }
    }

    SlotRecordState* Find(std::uint64_t id)
    {
        for (Record& r : m_slots)
            if (r.id == id)
                return &r;
        for (Record& r : m_incoming)
            if (r.id == id)
                return &r;
        return nullptr;
    }

    bool IsEmitting() const { return m_emitting; }
    std::size_t RecordCount() const { return m_slots.size() + m_incoming.size(); }

private:
    struct Record : SlotRecordState {
        Record(std::uint64_t recordId, std::weak_ptr<void> recordTracker, ErasedSlot&& recordSlot)
            : slot(std::move(recordSlot))
        {
            id = recordId;
            tracker = std::move(recordTracker);
        }
        ErasedSlot slot;
    };
    // Empty (no allocation) unless some connection is blocked.
    using BlockedIds = std::vector<std::uint64_t>;
    struct Pending {
        std::unique_ptr<QueuedArguments> arguments;
        BlockedIds blocked;
    };

    // Returns the signal to idle on every exit, also when a slot throws.
    struct EmissionGuard {
        SignalCore* state;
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
    void InvokeSlots(const BlockedIds& blocked, void* const* arguments)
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
            r.slot.Call(arguments);
        }
    }

    std::weak_ptr<SignalCore> m_self;
    // Behind a pointer: few signals ever emit while emitting, and an editor has thousands.
    std::unique_ptr<std::deque<Pending>> m_pending;
    boost::container::small_vector<Record, 1> m_slots;
    std::vector<Record> m_incoming;
    std::uint64_t m_nextId = 0;
    bool m_emitting = false;
};

std::shared_ptr<SignalCore> CreateSignalCore()
{
    return SignalCore::Create();
}

std::uint64_t Connect(SignalCore& core, std::weak_ptr<void> tracker, ErasedSlot&& slot)
{
    return core.Connect(std::move(tracker), std::move(slot));
}

void Emit(SignalCore& core, void* const* arguments, QueueArguments queue)
{
    core.Emit(arguments, queue);
}

bool IsEmitting(const SignalCore& core)
{
    return core.IsEmitting();
}

std::size_t RecordCount(const SignalCore& core)
{
    return core.RecordCount();
}

SlotRecordState* FindRecord(SignalCore& core, std::uint64_t id)
{
    return core.Find(id);
}

const SlotRecordState* FindRecord(const SignalCore& core, std::uint64_t id)
{
    return const_cast<SignalCore&>(core).Find(id);
}

} // namespace xq_signal_detail
