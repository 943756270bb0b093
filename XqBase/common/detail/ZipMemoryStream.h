#pragma once

#include <cstdint>

namespace Util::detail {

// One stream that the zip library opens over an archive held in memory; the reader's input
// callbacks forward to it. The bytes are not copied.
class ZipMemoryStream {
public:
    ZipMemoryStream(std::uint32_t size, const std::uint8_t* data) : m_size(data ? size : 0), m_data(data) {}

    // Up to n bytes from the position; 0 at the end.
    unsigned long Read(void* buffer, unsigned long n);
    // origin 0: from the start, 1: from the position, 2: back from the end. -1 (position kept)
    // for another origin or a target beyond the end; else 0.
    long Seek(unsigned long offset, int origin);
    long Tell() const { return static_cast<long>(m_position); }
    bool Failed() const { return m_error != 0; }

private:
    std::uint32_t m_size;
    const std::uint8_t* m_data;
    std::uint32_t m_position = 0;
    std::uint8_t m_error = 0; // never set: memory does not fail
};

} // namespace Util::detail
