#pragma once

#include "audio/decode/Stream.h"
#include "audio/encode/EncodeError.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Audio::Encode {

// An audio file writer: constructed from a path and a format without touching the file; Open
// writes the header, sample writes append frames, markers and chunks go where the calls put them,
// Close finishes the file. One thread at a time; steady writes of one block size allocate nothing.
class Stream {
public:
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    virtual int GetType() const = 0;
    virtual String GetPath() const = 0;
    virtual WaveFormat GetFormat() const = 0;
    virtual EncodeResult Open() = 0;
    // One array per channel.
    virtual EncodeResult WriteFloat(std::uint32_t frames, const float* const* channels) = 0;
    virtual EncodeResult WriteFloatInterleaved(std::uint32_t frames, const float* samples) = 0;
    // Frames already in the file's sample format.
    virtual EncodeResult WriteRawInterleaved(std::uint32_t frames, const std::uint8_t* bytes) = 0;
    virtual EncodeResult WriteMarkers(const std::vector<Marker>& /*markers*/) { return XqCore::success(); }
    // Identifiers are four-character codes with the first character most significant.
    virtual EncodeResult WriteChunk(std::int32_t /*identifier*/, const std::uint8_t* /*data*/,
                                    std::uint32_t /*size*/)
    {
        return XqCore::success();
    }
    virtual EncodeResult WriteChunk(std::int32_t identifier, std::span<const std::uint8_t> bytes)
    {
        return WriteChunk(identifier, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    virtual EncodeResult WriteRawChunk(std::int32_t identifier, std::span<const std::uint8_t> bytes)
    {
        return WriteRawChunk(identifier, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    virtual EncodeResult WriteRawChunk(std::int32_t /*identifier*/, const std::uint8_t* /*data*/,
                                       std::uint32_t /*size*/)
    {
        return XqCore::success();
    }
    virtual EncodeResult Close() = 0;
    virtual ~Stream() = default;
};

} // namespace Audio::Encode
