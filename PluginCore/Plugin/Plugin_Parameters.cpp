/*
 * Answers parameter requests in two index spaces: automatable indices go through m_transform,
 * while full-list indices are resolved by module and parameter name to a handle on each call. Host
 * writes to either list meet in ApplyFromHost, which applies the value under the processing float
 * mode and then reports the change in the way the calling thread allows. In the other direction,
 * editor gestures and mouse events start from an element and a parameter name, are mapped back to
 * an automatable index and leave through the host hook if there is one. Persistent parameters are
 * stored and restored by walking the elements of the same set.
 */
#include "PluginCore/Plugin/FloatingPointMode.h"
#include "PluginCore/Plugin/HostParamValue.h"
#include "PluginCore/Plugin/ParamInfoWriter.h"
#include "PluginCore/Plugin/Plugin.h"
#include "PluginCore/Plugin/PluginDefinition.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/host/ElementConfigParams.h"

#include <algorithm>
#include <array>
#include <span>
#include <thread>

// The host's parameters: the automatable list (the host's parameter indices) and the full list of
// every module parameter, their records, values from either host thread and the gestures of the
// editor. Every selector runs under the lock of the calling thread (thread 0: the processing
// lock, no allocation on that path; thread 1: the UI lock).

namespace {

using String = XqCore::Private::String;
using ::PluginCore::FindAutomatableIndex;
using ::PluginCore::ReadHostValue;
using ::PluginCore::ToHostValue;

// Gesture kinds of the module's ParameterGesture request.
constexpr std::uint32_t kGestureBegin = 0;
constexpr std::uint32_t kGesturePerform = 1;
constexpr std::uint32_t kGestureEnd = 2;

// A thread number other than 1 counts as the processing side, which matches the `thread == 1 ? 1 :
// 0` passed to the transform.
DSP::ElementThreadID SideOf(std::uint32_t thread)
{
    return thread == 1 ? DSP::UIThread : DSP::DSPThread;
}

// Marks the calling thread as the processing thread for the duration of a thread-0 call, so that
// element code can tell on whose behalf it runs.
class ProcessingThreadMark {
public:
    // For a thread other than 0 the pointer stays null and both ends of the scope do nothing, so a
    // UI call cannot overwrite the id that the processing thread has stored meanwhile.
    ProcessingThreadMark(std::atomic<std::thread::id>& mark, std::uint32_t thread)
        : m_mark(thread == 0 ? &mark : nullptr)
    {
        if (m_mark)
            m_mark->store(std::this_thread::get_id());
    }
    ~ProcessingThreadMark()
    {
        // A default id equals no running thread's id. The mark is cleared, not put back to an
        // earlier value.
        if (m_mark)
            m_mark->store(std::thread::id());
    }
    ProcessingThreadMark(const ProcessingThreadMark&) = delete;
    ProcessingThreadMark& operator=(const ProcessingThreadMark&) = delete;

private:
    std::atomic<std::thread::id>* m_mark;
};

// The module name under which the set holds the element; none when it holds it under no name.
const String* ModuleNameOf(const DSP::DSPSet* set, const DSP::Element* element)
{
    if (!set || !element)
        return nullptr;
    // The map is keyed by name, so an element is found by comparing pointers one by one. The
    // result points at the key inside the map and must be used before the set changes.
    for (const auto& [name, held] : set->GetElementMap()) {
        if (held.get() == element)
            return &name;
    }
    return nullptr;
}

// The parameter handle of a full-list entry as the given side looks it up; an empty float handle
// when the module or the parameter is missing.
DSP::ElementParamVariant FindAuxHandle(const DSP::DSPSet* set, const DSP::AutomatableParam& entry)
{
    if (!set)
        return {};
    const DSP::Element* element = set->GetElementPtr(entry.moduleName);
    if (!element)
        return {};
    const auto& params = element->GetParams();
    const auto it = params.find(entry.paramName);
    // A missing parameter gives the same empty handle as a missing set or module, so callers can
    // pass the result on without a test of their own.
    return it == params.end() ? DSP::ElementParamVariant() : it->second;
}

// The checks of a request for the whole list of records: the count must match the list, an empty
// list needs no buffer; `write` fills the records.
template <class Record, class Write>
CoreRetval WriteInfoRecords(std::size_t expected, std::uint32_t count, void* infos, Write write)
{
    // With 10 entries, a request for 9 or 11 records ends here, before the buffer is looked at.
    if (count != expected)
        return CoreRetval::Unsupported;
    if (count == 0)
        return CoreRetval::Success;
    if (!infos)
        return CoreRetval::NullData;
    // The caller vouches that the buffer has room for `count` records; only the count and the null
    // pointer can be checked here.
    write(std::span<Record>(static_cast<Record*>(infos), count));
    return CoreRetval::Success;
}

// Calls `apply(name, element)` for every element the set holds.
template <class Apply> void ForEachHeldElement(DSP::DSPSet& set, Apply apply)
{
    for (const auto& [name, element] : set.GetElementMap()) {
        // A name can be held with no element behind it; such entries are skipped because `apply`
        // takes a reference.
        if (element)
            apply(name, *element);
    }
}

} // namespace

CoreRetval Plugin::getParameterCount(ParameterCountData& data)
{
    // The record request must come back with exactly this number, or WriteInfoRecords refuses it.
    data.count = static_cast<std::uint32_t>(m_automatableParams.size());
    return CoreRetval::Success;
}

CoreRetval Plugin::getAuxParameterCount(ParameterCountData& data)
{
    data.count = static_cast<std::uint32_t>(m_auxParams.size());
    return CoreRetval::Success;
}

CoreRetval Plugin::getParameterInfos(std::uint32_t count, void* infos)
{
    return WriteInfoRecords<PluginParamInfo>(m_automatableParams.size(), count, infos, [&](auto records) {
        ::PluginCore::WriteParamInfos(m_automatableParams, records,
                                      GetDefinition().GetParamTextTranslation());
    });
}

CoreRetval Plugin::getAuxParameterInfos(std::uint32_t count, void* infos)
{
    return WriteInfoRecords<PluginAuxParamInfo>(m_auxParams.size(), count, infos, [&](auto records) {
        ::PluginCore::WriteAuxParamInfos(m_auxParams, m_automatableParams, records,
                                         GetDefinition().GetParamTextTranslation());
    });
}

CoreRetval Plugin::getParameterValue(std::uint32_t thread, ParameterValueData& data)
{
    // On refusal data.value keeps what the caller put there.
    if (data.index >= m_automatableParams.size() || !m_transform)
        return CoreRetval::Unsupported;
    ProcessingThreadMark mark(m_resetThread, thread);
    // Only the UI side polls, and it does so before the read, so that the value is taken after
    // pending changes have been picked up.
    if (thread == 1) {
        if (DSP::DSPSet* set = GetDSPSet())
            set->PollParamChanges();
    }
    data.value = ToHostValue(m_transform->GetAutomatableParamValue(thread == 1 ? 1 : 0, data.index));
    return CoreRetval::Success;
}

CoreRetval Plugin::setParameterValue(std::uint32_t thread, ParameterValueData& data)
{
    // ApplyHostParameterValue indexes the list without a check of its own, so the range is tested
    // here.
    if (data.index >= m_automatableParams.size())
        return CoreRetval::Unsupported;
    // The interceptor sees the raw host value. Only a result of 1 ends the request as handled; 0
    // or any other result lets the value be applied as usual.
    if (m_parameterInterceptor && m_parameterInterceptor(thread, data.index, data.value) == 1)
        return CoreRetval::Success;
    return ApplyHostParameterValue(*this, thread, data.index, data.value);
}

CoreRetval Plugin::getAuxParameterValue(std::uint32_t thread, ParameterValueData& data)
{
    if (data.index >= m_auxParams.size())
        return CoreRetval::Unsupported;
    ProcessingThreadMark mark(m_resetThread, thread);
    const DSP::ElementParamVariant handle = FindAuxHandle(GetDSPSet(), m_auxParams[data.index]);
    // A module or parameter that is missing does not fail the call: ReadHostValue gets the empty
    // handle and the host still receives Success.
    data.value = ReadHostValue(handle, SideOf(thread));
    return CoreRetval::Success;
}

CoreRetval Plugin::setAuxParameterValue(std::uint32_t thread, ParameterValueData& data)
{
    if (data.index >= m_auxParams.size())
        return CoreRetval::Unsupported;
    // No interceptor is asked for full-list writes; the handle is resolved first and then takes
    // the same path as an automatable write.
    const DSP::ElementParamVariant handle = FindAuxHandle(GetDSPSet(), m_auxParams[data.index]);
    return ApplyAuxHostParameterValue(*this, thread, data.value, handle);
}

// Common frame of both kinds of host write. `apply` returns whether it changed anything, and only
// then is a change reported; the host gets Success either way, so an equal or ignored value is no
// error to it.
template <class Apply> CoreRetval Plugin::ApplyFromHost(Plugin& plugin, std::uint32_t thread, Apply apply)
{
    ProcessingThreadMark mark(plugin.m_resetThread, thread);
    if (thread == 1) {
        if (DSP::DSPSet* set = plugin.GetDSPSet())
            set->PollParamChanges();
    }
    {
        // The inner block limits the float mode to the write, its notifications and the latency
        // update.
        ScopedProcessingFloatMode floatMode;
        if (apply()) {
            // The processing thread only flags the change; the UI tick reports it.
            if (thread == 0)
                plugin.MarkStateChanged();
            else if (thread == 1)
                plugin.HistoryChanged();
        }
        // Runs even when `apply` returned false, with the thread passed on.
        plugin.UpdateLatencyIfDirty(thread);
    }
    return CoreRetval::Success;
}

CoreRetval Plugin::ApplyHostParameterValue(Plugin& plugin, std::uint32_t thread, std::uint32_t index,
                                           float hostValue)
{
    return ApplyFromHost(plugin, thread, [&] {
        // A non-finite host value is no value: nothing changes.
        const auto value =
            ::PluginCore::FromHostValue(plugin.m_automatableParams[index].description, hostValue);
        // The order of the tests matters: *value is read only once the conversion has given one. A
        // missing transform also yields false, so no change is reported.
        return value && plugin.m_transform &&
               plugin.m_transform->SetAutomatableParamValue(thread == 1 ? 1 : 0, index, *value,
                                                            ::PluginCore::kHostChangeSource);
    });
}

// The handle may be the empty one from FindAuxHandle; SetFromHostIfChanged decides whether
// anything changed.
CoreRetval Plugin::ApplyAuxHostParameterValue(Plugin& plugin, std::uint32_t thread, float hostValue,
                                              const DSP::ElementParamVariant& handle)
{
    return ApplyFromHost(plugin, thread,
                         [&] { return ::PluginCore::SetFromHostIfChanged(handle, hostValue, thread); });
}

// Writes the values of the entries from `first` up to but not including `end` and returns the
// position after the last one written, from which the caller can tell how many there were. With
// 100 entries, first 96 and end 128, four values are written and out + 4 comes back. A `first` at
// or past the end writes nothing.
float* Plugin::ReadAuxHostValues(std::size_t first, std::size_t end, float* out, Plugin& plugin)
{
    const DSP::DSPSet* set = plugin.GetDSPSet();
    end = std::min(end, plugin.m_auxParams.size());
    for (std::size_t i = first; i < end; ++i)
        *out++ = ReadHostValue(FindAuxHandle(set, plugin.m_auxParams[i]));
    return out;
}

// The return value is Success on every path; data.found alone tells whether data.index was filled.
CoreRetval Plugin::findControlParameter(FindControlData& data)
{
    data.found = 0;
    if (!m_editor)
        return CoreRetval::Success;
    const auto parameters = m_editor->FindParametersAt(data.x, data.y);
    // Two or more parameters under the point are ambiguous and count as not found, just like none.
    if (parameters.size() != 1)
        return CoreRetval::Success;
    const String* module = ModuleNameOf(GetDSPSet(), parameters.front().first);
    if (!module)
        return CoreRetval::Success;
    // A parameter outside the automatable list leaves found at 0 and the index untouched.
    if (const auto index = FindAutomatableIndex(m_automatableParams, *module, parameters.front().second)) {
        data.index = *index;
        data.found = 1;
    }
    return CoreRetval::Success;
}

void Plugin::beginParameterGesture(std::uint32_t index)
{
    // The value sent is the UI side's current one, read at the moment of the gesture;
    // endParameterGesture reads it afresh.
    if (index < m_automatableParams.size() && m_transform && HasHookCall())
        SendParameterGesture(kGestureBegin, index, ToHostValue(m_transform->GetAutomatableParamValue(1, index)));
}

void Plugin::endParameterGesture(std::uint32_t index)
{
    if (index < m_automatableParams.size() && m_transform && HasHookCall())
        SendParameterGesture(kGestureEnd, index, ToHostValue(m_transform->GetAutomatableParamValue(1, index)));
}

// The caller supplies the value already in host form, so this overload needs no transform.
void Plugin::performParameterGesture(std::uint32_t index, float value)
{
    if (index < m_automatableParams.size() && HasHookCall())
        SendParameterGesture(kGesturePerform, index, value);
}

// Gives the automatable index a gesture should be reported under, or none if it must not be
// reported: while held back, when the element is not in the set, or when the parameter is not
// automatable.
std::optional<std::uint32_t> Plugin::gestureIndex(const DSP::Element& element, const String& parameter,
                                                  bool needsEditor) const
{
    // Held back while the plug-in restores or reconfigures itself, so the host does not record
    // the restore as automation.
    if (m_reconfiguring || !m_pendingState.empty() || m_configuring.load() || !m_hostGestureReporting)
        return std::nullopt;
    // Begin and end gestures need an open editor. Performed values pass false, so they are
    // reported without one too.
    if (needsEditor && !m_editor)
        return std::nullopt;
    const String* module = ModuleNameOf(GetDSPSet(), &element);
    if (!module)
        return std::nullopt;
    return FindAutomatableIndex(m_automatableParams, *module, parameter);
}

void Plugin::beginParameterGesture(const DSP::Element& element, const String& parameter, std::uint32_t)
{
    if (const auto index = gestureIndex(element, parameter, true))
        beginParameterGesture(*index);
}

void Plugin::endParameterGesture(const DSP::Element& element, const String& parameter, std::uint32_t)
{
    if (const auto index = gestureIndex(element, parameter, true))
        endParameterGesture(*index);
}

void Plugin::performParameterGesture(const DSP::Element& element, const String& parameter, std::uint32_t)
{
    // Checked here because the value is read below; begin and end leave this test to their index
    // overloads.
    if (!m_transform)
        return;
    if (const auto index = gestureIndex(element, parameter, false))
        performParameterGesture(*index, ToHostValue(m_transform->GetAutomatableParamValue(1, *index)));
}

// Saves each element under the name the set holds it by. closeEditor calls this before it destroys
// the editor.
void Plugin::storePersistentParameters()
{
    DSP::DSPSet* set = GetDSPSet();
    if (!set || !m_settings)
        return;
    ForEachHeldElement(*set, [this](const String& name, DSP::Element& element) {
        DSP::SaveElementConfigParams(name, element, *m_settings);
    });
}

// Counterpart of storePersistentParameters: only elements in the set now are loaded, again by
// name.
void Plugin::restorePersistentParameters()
{
    DSP::DSPSet* set = GetDSPSet();
    if (!set || !m_settings)
        return;
    ForEachHeldElement(*set, [this](const String& name, DSP::Element& element) {
        DSP::LoadElementConfigParams(name, element, *m_settings);
    });
}

bool Plugin::offerMouseEventToHost(std::uint32_t message, std::uint32_t modifiers,
                                   const std::vector<std::pair<const DSP::Element*, String>>& parameters)
{
    // Message 6 needs bit 0x1 or 0x4: modifiers 0x8 alone are refused, 0xC passes. Messages 2, 5
    // and those above 6 are refused outright.
    const bool accepted = message == 0 || message == 1 || message == 3 || message == 4 ||
                          (message == 6 && (modifiers & 0x5u) != 0);
    if (!accepted || !HasHookCall())
        return false;

    std::array<std::uint32_t, 32> indices{};
    std::uint32_t used = 0;
    const DSP::DSPSet* set = GetDSPSet();
    for (const auto& [element, name] : parameters) {
        // The record has room for 32 indices; further parameters are dropped.
        if (used == indices.size())
            break;
        // A parameter without a module or an automatable index is left out, and the rest are still
        // offered.
        const String* module = ModuleNameOf(set, element);
        if (!module)
            continue;
        if (const auto index = FindAutomatableIndex(m_automatableParams, *module, name))
            indices[used++] = *index;
    }
    if (used == 0)
        return false;

    // Words 0 and 1 describe the message, 2 to 5 the modifiers, 6 to 37 the indices and 38 their
    // count. Unfilled index words stay zero, so the count is needed to tell them from index 0.
    std::uint32_t words[39] = {};
    // Messages 0 and 3 give 0, message 6 gives 1, messages 1 and 4 give 2.
    words[0] = message == 0 || message == 3 ? 0u : (message == 6 ? 1u : 2u);
    // Message 4 gives 1 here and message 1 gives 0; message 6 with modifiers 0x4 gives 1, with 0x5
    // it gives 0.
    words[1] = message == 6 ? ((modifiers & 0x1u) != 0 ? 0u : 1u) : (message > 1 ? 1u : 0u);
    // These words hold the masked bit itself, not 1: modifiers 0x18 give 16 here and 8 in the next
    // word.
    words[2] = modifiers & 0x10u;
    words[3] = modifiers & 0x08u;
    words[4] = modifiers & 0x40u;
    words[5] = modifiers & 0x20u;
    for (std::uint32_t i = 0; i < used; ++i)
        words[6 + i] = indices[i];
    words[38] = used;
    // The full 156 bytes are sent however few indices are used.
    return SendMouseOffer(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(words), sizeof words));
}
