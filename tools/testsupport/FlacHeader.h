#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace XqTest {

// Rewrites the 36-bit total-samples field of a FLAC file's STREAMINFO block, the first metadata
// block as encoders write it; false when the file cannot be rewritten.
inline bool SetFlacTotalSamples(const std::string& path, std::uint64_t total)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    char fields[5];
    file.seekg(8 + 13);
    file.read(fields, 5);
    fields[0] = static_cast<char>((fields[0] & 0xF0) | ((total >> 32) & 0x0F));
    for (int i = 0; i < 4; ++i)
        fields[1 + i] = static_cast<char>(total >> (24 - 8 * i));
    file.seekp(8 + 13);
    file.write(fields, 5);
    return static_cast<bool>(file);
}

} // namespace XqTest
