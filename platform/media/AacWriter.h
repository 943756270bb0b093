#pragma once

#include <cstdint>
#include <memory>
#include <string>

// AAC in an MPEG-4 file through FFmpeg's encoder and muxer, written through the file protocol only.
// One thread at a time per object; writing allocates while the encoder buffers frames.
namespace XqPlatform::Media {

class AacWriter {
public:
    // Null with the reason in `error` when the encoder or the file cannot be set up. The file is
    // created or truncated.
    static std::unique_ptr<AacWriter> Create(const std::string& path, std::uint32_t sampleRate,
                                             std::uint32_t channels, std::uint32_t bitRate,
                                             std::string& error);
    ~AacWriter();
    AacWriter(const AacWriter&) = delete;
    AacWriter& operator=(const AacWriter&) = delete;

    // Interleaved float frames; false once encoding or writing failed.
    bool Write(const float* interleaved, std::uint32_t frames);
    // Encodes what is buffered, writes the file's index and closes it. False on failure.
    bool Finish();

private:
    struct Impl;
    explicit AacWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace XqPlatform::Media
