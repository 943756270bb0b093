#pragma once

#include "audio/decode/Stream.h"

#include <cstdint>
#include <memory>

namespace Audio::Decode {

// A decoder stream that opened, with its format.
struct OpenedStream {
    std::shared_ptr<Stream> stream;
    WaveFormat format;
};

// Identifies a file by its first bytes (at most 2048 are read), then by what the platform's media
// decoders accept, then by its extension, then by which decoder opens it. True when identified:
// `kind` is its DecoderKind and `isCompressed` IsCompressedKind of it. Files shorter than 12 bytes
// and unreadable files are not identified; file errors are not passed on.
// tryAifcDecoder lets an AIFC file count as AIFF when the AIFF decoder opens it.
// Any thread; each call works on its own (platform probes may load libraries once per process).
bool OpenDecoder(const FilePath& path, bool& isCompressed, std::uint32_t& kind, bool tryAifcDecoder);
// The same, with the DecoderKind, or why the file was not identified (its file error, such as
// "Not a regular file", or what is wrong with its content).
DecodeResult<std::uint32_t> IdentifyDecoder(const FilePath& path, bool tryAifcDecoder);

// A new un-opened decoder of the kind, or empty for a kind without one.
std::shared_ptr<Stream> MakeDecoder(const FilePath& path, std::uint32_t kind);

// The un-opened decoder of the identified kind (AIFC allowed), or empty.
std::shared_ptr<Stream> CreateDecoder(const FilePath& path);

// Opens the identified decoder and, when that fails, every kind in turn. When none opens: the
// identified decoder's error, or "Invalid file" when nothing identified the file. A file that does
// not open as a regular file gives its file error at once.
DecodeResult<OpenedStream> OpenDecoderWithFallback(const FilePath& path);

} // namespace Audio::Decode
