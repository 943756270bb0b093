#pragma once

#include "XqBase/Util/Dictionary.h"
#include "XqBase/common/String.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace PluginCore {

// The plug-in's saved state as the host stores it: a little-endian u32 with the length of the
// state text, then that text compressed as one zlib stream (default level, 15-bit window, memory
// level 8). The text is the state tree in typed JSON form. A chunk is outside input: its size and
// announced length are checked before anything is allocated.
// Stateless; any thread (never the audio thread: everything here allocates).
class StateChunk {
public:
    // Longest state text a chunk may announce. The real state is a few tens of kilobytes.
    static constexpr std::uint32_t kMaxTextBytes = 64u * 1024u * 1024u;
    static constexpr std::uint32_t kHeaderBytes = 4;

    // The state tree as text and back; nothing for a text that is no typed dictionary.
    static XqCore::Private::String Serialize(const Util::Dictionary& tree);
    static std::optional<Util::Dictionary> Parse(std::span<const std::uint8_t> text);

    // The zlib stream of the text, in a buffer of zlib's worst-case bound; empty when zlib fails
    // or the text is longer than a chunk may announce.
    static std::vector<std::uint8_t> Compress(std::string_view text);
    // 4 + compressed length. A text that cannot be compressed measures as the 4-byte header
    // alone, never 0: a host module takes 0 for an empty state and would store it over its copy,
    // whereas the save into 4 bytes fails.
    static std::uint32_t GetSize(std::string_view text);
    // Writes the chunk into the buffer; true only when it fills the buffer exactly. A text that
    // cannot be compressed writes nothing and fails, so the host keeps its previous copy.
    static bool Write(std::string_view text, std::span<std::uint8_t> buffer);

    // The inflated text: at least 4 bytes, an announced length within kMaxTextBytes, a zlib stream
    // that ends inside the announced length. Bytes after the end of the stream are ignored. The
    // result holds only the bytes that were inflated (it may be shorter than announced).
    static std::optional<std::vector<std::uint8_t>> Inflate(std::span<const std::uint8_t> chunk);
};

} // namespace PluginCore
