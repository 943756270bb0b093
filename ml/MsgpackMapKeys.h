#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Whether a block of bytes is a msgpack map that carries given keys, read without decoding any
// value: the test that tells a stored target record from other data. Stateless; any thread;
// allocates.
namespace Plumbline {

// The keys of the top-level map, in map order; nothing when the bytes are not a map whose keys are
// all str or bin. Bytes after the first value are ignored.
std::optional<std::vector<std::string>> MsgpackMapKeys(std::span<const std::byte> bytes);

// True when the bytes are such a map and every required key is among its keys (exact,
// case-sensitive); no required keys means any readable map.
bool MsgpackMapHasKeys(std::span<const std::string_view> requiredKeys, std::span<const std::byte> bytes);

// A map with the key "targetCurve".
bool IsTargetCurveMsgpack(std::span<const std::byte> bytes);

} // namespace Plumbline
