#include "XqBase/Util/HookMusicalContext.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the record is read in place as little-endian");

std::optional<HookMusicalContext> HookMusicalContext::FromBytes(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() != kSize)
        return std::nullopt;
    HookMusicalContext context;
    std::memcpy(&context, bytes.data(), kSize);
    return context;
}
