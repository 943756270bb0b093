#pragma once

#include "XqBase/common/String.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Util::detail {

// Reads the entries of a zip archive held in memory, in central-directory order (folder entries are
// not listed). The bytes are not copied and must outlive the reader. One thread at a time.
class NpzZipReader {
public:
    NpzZipReader();
    ~NpzZipReader();
    NpzZipReader(const NpzZipReader&) = delete;
    NpzZipReader& operator=(const NpzZipReader&) = delete;

    // False when the data is no zip archive or its directory cannot be listed.
    bool Open(std::span<const uint8_t> bytes);
    const std::vector<XqCore::Private::String>& GetEntryPaths() const { return m_paths; }
    // The uncompressed bytes of entry `index`; false for a damaged entry (short data, CRC mismatch) or one
    // larger than `maxSize`.
    bool ReadEntry(std::size_t index, std::vector<uint8_t>& out, std::size_t maxSize) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::vector<XqCore::Private::String> m_paths;
};

} // namespace Util::detail
