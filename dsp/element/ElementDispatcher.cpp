#include "dsp/element/ElementDispatcher.h"

#include "dsp/element/ElementDispatcherControllerSet.h"
#include "tasks/DiagnosticSink.h"

#include <set>
#include <stdexcept>

namespace DSP {

using XqCore::Private::String;

void BeginDispatcherParamGesture(ElementDispatcher* element, const String& id)
{
    if (element && element->GetHost())
        element->GetHost()->BeginParamGesture(element, id);
}

void EndDispatcherParamGesture(ElementDispatcher* element, const String& id)
{
    if (element && element->GetHost())
        element->GetHost()->EndParamGesture(element, id);
}

namespace {

ElementOptions WithoutGuard(ElementOptions options)
{
    options.guardThreadAccess = false;
    return options;
}

template <class T>
std::function<void(T, ParamValueSource)> BindSetterIfNotNull(std::function<void(T)> callback,
                                                             ValueSourceSlot* slot)
{
    if (!callback)
        return {};
    return [callback = std::move(callback), slot](T value, ParamValueSource source) {
        ElementDispatcher::ScopedValueSourceGuard guard(slot, source);
        callback(value);
    };
}

} // namespace

ElementDispatcher::ElementDispatcher(ElementHost* host, String name, float samplingRate, ChannelConfig config)
    : ElementDispatcher(host, std::move(name), samplingRate, config, ElementOptions{})
{
}

ElementDispatcher::ElementDispatcher(ElementHost* host, String name, float samplingRate, ChannelConfig config,
                                     const ElementOptions& options)
    : ElementImpl(host, std::move(name), samplingRate, config, WithoutGuard(options)),
      m_table(std::make_unique<detail::DispatchTable>(this)), m_markReady(options.guardThreadAccess)
{
}

ElementDispatcher::~ElementDispatcher()
{
    m_labelSets.clear();
    m_enumStorage.clear();
    m_boolStorage.clear();
    m_floatStorage.clear();
    m_idList.clear();
    m_idMap.clear();
    m_records.clear();
    m_params.clear();
    m_controllerSet.reset();
    // Records go last: queued commands of this element point at them and are finished by the
    // element's own destructor without running.
}

void ElementDispatcher::Report(const String& text) const
{
    OperationChain::ReportDiagnostic(text.View());
}

ParamSpec* ElementDispatcher::RecordSpec(std::uint32_t index)
{
    return index < m_records.size() ? &m_records[index].paramSpec : nullptr;
}

template <class T>
void ElementDispatcher::StoreRegistration(std::uint32_t index, ParamRegistrationInfo<T> info)
{
    detail::StoreDefault(info.storage, info.defaultValue);
    if (index >= m_records.size())
        m_records.resize(std::size_t(index) + 1);
    m_idMap[info.id] = index;
    m_records[index].info = std::move(info);
}

#define XQ_ADD_PARAM_FLOAT(StorageType)                                                                      \
    ElementDispatcher::RegisterFloatParamHandle ElementDispatcher::AddParamImpl(                             \
        Tag<float>, std::uint32_t index, String id, value_range<float> range, float def,                     \
        StorageType* storage, Fn<float> dsp, Fn<float> ui)                                                   \
    {                                                                                                        \
        StoreRegistration<float>(index, FloatParamRegistrationInfo{std::move(id), range, def, storage,       \
                                                                   std::move(dsp), std::move(ui), nullptr}); \
        return RegisterFloatParamHandle(this, index);                                                        \
    }
XQ_ADD_PARAM_FLOAT(float)
XQ_ADD_PARAM_FLOAT(std::atomic<float>)
#undef XQ_ADD_PARAM_FLOAT

#define XQ_ADD_PARAM_BOOL(StorageType)                                                                       \
    ElementDispatcher::RegisterBoolParamHandle ElementDispatcher::AddParamImpl(                              \
        Tag<bool>, std::uint32_t index, String id, bool def, StorageType* storage, Fn<bool> dsp,             \
        Fn<bool> ui)                                                                                         \
    {                                                                                                        \
        StoreRegistration<bool>(                                                                             \
            index, BoolParamRegistrationInfo{std::move(id), value_range<bool>{false, true}, def, storage,    \
                                             std::move(dsp), std::move(ui), nullptr});                       \
        return RegisterBoolParamHandle(this, index);                                                         \
    }
XQ_ADD_PARAM_BOOL(bool)
XQ_ADD_PARAM_BOOL(std::atomic<bool>)
#undef XQ_ADD_PARAM_BOOL

#define XQ_ADD_PARAM_ENUM(StorageType)                                                                       \
    ElementDispatcher::RegisterEnumParamHandle ElementDispatcher::AddParamImpl(                              \
        Tag<unsigned int>, std::uint32_t index, String id, value_range<unsigned int> range,                  \
        unsigned int def, const char* const* labels, StorageType* storage, Fn<unsigned int> dsp,             \
        Fn<unsigned int> ui)                                                                                 \
    {                                                                                                        \
        StoreRegistration<unsigned int>(index,                                                               \
                                        EnumParamRegistrationInfo{std::move(id), range, def, storage,        \
                                                                  std::move(dsp), std::move(ui), labels});   \
        return RegisterEnumParamHandle(this, index);                                                         \
    }
XQ_ADD_PARAM_ENUM(unsigned int)
XQ_ADD_PARAM_ENUM(std::atomic<unsigned int>)
#undef XQ_ADD_PARAM_ENUM

ElementDispatcher::RegisterFloatParamHandle&
ElementDispatcher::RegisterFloatParamHandle::Bind(ElementDispatcher* target, std::uint32_t targetIndex,
                                                  float toMin, float toMax)
{
    if (m_index >= m_dispatcher->m_records.size())
        return *this;
    const auto* info = std::get_if<FloatParamRegistrationInfo>(&m_dispatcher->m_records[m_index].info);
    if (!info)
        return *this;
    const float a = info->range.min;
    const float b = info->range.max;
    m_dispatcher->AddBinding<float, float>(m_index, target, targetIndex, [a, b, toMin, toMax](float v) {
        if (a == b)
            return toMin;
        return (v - a) / (b - a) * (toMax - toMin) + toMin;
    });
    return *this;
}

bool ElementDispatcher::WouldFormCycle(const ElementDispatcher* source, std::uint32_t sourceIndex,
                                       ElementDispatcher* target, std::uint32_t targetIndex) const
{
    std::vector<BindEdge> stack{BindEdge{target, targetIndex}};
    std::set<std::pair<const ElementDispatcher*, std::uint32_t>> seen;
    while (!stack.empty()) {
        const BindEdge node = stack.back();
        stack.pop_back();
        if (node.target == source && node.targetIndex == sourceIndex)
            return true;
        if (!seen.insert({node.target, node.targetIndex}).second)
            continue;
        const auto found = node.target->m_bindEdges.find(node.targetIndex);
        if (found != node.target->m_bindEdges.end())
            stack.insert(stack.end(), found->second.begin(), found->second.end());
    }
    return false;
}

std::pair<std::uint32_t, ElementDispatcher::RegisterEnumParamHandle>
ElementDispatcher::registerForwardedParam(std::uint32_t index, String id, ElementDispatcher* other,
                                          const String& otherID)
{
    const RegisterEnumParamHandle handle(this, index);
    if (!other) {
        Report(String("Forwarded parameter \"%1\" has no element to forward to").Arg(id));
        return {0, handle};
    }
    const ElementParamVariant found = other->FindParam(otherID);
    const std::uint32_t otherIndex = other->GetParamIndexForID(otherID);
    if (otherIndex == kNoParamIndex) {
        Report(
            String("Forwarded parameter \"%1\" refers to the unknown parameter \"%2\"").Arg(id).Arg(otherID));
        return {0, handle};
    }
    const ParamSpec paramSpec = other->GetParamInfo(otherID);
    if (const ElementParam<bool>* p = found.AsBool()) {
        AddParam<bool>(index, std::move(id), p->GetDefault(), AllocateBoolStorage()).Bind(other, otherIndex);
        m_records[index].paramSpec = paramSpec;
        return {2, handle};
    }
    if (const ElementParamEnum* p = found.AsEnum()) {
        const value_range<unsigned int> range = p->GetRange();
        auto& labels = m_labelSets.emplace_back();
        if (!(range.max < range.min)) {
            for (std::uint64_t v = range.min; v <= range.max; ++v)
                labels.first.push_back(p->GetValueLabel(static_cast<unsigned int>(v)));
            for (const String& text : labels.first)
                labels.second.push_back(text.c_str());
        }
        AddParam<unsigned int>(index, std::move(id), range, p->GetDefault(),
                               labels.second.empty() ? nullptr : labels.second.data(), AllocateEnumStorage())
            .Bind(other, otherIndex);
        m_records[index].paramSpec = paramSpec;
        return {1, handle};
    }
    const ElementParam<float>* p = found.AsFloat();
    AddParam<float>(index, std::move(id), p->GetRange(), p->GetDefault(), AllocateFloatStorage())
        .Bind(other, otherIndex);
    m_records[index].paramSpec = paramSpec;
    return {0, handle};
}

std::pair<std::uint32_t, ElementDispatcher::RegisterEnumParamHandle>
ElementDispatcher::registerForwardedParam(std::uint32_t index, String id, ElementDispatcher* other,
                                          const String& otherID,
                                          XqCore::Private::checked_value<bool>& defaultValue)
{
    const RegisterEnumParamHandle handle(this, index);
    const std::uint32_t otherIndex = other ? other->GetParamIndexForID(otherID) : kNoParamIndex;
    const ElementParamVariant found = other ? other->FindParam(otherID) : ElementParamVariant();
    const ElementParam<bool>* p = found.AsBool();
    if (otherIndex == kNoParamIndex || !p || !p->IsValid()) {
        Report(String("Forwarded parameter \"%1\" refers to the unknown bool parameter \"%2\"")
                   .Arg(id)
                   .Arg(otherID));
        return {2, handle};
    }
    if (!defaultValue.valid)
        defaultValue = XqCore::Private::checked_value<bool>(p->GetDefault());
    AddParam<bool>(index, std::move(id), defaultValue.value, AllocateBoolStorage()).Bind(other, otherIndex);
    m_records[index].paramSpec = other->GetParamInfo(otherID);
    (void)other->SetParamValueOnThread<bool>(DSPThread, otherIndex, defaultValue.value);
    other->SyncParamChanges();
    return {2, handle};
}

template <class T>
XqCore::Private::checked_value<std::uint32_t> ElementDispatcher::RegisterOne(ParamRegistrationInfo<T>& info,
                                                                             const ParamSpec& paramSpec)
{
    if (m_params.count(info.id) != 0) {
        Report(String("Parameter \"%1\" has already been registered").Arg(info.id));
        return {};
    }
    detail::StoreDefault(info.storage, info.defaultValue);
    const std::uint32_t index = m_table->AddRecord<T>(
        info.storage, info.range, BindSetterIfNotNull<T>(info.processingCallback, &m_processingSource),
        BindSetterIfNotNull<T>(info.uiCallback, &m_uiSource));
    const String id = info.id;
    m_table->SetNotification<T>(index, [this, id](T) {
        if (ElementHost* host = GetHost())
            host->NotifyParamChanged(this, id);
    });
    if constexpr (std::is_same_v<T, unsigned int>) {
        m_params[info.id] = ElementParamVariant(ElementParamEnum(std::make_shared<ElementDispatcherParamEnum>(
            info.id, this, *m_table, index, info.range, info.defaultValue, info.labels, paramSpec)));
    } else {
        m_params[info.id] = ElementParamVariant(ElementParam<T>(std::make_shared<ElementDispatcherParam<T>>(
            info.id, this, *m_table, index, info.range, info.defaultValue, paramSpec)));
    }
    return XqCore::Private::checked_value<std::uint32_t>(index);
}

void ElementDispatcher::FinishParamRegistration()
{
    if (m_registrationFinished)
        return;
    m_registrationFinished = true;
    for (const auto& [id, index] : m_idMap) {
        if (index >= m_idList.size())
            m_idList.resize(std::size_t(index) + 1);
        m_idList[index] = id;
    }
    for (std::uint32_t i = 0; i < m_records.size(); ++i) {
        ParamRecord& record = m_records[i];
        XqCore::Private::checked_value<std::uint32_t> result;
        switch (record.info.index()) {
        case 0:
            Report(String("Parameter index %1 has not been registered").Arg(i));
            continue;
        case 1:
            result = RegisterOne(std::get<1>(record.info), record.paramSpec);
            break;
        case 2:
            result = RegisterOne(std::get<2>(record.info), record.paramSpec);
            break;
        default:
            result = RegisterOne(std::get<3>(record.info), record.paramSpec);
            break;
        }
        if (!result.valid) {
            Report(String("Parameter registration for parameter index %1 failed. Was there already a "
                          "parameter with "
                          "the same ID?")
                       .Arg(i));
            continue;
        }
        if (result.value != i) {
            Report(String("Parameter registration for parameter index %1 returned in the wrong index: %2")
                       .Arg(i)
                       .Arg(result.value));
            continue;
        }
        for (auto& action : record.bindActions)
            action();
    }
    if (ElementHost* host = GetHost())
        host->ReserveProcessingMemory(GetTotalMemoryRequirement());
    {
        ParamChangeScope scope(this);
        m_table->PushAll();
    }
    for (ElementImpl* child : GetChildren())
        child->SyncParamChanges();
    m_records.clear();
    if (m_markReady)
        MarkReady();
}

std::uint32_t ElementDispatcher::GetParamIndexForID(const String& id) const
{
    const auto found = m_params.find(id);
    if (found != m_params.end()) {
        const ElementParamVariant& v = found->second;
        if (const auto* p = v.AsFloat())
            if (auto* impl = dynamic_cast<ElementDispatcherParam<float>*>(p->GetImpl()))
                return impl->GetIndex();
        if (const auto* p = v.AsBool())
            if (auto* impl = dynamic_cast<ElementDispatcherParam<bool>*>(p->GetImpl()))
                return impl->GetIndex();
        if (const auto* p = v.AsEnum())
            if (auto* impl = dynamic_cast<ElementDispatcherParamEnum*>(p->GetImpl()))
                return impl->GetIndex();
        return kNoParamIndex;
    }
    // Before registration finishes (a module binding to itself), the registered index.
    if (!m_registrationFinished) {
        const auto byId = m_idMap.find(id);
        if (byId != m_idMap.end())
            return byId->second;
    }
    return kNoParamIndex;
}

String ElementDispatcher::GetParamIDForIndex(std::uint32_t index) const
{
    return index < m_idList.size() ? m_idList[index] : String();
}

ElementParamVariant ElementDispatcher::FindParam(const String& id) const
{
    const auto found = m_params.find(id);
    return found != m_params.end() ? found->second : ElementParamVariant();
}

ElementDispatcherParam<float>* ElementDispatcher::FindFloatParam(const String& id) const
{
    const auto found = m_params.find(id);
    if (found == m_params.end() || !found->second.AsFloat())
        return nullptr;
    return dynamic_cast<ElementDispatcherParam<float>*>(found->second.AsFloat()->GetImpl());
}

ElementDispatcherParam<bool>* ElementDispatcher::FindBoolParam(const String& id) const
{
    const auto found = m_params.find(id);
    if (found == m_params.end() || !found->second.AsBool())
        return nullptr;
    return dynamic_cast<ElementDispatcherParam<bool>*>(found->second.AsBool()->GetImpl());
}

ElementDispatcherParamEnum* ElementDispatcher::FindEnumParam(const String& id) const
{
    const auto found = m_params.find(id);
    if (found == m_params.end() || !found->second.AsEnum())
        return nullptr;
    return dynamic_cast<ElementDispatcherParamEnum*>(found->second.AsEnum()->GetImpl());
}

void ElementDispatcher::SyncParamChanges()
{
    for (ElementImpl* child : GetChildren())
        child->SyncParamChanges();
    detail::DispatchTable::PollGuard guard = m_table->PollAll();
    UpdateParams(guard.AnyChanged());
    guard.NotifyAll();
}

ParamValue ElementDispatcher::GetParamValueByID(ElementThreadID thread, const String& id) const
{
    const auto found = m_params.find(id);
    return found != m_params.end() ? found->second.ReadValue(thread) : ParamValue(0.0f);
}

bool ElementDispatcher::SetParamValueByID(ElementThreadID thread, const String& id, const ParamValue& value)
{
    const auto found = m_params.find(id);
    return found != m_params.end() && found->second.WriteValue(thread, value);
}

const ParamSpec& ElementDispatcher::GetParamInfo(const String& id) const
{
    if (!m_registrationFinished) {
        const auto found = m_idMap.find(id);
        if (found == m_idMap.end() || found->second >= m_records.size())
            return EmptyParamSpec();
        return m_records[found->second].paramSpec;
    }
    const auto found = m_params.find(id);
    return found != m_params.end() ? found->second.GetSpec() : EmptyParamSpec();
}

Controller::ControllerSet* ElementDispatcher::GetControllerSet()
{
    if (m_creatingControllerSet)
        throw std::logic_error(
            "Calling ElementDispatcher::GetControllerSet() recursively. Make sure your custom "
            "controller set's constructor does not call through to GetControllerSet()!");
    if (!m_controllerSet) {
        m_creatingControllerSet = true;
        std::unique_ptr<Controller::ControllerSet> created = CreateControllerSet();
        m_creatingControllerSet = false;
        m_controllerSet = std::move(created);
    }
    return m_controllerSet.get();
}

std::unique_ptr<Controller::ControllerSet> ElementDispatcher::CreateControllerSet()
{
    return std::make_unique<Controller::ElementDispatcherControllerSet>(this);
}

} // namespace DSP
