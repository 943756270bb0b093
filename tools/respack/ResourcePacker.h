#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace XqTools {

struct PackEntry {
    std::string path; // archive path: relative, '/'-separated
    std::vector<std::uint8_t> bytes;
};

// Writes the archive in the shipped form: entries sorted by path in ascending byte order, data
// blocks in directory order on 32-byte boundaries, gaps and the tail zero-filled. The entries must
// have distinct, non-empty paths without NUL; returns false (with `error` set) otherwise or when the
// archive would not fit 32-bit offsets.
bool PackArchive(std::vector<PackEntry> entries, std::vector<std::uint8_t>& out, std::string& error);

// Collects every regular file below `root` (symbolic links are not followed), skipping names that
// begin with '.' and top-level names listed in `excludeTopLevel`; empty files are skipped too
// (the archive holds no entry of size 0).
bool CollectFolder(const std::filesystem::path& root, const std::vector<std::string>& excludeTopLevel,
                   std::vector<PackEntry>& entries, std::string& error);

} // namespace XqTools
