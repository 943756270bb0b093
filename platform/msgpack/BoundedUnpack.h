#pragma once

#include <msgpack.hpp>

#include <cstddef>

namespace XqPlatform::Msgpack {

// The deepest nesting of containers that bounded unpacking accepts.
inline constexpr std::size_t kMaxDepth = 64;

// Unpacks the first value of the bytes; later bytes are ignored. No container may announce more
// elements than there are bytes, and nesting stops at kMaxDepth, so a short header cannot make it
// allocate much. str, bin and ext objects point into the input, which the caller keeps alive and
// unchanged while it reads the value. Throws msgpack's parse, insufficient-bytes and size errors,
// std::bad_alloc. Any thread.
msgpack::object_handle UnpackBounded(const char* data, std::size_t size);

} // namespace XqPlatform::Msgpack
