#pragma once

#include "XqBase/common/String.h"

#include <array>
#include <cstdint>
#include <optional>

// Which audio application the core runs in, from the name of the process's executable. Any thread;
// nothing is cached, every call reads the names again.
namespace XqPluginCore {

using XqCore::Private::String;

struct HostApplicationRow {
    std::int64_t code;
    const char* displayName;
    std::uint8_t traitA;
    std::uint8_t traitB;
    std::uint8_t traitC;
    std::uint8_t traitD;
};

inline constexpr std::int64_t kHostProTools = 2;
inline constexpr std::int64_t kHostLive = 20;
inline constexpr std::int64_t kHostUnknown = 39;
inline constexpr std::size_t kHostApplicationCount = 40;

extern const std::array<HostApplicationRow, kHostApplicationCount> HostApplicationTable;

// The token matcher on an already lower-cased name: 0..39, 39 when nothing matches.
std::int64_t MatchHostApplication(const String& lowerCaseName);
// The executable's base name, then its file description when the name is not recognised.
std::int64_t GetHostApplication();
// Empty for the unknown host.
std::optional<String> GetHostApplicationName();
std::optional<String> GetHostApplicationNameFor(std::int64_t code);
// Empty when trait C holds, else the executable's file version (empty when it has none).
std::optional<String> GetHostApplicationVersion();
bool GetHostTraitC();
bool GetHostTraitD();

} // namespace XqPluginCore
