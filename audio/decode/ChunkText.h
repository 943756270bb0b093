#pragma once

#include "XqBase/common/String.h"

#include <cstdint>
#include <optional>

// Chunk identifiers (four characters read as a big-endian number) as text for messages.
// Pure functions: any thread.
namespace Audio::Decode {

// The four characters, most significant first, up to the first zero byte.
XqCore::Private::String ChunkIdentifierText(std::uint32_t identifier);

// "[prefix - ]Chunk: <identifier> Size: <size> B"
XqCore::Private::String ChunkDescription(const std::optional<XqCore::Private::String>& prefix,
                                         std::uint32_t identifier, std::uint32_t size);

} // namespace Audio::Decode
