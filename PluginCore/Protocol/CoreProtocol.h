#pragma once

#include <cstdint>

// Numbers of the callback protocol between the core library and a plug-in module. Both directions
// use one C function of five arguments; records are little-endian with 64-bit pointers.

inline constexpr std::uint32_t kPluginCoreInterfaceVersion = 1100;

// Opaque handles: the core's instance as the module sees it, and the module's instance as the core
// sees it.
struct PluginCoreInstance;
struct PluginHookInstance;

using PluginCoreCallbackFn = std::int32_t (*)(std::uint32_t version, std::uint32_t selector,
                                              std::uint32_t thread, PluginCoreInstance* instance,
                                              void* data);
using PluginHookCallbackFn = std::int32_t (*)(std::uint32_t version, std::uint32_t selector,
                                              std::uint32_t thread, PluginHookInstance* instance,
                                              void* data);
using PluginCoreInterfaceVersionFn = std::uint32_t (*)();

// Thread numbers the module passes: the host's processing thread and its UI thread.
inline constexpr std::uint32_t kProcessingThread = 0;
inline constexpr std::uint32_t kUIThread = 1;

// Result of every module-to-core call.
enum class CoreRetval : std::int32_t {
    Success = 0,
    WrongVersion = 1,
    WrongThread = 2,
    UnknownSelector = 3,
    NullInstance = 4,
    NullData = 5,
    Unsupported = 6, // unknown sub-operation, index out of range, count mismatch
    Failed = 7,
    PresetLoadFailed = 8,
};

enum class CoreCallbackSelector : std::uint32_t {
    GetPluginInfo = 0,
    CreateInstance = 1,
    GetPendingEvents = 2,
    Reserved3 = 3,
    Reserved4 = 4,
    SetHostByte = 5,
    PostInit = 6,
    Uninitialize = 7,
    DestroyInstance = 8,
    GetParameterCount = 9,
    GetParameterInfos = 10,
    GetParameterValue = 11,
    SetParameterValue = 12,
    GetAuxParameterCount = 13,
    GetAuxParameterInfos = 14,
    GetAuxParameterValue = 15,
    SetAuxParameterValue = 16,
    FindControlParameter = 17,
    SetAudioConfiguration = 18,
    GetLatencySamples = 19,
    GetTailSamples = 20,
    UpdateLatency = 21,
    SetProcessingActive = 22,
    ResetProcessing = 23,
    ProcessBlock = 24,
    HostEvents = 25,
    TransformQuery = 26,
    TransformSetValue = 27,
    TransformNotify = 28,
    TransformExchange = 29,
    EditorOperation = 30,
    EditorEventA = 31,
    EditorEventB = 32,
    StateChunk = 33,
    LoadLegacyChunk = 34,
    DefinitionQuery = 35,
    GetProgramCount = 36,
    GetProgramName = 37,
    ProgramQuery = 38,
    DeveloperControl = 39,
    StoreHostValue = 40,
    HostTrackInfoChanged = 41,
    AraBindPluginExtension = 42,
    SetDebugTransportSink = 43,
    DebugTransportReceive = 44,
    LoadPresetData = 45,
    VendorSpecificCall = 46,
};
inline constexpr std::uint32_t kCoreCallbackSelectorCount = 47;

// Sub-operations of StateChunk.
enum class StateChunkOp : std::uint32_t {
    GetStateSize = 0,
    GetPresetChunkSize = 1,
    SavePresetChunk = 2,
    SaveState = 3,
    LoadState = 4,
    CompareState = 5,
};

// Sub-operations of EditorOperation.
enum class EditorOp : std::uint32_t {
    Open = 0,
    Close = 1,
    NotifyA = 2,
    NotifyB = 3,
    NotifyC = 4,
    Query = 5,
    GetMessageWindow = 6,
    Command = 7,
    SetSize = 8,
    AdjustSize = 9,
    ConstrainSize = 10,
    OpenDefaults = 11,
    // The descriptors a host's run loop watches for the open editor, and one pass over what they
    // signalled (Linux hosts run plug-in editors on their own loop).
    EventDescriptors = 12,
    DispatchEvents = 13,
    // The DPI that the editor's windows take inside a host's window (commandResult; 0 when not
    // known), which may be asked before an editor opens, so the host's window can be made at the
    // editor's size at that scale.
    EditorDpi = 14,
};

// Sub-operations of DefinitionQuery.
enum class DefinitionQueryOp : std::uint32_t {
    EntryCount = 0,
    EntryFirstValue = 1,
    EntrySecondValue = 2,
    EntryTextAndBytes = 3,
    FurtherValue = 4,
    FurtherText = 5,
};

// Core-to-module selectors; the module answers with its own result codes (HookRetval).
enum class HookCallbackSelector : std::uint32_t {
    None = 0,
    ParameterGesture = 1,
    LatencyChanged = 2,
    HostRefresh = 3,
    UICodeTokenA = 4,
    UICodeTokenB = 5,
    Reserved6 = 6,
    Reserved7 = 7,
    Reserved8 = 8,
    Reserved9 = 9,
    CanResizeEditor = 10,
    ResizeEditor = 11,
    GetHostInfo = 12,
    GetTrackName = 13,
    GetHostOptionalValue = 14,
    OfferMouseEvent = 15,
    QueryTransport = 16,
    GetProcessingSetup = 17,
    GetHostFloatA = 18,
    GetHostFloatB = 19,
    QueryHostFlag = 20,
    VendorSpecificToHost = 21,
};
inline constexpr std::uint32_t kHookCallbackSelectorCount = 22;

enum class HookRetval : std::int32_t {
    Done = 0,
    WrongVersion = 1,
    NotHandled = 2,
    NullInstance = 3,
    NullData = 4,
    VendorDefault = 5,
    Refused = 7,
};

// The plug-in format a module states in its static information; the VST 3 module sends VST3.
enum class PluginFormat : std::uint32_t {
    Standalone = 0,
    DirectX = 1,
    VST = 2,
    RTAS = 3,
    AS = 4,
    TDM = 5,
    AAXNative = 6,
    AAXAS = 7,
    AAXTI = 8,
    AudioUnit = 9,
    MAS = 10,
    VST3 = 11,
};
inline constexpr std::uint32_t kPluginFormatCount = 12;

// "Standalone", "DirectX", ... ; "Unknown" for any other code.
constexpr const char* PluginFormatName(std::uint32_t code) {
    constexpr const char* names[] = {"Standalone", "DirectX",    "VST",    "RTAS",
                                     "AS",         "TDM",        "AAX Native", "AAX AS",
                                     "AAX TI",     "Audio Unit", "MAS",    "VST3",
                                     "Unknown"};
    return names[code < kPluginFormatCount ? code : kPluginFormatCount];
}

// The short tag used in version texts: "SA", "DX", ... ; "?" for any other code.
constexpr const char* PluginFormatTag(std::uint32_t code) {
    constexpr const char* tags[] = {"SA",     "DX",     "VST",    "DPM-RT", "DPM-AS", "TDM",
                                    "AAX-RT", "AAX-AS", "AAX-TI", "AU",     "MAS",    "VST3"};
    return code < kPluginFormatCount ? tags[code] : "?";
}
