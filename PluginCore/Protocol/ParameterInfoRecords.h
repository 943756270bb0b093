#pragma once

#include <cstddef>
#include <cstdint>

// What the core tells a plug-in module about one parameter (GetParameterInfos and
// GetAuxParameterInfos fill arrays of these). The module owns the arrays and hands them in
// zero-filled. Texts are UTF-8, NUL-terminated, cut on a character boundary.

// Parameter kinds as the module sees them.
enum class PluginParamType : std::uint32_t { Float = 0, Bool = 1, Enum = 2 };

// Kind codes 0..24 mean something to the module; every other kind is sent as this one.
inline constexpr std::uint32_t kPluginParamNoKind = 25;

// One host (automatable) parameter.
struct PluginParamInfo {
    std::uint8_t reserved[256]; // never written by the core
    char name[1024];
    char units[1024];
    char valueLabels[4096]; // enumerations: the value names in index order, TAB-separated
    std::uint32_t type;     // PluginParamType
    std::int32_t displayNumber;
    std::uint32_t automatable;      // 1
    std::uint32_t automatableAgain; // 1
    std::int32_t zero;              // 0
    float minimum;
    float maximum;
    float defaultValue;
    std::uint32_t displayFlag; // 0 or 1
    std::uint32_t kindCode;    // 0..25
};
static_assert(sizeof(PluginParamInfo) == 6440);
static_assert(offsetof(PluginParamInfo, name) == 256);
static_assert(offsetof(PluginParamInfo, units) == 1280);
static_assert(offsetof(PluginParamInfo, valueLabels) == 2304);
static_assert(offsetof(PluginParamInfo, type) == 6400);
static_assert(offsetof(PluginParamInfo, displayNumber) == 6404);
static_assert(offsetof(PluginParamInfo, automatable) == 6408);
static_assert(offsetof(PluginParamInfo, zero) == 6416);
static_assert(offsetof(PluginParamInfo, minimum) == 6420);
static_assert(offsetof(PluginParamInfo, displayFlag) == 6432);
static_assert(offsetof(PluginParamInfo, kindCode) == 6436);

// One parameter of the full list (every parameter of every module), with its place in the
// automatable list when it has one.
struct PluginAuxParamInfo {
    std::uint8_t reserved[256];
    char name[1024]; // "<module> <parameter>"
    char units[1024];
    char valueLabels[4096];
    std::uint32_t type;
    std::int32_t displayNumber;
    std::uint32_t automatable;      // 1 when the parameter is in the automatable list
    std::uint32_t automatableAgain; // always equal to automatable
    std::int32_t zero;
    std::uint32_t automatableIndex; // meaningful only when automatable is 1
    float minimum;
    float maximum;
    float defaultValue;
    std::uint32_t displayFlag;
    std::uint32_t kindCode;
};
static_assert(sizeof(PluginAuxParamInfo) == 6444);
static_assert(offsetof(PluginAuxParamInfo, automatableIndex) == 6420);
static_assert(offsetof(PluginAuxParamInfo, minimum) == 6424);
static_assert(offsetof(PluginAuxParamInfo, defaultValue) == 6432);
static_assert(offsetof(PluginAuxParamInfo, displayFlag) == 6436);
static_assert(offsetof(PluginAuxParamInfo, kindCode) == 6440);
