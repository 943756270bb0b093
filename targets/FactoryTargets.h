#pragma once

#include "targets/ReferenceData.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The 35 built-in genre targets: a constant table (any thread) and the loading of a row's record
// from the resource archive (any thread the resource manager may be asked from; it blocks on the
// manager's lock and allocates).
namespace Plumbline {

inline constexpr std::int32_t kFactoryTargetCount = 35;

// The name that addresses a row (archive path, target id, saved path); empty outside 0..34.
std::string_view GetFactoryTargetName(std::int32_t index);
// The name shown to the user; empty outside 0..34.
std::string_view GetFactoryTargetDisplayName(std::int32_t index);
// The indices in list order.
const std::array<std::int32_t, kFactoryTargetCount>& GetFactoryTargets();
// The first row whose name is exactly this text (case-sensitive).
std::optional<std::int32_t> FindFactoryTarget(std::string_view name);

// The decoded record at "DSP/Target Curves/<name>.msgpack"; empty when the first resource source
// that answers has no valid record (or none answers). Nothing is cached.
std::optional<Referencing::ReferenceData> LoadFactoryTarget(std::int32_t index);

} // namespace Plumbline
