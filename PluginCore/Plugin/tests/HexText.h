#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace PluginTest {

// The bytes of the elements as lower-case hexadecimal, for handing records to Python on stdin.
template <class T> std::string Hex(const std::vector<T>& items)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(items.data());
    for (std::size_t i = 0; i < items.size() * sizeof(T); ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

} // namespace PluginTest
