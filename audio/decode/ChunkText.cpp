/*
 * Turns a numeric chunk identifier and size into message text, with ChunkDescription building on
 * ChunkIdentifierText.
 */
#include "audio/decode/ChunkText.h"

namespace Audio::Decode {

using XqCore::Private::String;

String ChunkIdentifierText(std::uint32_t identifier)
{
    // Shifting takes the top byte first whatever the machine's byte order: 0x52494646 gives
    // "RIFF". The fifth element terminates the string.
    char text[5] = {static_cast<char>(identifier >> 24), static_cast<char>(identifier >> 16),
                    static_cast<char>(identifier >> 8), static_cast<char>(identifier), 0};
    return String(static_cast<const char*>(text));
}

String ChunkDescription(const std::optional<String>& prefix, std::uint32_t identifier, std::uint32_t size)
{
    if (prefix)
        return String("%1 - Chunk: %2 Size: %3 B")
            .Arg(*prefix)
            .Arg(ChunkIdentifierText(identifier))
            .ArgUInt(size);
    return String("Chunk: %2 Size: %3 B").Arg(ChunkIdentifierText(identifier)).ArgUInt(size);
}

} // namespace Audio::Decode
