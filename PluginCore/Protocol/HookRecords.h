#pragma once

#include "PluginCore/Protocol/CoreProtocol.h"

#include <cstddef>
#include <cstdint>

// Core-to-module records, one per HookCallbackSelector; owned by the core for the call. "out" fields
// are written by the module.

struct ParameterGestureData {
    std::uint32_t kind;  // 0 begin, 1 value, 2 end
    std::uint32_t index; // the core's numbering
    float value;
};
static_assert(sizeof(ParameterGestureData) == 12);

struct LatencyChangedData {
    std::uint32_t samples;
};
static_assert(sizeof(LatencyChangedData) == 4);

struct CanResizeEditorData {
    std::uint8_t canResize; // out: 1 when the host can resize the editor
};
static_assert(sizeof(CanResizeEditorData) == 1);

struct ResizeEditorData {
    std::int32_t width;
    std::int32_t height;
};
static_assert(sizeof(ResizeEditorData) == 8);

struct HostInfoData {
    std::uint32_t nameLength; // out
    std::uint8_t reserved4[4];
    const char* name;         // out: owned by the module while the instance lives
    float value;              // out: the host version, 0 when unknown
    std::uint8_t flag;        // out
    std::uint8_t reserved21[3];
};
static_assert(sizeof(HostInfoData) == 24);
static_assert(offsetof(HostInfoData, name) == 8);
static_assert(offsetof(HostInfoData, value) == 16);
static_assert(offsetof(HostInfoData, flag) == 20);

struct TrackNameData {
    std::uint32_t present; // out: 1 when a track name is known
    std::uint32_t length;  // out
    const char* text;      // out: owned by the module
};
static_assert(sizeof(TrackNameData) == 16);
static_assert(offsetof(TrackNameData, text) == 8);

struct HostOptionalValueData {
    std::uint64_t value;   // out
    std::uint8_t present;  // out: 1 when the value is present
    std::uint8_t reserved9[7];
};
static_assert(sizeof(HostOptionalValueData) == 16);
static_assert(offsetof(HostOptionalValueData, present) == 8);

struct HostMouseOfferData {
    std::uint8_t offer[156];  // buttons and modifiers, up to 32 indices at 24, their count at 152
    std::uint32_t answered;   // out: 1 when the module took the offer
};
static_assert(sizeof(HostMouseOfferData) == 160);
static_assert(offsetof(HostMouseOfferData, answered) == 156);

struct TransportQueryData {
    std::uint32_t a;
    std::uint32_t b;
    std::uint32_t c;
    std::uint8_t reserved12[4];
    std::uint64_t value;
    std::uint32_t answered; // out: 1 when answered
    std::int32_t answer;    // out
};
static_assert(sizeof(TransportQueryData) == 32);
static_assert(offsetof(TransportQueryData, value) == 16);
static_assert(offsetof(TransportQueryData, answered) == 24);
static_assert(offsetof(TransportQueryData, answer) == 28);

struct ProcessingSetupData {
    std::uint32_t flag; // out: 0/1
    std::int32_t first;  // out
    std::int32_t second; // out
};
static_assert(sizeof(ProcessingSetupData) == 12);

struct HostFloatData {
    float value; // out
};
static_assert(sizeof(HostFloatData) == 4);

struct VendorSpecificToHostData {
    std::uint32_t code;
    std::uint32_t size;
    const void* bytes;
};
static_assert(sizeof(VendorSpecificToHostData) == 16);
static_assert(offsetof(VendorSpecificToHostData, bytes) == 8);
