#pragma once

#include "controller/Signal.h"
#include "controller/ValueRange.h"
#include "dsp/element/DSPCommand.h"
#include "dsp/element/ElementTypes.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace DSP::detail {

// The two sides of every cross-thread access to a parameter's variable are atomic; a module's
// plain member is reached through atomic_ref so the element can keep reading it as a plain value.
template <class T> using ValueStorage = std::variant<T*, std::atomic<T>*>;

template <class T> T LoadStorage(const ValueStorage<T>& storage)
{
    if (storage.index() == 0)
        return std::atomic_ref<T>(*std::get<0>(storage)).load(std::memory_order_acquire);
    return std::get<1>(storage)->load();
}

// Stores v; answers whether the variable changed (a plain variable is written only then).
template <class T> bool WriteStorage(const ValueStorage<T>& storage, T v)
{
    if (storage.index() == 0) {
        std::atomic_ref<T> ref(*std::get<0>(storage));
        const T old = ref.load(std::memory_order_relaxed);
        if (old == v)
            return false;
        ref.store(v, std::memory_order_release);
        return true;
    }
    const T old = std::get<1>(storage)->exchange(v);
    return !(old == v);
}

template <class T> void StoreDefault(const ValueStorage<T>& storage, T v)
{
    if (storage.index() == 0)
        std::atomic_ref<T>(*std::get<0>(storage)).store(v, std::memory_order_relaxed);
    else
        (void)std::get<1>(storage)->exchange(v);
}

template <class T> T Clamp(T v, const value_range<T>& r)
{
    if constexpr (std::is_floating_point_v<T>) {
        if (r.min > v)
            return r.min;
        return r.max < v ? r.max : v;
    } else {
        if (v < r.min)
            return r.min;
        return r.max < v ? r.max : v;
    }
}

// The record operations used by the whole-table passes.
class DispatchInfoBase {
public:
    virtual bool PollChange() = 0;
    virtual void NotifyChange() = 0;
    virtual void PushToProcessing() = 0;

    // Commands of this record queued or running, plus holds. Both threads; atomic.
    std::atomic<std::int32_t> pending{0};

protected:
    ~DispatchInfoBase() = default;
};

template <class T> class DispatchInfo;

// Carries one UI change of a record to the processing side.
template <class T> class DispatcherCommand final : public DSPCommand {
public:
    DispatcherCommand(DispatchInfo<T>* record, T value, ParamValueSource source)
        : m_record(record), m_value(value), m_source(source)
    {
    }
    bool Execute() override;

private:
    DispatchInfo<T>* m_record;
    T m_value;
    ParamValueSource m_source;
};

// One parameter's two sides. UI side (UI value, signal, notification, UI callback): UI thread.
// Processing side (variable written, last source, processing callback): processing thread, or
// the UI thread under the processing lock. SetValue(0) allocates nothing; posting allocates one
// command.
template <class T> class DispatchInfo final : public DispatchInfoBase {
public:
    using Callback = std::function<void(T, ParamValueSource)>;
    using Listener = std::function<void(ElementThreadID, T, ParamValueSource)>;
    using Notification = std::function<void(T)>;

    DispatchInfo(DSPCommandMailbox* mailbox, ValueStorage<T> storage, value_range<T> range,
                 Callback processing, Callback ui)
        : m_storage(storage), m_uiValue(LoadStorage(storage)), m_range(range),
          m_processing(std::move(processing)), m_ui(std::move(ui)), m_mailbox(mailbox),
          m_signal(std::make_shared<Signal<T>>())
    {
    }

    // Either thread (the one named): clamp, listeners, then the thread's side.
    bool SetValue(ElementThreadID thread, T value, ParamValueSource source)
    {
        const T v = Clamp(value, m_range);
        for (const Listener& listener : m_listeners)
            listener(thread, v, source);
        if (thread != DSPThread) {
            if (v == m_uiValue)
                return false;
            m_uiValue = v;
            if (m_ui)
                m_ui(v, source);
            else
                PostValueCommand(v, source);
            m_signal->Emit(m_uiValue);
            if (m_notification && source.kind != 1)
                m_notification(m_uiValue);
            return true;
        }
        // The source goes first, so a UI poll that sees the new value also sees where it came from.
        if (!(LoadStorage(m_storage) != v))
            return false;
        m_lastSource.store(source, std::memory_order_relaxed);
        (void)WriteStorage(m_storage, v);
        if (m_processing)
            m_processing(v, source);
        return true;
    }

    // UI thread: the value goes to the processing side as a command, unclamped and unannounced.
    void PostValueCommand(T value, ParamValueSource source)
    {
        m_uiValue = value;
        auto command = std::make_unique<DispatcherCommand<T>>(this, value, source);
        // Raised before posting (the command may run at once) and taken back when posting fails,
        // so a failed post never leaves the record held.
        pending.fetch_add(1);
        try {
            m_mailbox->PostCommand(command.get());
            command.release();
        } catch (...) {
            pending.fetch_sub(1);
            throw;
        }
    }

    // UI thread: the UI side alone, always announced to the host.
    void ReportValue(T value)
    {
        if (value == m_uiValue)
            return;
        m_uiValue = value;
        m_signal->Emit(m_uiValue);
        if (m_notification)
            m_notification(m_uiValue);
    }

    void StoreValue(T value) { (void)WriteStorage(m_storage, Clamp(value, m_range)); }

    T GetValue(ElementThreadID thread) const
    {
        return thread == DSPThread ? LoadStorage(m_storage) : m_uiValue;
    }

    bool PollChange() override
    {
        if (pending.load() != 0)
            return false;
        const T v = LoadStorage(m_storage);
        if (v == m_uiValue)
            return false;
        m_uiValue = v;
        m_changed = true;
        return true;
    }

    void NotifyChange() override
    {
        if (!m_changed)
            return;
        m_changed = false;
        m_signal->Emit(m_uiValue);
        if (m_notification && m_lastSource.load(std::memory_order_relaxed).kind != 1)
            m_notification(m_uiValue);
    }

    void PushToProcessing() override
    {
        if (m_processing)
            m_processing(LoadStorage(m_storage), ParamValueSource{0, 0});
        for (const Listener& listener : m_listeners)
            listener(DSPThread, LoadStorage(m_storage), ParamValueSource{0, 0});
    }

    void AddListener(Listener listener) { m_listeners.push_back(std::move(listener)); }
    void SetNotification(Notification notification) { m_notification = std::move(notification); }
    const std::shared_ptr<Signal<T>>& GetChangeSignal() const { return m_signal; }
    const value_range<T>& GetRange() const { return m_range; }

private:
    ValueStorage<T> m_storage;
    // Written on the processing side, read by the UI thread's notification.
    std::atomic<ParamValueSource> m_lastSource{ParamValueSource{0, 0}};
    T m_uiValue;
    value_range<T> m_range;
    Callback m_processing;
    Callback m_ui;
    std::vector<Listener> m_listeners;
    Notification m_notification;
    DSPCommandMailbox* m_mailbox;
    std::shared_ptr<Signal<T>> m_signal;
    bool m_changed = false;
};

template <class T> bool DispatcherCommand<T>::Execute()
{
    struct Release {
        DispatchInfo<T>* record;
        ~Release() { record->pending.fetch_sub(1); }
    } release{m_record};
    (void)m_record->SetValue(DSPThread, m_value, m_source);
    return false;
}

struct DispatchContext {
    ElementThreadID thread;
    ParamValueSource source;
};

// The records of one dispatcher, by index. Records never move (a deque), so commands may keep
// their address. Filled while registration finishes, read-only afterwards.
class DispatchTable {
public:
    using Cell = std::variant<DispatchInfo<float>, DispatchInfo<bool>, DispatchInfo<unsigned int>>;

    explicit DispatchTable(DSPCommandMailbox* mailbox) : m_mailbox(mailbox) {}

    std::uint32_t size() const { return static_cast<std::uint32_t>(m_cells.size()); }

    template <class T>
    std::uint32_t AddRecord(ValueStorage<T> storage, value_range<T> range,
                            typename DispatchInfo<T>::Callback processing,
                            typename DispatchInfo<T>::Callback ui)
    {
        const std::uint32_t index = size();
        m_cells.emplace_back(std::in_place_type<DispatchInfo<T>>, m_mailbox, storage, range,
                             std::move(processing), std::move(ui));
        return index;
    }

    template <class T> DispatchInfo<T>* Find(std::uint32_t index)
    {
        return index < m_cells.size() ? std::get_if<DispatchInfo<T>>(&m_cells[index]) : nullptr;
    }
    template <class T> const DispatchInfo<T>* Find(std::uint32_t index) const
    {
        return index < m_cells.size() ? std::get_if<DispatchInfo<T>>(&m_cells[index]) : nullptr;
    }
    DispatchInfoBase* FindBase(std::uint32_t index)
    {
        if (index >= m_cells.size())
            return nullptr;
        return std::visit([](auto& r) -> DispatchInfoBase* { return &r; }, m_cells[index]);
    }

    // Each answers false or does nothing for an index outside the table or another type.
    template <class T> bool AddListener(std::uint32_t index, typename DispatchInfo<T>::Listener listener)
    {
        if (auto* r = Find<T>(index)) {
            r->AddListener(std::move(listener));
            return true;
        }
        return false;
    }
    template <class T> void SetNotification(std::uint32_t index, typename DispatchInfo<T>::Notification n)
    {
        if (auto* r = Find<T>(index))
            r->SetNotification(std::move(n));
    }
    template <class T> void ReportValue(std::uint32_t index, T value)
    {
        if (auto* r = Find<T>(index))
            r->ReportValue(value);
    }
    template <class T> void StoreValue(std::uint32_t index, T value)
    {
        if (auto* r = Find<T>(index))
            r->StoreValue(value);
    }
    template <class T> Signal<T>* GetChangeSignal(std::uint32_t index)
    {
        auto* r = Find<T>(index);
        return r ? r->GetChangeSignal().get() : nullptr;
    }
    template <class T> std::shared_ptr<Signal<T>> GetSharedChangeSignal(std::uint32_t index)
    {
        auto* r = Find<T>(index);
        return r ? r->GetChangeSignal() : nullptr;
    }

    ParamValue GetValue(std::uint32_t index, ElementThreadID thread) const
    {
        if (index >= m_cells.size())
            return ParamValue(0.0f);
        return std::visit([&](const auto& r) { return ParamValue(r.GetValue(thread)); }, m_cells[index]);
    }

    bool ApplyValue(DispatchContext context, std::uint32_t index, const ParamValue& value)
    {
        if (index >= m_cells.size() || m_cells[index].index() != value.index())
            return false;
        return std::visit(
            [&](auto& r) {
                using T = std::decay_t<decltype(r.GetValue(DSPThread))>;
                return r.SetValue(context.thread, std::get<T>(value), context.source);
            },
            m_cells[index]);
    }

    bool PostValue(std::uint32_t index, const ParamValue& value, ParamValueSource source)
    {
        if (index >= m_cells.size() || m_cells[index].index() != value.index())
            return false;
        std::visit(
            [&](auto& r) {
                using T = std::decay_t<decltype(r.GetValue(DSPThread))>;
                r.PostValueCommand(std::get<T>(value), source);
            },
            m_cells[index]);
        return true;
    }

    bool StoreVariant(std::uint32_t index, const ParamValue& value)
    {
        if (index >= m_cells.size() || m_cells[index].index() != value.index())
            return false;
        std::visit(
            [&](auto& r) {
                using T = std::decay_t<decltype(r.GetValue(DSPThread))>;
                r.StoreValue(std::get<T>(value));
            },
            m_cells[index]);
        return true;
    }

    // The UI thread's poll-and-notify pass: notification follows when the guard is done with.
    class PollGuard {
    public:
        PollGuard(DispatchTable* table, bool anyChanged) : m_table(table), m_anyChanged(anyChanged) {}
        PollGuard(PollGuard&& other) noexcept
            : m_table(std::exchange(other.m_table, nullptr)), m_anyChanged(other.m_anyChanged)
        {
        }
        PollGuard& operator=(PollGuard&&) = delete;
        ~PollGuard() { NotifyAll(); }
        bool AnyChanged() const { return m_anyChanged; }
        void NotifyAll()
        {
            if (DispatchTable* table = std::exchange(m_table, nullptr))
                for (std::uint32_t i = 0; i < table->size(); ++i)
                    table->FindBase(i)->NotifyChange();
        }

    private:
        DispatchTable* m_table;
        bool m_anyChanged;
    };

    PollGuard PollAll()
    {
        bool any = false;
        for (std::uint32_t i = 0; i < size(); ++i)
            any = FindBase(i)->PollChange() || any;
        return PollGuard(this, any);
    }
    void PushAll()
    {
        for (std::uint32_t i = 0; i < size(); ++i)
            FindBase(i)->PushToProcessing();
    }

    bool IsPending(std::uint32_t index)
    {
        DispatchInfoBase* r = FindBase(index);
        return r && r->pending.load() != 0;
    }
    void AddPending(std::uint32_t index)
    {
        if (DispatchInfoBase* r = FindBase(index))
            r->pending.fetch_add(1);
    }
    void RemovePending(std::uint32_t index)
    {
        if (DispatchInfoBase* r = FindBase(index))
            r->pending.fetch_sub(1);
    }

private:
    DSPCommandMailbox* m_mailbox;
    std::deque<Cell> m_cells;
};

} // namespace DSP::detail
