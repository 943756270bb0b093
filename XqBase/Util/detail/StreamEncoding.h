#pragma once

#include "XqBase/Util/DataStream.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Util::detail {

// Reverses `n` bytes in place.
inline void ReverseBytes(unsigned char* bytes, std::size_t n)
{
    for (std::size_t i = 0; i < n / 2; ++i) {
        const unsigned char t = bytes[i];
        bytes[i] = bytes[n - 1 - i];
        bytes[n - 1 - i] = t;
    }
}

// Stream width of a value type: long and unsigned long are 4 bytes on every platform.
template <typename T> constexpr std::size_t StreamWidth()
{
    if constexpr (std::is_same_v<T, long> || std::is_same_v<T, unsigned long>) {
        return 4;
    } else {
        return sizeof(T);
    }
}

// Whether the value survives its stream width: a long wider than 4 bytes must fit in 32 bits.
template <typename T> constexpr bool FitsStreamWidth(T value)
{
    if constexpr (StreamWidth<T>() < sizeof(T)) {
        if constexpr (std::is_signed_v<T>) {
            return value >= INT32_MIN && value <= INT32_MAX;
        } else {
            return value <= UINT32_MAX;
        }
    } else {
        (void)value;
        return true;
    }
}

inline constexpr const char* kOutOfRange = "the value does not fit in 4 bytes";

// The stream bytes of a value (little-endian, reversed when asked).
template <typename T> inline void Encode(T value, unsigned char* out, bool reversed)
{
    constexpr std::size_t n = StreamWidth<T>();
    if constexpr (std::is_same_v<T, bool>) {
        out[0] = value ? 1 : 0;
        return;
    } else if constexpr (n < sizeof(T)) {
        using Narrow = std::conditional_t<std::is_signed_v<T>, int32_t, uint32_t>;
        const Narrow narrow = static_cast<Narrow>(value);
        std::memcpy(out, &narrow, n);
    } else {
        std::memcpy(out, &value, n);
    }
    if (reversed && n > 1) {
        ReverseBytes(out, n);
    }
}

template <typename T> inline T Decode(const unsigned char* in, bool reversed)
{
    constexpr std::size_t n = StreamWidth<T>();
    unsigned char bytes[8];
    std::memcpy(bytes, in, n);
    if (reversed && n > 1) {
        ReverseBytes(bytes, n);
    }
    if constexpr (std::is_same_v<T, bool>) {
        return bytes[0] != 0;
    } else if constexpr (n < sizeof(T)) {
        using Narrow = std::conditional_t<std::is_signed_v<T>, int32_t, uint32_t>;
        Narrow narrow;
        std::memcpy(&narrow, bytes, n);
        return static_cast<T>(narrow);
    } else {
        T value;
        std::memcpy(&value, bytes, n);
        return value;
    }
}

// The text of a value in a stream message: decimal for integers, the character for char, the text
// type's default numeric form for floating values.
template <typename T> inline XqCore::Private::String ValueText(T value)
{
    using XqCore::Private::String;
    if constexpr (std::is_same_v<T, char>) {
        return String().ArgChar(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        return String().ArgInt(value ? 1 : 0);
    } else if constexpr (std::is_same_v<T, float>) {
        return String().ArgFloat(value);
    } else if constexpr (std::is_same_v<T, double>) {
        return String().ArgDouble(value);
    } else if constexpr (std::is_signed_v<T>) {
        return String().ArgInt64(static_cast<long long>(value));
    } else {
        return String().ArgUInt64(static_cast<unsigned long long>(value));
    }
}

// Builds the exception with errno as read now and the throw site, and throws it.
[[noreturn]] inline void ThrowDataStreamIO(XqCore::Private::String message, const char* sourceFile,
                                           int32_t line)
{
    const uint32_t code = static_cast<uint32_t>(errno);
    Util::Exception::DataStreamIO error(std::move(message));
    error.SetThrowSite(sourceFile, line, code);
    throw error;
}

} // namespace Util::detail
