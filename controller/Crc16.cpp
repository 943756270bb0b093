/*
 * Computes a 16-bit checksum byte by byte from a table built at compile time. The buffer overload
 * feeds its bytes through the single-byte one; the running value goes in and comes back, so data
 * may arrive in pieces.
 */
#include "controller/Crc16.h"

namespace Util {
namespace {

constexpr std::array<std::uint16_t, 256> MakeTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t crc = static_cast<std::uint16_t>(i);
        // One step per bit, applying the polynomial whenever a 1 is shifted out: 128 reaches 1
        // after seven steps, and the eighth gives 0xA001.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kTable = MakeTable();
static_assert(kTable[1] == 0xC0C1 && kTable[128] == 0xA001);

} // namespace

const std::array<std::uint16_t, 256>& Crc16Table()
{
    return kTable;
}

std::uint16_t Crc16Update(std::uint16_t crc, std::uint8_t byte)
{
    return static_cast<std::uint16_t>((crc >> 8) ^ kTable[(crc ^ byte) & 0xFF]);
}

std::uint16_t Crc16Update(std::uint16_t crc, const void* bytes, std::size_t count)
{
    // A null buffer leaves the running value unchanged, whatever the count.
    if (!bytes)
        return crc;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    for (std::size_t i = 0; i < count; ++i)
        crc = Crc16Update(crc, p[i]);
    return crc;
}

std::uint16_t Crc16(const void* bytes, std::size_t count)
{
    return Crc16Update(0, bytes, count);
}

} // namespace Util
