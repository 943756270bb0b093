#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace Hook {

// The 12 bytes in front of the core's state chunk in a host's saved state: plug-in identifier,
// state format version and payload size, each a little-endian u32 whatever the machine.
struct StateBlobHeader {
    static constexpr std::size_t kSize = 12;

    std::uint32_t pluginId = 0;
    std::uint32_t formatVersion = 0;
    std::uint32_t payloadSize = 0;

    void WriteTo(std::uint8_t* out) const;
    // None when fewer than kSize bytes are given.
    static std::optional<StateBlobHeader> Read(std::span<const std::uint8_t> bytes);
};

} // namespace Hook
