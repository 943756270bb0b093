#include "platform/msgpack/BoundedUnpack.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace XqPlatform::Msgpack {

namespace {

// str, bin and ext objects point into the input instead of being copied.
bool ReferenceInput(msgpack::type::object_type, std::size_t, void*)
{
    return true;
}

} // namespace

msgpack::object_handle UnpackBounded(const char* data, std::size_t size)
{
    // Every element takes at least one byte, so no valid value announces more than `size`.
    const std::size_t bound = std::min<std::size_t>(size, std::numeric_limits<std::uint32_t>::max());
    // The unpacker compares the number of open containers plus one with the depth limit.
    const msgpack::unpack_limit limit(bound, bound, bound, bound, bound, kMaxDepth);
    // A zone's first chunk is allocated with it. Every object (24 bytes, a map entry 48) takes at
    // least one input byte (an entry two), so a small message gets a first chunk that holds all
    // of it and that the allocator serves from its small sizes instead of the standard 8 KiB.
    const std::size_t chunk =
        size < (MSGPACK_ZONE_CHUNK_SIZE - 64) / 24 ? 64 + 24 * size : MSGPACK_ZONE_CHUNK_SIZE;
    msgpack::unique_ptr<msgpack::zone> zone(new msgpack::zone(chunk));
    std::size_t offset = 0;
    const msgpack::object object =
        msgpack::unpack(*zone, size != 0 ? data : nullptr, size, offset, ReferenceInput, nullptr, limit);
    return msgpack::object_handle(object, std::move(zone));
}

} // namespace XqPlatform::Msgpack
