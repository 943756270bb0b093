#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// CRC-16/ARC: reflected polynomial 0xA001, initial value 0, no final inversion. The table is a
// compile-time constant, so any thread may use these at any time.
namespace Util {

const std::array<std::uint16_t, 256>& Crc16Table();
std::uint16_t Crc16Update(std::uint16_t crc, std::uint8_t byte);
std::uint16_t Crc16Update(std::uint16_t crc, const void* bytes, std::size_t count);
// From 0 over the bytes; 0 for a null buffer.
std::uint16_t Crc16(const void* bytes, std::size_t count);

} // namespace Util
