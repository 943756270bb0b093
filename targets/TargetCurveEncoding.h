#pragma once

#include "targets/ReferenceData.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The one byte form of a target record: a msgpack map of its 13 keys. Both operations work only
// on their arguments and may run on any thread at once; they allocate.
namespace Plumbline {

// Throws msgpack::container_size_overflow for a vector or text of 2^32 or more elements,
// std::bad_alloc.
std::vector<std::uint8_t> EncodeTargetCurve(const Referencing::ReferenceData& record);

// Empty when the bytes are not a complete, valid record (size 0 included); never throws. Sizes
// and nesting are bounded by the input's own length before anything is allocated.
std::optional<Referencing::ReferenceData> DecodeTargetCurve(const void* data, std::size_t size) noexcept;

inline std::optional<Referencing::ReferenceData> DecodeTargetCurve(const std::vector<std::uint8_t>& bytes) noexcept
{
    return DecodeTargetCurve(bytes.data(), bytes.size());
}

// The "metadata" entry alone, absent when the map lacks it or holds nil there; nothing when the
// bytes are not a map with text keys or the entry is malformed. Never throws.
std::optional<std::optional<Referencing::ReferenceMetadata>> DecodeReferenceMetadata(const void* data,
                                                                                     std::size_t size) noexcept;

inline std::optional<std::optional<Referencing::ReferenceMetadata>>
DecodeReferenceMetadata(const std::vector<std::uint8_t>& bytes) noexcept
{
    return DecodeReferenceMetadata(bytes.data(), bytes.size());
}

} // namespace Plumbline
