#pragma once

#include "XqBase/common/String.h"

#include <cstdint>
#include <span>

// Fields of a broadcast-wave description block ("bext", at least 338 bytes) held in memory, for
// callers that write one as a chunk. Any thread.
namespace Audio::Encode {

// The local date ("2026-03-07") into bytes 320-329 and time ("09:05:01") into 330-337; the time
// text is the value (empty, and nothing written, when the local time is unavailable).
XqCore::Private::String FillBextDateTime(std::span<std::uint8_t> block);
// Zeros bytes 256-287 and copies the text there, cut to 31 bytes without splitting a character.
void SetBextOriginator(std::span<std::uint8_t> block, const XqCore::Private::String& originator);

} // namespace Audio::Encode
