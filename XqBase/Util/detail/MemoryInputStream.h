#pragma once

#include <cstdint>
#include <istream>
#include <span>
#include <streambuf>

namespace Util::detail {

// A read-only std::istream over bytes that stay owned by the caller.
class MemoryStreamBuf : public std::streambuf {
public:
    explicit MemoryStreamBuf(std::span<const uint8_t> bytes)
    {
        char* p = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
        setg(p, p, p + bytes.size());
    }
};

class MemoryInputStream : private MemoryStreamBuf, public std::istream {
public:
    explicit MemoryInputStream(std::span<const uint8_t> bytes)
        : MemoryStreamBuf(bytes), std::istream(static_cast<std::streambuf*>(this))
    {
    }
};

} // namespace Util::detail
