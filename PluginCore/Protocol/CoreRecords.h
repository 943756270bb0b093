#pragma once

#include "PluginCore/Protocol/CoreProtocol.h"
#include "XqBase/Util/HookMusicalContext.h"

#include <cstddef>
#include <cstdint>

// Module-to-core records, one per selector. Owned by the caller for the duration of the call.
// "in" fields are written by the module, "out" fields by the core; unnamed members are padding.

struct PluginInfo;

struct CoreStaticInfoParams {
    char coreConfiguration[1024]; // in: the hook configuration item for the core; may be empty
    char moduleShortName[1024];   // in: may be empty
    std::uint32_t pluginFormat;   // in: PluginFormat
};
static_assert(sizeof(CoreStaticInfoParams) == 2052);
static_assert(offsetof(CoreStaticInfoParams, moduleShortName) == 1024);
static_assert(offsetof(CoreStaticInfoParams, pluginFormat) == 2048);

// GetPluginInfo.
struct PluginInfoRequest {
    CoreStaticInfoParams staticInfo; // in; the core forces its last configuration byte to NUL
    std::uint8_t reserved2052[4];
    PluginInfo* info; // in: the caller's 9436-byte record to fill
};
static_assert(sizeof(PluginInfoRequest) == 2064);
static_assert(offsetof(PluginInfoRequest, info) == 2056);

// CreateInstance.
struct CreateInstanceParams {
    PluginHookCallbackFn hookCallback;  // in: used for every core-to-module request
    PluginHookInstance* hookInstance;   // in: passed back on every core-to-module request
    char corePath[2048];                // in: the core library file as the module loaded it
    CoreStaticInfoParams staticInfo;    // in
    std::uint8_t reserved4116[4];
    PluginCoreInstance** instanceOut;   // in: where the core writes the new instance
    float sampleRate;                   // in
    std::uint32_t channelConfig;        // in: DSP::ChannelConfig
    std::uint32_t flag1;                // in: 0 or 1
    std::uint32_t flag2;                // in: 0 or 1
};
static_assert(sizeof(CreateInstanceParams) == 4144);
static_assert(offsetof(CreateInstanceParams, hookInstance) == 8);
static_assert(offsetof(CreateInstanceParams, corePath) == 16);
static_assert(offsetof(CreateInstanceParams, staticInfo) == 2064);
static_assert(offsetof(CreateInstanceParams, instanceOut) == 4120);
static_assert(offsetof(CreateInstanceParams, sampleRate) == 4128);
static_assert(offsetof(CreateInstanceParams, channelConfig) == 4132);
static_assert(offsetof(CreateInstanceParams, flag1) == 4136);
static_assert(offsetof(CreateInstanceParams, flag2) == 4140);

// GetPendingEvents.
struct PendingEventsData {
    std::uint32_t* counterOut;   // in: receives the pending-event counter
    std::uint32_t* constantOut;  // in: receives 200
    std::uint32_t* itemCountOut; // in: receives the number of queued 8-byte items
    std::uint64_t* items;        // in: destination for the items, or null to only read the numbers
    std::uint64_t value;         // out
    void* pointer;               // out
};
static_assert(sizeof(PendingEventsData) == 48);
static_assert(offsetof(PendingEventsData, items) == 24);
static_assert(offsetof(PendingEventsData, value) == 32);
static_assert(offsetof(PendingEventsData, pointer) == 40);

// GetParameterCount, GetAuxParameterCount.
struct ParameterCountData {
    std::uint32_t count; // out
};
static_assert(sizeof(ParameterCountData) == 4);

// GetParameterInfos, GetAuxParameterInfos.
struct ParameterInfosData {
    std::uint32_t count; // in: must equal the list's size
    std::uint8_t reserved4[4];
    void* infos; // in: the caller's array of per-parameter information records
};
static_assert(sizeof(ParameterInfosData) == 16);
static_assert(offsetof(ParameterInfosData, infos) == 8);

// Get/SetParameterValue, Get/SetAuxParameterValue.
struct ParameterValueData {
    std::uint32_t index; // in
    float value;         // normalised; out for the getters, in for the setters
};
static_assert(sizeof(ParameterValueData) == 8);

// FindControlParameter.
struct FindControlData {
    std::int32_t x;      // in: editor coordinates
    std::int32_t y;      // in
    std::uint32_t index; // out: automatable parameter of the control found
    std::uint32_t found; // out: 1 when a control was found
};
static_assert(sizeof(FindControlData) == 16);
static_assert(offsetof(FindControlData, found) == 12);

// SetAudioConfiguration.
struct AudioConfigurationData {
    float sampleRate;            // in
    std::uint32_t channelConfig; // in: DSP::ChannelConfig
};
static_assert(sizeof(AudioConfigurationData) == 8);

// SetProcessingActive.
struct ActivationData {
    std::uint32_t active; // in: non-zero = true
    std::uint32_t second; // in: non-zero = true
};
static_assert(sizeof(ActivationData) == 8);

inline constexpr std::uint32_t kMaxAuxBuses = 16;
inline constexpr std::uint32_t kMaxExtraBuses = 16;
// Most channels the core accepts on one auxiliary bus.
inline constexpr std::uint32_t kMaxAuxBusChannels = 24;

// ProcessBlock. Processed in place: the channel buffers hold the input on entry and the output on
// return; main-bus channels first, then two channels per extra bus.
struct ProcessBlockData {
    std::uint32_t frameCount; // in: 0 = nothing to do
    std::uint8_t reserved4[4];
    float** channels;                          // in
    const HookMusicalContext* musicalContext;  // in
    std::uint32_t auxBusCount;                 // in: at most 16
    std::uint32_t extraBusCount;               // in: at most 16
    float** extraBusEntries[kMaxExtraBuses];   // in: where extra bus i begins in `channels`
    float** auxBusChannels[kMaxAuxBuses];      // in: first channel of aux bus i, or null
    std::uint32_t auxBusChannelCounts[kMaxAuxBuses]; // in: 0 when not connected
    std::uint32_t flagA;                       // in: non-zero = true
    std::uint32_t flagB;                       // in: non-zero = true
};
static_assert(sizeof(ProcessBlockData) == 360);
static_assert(offsetof(ProcessBlockData, channels) == 8);
static_assert(offsetof(ProcessBlockData, musicalContext) == 16);
static_assert(offsetof(ProcessBlockData, auxBusCount) == 24);
static_assert(offsetof(ProcessBlockData, extraBusCount) == 28);
static_assert(offsetof(ProcessBlockData, extraBusEntries) == 32);
static_assert(offsetof(ProcessBlockData, auxBusChannels) == 160);
static_assert(offsetof(ProcessBlockData, auxBusChannelCounts) == 288);
static_assert(offsetof(ProcessBlockData, flagA) == 352);
static_assert(offsetof(ProcessBlockData, flagB) == 356);

// HostEvents.
struct HostEventsData {
    std::uint32_t count; // in: 0 = nothing to do
    std::uint8_t reserved4[4];
    const std::uint32_t* first;  // in: first word of each event
    const std::uint32_t* second; // in: second word of each event
};
static_assert(sizeof(HostEventsData) == 24);
static_assert(offsetof(HostEventsData, first) == 8);
static_assert(offsetof(HostEventsData, second) == 16);

// TransformExchange.
struct TransformExchangeData {
    std::uint32_t a; // in
    std::uint32_t b; // in
    std::uint32_t c; // in
    std::uint8_t reserved12[4];
    std::uint64_t value;        // in
    std::uint32_t byAddressA;   // passed to the transform by address
    std::uint32_t flag;         // in/out: passed as a bool, written back as 0/1
    std::uint32_t result;       // out: 1 when the transform returned true
    std::uint32_t byAddressB;   // passed to the transform by address
};
static_assert(sizeof(TransformExchangeData) == 40);
static_assert(offsetof(TransformExchangeData, value) == 16);
static_assert(offsetof(TransformExchangeData, byAddressA) == 24);
static_assert(offsetof(TransformExchangeData, flag) == 28);
static_assert(offsetof(TransformExchangeData, result) == 32);
static_assert(offsetof(TransformExchangeData, byAddressB) == 36);

// EditorOperation.
struct EditorOperationData {
    std::uint32_t subOperation; // in: EditorOp
    std::uint8_t reserved4[4];
    void* parentWindow;                // in (open)
    std::int32_t width;                // in (open, set size)
    std::int32_t height;               // in (open, set size)
    std::int32_t secondWidth;          // in/out (adjust, constrain)
    std::int32_t secondHeight;         // in/out (adjust, constrain)
    std::uint32_t openOption;          // out (open defaults writes 0)
    std::uint32_t scaleValue;          // in (open): the module's host flavour
    std::uint32_t textScale;           // in (open)
    // in (command; open: the first is the host's content scale as a DPI, 0 for none); out (event
    // descriptors: each an int, -1 for none)
    std::uint32_t commandWords[3];
    std::uint32_t commandResult;       // out (command; event descriptors: how many; dispatch: events handled)
    std::uint32_t queryResult;         // out (query; open defaults writes 1)
    void* messageWindow;               // out (message window; null without an editor)
    std::uint32_t recordAllocations;   // in (open)
    std::uint8_t reserved76[4];
};
static_assert(sizeof(EditorOperationData) == 80);
static_assert(offsetof(EditorOperationData, parentWindow) == 8);
static_assert(offsetof(EditorOperationData, width) == 16);
static_assert(offsetof(EditorOperationData, height) == 20);
static_assert(offsetof(EditorOperationData, secondWidth) == 24);
static_assert(offsetof(EditorOperationData, secondHeight) == 28);
static_assert(offsetof(EditorOperationData, openOption) == 32);
static_assert(offsetof(EditorOperationData, scaleValue) == 36);
static_assert(offsetof(EditorOperationData, textScale) == 40);
static_assert(offsetof(EditorOperationData, commandWords) == 44);
static_assert(offsetof(EditorOperationData, commandResult) == 56);
static_assert(offsetof(EditorOperationData, queryResult) == 60);
static_assert(offsetof(EditorOperationData, messageWindow) == 64);
static_assert(offsetof(EditorOperationData, recordAllocations) == 72);

// EditorEventA: a key event.
struct EditorEventAData {
    std::int32_t kind;        // in: 0 key down, 1 key up
    std::uint32_t keyCode;    // in
    std::uint8_t character;   // in
    std::uint8_t reserved9[3];
    std::uint32_t modifiers;  // in
    std::uint32_t repeat;     // in: as bool
    std::uint8_t handled;     // out: 1 when the editor handled the event
    std::uint8_t reserved21[3];
};
static_assert(sizeof(EditorEventAData) == 24);
static_assert(offsetof(EditorEventAData, character) == 8);
static_assert(offsetof(EditorEventAData, modifiers) == 12);
static_assert(offsetof(EditorEventAData, repeat) == 16);
static_assert(offsetof(EditorEventAData, handled) == 20);

// EditorEventB: a mouse event.
struct EditorEventBData {
    std::int32_t x;           // in
    std::int32_t y;           // in
    float wheelX;             // in
    float wheelY;             // in
    std::int32_t kind;        // in: 7 = wheel
    std::uint32_t modifiers;  // in
    std::uint32_t useCursor;  // in: non-zero = use the current cursor position
    std::uint32_t handled;    // out: 1 when the editor handled the event
};
static_assert(sizeof(EditorEventBData) == 32);
static_assert(offsetof(EditorEventBData, kind) == 16);
static_assert(offsetof(EditorEventBData, handled) == 28);

// StateChunk.
struct StateChunkData {
    std::uint32_t subOperation; // in: StateChunkOp
    std::uint8_t failure;       // out: set to 1 when a save, load or compare fails; never cleared
    std::uint8_t reserved5[3];
    std::uint32_t size; // out for sub-ops 0 and 1, in for 2..5
    std::uint8_t reserved12[4];
    std::uint8_t* buffer;        // in: receives the chunk (2, 3) or holds it (4, 5)
    float tolerance;             // in (compare)
    std::uint32_t formatVersion; // in (load)
    std::uint32_t same;          // out (compare): 1 = the same within the tolerance
    std::uint8_t reserved36[4];
};
static_assert(sizeof(StateChunkData) == 40);
static_assert(offsetof(StateChunkData, failure) == 4);
static_assert(offsetof(StateChunkData, size) == 8);
static_assert(offsetof(StateChunkData, buffer) == 16);
static_assert(offsetof(StateChunkData, tolerance) == 24);
static_assert(offsetof(StateChunkData, formatVersion) == 28);
static_assert(offsetof(StateChunkData, same) == 32);

// LoadLegacyChunk.
struct LegacyChunkData {
    std::uint8_t failure; // out: 1 when the chunk cannot be loaded
    std::uint8_t reserved1[3];
    std::uint32_t size;        // in
    const std::uint8_t* data;  // in
};
static_assert(sizeof(LegacyChunkData) == 16);
static_assert(offsetof(LegacyChunkData, size) == 4);
static_assert(offsetof(LegacyChunkData, data) == 8);

// DefinitionQuery. The buffers are the caller's and must be large enough for what is asked.
struct DefinitionQueryData {
    std::uint32_t subOperation; // in: DefinitionQueryOp
    std::uint8_t reserved4[4];
    std::uint32_t count; // out (0)
    std::uint32_t index; // in (1..3)
    std::uint32_t value; // out (1, 2, 4)
    std::uint8_t reserved20[4];
    char* text;           // in (3, 5)
    std::uint8_t* bytes;  // in (3)
};
static_assert(sizeof(DefinitionQueryData) == 40);
static_assert(offsetof(DefinitionQueryData, count) == 8);
static_assert(offsetof(DefinitionQueryData, index) == 12);
static_assert(offsetof(DefinitionQueryData, value) == 16);
static_assert(offsetof(DefinitionQueryData, text) == 24);
static_assert(offsetof(DefinitionQueryData, bytes) == 32);

// DeveloperControl; fields by operation.
struct DeveloperControlData {
    std::uint32_t operation;     // in
    std::uint32_t elementCount;  // out for operation 0, in for 1 (must equal the current count)
    std::uint32_t elementIndex;  // in
    char elementName[256];       // out
    std::uint8_t reserved268[4];
    std::uint64_t elementReference; // out
    void* pointer2;                 // in (operation 2)
    std::uint64_t value2;           // in (operation 2)
    std::uint8_t flag2;             // in (operation 2)
    std::uint8_t reserved297[3];
    std::uint32_t value3;           // in (operation 3)
    std::uint8_t flag4;             // in (operation 4)
    std::uint8_t reserved305[7];
    std::uint64_t value5a;          // operation 5
    std::uint64_t value5b;          // operation 5
};
static_assert(sizeof(DeveloperControlData) == 328);
static_assert(offsetof(DeveloperControlData, elementName) == 12);
static_assert(offsetof(DeveloperControlData, elementReference) == 272);
static_assert(offsetof(DeveloperControlData, pointer2) == 280);
static_assert(offsetof(DeveloperControlData, value2) == 288);
static_assert(offsetof(DeveloperControlData, flag2) == 296);
static_assert(offsetof(DeveloperControlData, value3) == 300);
static_assert(offsetof(DeveloperControlData, flag4) == 304);
static_assert(offsetof(DeveloperControlData, value5a) == 312);
static_assert(offsetof(DeveloperControlData, value5b) == 320);

// AraBindPluginExtension; passed unchanged to the instance.
struct ARABindPluginExtensionData {
    void* extensionInstance;        // out
    void* documentControllerRef;    // in
    std::uint32_t knownRoles;       // in
    std::uint32_t assignedRoles;    // in
};
static_assert(sizeof(ARABindPluginExtensionData) == 24);
static_assert(offsetof(ARABindPluginExtensionData, knownRoles) == 16);

// SetDebugTransportSink. A null function removes the sink.
using DebugTransportReceiveFn = void (*)(void* context, const std::uint8_t* data,
                                         std::size_t byteCount);
struct DebugTransportSinkData {
    DebugTransportReceiveFn receive; // in
    void* context;                   // in: passed back on every call
};
static_assert(sizeof(DebugTransportSinkData) == 16);

// DebugTransportReceive.
struct ByteSpanData {
    const std::uint8_t* data; // in
    std::int32_t byteCount;   // in: negative counts are rejected
    std::uint8_t reserved12[4];
};
static_assert(sizeof(ByteSpanData) == 16);
static_assert(offsetof(ByteSpanData, byteCount) == 8);

// LoadPresetData.
struct PresetDataData {
    const std::uint8_t* data;  // in
    std::int32_t byteCount;    // in: negative counts are rejected
    std::uint8_t reserved12[4];
    std::uint32_t presetFlags; // in: passed unchanged to the instance
    std::uint8_t reserved20[4];
};
static_assert(sizeof(PresetDataData) == 24);
static_assert(offsetof(PresetDataData, byteCount) == 8);
static_assert(offsetof(PresetDataData, presetFlags) == 16);

// VendorSpecificCall.
struct VendorSpecificData {
    std::uint32_t code;  // in
    std::uint32_t size;  // in
    void* payload;       // in
};
static_assert(sizeof(VendorSpecificData) == 16);
static_assert(offsetof(VendorSpecificData, payload) == 8);
