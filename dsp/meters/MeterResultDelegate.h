#pragma once

#include "XqBase/common/String.h"
#include "controller/KeyValueCoding.h"
#include "controller/Signal.h"
#include "dsp/element/DSPCommand.h"
#include "dsp/meters/MeterDSPHolder.h"
#include "dsp/meters/ResultBase.h"

#include <boost/any.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// Meter result delivery: providers that readers subscribe to, the record pool of a local element,
// and the shuttle command that carries posted records from the processing thread to the UI thread
// through the element's mailbox. No queue of its own and no lock: the processing side only swaps
// and appends to lists reserved in advance.
namespace DSP::Meter {

class MeterResultDelegateBase : public Controller::KVCObject {
public:
    MeterResultDelegateBase() = default;
    MeterResultDelegateBase(const MeterResultDelegateBase&) = delete;
    MeterResultDelegateBase& operator=(const MeterResultDelegateBase&) = delete;
    ~MeterResultDelegateBase() override = default;

    // UI thread; may allocate (the first subscriber arms the delivery).
    virtual void AddSubscriber() = 0;
    // UI thread; the last subscriber disarms it.
    virtual void RemoveSubscriber() = 0;

    // UI thread: every delivered batch, as base pointers; valid only during the emission.
    Signal<const std::vector<ResultBase*>&> baseResultsSignal;
    // UI thread: the provider is going away; do not use it afterwards.
    Signal<> destroyedSignal;
};

template <class R> class MeterResultProvider : public MeterResultDelegateBase {
public:
    // UI thread.
    virtual XqCore::Private::String GetName() const = 0;
    virtual ChannelConfig GetChannelConfig() const = 0;
    virtual float GetSamplingRate() const = 0;
    virtual std::uint32_t GetDecimation() const = 0;

    // UI thread: a source handle and the batch in posting order; valid only during the emission.
    Signal<boost::any*, const std::vector<R*>&> resultsSignal;
    // UI thread: the stream parameters changed (emitted by the owner after changing decimation).
    Signal<> changedSignal;
};

// Makes an element find its provider by name, when the element keeps provider registries.
template <class E, class R> void RegisterResultProvider(E* element, MeterResultProvider<R>* provider)
{
    if constexpr (requires { element->RegisterResultProvider(provider); }) {
        element->RegisterResultProvider(provider);
    } else if constexpr (requires {
                             element->GetResultProviders();
                             element->GetResultDelegates();
                         }) {
        element->GetResultProviders()[provider->GetName()] = boost::any(provider);
        element->GetResultDelegates()[provider->GetName()] = provider;
    }
}

template <class R> class MeterResultDelegate;
template <class R> class MeterDataShuttle;
template <class R> class MeterDataShuttleInternals;

// The record pool of one delegate. Always held by shared pointer (the delegate and a travelling
// shuttle share it). freeSlots, postedResults and active: processing side only (under the
// processing lock); storage: made on the UI thread at the first arming.
template <class R> class MeterResultManager {
public:
    using Initializer = std::function<void(R*)>;

    // Installs every record as free and an empty posted list reserved for all of them. Built on the
    // UI thread; Execute under the processing lock swaps lists (no allocation); the old lists are
    // freed with the command on the UI thread.
    class SetupResultsCommand final : public DSPCommand {
    public:
        explicit SetupResultsCommand(MeterResultManager* manager) : m_manager(manager)
        {
            // Only addresses are taken here: a reinstall can be built while the processing side
            // still fills records, so the records were prepared once, when they were made.
            m_slotList.reserve(manager->numSlots);
            for (R& record : manager->slotStorage) {
                m_slotList.push_back(&record);
            }
            m_emptyPostedList.reserve(m_slotList.size());
        }
        bool Execute() override
        {
            m_manager->freeSlots.swap(m_slotList);
            m_manager->postedResults.swap(m_emptyPostedList);
            return false;
        }

    private:
        std::vector<R*> m_slotList;
        std::vector<R*> m_emptyPostedList;
        MeterResultManager* m_manager;
    };

    // Processing thread, right after filling a record acquired from the same delegate; no
    // allocation, no lock. Stamps an absent sample time from the host's transport position (or,
    // without one, its processing position), the element's position offset and the offset given.
    void PostResult(R* record, std::optional<std::uint32_t> sampleOffset = std::nullopt)
    {
        if (!record->sampleTime) {
            record->sampleTime =
                StampFor(record->holder != nullptr ? record->holder : holder, sampleOffset.value_or(0));
        }
        if (!record->settleIndex && delegate != nullptr) {
            record->settleIndex = delegate->GetSettleIndex();
        }
        if (postedResults.size() < postedResults.capacity()) {
            postedResults.push_back(record);
        }
    }

    // UI thread: makes every record free again at the next command delivery.
    void ReinstallSlots() { holder->PostCommand(new SetupResultsCommand(this)); }

    bool active = false;
    MeterDSPHolder* holder = nullptr;
    Initializer resultInitializer;
    MeterResultDelegate<R>* delegate = nullptr;
    std::uint32_t numSlots = 0;
    std::vector<R*> freeSlots;
    std::vector<R*> postedResults;
    std::vector<R> slotStorage;

private:
    static std::uint64_t StampFor(MeterDSPHolder* owner, std::uint32_t offset)
    {
        ElementHost* host = owner != nullptr ? owner->GetHost() : nullptr;
        if (host == nullptr) {
            return offset;
        }
        const std::uint64_t position = owner->GetPositionOffset();
        const ElementHost::Optional<std::int64_t> transport = host->GetSamplePosition();
        if (transport.IsValid() && transport.value != 0) {
            return static_cast<std::uint64_t>(transport.value) + position + offset + host->GetBlockOffset();
        }
        // The processing position already counts the block offset: it is added once.
        return static_cast<std::uint64_t>(host->GetProcessingPosition()) + position + offset;
    }
};

// The shared state of a travelling shuttle; its only owner is the shuttle. UI thread except the
// fields that the shuttle's Execute touches under the processing lock (see MeterDataShuttle).
template <class R> class MeterDataShuttleInternals {
public:
    MeterDataShuttleInternals(MeterResultDelegate<R>* owner, std::shared_ptr<MeterResultManager<R>> pool)
        : delegate(owner), manager(std::move(pool)), sourceHandle(owner->GetHolder())
    {
        if (manager->slotStorage.empty()) {
            const std::uint32_t n = delegate->GetNumResultSlots();
            manager->numSlots = n;
            manager->slotStorage = std::vector<R>(n);
            for (R& record : manager->slotStorage) {
                if (manager->resultInitializer) {
                    manager->resultInitializer(&record);
                }
                record.holder = manager->holder;
            }
            if (n != 0) {
                delegate->OnResultSlotsCreated(manager->slotStorage.data(), n);
            }
        }
        carriedResults.reserve(manager->numSlots);
        manager->holder->PostCommand(new typename MeterResultManager<R>::SetupResultsCommand(manager.get()));
    }
    MeterDataShuttleInternals(const MeterDataShuttleInternals&) = delete;
    MeterDataShuttleInternals& operator=(const MeterDataShuttleInternals&) = delete;

    // Every record left in transit is free again for the next subscriber, while the delegate lives.
    ~MeterDataShuttleInternals()
    {
        if (manager.use_count() > 1) {
            manager->ReinstallSlots();
        }
    }

    bool hasBatch = false;
    MeterResultDelegate<R>* delegate;
    std::shared_ptr<MeterResultManager<R>> manager;
    std::vector<R*> carriedResults;
    std::vector<ResultBase*> baseResults;
    MeterDataShuttle<R>* shuttle = nullptr;
    boost::any sourceHandle;
};

// A command that stays in circulation until disarmed.
// - Execute: under the processing lock (the processing thread, or the UI thread while processing
//   is idle); no allocation, no lock: returns the last batch to the pool, picks up the posted one.
// - ExecuteUI: UI thread; emits the batch to the subscribers.
template <class R> class MeterDataShuttle final : public DSPCommand {
public:
    explicit MeterDataShuttle(std::shared_ptr<MeterDataShuttleInternals<R>> state)
        : m_internals(std::move(state))
    {
        m_internals->shuttle = this;
        SetActive(true);
    }

    bool Execute() override
    {
        MeterDataShuttleInternals<R>& s = *m_internals;
        MeterResultManager<R>& m = *s.manager;
        m.active = true;
        for (R* record : s.carriedResults) {
            if (m.freeSlots.size() < m.freeSlots.capacity()) {
                m.freeSlots.push_back(record);
            }
        }
        s.carriedResults.clear();
        for (R* record : m.postedResults) {
            if (s.carriedResults.size() < s.carriedResults.capacity()) {
                s.carriedResults.push_back(record);
            }
        }
        m.postedResults.clear();
        s.hasBatch = true;
        return true;
    }

    bool ExecuteUI() override
    {
        MeterDataShuttleInternals<R>& s = *m_internals;
        if (!s.hasBatch) {
            return true;
        }
        if (!s.carriedResults.empty() && s.manager->holder->IsActive(UIThread)) {
            // A subscriber that throws loses this batch; the shuttle keeps travelling.
            try {
                s.delegate->resultsSignal.Emit(&s.sourceHandle, s.carriedResults);
                s.baseResults.assign(s.carriedResults.begin(), s.carriedResults.end());
                s.delegate->baseResultsSignal.Emit(s.baseResults);
            } catch (...) {
            }
        }
        s.hasBatch = false;
        return true;
    }

    // A shuttle is only ever disarmed, never cancelled.
    void Cancel() override {}

private:
    std::shared_ptr<MeterDataShuttleInternals<R>> m_internals;
};

// The provider of one result stream of a local element, owned by the element.
// - AddSubscriber, RemoveSubscriber, arming, the getters, SetDecimation, destruction: UI thread.
// - AcquireResultSlot and the manager's PostResult: processing thread, inside the element's
//   processing; no allocation, no lock.
// Subscriber count, enabled flag and decimation are atomics read by the processing side.
template <class R> class MeterResultDelegate : public MeterResultProvider<R> {
public:
    using Initializer = std::function<void(R*)>;

    template <class E>
    MeterResultDelegate(E* element, XqCore::Private::String name, Initializer initializer = {})
        : m_resultInitializer(std::move(initializer)),
          m_holder(std::make_unique<MeterDSPHolderImpl<E>>(element, name)), m_name(std::move(name))
    {
        RegisterResultProvider(element, static_cast<MeterResultProvider<R>*>(this));
        m_manager = std::make_shared<MeterResultManager<R>>();
        m_manager->holder = m_holder.get();
        m_manager->resultInitializer = m_resultInitializer;
        m_manager->delegate = this;
    }

    ~MeterResultDelegate() override
    {
        this->destroyedSignal.Emit();
        DisarmShuttle();
        m_manager->delegate = nullptr;
    }

    void AddSubscriber() override
    {
        if (m_subscriberCount.fetch_add(1) + 1 == 1) {
            ArmShuttle();
        }
    }
    void RemoveSubscriber() override
    {
        if (m_subscriberCount.fetch_sub(1) == 1) {
            DisarmShuttle();
        }
    }

    XqCore::Private::String GetName() const override { return m_name; }
    ChannelConfig GetChannelConfig() const override { return m_holder->GetChannelConfig(); }
    float GetSamplingRate() const override
    {
        return static_cast<float>(static_cast<std::uint32_t>(m_holder->GetSamplingRate()));
    }
    std::uint32_t GetDecimation() const override { return m_decimation.load(std::memory_order_relaxed); }

    // Records to preallocate: a budget of 512000 (bytes or samples) over one record's size, at
    // most 4096. A record that reports no data counts as size 1.
    virtual std::uint32_t GetNumResultSlots() const
    {
        R probe;
        if (m_resultInitializer) {
            m_resultInitializer(&probe);
        }
        probe.holder = m_holder.get();
        const std::uint32_t size = std::max<std::uint32_t>(probe.GetDataSize(), 1);
        return std::min<std::uint32_t>(512000 / size, 4096);
    }
    virtual void OnResultSlotsCreated(R*, std::uint32_t) {}

    // Processing thread: a free record on every decimation-th attempt while someone subscribes,
    // else null. The record's time and settle index are cleared; its other fields keep their values.
    R* AcquireResultSlot()
    {
        MeterResultManager<R>& m = *m_manager;
        if (!m.active || !m_enabled.load(std::memory_order_relaxed) ||
            m_subscriberCount.load(std::memory_order_relaxed) == 0) {
            return nullptr;
        }
        ++m_decimationCounter;
        const std::uint32_t n = std::max<std::uint32_t>(m_decimation.load(std::memory_order_relaxed), 1);
        if (m_decimationCounter % n != 0) {
            return nullptr;
        }
        if (m.freeSlots.empty()) {
            return nullptr;
        }
        R* record = m.freeSlots.back();
        m.freeSlots.pop_back();
        if (record == nullptr) {
            return nullptr;
        }
        record->sampleTime.reset();
        record->settleIndex.reset();
        return record;
    }

    // UI thread, right after construction; the owner then emits changedSignal.
    void SetDecimation(std::uint32_t n) { m_decimation.store(n, std::memory_order_relaxed); }
    // Any thread; a disabled delegate hands out no record. True on construction.
    void SetEnabled(bool enabled) { m_enabled.store(enabled, std::memory_order_relaxed); }
    bool IsEnabled() const { return m_enabled.load(std::memory_order_relaxed); }
    // Processing thread: copied into results posted without a settle index.
    void SetSettleIndex(std::optional<std::int32_t> index) { m_settleIndex = index; }
    std::optional<std::int32_t> GetSettleIndex() const { return m_settleIndex; }

    std::uint32_t GetSubscriberCount() const { return m_subscriberCount.load(std::memory_order_relaxed); }
    std::uint32_t GetDecimationCounter() const { return m_decimationCounter; }
    MeterResultManager<R>& GetManager() { return *m_manager; }
    MeterDSPHolder* GetHolder() const { return m_holder.get(); }
    // Whether a shuttle (armed or draining) exists.
    bool HasShuttle() const { return !m_shuttleState.expired(); }

private:
    void ArmShuttle()
    {
        if (std::shared_ptr<MeterDataShuttleInternals<R>> state = m_shuttleState.lock()) {
            state->shuttle->SetActive(true);
            return;
        }
        auto state = std::make_shared<MeterDataShuttleInternals<R>>(this, m_manager);
        m_shuttleState = state;
        m_holder->PostCommand(new MeterDataShuttle<R>(std::move(state)));
    }

    void DisarmShuttle()
    {
        if (std::shared_ptr<MeterDataShuttleInternals<R>> state = m_shuttleState.lock()) {
            state->shuttle->SetActive(false);
        }
    }

    std::shared_ptr<MeterResultManager<R>> m_manager;
    std::weak_ptr<MeterDataShuttleInternals<R>> m_shuttleState;
    Initializer m_resultInitializer;
    std::unique_ptr<MeterDSPHolder> m_holder;
    XqCore::Private::String m_name;
    std::atomic<std::uint32_t> m_subscriberCount{0};
    std::atomic<std::uint32_t> m_decimation{1};
    std::atomic<bool> m_enabled{true};
    std::uint32_t m_decimationCounter = 0;
    std::optional<std::int32_t> m_settleIndex;
};

} // namespace DSP::Meter
