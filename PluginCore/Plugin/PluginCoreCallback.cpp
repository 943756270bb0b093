/*
 * Takes the module's calls into the core, each a selector number, a thread number, an instance
 * pointer and an untyped record, and turns them into calls on a live PluginCore.
 * PluginCoreCallbackImpl tests version and selector range and catches exceptions; Dispatch then
 * walks the selector's row of kRules, which sets the checks, their order and the lock. Creation,
 * destruction and the description are finished in Dispatch, while RunOperation casts the record
 * for the other selectors and calls the operation. InstanceRegistry is the shared state that
 * decides whether an instance pointer may be used. Answers go back as a CoreRetval and as fields
 * of the record, so a failed state operation can still return Success.
 */
#include "PluginCore/Plugin/PluginCoreCallback.h"

#include "PluginCore/Plugin/InstanceRegistry.h"
#include "PluginCore/Plugin/PluginCore.h"
#include "PluginCore/Plugin/PluginDefinition.h"
#include "PluginCore/Plugin/PluginFactory.h"
#include "PluginCore/Protocol/CoreRecords.h"
#include "PluginCore/Protocol/PluginInfo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

namespace XqPluginCore {

namespace {

// The thread numbers a selector accepts, tested by ThreadAllowed. Any also admits numbers other
// than 0 and 1.
enum class ThreadRule : std::uint8_t { Processing, UI, Either, Any };
// Dispatch locks where a row's checks contain 'L' and then only tells Processing from the rest. A
// row with None must therefore leave 'L' out, or the thread lock would be taken.
enum class LockKind : std::uint8_t { None, ThreadLock, Processing };

// The order of the letters decides which error wins when several things are wrong: a null record
// from a wrong thread gives NullData under "IDTL" but WrongThread under "ITLD". 'L' has to follow
// 'I', because the lock is reached through the instance.
struct SelectorRule {
    ThreadRule thread;
    LockKind lock;
    // Checks in order: I instance, D record, T thread, L lock (checks after L run under the lock).
    std::string_view checks;
};

// Short names for the table; kZero and kOne stand for the single thread number they accept.
constexpr ThreadRule kZero = ThreadRule::Processing;
constexpr ThreadRule kOne = ThreadRule::UI;
constexpr ThreadRule kEither = ThreadRule::Either;
constexpr ThreadRule kAny = ThreadRule::Any;
constexpr LockKind kNoLock = LockKind::None;
constexpr LockKind kThreadLock = LockKind::ThreadLock;
constexpr LockKind kProcessingLock = LockKind::Processing;

// Indexed by the raw selector number, so the rows must keep the numeric order of the selectors. A
// row missing at the end would be value-initialised with empty checks, and its call would run
// without any test. Rows without 'D' belong to operations that do not touch the record.
constexpr std::array<SelectorRule, kCoreCallbackSelectorCount> kRules = {{
    {kAny, kNoLock, "D"},                  // 0 GetPluginInfo
    {kAny, kNoLock, "D"},                  // 1 CreateInstance
    {kEither, kThreadLock, "ITLD"},        // 2 GetPendingEvents
    {kEither, kThreadLock, "ITL"},         // 3 Reserved3
    {kEither, kThreadLock, "ITL"},         // 4 Reserved4
    {kEither, kThreadLock, "IDTL"},        // 5 SetHostByte
    {kEither, kThreadLock, "ITL"},         // 6 PostInit
    {kEither, kThreadLock, "ITL"},         // 7 Uninitialize
    {kAny, kNoLock, "I"},                  // 8 DestroyInstance
    {kEither, kThreadLock, "IDTL"},        // 9 GetParameterCount
    {kEither, kThreadLock, "IDTL"},        // 10 GetParameterInfos
    {kEither, kThreadLock, "IDTL"},        // 11 GetParameterValue
    {kEither, kThreadLock, "IDTL"},        // 12 SetParameterValue
    {kEither, kThreadLock, "IDTL"},        // 13 GetAuxParameterCount
    {kEither, kThreadLock, "IDTL"},        // 14 GetAuxParameterInfos
    {kEither, kThreadLock, "IDTL"},        // 15 GetAuxParameterValue
    {kEither, kThreadLock, "IDTL"},        // 16 SetAuxParameterValue
    {kEither, kThreadLock, "IDTL"},        // 17 FindControlParameter
    {kEither, kThreadLock, "IDTL"},        // 18 SetAudioConfiguration
    {kEither, kThreadLock, "IDTL"},        // 19 GetLatencySamples
    {kEither, kThreadLock, "IDTL"},        // 20 GetTailSamples
    {kEither, kThreadLock, "IDTL"},        // 21 UpdateLatency
    {kEither, kThreadLock, "IDTL"},        // 22 SetProcessingActive
    {kZero, kProcessingLock, "ITL"},       // 23 ResetProcessing
    {kZero, kProcessingLock, "ITLD"},      // 24 ProcessBlock
    {kZero, kProcessingLock, "ITLD"},      // 25 HostEvents
    {kAny, kThreadLock, "ILD"},            // 26 TransformQuery
    {kAny, kThreadLock, "ILD"},            // 27 TransformSetValue
    {kAny, kThreadLock, "IL"},             // 28 TransformNotify
    {kAny, kThreadLock, "ILD"},            // 29 TransformExchange
    {kOne, kThreadLock, "IDTL"},           // 30 EditorOperation
    {kOne, kThreadLock, "IDTL"},           // 31 EditorEventA
    {kOne, kThreadLock, "IDTL"},           // 32 EditorEventB
    {kOne, kThreadLock, "IDTL"},           // 33 StateChunk
    {kOne, kThreadLock, "IDTL"},           // 34 LoadLegacyChunk
    {kEither, kThreadLock, "IDTL"},        // 35 DefinitionQuery
    {kEither, kThreadLock, "IDTL"},        // 36 GetProgramCount
    {kEither, kThreadLock, "IDTL"},        // 37 GetProgramName
    {kEither, kThreadLock, "IDTL"},        // 38 ProgramQuery
    {kEither, kNoLock, "IDT"},             // 39 DeveloperControl
    {kEither, kNoLock, "IDT"},             // 40 StoreHostValue
    {kAny, kNoLock, "I"},                  // 41 HostTrackInfoChanged
    {kAny, kNoLock, "ID"},                 // 42 AraBindPluginExtension: its record is read
    {kOne, kThreadLock, "IDTL"},           // 43 SetDebugTransportSink
    {kOne, kThreadLock, "IDTL"},           // 44 DebugTransportReceive
    {kAny, kThreadLock, "IDL"},            // 45 LoadPresetData
    {kEither, kThreadLock, "IDTL"},        // 46 VendorSpecificCall
}};

bool ThreadAllowed(ThreadRule rule, std::uint32_t thread)
{
    switch (rule) {
    case ThreadRule::Processing:
        return thread == kProcessingThread;
    case ThreadRule::UI:
        return thread == kUIThread;
    case ThreadRule::Either:
        // The number is unsigned, so this admits exactly 0 and 1.
        return thread < 2;
    case ThreadRule::Any:
        return true;
    }
    // Reached only by a value outside the enumeration, which is refused.
    return false;
}

// An unchecked cast: the selector alone tells the record's type, and the 'D' check in kRules has
// to have ruled out null before.
template <typename Record> Record& As(void* data)
{
    return *static_cast<Record*>(data);
}

// Writes the new instance to the record only on success; on each error the caller's instanceOut
// target stays as it was.
CoreRetval CreateInstance(CreateInstanceParams& params)
{
    if (!params.instanceOut)
        return CoreRetval::NullData;
    // The terminators are written into the caller's record itself, so that strlen below and later
    // readers of the texts stop inside the arrays. A text that fills its whole array loses its
    // last character.
    params.corePath[sizeof params.corePath - 1] = '\0';
    params.staticInfo.coreConfiguration[sizeof params.staticInfo.coreConfiguration - 1] = '\0';
    params.staticInfo.moduleShortName[sizeof params.staticInfo.moduleShortName - 1] = '\0';
    const String corePath(std::string(params.corePath, std::strlen(params.corePath)));
    PluginCoreInstance* instance = PluginFactory::Instance()->CreatePlugin(
        params.hookCallback, params.hookInstance, corePath, params.staticInfo, params.sampleRate,
        static_cast<DSP::ChannelConfig>(params.channelConfig), params.flag1 != 0, params.flag2 != 0);
    if (!instance)
        return CoreRetval::Failed;
    // Registration has to happen within CreatePlugin; here it is only confirmed. Handing out an
    // unregistered instance would make each later call on it return NullInstance, DestroyInstance
    // included, so it is deleted at once.
    if (!InstanceRegistry::Contains(instance)) {
        // More live instances than the registry holds: one the entry could not answer for.
        delete FromCoreInstance(instance);
        return CoreRetval::Failed;
    }
    *params.instanceOut = instance;
    return CoreRetval::Success;
}

// Runs under the processing lock taken by Dispatch. The record's counts are cut to the array sizes
// before the core sees them, and the record itself is not changed.
CoreRetval ProcessBlock(PluginCore& core, ProcessBlockData& block)
{
    // Tested before the channel pointer, so an empty block with null channels is a success and not
    // NullData.
    if (block.frameCount == 0)
        return CoreRetval::Success;
    if (!block.channels)
        return CoreRetval::NullData;
    // The counts come from outside: never index past the record's arrays.
    const std::uint32_t auxBuses = std::min(block.auxBusCount, kMaxAuxBuses);
    const std::uint32_t extraBuses = std::min(block.extraBusCount, kMaxExtraBuses);
    // A fixed array on the stack, since this thread must not allocate. Entries past auxBuses stay
    // 0.
    std::array<std::uint32_t, kMaxAuxBuses> auxCounts{};
    // A bus without a channel array is passed with 0 channels, whatever count the record names.
    // With two buses of 1 channel each and a null second array, auxCounts starts {1, 0}.
    for (std::uint32_t i = 0; i < auxBuses; ++i)
        auxCounts[i] = block.auxBusChannels[i] ? std::min(block.auxBusChannelCounts[i], kMaxAuxBusChannels) : 0;

    // The extra buses bracket the main processing: the first hook runs before it and the second
    // after it, with the same entries and the same clamped count. With no extra buses neither hook
    // is called.
    if (extraBuses != 0)
        core.preProcessBuses(extraBuses, block.extraBusEntries);
    core.onProcessInPlace(block.frameCount, block.channels, block.musicalContext, block.flagA != 0,
                          block.flagB != 0, auxBuses, block.auxBusChannels, auxCounts.data());
    if (extraBuses != 0)
        core.postProcessBuses(extraBuses, block.extraBusEntries);
    return CoreRetval::Success;
}

// A sub-operation that fails sets chunk.failure to 1 while the call still returns Success. The
// field is never cleared here, so the caller must zero it beforehand and read it afterwards.
CoreRetval StateChunk(PluginCore& core, StateChunkData& chunk, std::uint32_t thread)
{
    const auto op = static_cast<StateChunkOp>(chunk.subOperation);
    // Sub-operations 2 to 5 save, load or compare through the buffer; 0 and 1 ask for sizes and
    // may come without one.
    const bool needsBuffer = chunk.subOperation >= 2 && chunk.subOperation <= 5;
    if (chunk.subOperation > 5)
        return CoreRetval::Unsupported;
    // A null buffer of size 0 is let through, and the core's operation decides what an empty chunk
    // means.
    if (needsBuffer && !chunk.buffer && chunk.size != 0)
        return CoreRetval::NullData;
    switch (op) {
    case StateChunkOp::GetStateSize:
        chunk.size = core.getStateSize(thread);
        break;
    case StateChunkOp::GetPresetChunkSize:
        chunk.size = core.getPresetChunkSize();
        break;
    case StateChunkOp::SavePresetChunk:
        if (!core.savePresetChunk(chunk.size, chunk.buffer))
            chunk.failure = 1;
        break;
    case StateChunkOp::SaveState: {
        // The host holds this state now, whether or not it was written completely.
        struct ClearDirty {
            // Clearing in a destructor covers an exception from saveState as well, which skips the
            // lines after the call and ends as Failed in PluginCoreCallbackImpl.
            PluginCore& core;
            ~ClearDirty() { core.SetStateDirty(false); }
        } clear{core};
        if (!core.saveState(chunk.size, chunk.buffer, thread))
            chunk.failure = 1;
        break;
    }
    case StateChunkOp::LoadState:
        // Cleared before loading, not after it as in SaveState, so that a dirty mark set by
        // loadState itself survives.
        core.SetStateDirty(false);
        if (!core.loadState(chunk.size, chunk.buffer, chunk.formatVersion, thread))
            chunk.failure = 1;
        break;
    case StateChunkOp::CompareState: {
        // "Different" and "could not compare" are separate answers. The base class's compareState
        // gives same = 0 with failure untouched; a failed comparison sets failure and leaves
        // chunk.same as it came.
        bool same = false;
        if (core.compareState(chunk.size, chunk.buffer, chunk.tolerance, same))
            chunk.same = same ? 1 : 0;
        else
            chunk.failure = 1;
        break;
    }
    }
    return CoreRetval::Success;
}

// One record serves all sub-operations, so the meaning of a field depends on the sub-operation:
// commandWords carries a DPI for Open, arguments for Command and descriptors for EventDescriptors.
CoreRetval EditorOperation(PluginCore& core, EditorOperationData& editor)
{
    switch (static_cast<EditorOp>(editor.subOperation)) {
    case EditorOp::Open:
        // Must come before instantiateUI, because the DPI applies to editors opened from then on.
        // A 0 here means that the host names no scale.
        core.setEditorHostDpi(editor.commandWords[0]);
        return core.instantiateUI(editor.parentWindow, editor.width, editor.height, editor.scaleValue,
                                  editor.textScale != 0, nullptr, editor.recordAllocations != 0)
                   ? CoreRetval::Success
                   : CoreRetval::Failed;
    case EditorOp::Close:
        core.closeEditor(true);
        return CoreRetval::Success;
    case EditorOp::NotifyA:
        core.editorNotifyA();
        return CoreRetval::Success;
    case EditorOp::NotifyB:
        core.editorNotifyB();
        return CoreRetval::Success;
    case EditorOp::NotifyC:
        core.editorNotifyC();
        return CoreRetval::Success;
    case EditorOp::Query:
        editor.queryResult = core.queryEditor() ? 1 : 0;
        return CoreRetval::Success;
    case EditorOp::GetMessageWindow:
        editor.messageWindow = core.getEditorMessageWindow();
        return CoreRetval::Success;
    case EditorOp::Command:
        editor.commandResult =
            core.editorCommand(editor.commandWords[0], editor.commandWords[1], editor.commandWords[2]) ? 1 : 0;
        return CoreRetval::Success;
    case EditorOp::SetSize:
        core.setEditorSize(editor.width, editor.height);
        return CoreRetval::Success;
    case EditorOp::AdjustSize:
        // Changes secondWidth and secondHeight in place, as ConstrainSize does, whereas SetSize
        // reads width and height.
        core.adjustEditorSize(editor.secondWidth, editor.secondHeight);
        return CoreRetval::Success;
    case EditorOp::ConstrainSize:
        // Works from the definition alone, so it asks nothing of an open editor.
        ConstrainEditorSize(core.GetDefinition(), editor.secondWidth, editor.secondHeight);
        return CoreRetval::Success;
    case EditorOp::OpenDefaults:
        // Fixed answers; the core is not called.
        editor.openOption = 0;
        editor.queryResult = 1;
        return CoreRetval::Success;
    case EditorOp::EventDescriptors: {
        // Starts at "none" in case the core leaves a slot unset. The words are unsigned, so -1
        // reaches the caller as 0xFFFFFFFF and has to be cast back to a signed value.
        std::int32_t descriptors[3] = {-1, -1, -1};
        editor.commandResult = static_cast<std::uint32_t>(core.editorEventDescriptors(descriptors));
        for (int i = 0; i < 3; ++i)
            editor.commandWords[i] = static_cast<std::uint32_t>(descriptors[i]);
        return CoreRetval::Success;
    }
    case EditorOp::DispatchEvents:
        editor.commandResult = core.dispatchEditorEvents();
        return CoreRetval::Success;
    case EditorOp::EditorDpi:
        editor.commandResult = core.editorWindowDpi();
        return CoreRetval::Success;
    }
    return CoreRetval::Unsupported;
}

// Writes text.size() + 1 bytes without knowing the destination's capacity, so the caller's buffer
// must have room for them: a text of 5 characters takes 6 bytes, an empty one takes 1.
void CopyWithNul(char* destination, const String& text)
{
    std::memcpy(destination, text.c_str(), text.size());
    destination[text.size()] = '\0';
}

// Answers from the definition alone. Missing output buffers are reported as NullData, unknown
// indices and sub-operations as Unsupported.
CoreRetval DefinitionQuery(const PluginDefinition& definition, DefinitionQueryData& query)
{
    switch (static_cast<DefinitionQueryOp>(query.subOperation)) {
    case DefinitionQueryOp::EntryCount:
        query.count = definition.GetExtraEntryCount();
        return CoreRetval::Success;
    case DefinitionQueryOp::EntryFirstValue:
        // With 3 entries, indices 0 to 2 pass and 3 is Unsupported. The getter is called only
        // after this test.
        if (query.index >= definition.GetExtraEntryCount())
            return CoreRetval::Unsupported;
        query.value = definition.GetExtraEntryFirstValue(query.index);
        return CoreRetval::Success;
    case DefinitionQueryOp::EntrySecondValue:
        if (query.index >= definition.GetExtraEntryCount())
            return CoreRetval::Unsupported;
        query.value = definition.GetExtraEntrySecondValue(query.index);
        return CoreRetval::Success;
    case DefinitionQueryOp::EntryTextAndBytes: {
        if (!query.text || !query.bytes)
            return CoreRetval::NullData;
        // No index test is needed first: an index without an entry comes back as an empty result.
        const auto entry = definition.GetExtraEntry(query.index);
        if (!entry)
            return CoreRetval::Unsupported;
        CopyWithNul(query.text, entry->text);
        // The whole byte content is copied and its length is not written to the record, so the
        // caller's buffer must be large enough for the entry.
        std::memcpy(query.bytes, entry->bytes.data(), entry->bytes.size());
        return CoreRetval::Success;
    }
    case DefinitionQueryOp::FurtherValue:
        query.value = definition.GetExtraValue();
        return CoreRetval::Success;
    case DefinitionQueryOp::FurtherText:
        if (!query.text)
            return CoreRetval::NullData;
        CopyWithNul(query.text, definition.GetExtraText());
        return CoreRetval::Success;
    }
    return CoreRetval::Unsupported;
}

// A byte count from outside: negative counts and a missing buffer behind a non-zero count are
// rejected.
bool ValidSpan(const std::uint8_t* data, std::int32_t count)
{
    // Null with 0 passes, null with 4 and any pointer with -1 do not. Callers rely on this before
    // casting the count to std::size_t, where -1 would become a huge length.
    return count >= 0 && (data != nullptr || count == 0);
}

// Expects that Dispatch has finished the row's checks: the instance is registered, a needed record
// is not null and the lock, if any, is held. Pointers inside the record are tested here, before
// the core is called. Operations that return nothing are answered with Success.
CoreRetval RunOperation(CoreCallbackSelector selector, std::uint32_t thread, PluginCore& core, void* data)
{
    switch (selector) {
    case CoreCallbackSelector::GetPluginInfo:
    case CoreCallbackSelector::CreateInstance:
    case CoreCallbackSelector::DestroyInstance:
        break; // handled before an instance is needed
    case CoreCallbackSelector::GetPendingEvents: {
        auto& events = As<PendingEventsData>(data);
        // All three outputs are required, even if the caller wants just one of them.
        if (!events.counterOut || !events.constantOut || !events.itemCountOut)
            return CoreRetval::NullData;
        return core.getPendingEvents(events);
    }
    case CoreCallbackSelector::Reserved3:
    case CoreCallbackSelector::Reserved4:
        // Accepted without effect, though the instance and thread checks of their rows still
        // apply.
        return CoreRetval::Success;
    case CoreCallbackSelector::SetHostByte:
        core.SetHostByte(*static_cast<const std::uint8_t*>(data));
        return CoreRetval::Success;
    case CoreCallbackSelector::PostInit:
        core.postInit();
        return CoreRetval::Success;
    case CoreCallbackSelector::Uninitialize:
        core.uninitialize();
        return CoreRetval::Success;
    case CoreCallbackSelector::GetParameterCount:
        return core.getParameterCount(As<ParameterCountData>(data));
    case CoreCallbackSelector::GetParameterInfos: {
        auto& infos = As<ParameterInfosData>(data);
        // A null array is fine for a count of 0. Whether the count fits the plug-in's parameters
        // is for the core to judge.
        if (!infos.infos && infos.count != 0)
            return CoreRetval::NullData;
        return core.getParameterInfos(infos.count, infos.infos);
    }
    case CoreCallbackSelector::GetParameterValue:
        return core.getParameterValue(thread, As<ParameterValueData>(data));
    case CoreCallbackSelector::SetParameterValue:
        return core.setParameterValue(thread, As<ParameterValueData>(data));
    case CoreCallbackSelector::GetAuxParameterCount:
        return core.getAuxParameterCount(As<ParameterCountData>(data));
    case CoreCallbackSelector::GetAuxParameterInfos: {
        auto& infos = As<ParameterInfosData>(data);
        if (!infos.infos && infos.count != 0)
            return CoreRetval::NullData;
        return core.getAuxParameterInfos(infos.count, infos.infos);
    }
    case CoreCallbackSelector::GetAuxParameterValue:
        return core.getAuxParameterValue(thread, As<ParameterValueData>(data));
    case CoreCallbackSelector::SetAuxParameterValue:
        return core.setAuxParameterValue(thread, As<ParameterValueData>(data));
    case CoreCallbackSelector::FindControlParameter:
        return core.findControlParameter(As<FindControlData>(data));
    case CoreCallbackSelector::SetAudioConfiguration: {
        const auto& config = As<AudioConfigurationData>(data);
        // Turns away NaN and the infinities before they reach the audio configuration; a finite
        // rate is passed on as it is.
        if (!std::isfinite(config.sampleRate))
            return CoreRetval::Unsupported;
        core.configureAudio(thread, config.sampleRate, static_cast<DSP::ChannelConfig>(config.channelConfig));
        return CoreRetval::Success;
    }
    // For this selector and the next two the record is no struct but a single 32-bit word that
    // receives the result.
    case CoreCallbackSelector::GetLatencySamples:
        *static_cast<std::uint32_t*>(data) = core.getLatencySamples(thread);
        return CoreRetval::Success;
    case CoreCallbackSelector::GetTailSamples:
        *static_cast<std::uint32_t*>(data) = core.getTailSamples(thread);
        return CoreRetval::Success;
    case CoreCallbackSelector::UpdateLatency:
        *static_cast<std::uint32_t*>(data) = core.updateLatency(thread);
        return CoreRetval::Success;
    case CoreCallbackSelector::SetProcessingActive: {
        const auto& activation = As<ActivationData>(data);
        core.setProcessingActive(thread, activation.active != 0, activation.second != 0);
        return CoreRetval::Success;
    }
    case CoreCallbackSelector::ResetProcessing:
        core.resetProcessing();
        return CoreRetval::Success;
    case CoreCallbackSelector::ProcessBlock:
        return ProcessBlock(core, As<ProcessBlockData>(data));
    case CoreCallbackSelector::HostEvents: {
        const auto& events = As<HostEventsData>(data);
        // As with ProcessBlock, an empty list succeeds before its pointers are looked at.
        if (events.count == 0)
            return CoreRetval::Success;
        if (!events.first || !events.second)
            return CoreRetval::NullData;
        core.onHostEvents(events.count, events.first, events.second);
        return CoreRetval::Success;
    }
    case CoreCallbackSelector::TransformQuery: {
        // The same word is input and output: the query value is read from it, then overwritten by
        // the answer.
        auto& word = *static_cast<std::uint32_t*>(data);
        word = core.transformQuery(word);
        return CoreRetval::Success;
    }
    case CoreCallbackSelector::TransformSetValue:
        core.transformSetValue(*static_cast<const float*>(data));
        return CoreRetval::Success;
    case CoreCallbackSelector::TransformNotify:
        core.transformNotify();
        return CoreRetval::Success;
    case CoreCallbackSelector::TransformExchange: {
        auto& exchange = As<TransformExchangeData>(data);
        const bool result = core.transformExchange(exchange);
        // The core may have changed the flag word, so it is reduced to 0 or 1 after the exchange;
        // a flag of 4 goes back as 1.
        exchange.flag = exchange.flag != 0 ? 1 : 0;
        exchange.result = result ? 1 : 0;
        return CoreRetval::Success;
    }
    case CoreCallbackSelector::EditorOperation:
        return EditorOperation(core, As<EditorOperationData>(data));
    case CoreCallbackSelector::EditorEventA:
        return core.onEditorKeyEvent(As<EditorEventAData>(data));
    case CoreCallbackSelector::EditorEventB:
        return core.onEditorMouseEvent(As<EditorEventBData>(data));
    case CoreCallbackSelector::StateChunk:
        return StateChunk(core, As<StateChunkData>(data), thread);
    case CoreCallbackSelector::LoadLegacyChunk: {
        auto& legacy = As<LegacyChunkData>(data);
        if (!legacy.data && legacy.size != 0)
            return CoreRetval::NullData;
        // Reported in the record and not in the return value. With the base class's default, which
        // understands no legacy chunk, the caller gets Success with failure = 1.
        if (!core.loadLegacyChunk(legacy.size, legacy.data))
            legacy.failure = 1;
        return CoreRetval::Success;
    }
    case CoreCallbackSelector::DefinitionQuery:
        return DefinitionQuery(core.GetDefinition(), As<DefinitionQueryData>(data));
    case CoreCallbackSelector::GetProgramCount: {
        auto& count = As<ParameterCountData>(data);
        // Zeroed first, so a core that returns without setting the count leaves 0 and not the
        // caller's old value.
        count.count = 0;
        return core.getProgramCount(count);
    }
    case CoreCallbackSelector::GetProgramName:
        return core.getProgramName(data);
    case CoreCallbackSelector::ProgramQuery:
        return core.programQuery(data);
    case CoreCallbackSelector::DeveloperControl:
        // No dispatcher lock is held here or for StoreHostValue, as their rows have no 'L'; any
        // locking is up to the operation.
        return core.developerControl(As<DeveloperControlData>(data));
    case CoreCallbackSelector::StoreHostValue:
        return core.storeHostValue(*static_cast<const std::uint32_t*>(data));
    case CoreCallbackSelector::HostTrackInfoChanged:
        // The listeners run inside this call, without a dispatcher lock and with the thread number
        // unchecked.
        core.TrackInfoChanged().Emit();
        return CoreRetval::Success;
    case CoreCallbackSelector::AraBindPluginExtension:
        return core.araBindPluginExtension(As<ARABindPluginExtensionData>(data));
    case CoreCallbackSelector::SetDebugTransportSink: {
        const auto& sink = As<DebugTransportSinkData>(data);
        // A null receive function removes the sink: nullptr becomes an empty std::function.
        if (!sink.receive) {
            core.SetDebugTransportSink(nullptr);
            return CoreRetval::Success;
        }
        // Function and context are captured by value, so the record may vanish after this call.
        // What context points to must stay valid while the sink is installed or a send in progress
        // still holds it.
        core.SetDebugTransportSink([receive = sink.receive, context = sink.context](std::span<const std::uint8_t> bytes) {
            // An empty span can carry a non-null pointer; the module is given null and length 0
            // instead.
            receive(context, bytes.empty() ? nullptr : bytes.data(), bytes.size());
        });
        return CoreRetval::Success;
    }
    case CoreCallbackSelector::DebugTransportReceive: {
        const auto& span = As<ByteSpanData>(data);
        // A negative count is answered with NullData too, even when the pointer is set.
        if (!ValidSpan(span.data, span.byteCount))
            return CoreRetval::NullData;
        core.debugTransportReceive({span.data, static_cast<std::size_t>(span.byteCount)});
        return CoreRetval::Success;
    }
    case CoreCallbackSelector::LoadPresetData: {
        const auto& preset = As<PresetDataData>(data);
        if (!ValidSpan(preset.data, preset.byteCount))
            return CoreRetval::NullData;
        // Unlike state and legacy chunks, a preset that fails to load shows in the return value.
        return core.loadPresetData({preset.data, static_cast<std::size_t>(preset.byteCount)}, preset.presetFlags)
                   ? CoreRetval::Success
                   : CoreRetval::PresetLoadFailed;
    }
    case CoreCallbackSelector::VendorSpecificCall: {
        auto& vendor = As<VendorSpecificData>(data);
        if (!vendor.payload && vendor.size != 0)
            return CoreRetval::NullData;
        return core.vendorSpecificCall(thread, vendor.code, vendor.size, vendor.payload);
    }
    }
    // Ends the three selectors that break above; Dispatch handles them itself and does not send
    // them here.
    return CoreRetval::UnknownSelector;
}

// Needs selectorNumber below kCoreCallbackSelectorCount, because the table is indexed without a
// test. The first failed check ends the call with its error.
CoreRetval Dispatch(std::uint32_t selectorNumber, std::uint32_t thread, PluginCoreInstance* instance, void* data)
{
    const auto selector = static_cast<CoreCallbackSelector>(selectorNumber);
    const SelectorRule& rule = kRules[selectorNumber];
    // Only a cast so far: the address may be stale or null and must not be used as an object until
    // 'I' has passed.
    PluginCore* core = FromCoreInstance(instance);
    // Empty until the 'L' step. Declared outside the loop so that the lock covers the operation as
    // well and is released on each way out, exceptions included.
    PluginCore::ThreadLock lock;
    // SetHostByte, "IDTL", called with thread 5 on a live instance with a record passes 'I' and
    // 'D', then returns WrongThread before any lock is taken.
    for (const char check : rule.checks) {
        switch (check) {
        case 'I':
            // An address that names no live instance (never created, or destroyed) is no instance.
            if (!InstanceRegistry::Contains(core))
                return CoreRetval::NullInstance;
            break;
        case 'D':
            if (!data)
                return CoreRetval::NullData;
            break;
        case 'T':
            if (!ThreadAllowed(rule.thread, thread))
                return CoreRetval::WrongThread;
            break;
        case 'L':
            // Processing rows take the processing lock directly. The others go by the thread
            // number: 1 takes the UI mutex, while 0 or, in rows for any thread, 7 takes the
            // processing critical section.
            lock = rule.lock == LockKind::Processing ? core->LockProcessing() : core->LockForThread(thread);
            break;
        }
    }

    switch (selector) {
    case CoreCallbackSelector::GetPluginInfo:
        return PluginCore::GetDescription(As<PluginInfoRequest>(data));
    case CoreCallbackSelector::CreateInstance:
        return CreateInstance(As<CreateInstanceParams>(data));
    case CoreCallbackSelector::DestroyInstance:
        // The order matters: once unregistered, the address is refused in new calls; endInstance
        // then runs on the whole object, and deletion comes last. The row has no 'L' because the
        // lock would be released after the delete, when the critical section inside the object is
        // gone.
        InstanceRegistry::Unregister(core);
        core->endInstance();
        delete core;
        return CoreRetval::Success;
    default:
        // Each selector that gets here has 'I' in its row, so core has been confirmed by the
        // registry.
        return RunOperation(selector, thread, *core, data);
    }
}

} // namespace

// Fits the ratio first and clamps each side on its own afterwards, so the limits win and a clamped
// size can be off the ratio.
void ConstrainEditorSize(const PluginDefinition& definition, std::int32_t& width, std::int32_t& height)
{
    FitToAspectRatio(definition, width, height);
    // Missing limits are skipped. With 400 and 800 as limits, 300 becomes 400 and 900 becomes 800.
    // The maximum is applied last and wins if the two cross: with minimum 500 and maximum 400, 450
    // goes to 500 and then to 400. Whole numbers up to 2^24 pass through float exactly.
    auto clamp = [](std::int32_t value, std::optional<std::int32_t> minimum, std::optional<std::int32_t> maximum) {
        float result = static_cast<float>(value);
        if (minimum)
            result = std::max(static_cast<float>(*minimum), result);
        if (maximum)
            result = std::min(static_cast<float>(*maximum), result);
        return static_cast<std::int32_t>(result);
    };
    width = clamp(width, definition.GetMinimumWidth(), definition.GetMaximumWidth());
    height = clamp(height, definition.GetMinimumHeight(), definition.GetMaximumHeight());
}

// The version is tested first, so a caller with another version has neither its record nor its
// instance touched.
CoreRetval PluginCoreCallbackImpl(std::uint32_t version, std::uint32_t selector, std::uint32_t thread,
                                  PluginCoreInstance* instance, void* data) noexcept
{
    if (version != kPluginCoreInterfaceVersion)
        return CoreRetval::WrongVersion;
    // Keeps the index inside kRules and so must come before Dispatch.
    if (selector >= kCoreCallbackSelectorCount)
        return CoreRetval::UnknownSelector;
    // The function is noexcept: an exception that got past this block would terminate the host's
    // process.
    try {
        return Dispatch(selector, thread, instance, data);
    } catch (...) {
        // Nothing crosses the C entry point; the lock of the call is released by unwinding.
        return CoreRetval::Failed;
    }
}

} // namespace XqPluginCore
