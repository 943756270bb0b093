/*
 * Holds a module's parameters through two phases. During registration AddParam stores a record per
 * index and returns a handle, which adds a description and bindings to that record; a binding is
 * kept as an action to run later, because its listener goes into the dispatch table. After that,
 * reads and writes by index find a typed record in the table. Each write carries a source naming
 * the thread where the change began, taken from a per-thread slot that a scoped guard can set.
 * Binding listeners read this source to decide whether to forward a change to another dispatcher.
 */
#pragma once

#include "XqBase/common/CheckedValue.h"
#include "dsp/element/ControllerSet.h"
#include "dsp/element/ElementDispatcherParam.h"
#include "dsp/element/ElementImpl.h"
#include "dsp/element/ElementParam.h"
#include "dsp/element/detail/DispatchTable.h"

#include <atomic>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace DSP {

// The base of every module with parameters: named, indexed float, bool and enumeration
// parameters with both sides of the thread boundary, bindings and the controller set.
// Threads:
// - registration (AddParam, binds, FinishParamRegistration), SyncParamChanges, GetControllerSet,
//   PostParamValue, SetParamValue: the thread that builds and drives the UI side; may allocate.
// - value operations: the thread named by their ElementThreadID; on the processing thread they
//   neither allocate nor lock (a module's callbacks are its own business).
class ElementDispatcher : public ElementImpl {
public:
    // Stands for "no such parameter". AddBinding drops a binding whose target index has this
    // value, so a failed ID look-up can be passed straight on.
    static constexpr std::uint32_t kNoParamIndex = std::numeric_limits<std::uint32_t>::max();

    template <class T> struct ParamRegistrationInfo {
        XqCore::Private::String id;
        value_range<T> range;
        T defaultValue{};
        detail::ValueStorage<T> storage;
        // Either callback may be left empty, which is what the default arguments of AddParamImpl
        // give.
        std::function<void(T)> processingCallback;
        std::function<void(T)> uiCallback;
        // Borrowed: only the pointer is kept here, so the array has to stay alive for as long as
        // it is read through this struct.
        const char* const* labels = nullptr;
    };
    using FloatParamRegistrationInfo = ParamRegistrationInfo<float>;
    using BoolParamRegistrationInfo = ParamRegistrationInfo<bool>;
    using EnumParamRegistrationInfo = ParamRegistrationInfo<unsigned int>;

    // Lets calls be chained after AddParam. It keeps the index and asks the dispatcher for the
    // record on each call, since a pointer into the m_records vector could dangle once the vector
    // grows. The dispatcher must outlive the handle.
    template <class T> class RegisterParamHandle {
    public:
        RegisterParamHandle(ElementDispatcher* dispatcher, std::uint32_t index)
            : m_dispatcher(dispatcher), m_index(index)
        {
        }
        ElementDispatcher* GetDispatcher() const { return m_dispatcher; }
        std::uint32_t GetIndex() const { return m_index; }

        // Forwards the value unchanged, so source and target must both hold a T. The handle comes
        // back even when AddBinding ignores or refuses the binding, so success can't be read from
        // the result.
        RegisterParamHandle& Bind(ElementDispatcher* target, std::uint32_t targetIndex)
        {
            m_dispatcher->AddBinding<T, T>(m_index, target, targetIndex, [](T v) { return v; });
            return *this;
        }
        // An ID the target does not have makes the binding do nothing.
        RegisterParamHandle& Bind(ElementDispatcher* target, const XqCore::Private::String& targetID)
        {
            // The look-up dereferences the target before AddBinding could make its own null check,
            // so null has to be stopped here.
            if (target)
                return Bind(target, target->GetParamIndexForID(targetID));
            return *this;
        }
        RegisterParamHandle& BindWithTranslation(ElementDispatcher* target, std::uint32_t targetIndex,
                                                 std::function<T(T)> translation)
        {
            // An empty std::function would be accepted now and throw std::bad_function_call later,
            // on whichever thread first forwards a change.
            if (translation)
                m_dispatcher->AddBinding<T, T>(m_index, target, targetIndex, std::move(translation));
            else
                m_dispatcher->Report("Parameter binding with an empty translation ignored");
            return *this;
        }

        // The description of the parameter.
        RegisterParamHandle& SetSpec(const ParamSpec& paramSpec)
        {
            // Overwrites the whole description, including anything set earlier through SetKind,
            // SetUnits, SetTypeCode or SetDisplaySetting, so call it before those. Without a
            // record to describe, the call does nothing.
            if (ParamSpec* s = m_dispatcher->RecordSpec(m_index))
                *s = paramSpec;
            return *this;
        }
        RegisterParamHandle& SetKind(std::uint32_t kind)
        {
            if (ParamSpec* s = m_dispatcher->RecordSpec(m_index))
                s->kind = kind;
            return *this;
        }
        RegisterParamHandle& SetUnits(XqCore::Private::String units)
        {
            if (ParamSpec* s = m_dispatcher->RecordSpec(m_index))
                s->units = std::move(units);
            return *this;
        }
        RegisterParamHandle& SetTypeCode(std::uint32_t code)
        {
            if (ParamSpec* s = m_dispatcher->RecordSpec(m_index))
                s->typeCode = code;
            return *this;
        }
        RegisterParamHandle& SetDisplaySetting()
        {
            if (ParamSpec* s = m_dispatcher->RecordSpec(m_index))
                s->displaySetting = true;
            return *this;
        }

    protected:
        ElementDispatcher* m_dispatcher;
        std::uint32_t m_index;
    };

    // Declaring Bind here hides the base overloads, hence the using declaration that brings them
    // back. The base methods return the base handle type, so in a chain the range forms must come
    // before calls such as SetUnits or the plain Bind.
    class RegisterFloatParamHandle : public RegisterParamHandle<float> {
    public:
        using RegisterParamHandle<float>::RegisterParamHandle;
        using RegisterParamHandle<float>::Bind;
        // Rescales the source's registered range onto [toMin, toMax].
        RegisterFloatParamHandle& Bind(ElementDispatcher* target, std::uint32_t targetIndex, float toMin,
                                       float toMax);
        RegisterFloatParamHandle& Bind(ElementDispatcher* target, std::uint32_t targetIndex,
                                       value_range<float> to)
        {
            return Bind(target, targetIndex, to.min, to.max);
        }
    };
    class RegisterBoolParamHandle : public RegisterParamHandle<bool> {
    public:
        using RegisterParamHandle<bool>::RegisterParamHandle;
        using RegisterParamHandle<bool>::Bind;
        RegisterBoolParamHandle& Bind(ElementDispatcher* target, std::uint32_t targetIndex,
                                      std::function<unsigned int(bool)> translation)
        {
            // An empty translation adds no binding and, unlike in BindWithTranslation, nothing is
            // reported.
            if (translation)
                m_dispatcher->AddBinding<bool, unsigned int>(m_index, target, targetIndex,
                                                             std::move(translation));
            return *this;
        }
        RegisterBoolParamHandle& BindInverted(ElementDispatcher* target, std::uint32_t targetIndex)
        {
            m_dispatcher->AddBinding<bool, bool>(m_index, target, targetIndex, [](bool v) { return !v; });
            return *this;
        }
    };
    // As with the other derived handles, chaining through a base method yields the base type, so
    // BindToFloatParam has to come first in a chain.
    class RegisterEnumParamHandle : public RegisterParamHandle<unsigned int> {
    public:
        using RegisterParamHandle<unsigned int>::RegisterParamHandle;
        RegisterEnumParamHandle& BindToFloatParam(ElementDispatcher* target, std::uint32_t targetIndex,
                                                  std::function<float(unsigned int)> translation)
        {
            if (translation)
                m_dispatcher->AddBinding<unsigned int, float>(m_index, target, targetIndex,
                                                              std::move(translation));
            return *this;
        }
    };

    // Puts a thread's current source back when it ends.
    class ScopedValueSourceGuard {
    public:
        // The old slot is copied in the initialiser list, before the body overwrites it. Nested
        // guards on one slot therefore unwind correctly as long as they end in reverse order,
        // which scoping ensures. The slot must outlive the guard.
        ScopedValueSourceGuard(ValueSourceSlot* slot, ParamValueSource source) : m_slot(slot), m_saved(*slot)
        {
            *m_slot = ValueSourceSlot(source);
        }
        ~ScopedValueSourceGuard() { *m_slot = m_saved; }
        // A copy would restore the saved source a second time, possibly over a newer one.
        ScopedValueSourceGuard(const ScopedValueSourceGuard&) = delete;
        ScopedValueSourceGuard& operator=(const ScopedValueSourceGuard&) = delete;

    private:
        ValueSourceSlot* m_slot;
        ValueSourceSlot m_saved;
    };

    ElementDispatcher(ElementHost* host, XqCore::Private::String name, float samplingRate,
                      ChannelConfig config);
    ElementDispatcher(ElementHost* host, XqCore::Private::String name, float samplingRate,
                      ChannelConfig config, const ElementOptions& options);
    ~ElementDispatcher() override;

    // Registration
    // Forms: (index, ID, [range,] default, [labels,] storage [, processing callback [, UI callback]])
    // with the storage a plain or atomic pointer and the callbacks function objects or member
    // functions of the module (a null member function gives no callback).
    template <class T, class... Args>
    auto AddParam(std::uint32_t index, XqCore::Private::String id, Args&&... args)
    {
        // Tag<T> picks the overload family, and each further argument passes through
        // ConvertCallback, which changes only member function pointers. For example,
        // AddParam<float>(3, id, range, 0.5f, &m_gain, &Module::OnGain) reaches the float overload
        // with &m_gain untouched and OnGain wrapped in a std::function<void(float)>.
        return AddParamImpl(Tag<T>{}, index, std::move(id), ConvertCallback<T>(std::forward<Args>(args))...);
    }
    // Slots for parameters without a member of their own; they never move.
    std::atomic<float>* AllocateFloatStorage() { return &m_floatStorage.emplace_back(0.0f); }
    std::atomic<bool>* AllocateBoolStorage() { return &m_boolStorage.emplace_back(false); }
    std::atomic<unsigned int>* AllocateEnumStorage() { return &m_enumStorage.emplace_back(0u); }

    // Mirrors another dispatcher's parameter (type, range, labels, default, description) and binds
    // to it. Answers the type tag (0 float, 1 enumeration, 2 bool).
    std::pair<std::uint32_t, RegisterEnumParamHandle>
    registerForwardedParam(std::uint32_t index, XqCore::Private::String id, ElementDispatcher* other,
                           const XqCore::Private::String& otherID);
    // The handle is a RegisterEnumParamHandle whatever type was mirrored, and its Bind adds
    // listeners for unsigned int. Look at the type tag before binding through it.
    std::pair<std::uint32_t, RegisterEnumParamHandle>
    registerForwardedParam(std::uint32_t index, XqCore::Private::String id, ElementDispatcher* other,
                           const XqCore::Private::String& otherID,
                           XqCore::Private::checked_value<bool>& defaultValue);

    // Turns the registrations into live parameters and delivers every initial value. Once only.
    void FinishParamRegistration();
    bool IsRegistrationFinished() const { return m_registrationFinished; }

    // Look-ups
    std::uint32_t GetParamIndexForID(const XqCore::Private::String& id) const;
    XqCore::Private::String GetParamIDForIndex(std::uint32_t index) const;
    ElementParamVariant FindParam(const XqCore::Private::String& id) const;
    // Callers have to allow for null; the controller set, for instance, then makes no controller.
    ElementDispatcherParam<float>* FindFloatParam(const XqCore::Private::String& id) const;
    ElementDispatcherParam<bool>* FindBoolParam(const XqCore::Private::String& id) const;
    ElementDispatcherParamEnum* FindEnumParam(const XqCore::Private::String& id) const;

    // Element
    void SyncParamChanges() override;
    std::uint32_t GetNumParams() const override { return static_cast<std::uint32_t>(m_params.size()); }
    ParamValue GetParamValueByID(ElementThreadID thread, const XqCore::Private::String& id) const override;
    bool SetParamValueByID(ElementThreadID thread, const XqCore::Private::String& id,
                           const ParamValue& value) override;
    ElementParamMap& GetParams() override { return m_params; }
    const ElementParamMap& GetParams() const override { return m_params; }
    const ParamSpec& GetParamInfo(const XqCore::Private::String& id) const override;
    Controller::ControllerSet* GetControllerSet() override;

    // Values by index
    template <class T> T GetParamValue(ElementThreadID thread, std::uint32_t index) const
    {
        // When no record of type T is found the answer is T{}, that is 0 or false, which can't be
        // told apart from a parameter that really has that value.
        const auto* record = m_table->Find<T>(index);
        return record ? record->GetValue(thread) : T{};
    }
    template <class T> bool SetParamValueOnThread(ElementThreadID thread, std::uint32_t index, T value)
    {
        auto* record = m_table->Find<T>(index);
        if (!record)
            return false;
        // A source set by a ScopedValueSource guard wins over the thread's default. This is how a
        // forwarded write keeps the source of the change that caused it. False comes back when
        // there is no record of this type; otherwise the record's own answer is passed on.
        const ValueSourceSlot& slot = SlotFor(thread);
        return record->SetValue(thread, value, slot.valid ? slot.value : DefaultSource(thread));
    }
    template <class T> bool DispatchParamValue(ElementThreadID thread, std::uint32_t index, T value)
    {
        return SetParamValueOnThread<T>(thread, index, value);
    }
    // UI thread: straight to the processing side, unclamped, unannounced.
    template <class T> void PostParamValue(std::uint32_t index, T value)
    {
        // Reads the UI slot directly, as only the UI thread may call this, so a guard active there
        // also labels the posted value.
        const ParamValueSource source = m_uiSource.valid ? m_uiSource.value : DefaultSource(UIThread);
        if (auto* record = m_table->Find<T>(index))
            record->PostValueCommand(value, source);
    }
    // UI thread: the UI side alone, for modules that carry values in their own commands.
    template <class T> void SetParamValue(std::uint32_t index, T value)
    {
        m_table->ReportValue<T>(index, value);
    }

    void HoldParam(std::uint32_t index) { m_table->AddPending(index); }
    void ReleaseParam(std::uint32_t index) { m_table->RemovePending(index); }
    bool IsParamHeld(std::uint32_t index) const { return m_table->IsPending(index); }

    // Any thread other than these two gets an empty slot, whereas SlotFor maps everything but
    // UIThread to the processing slot.
    ValueSourceSlot GetCurrentValueSource(std::uint32_t thread) const
    {
        if (thread == UIThread)
            return m_uiSource;
        if (thread == DSPThread)
            return m_processingSource;
        return {};
    }
    // Sets the thread's current source until the returned guard ends (no allocation).
    [[nodiscard]] ScopedValueSourceGuard ScopedValueSource(std::uint32_t thread, ParamValueSource source)
    {
        // The guard can't be copied; it is built directly in the caller's variable by guaranteed
        // elision. Keep it in a named variable, because a discarded temporary restores the old
        // source at once.
        return ScopedValueSourceGuard(&SlotFor(thread), source);
    }

    // The change signal of a record, for observers on the UI thread.
    template <class T> std::shared_ptr<Signal<T>> GetParamChangeSignal(std::uint32_t index) const
    {
        // May be null, so test it before connecting, as the controller set does.
        return m_table->GetSharedChangeSignal<T>(index);
    }

protected:
    // UI thread: recompute settings from the parameters after a sync.
    virtual void UpdateParams(bool) {}
    virtual std::unique_ptr<Controller::ControllerSet> CreateControllerSet();

private:
    // Empty type that selects an AddParamImpl family by T. The values alone would not do, since
    // float, bool and unsigned int convert into one another.
    template <class T> struct Tag {
    };
    // A default-built record holds std::monostate, meaning that nothing is registered in it.
    struct ParamRecord {
        std::variant<std::monostate, FloatParamRegistrationInfo, BoolParamRegistrationInfo,
                     EnumParamRegistrationInfo>
            info;
        // Each action adds one listener when run. Running one twice would add its listener again
        // and forward every change twice.
        std::vector<std::function<void()>> bindActions;
        ParamSpec paramSpec;
    };
    // One arrow in the graph of bindings, kept for the cycle check. The target is not owned.
    struct BindEdge {
        ElementDispatcher* target;
        std::uint32_t targetIndex;
    };

    template <class T> using Fn = std::function<void(T)>;

    // decltype(auto) with std::forward passes other arguments on as references, without a copy;
    // they live until the AddParam call ends. A literal nullptr also passes through and becomes an
    // empty std::function.
    template <class T, class A> decltype(auto) ConvertCallback(A&& a)
    {
        if constexpr (std::is_member_function_pointer_v<std::decay_t<A>>)
            return MemberCallback<T>(a);
        else
            return std::forward<A>(a);
    }
    template <class T, class D> Fn<T> MemberCallback(void (D::*member)(T))
    {
        // D is the class that declares the member, so a function inherited from a class outside
        // the ElementDispatcher hierarchy fails here. The static_cast below is unchecked: this
        // object must really be a D.
        static_assert(std::is_base_of_v<ElementDispatcher, D>, "a member function of the module");
        if (!member)
            return {};
        D* self = static_cast<D*>(this);
        // Captures the module by raw pointer, so the callback must not be called after the module
        // is gone.
        return [self, member](T value) { (self->*member)(value); };
    }
    // float
    RegisterFloatParamHandle AddParamImpl(Tag<float>, std::uint32_t index, XqCore::Private::String id,
                                          value_range<float> range, float def, float* storage,
                                          Fn<float> dsp = {}, Fn<float> ui = {});
    RegisterFloatParamHandle AddParamImpl(Tag<float>, std::uint32_t index, XqCore::Private::String id,
                                          value_range<float> range, float def, std::atomic<float>* storage,
                                          Fn<float> dsp = {}, Fn<float> ui = {});
    // bool
    RegisterBoolParamHandle AddParamImpl(Tag<bool>, std::uint32_t index, XqCore::Private::String id, bool def,
                                         bool* storage, Fn<bool> dsp = {}, Fn<bool> ui = {});
    RegisterBoolParamHandle AddParamImpl(Tag<bool>, std::uint32_t index, XqCore::Private::String id, bool def,
                                         std::atomic<bool>* storage, Fn<bool> dsp = {}, Fn<bool> ui = {});
    // enumeration
    RegisterEnumParamHandle AddParamImpl(Tag<unsigned int>, std::uint32_t index, XqCore::Private::String id,
                                         value_range<unsigned int> range, unsigned int def,
                                         const char* const* labels, unsigned int* storage,
                                         Fn<unsigned int> dsp = {}, Fn<unsigned int> ui = {});
    RegisterEnumParamHandle AddParamImpl(Tag<unsigned int>, std::uint32_t index, XqCore::Private::String id,
                                         value_range<unsigned int> range, unsigned int def,
                                         const char* const* labels, std::atomic<unsigned int>* storage,
                                         Fn<unsigned int> dsp = {}, Fn<unsigned int> ui = {});

    template <class T> void StoreRegistration(std::uint32_t index, ParamRegistrationInfo<T> info);
    template <class T>
    XqCore::Private::checked_value<std::uint32_t> RegisterOne(ParamRegistrationInfo<T>& info,
                                                              const ParamSpec& paramSpec);
    template <class S, class D>
    void AddBinding(std::uint32_t index, ElementDispatcher* target, std::uint32_t targetIndex,
                    std::function<D(S)> conversion);
    bool WouldFormCycle(const ElementDispatcher* source, std::uint32_t sourceIndex, ElementDispatcher* target,
                        std::uint32_t targetIndex) const;
    ParamSpec* RecordSpec(std::uint32_t index);
    void Report(const XqCore::Private::String& text) const;

    // Gives each thread its own slot, so that setting a source on one side needs no lock against
    // the other.
    ValueSourceSlot& SlotFor(std::uint32_t thread)
    {
        return thread == UIThread ? m_uiSource : m_processingSource;
    }
    const ValueSourceSlot& SlotFor(std::uint32_t thread) const
    {
        return thread == UIThread ? m_uiSource : m_processingSource;
    }

    template <class T> friend class RegisterParamHandle;

    std::unique_ptr<Controller::ControllerSet> m_controllerSet;
    bool m_creatingControllerSet = false;
    ElementParamMap m_params;
    std::unique_ptr<detail::DispatchTable> m_table;
    std::vector<ParamRecord> m_records;
    std::map<XqCore::Private::String, std::uint32_t> m_idMap;
    std::vector<XqCore::Private::String> m_idList;
    bool m_registrationFinished = false;
    bool m_markReady;
    // A std::atomic can't be moved, and a deque leaves existing elements in place when it grows at
    // the end, so the pointers handed out by the Allocate functions stay valid.
    std::deque<std::atomic<float>> m_floatStorage;
    std::deque<std::atomic<bool>> m_boolStorage;
    std::deque<std::atomic<unsigned int>> m_enumStorage;
    std::deque<std::pair<std::vector<XqCore::Private::String>, std::vector<const char*>>> m_labelSets;
    // Keyed by the source parameter's index. Edges are entered when a binding is made, ahead of
    // its listener, so later Bind calls are checked against them.
    std::map<std::uint32_t, std::vector<BindEdge>> m_bindEdges;
    // A slot that is not valid makes writers fall back to DefaultSource for their thread.
    ValueSourceSlot m_uiSource;
    ValueSourceSlot m_processingSource;
};

// S is the source parameter's type and D the target's; conversion maps one to the other. The call
// only records the edge and the action, and no value is forwarded until that action has run.
template <class S, class D>
void ElementDispatcher::AddBinding(std::uint32_t index, ElementDispatcher* target, std::uint32_t targetIndex,
                                   std::function<D(S)> conversion)
{
    // The source must already have a place in m_records, so AddParam has to come before its
    // bindings.
    if (!target || targetIndex == kNoParamIndex || index >= m_records.size())
        return;
    // Must run before the edge is stored. With A bound to B, binding B to A would send a change
    // back to A, and the origin test below would not stop it, because forwarding keeps the origin.
    if (WouldFormCycle(this, index, target, targetIndex)) {
        Report(
            XqCore::Private::String("Binding of parameter index %1 of \"%2\" to parameter index %3 of \"%4\" "
                                    "refused: it would close a cycle")
                .Arg(index)
                .Arg(GetName())
                .Arg(targetIndex)
                .Arg(target->GetName()));
        return;
    }
    m_bindEdges[index].push_back(BindEdge{target, targetIndex});
    // Acts only on the thread where the change began, so each change is forwarded once.
    auto forward = [target, targetIndex, conversion = std::move(conversion)](ElementThreadID thread, S value,
                                                                             ParamValueSource source) {
        // A change begun on UIThread is forwarded when the listener runs there. When the same
        // change is heard on DSPThread its origin is still UIThread, so it is dropped, the target
        // having been written already.
        if (thread != source.origin)
            return;
        // SetParamValueOnThread takes its source from the target's slot and not from an argument.
        // Without the guard the target would label the write with its own source, and along a
        // chain A to B to C the first origin would be lost.
        ScopedValueSourceGuard guard(&target->SlotFor(thread), source);
        (void)target->template SetParamValueOnThread<D>(thread, targetIndex, conversion(value));
    };
    // m_table is read when the action runs, not now. The listener holds the target as a raw
    // pointer, so the target must outlive it.
    m_records[index].bindActions.push_back(
        [this, index, forward = std::move(forward)]() { (void)m_table->AddListener<S>(index, forward); });
}

} // namespace DSP
