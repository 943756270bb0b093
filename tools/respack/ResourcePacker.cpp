/*
 * Turns folders of files into one archive image in memory. CollectFolder appends a path and its
 * bytes for each file it accepts and can be called repeatedly on one vector; PackArchive then
 * sorts the whole set, fixes every offset and only then writes, because the directory at the front
 * holds the positions of the data behind it.
 */
#include "tools/respack/ResourcePacker.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>

namespace XqTools {
namespace {

constexpr std::size_t kAlignment = 32;

// Rounds up to a multiple of 32 and leaves exact multiples alone: 33 gives 64, 32 gives 32, 0
// gives 0.
std::size_t AlignUp(std::size_t value)
{
    return (value + kAlignment - 1) / kAlignment * kAlignment;
}

// Stores the low byte first whatever the host's byte order; `out` must already reach at + 4 bytes.
void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

bool PackArchive(std::vector<PackEntry> entries, std::vector<std::uint8_t>& out, std::string& error)
{
    std::sort(entries.begin(), entries.end(), [](const PackEntry& a, const PackEntry& b) {
        // std::string compares char, which may be signed: order by unsigned bytes.
        return std::lexicographical_compare(
            a.path.begin(), a.path.end(), b.path.begin(), b.path.end(),
            [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
    });
    std::size_t directorySize = 1; // terminator
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& path = entries[i].path;
        if (path.empty() || path.find('\0') != std::string::npos || path.front() == '/' ||
            path.find('\\') != std::string::npos) {
            error = "invalid archive path '" + path + "'";
            return false;
        }
        // Sorting has put equal paths side by side, so comparing with the previous entry finds
        // every duplicate.
        if (i > 0 && entries[i - 1].path == path) {
            error = "duplicate archive path '" + path + "'";
            return false;
        }
        // The path, its NUL, a 4-byte offset and a 4-byte size. An empty path would start with the
        // zero byte that marks the end of the directory.
        directorySize += path.size() + 9;
    }
    std::size_t total = AlignUp(directorySize);
    std::vector<std::size_t> offsets;
    offsets.reserve(entries.size());
    for (const auto& entry : entries) {
        offsets.push_back(total);
        total = AlignUp(total + entry.bytes.size());
    }
    // Tested before the casts below, so no offset or size is cut to 32 bits.
    if (total > std::numeric_limits<std::uint32_t>::max()) {
        error = "archive larger than 4 GiB";
        return false;
    }
    // The zero fill supplies each path's NUL, the terminator and all padding; the loop skips over
    // them.
    out.assign(total, 0);
    std::size_t at = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        std::copy(entry.path.begin(), entry.path.end(), out.begin() + at);
        at += entry.path.size() + 1;
        PutU32(out, at, static_cast<std::uint32_t>(offsets[i]));
        PutU32(out, at + 4, static_cast<std::uint32_t>(entry.bytes.size()));
        at += 8;
        std::copy(entry.bytes.begin(), entry.bytes.end(), out.begin() + offsets[i]);
    }
    return true;
}

bool CollectFolder(const std::filesystem::path& root, const std::vector<std::string>& excludeTopLevel,
                   std::vector<PackEntry>& entries, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        error = "not a folder: " + root.string();
        return false;
    }
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const auto name = it->path().filename().string();
        const bool topLevel = it.depth() == 0;
        if (!name.empty() && name.front() == '.') {
            // Skipping the folder's own entry is not enough: without this call the iterator would
            // still descend into it.
            if (it->is_directory())
                it.disable_recursion_pending();
            continue;
        }
        if (topLevel &&
            std::find(excludeTopLevel.begin(), excludeTopLevel.end(), name) != excludeTopLevel.end()) {
            if (it->is_directory())
                it.disable_recursion_pending();
            continue;
        }
        // is_regular_file follows links, so a link to a file needs the second test.
        if (!it->is_regular_file() || it->is_symlink())
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        if (!in) {
            error = "cannot read " + it->path().string();
            return false;
        }
        PackEntry entry;
        entry.path = it->path().lexically_relative(root).generic_string();
        entry.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (entry.bytes.empty())
            continue;
        entries.push_back(std::move(entry));
    }
    // A failed increment also ends the loop, so only `ec` tells an error from a finished walk.
    if (ec) {
        error = "cannot list " + root.string() + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace XqTools
