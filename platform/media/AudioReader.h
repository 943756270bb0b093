#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Compressed audio files through FFmpeg (libavformat, libavcodec, libswresample), loaded on first
// use (MediaRuntime.h). Only the file protocol is allowed and only the audio demuxers of
// kAudioDemuxers; a file counts as readable only when it holds an audio stream with a decoder that
// opens. Nothing is printed.
// One thread at a time per object; objects are independent. Opening and decoding allocate.
namespace XqPlatform::Media {

// The demuxers that may read a file: containers of audio, nothing that opens other files or
// addresses (no playlists, no concatenation lists, no image or network formats).
extern const char* const kAudioDemuxers;

// The whitelisted demuxer whose probe recognises the first bytes of a file ("asf", "mp3", ...);
// empty when none does or the libraries cannot be loaded.
std::string ProbeContainer(std::span<const std::uint8_t> header);

// The file name of the codec library under the layer as GetRuntimeLibraries names it (for the
// callers that load it by name) and one function it exports.
std::string RuntimeLibraryName();
const char* RuntimeEntryPoint();

struct StreamInfo {
    std::uint32_t channels = 0;
    std::uint32_t sampleRate = 0;
    // From the container's header; a hint only (-1 when it gives none).
    std::int64_t declaredFrames = -1;
    std::string container; // the demuxer's name
    std::string codec;     // the decoder's name
};

class AudioReader {
public:
    enum class Status {
        Frames, // frames were delivered
        End,    // the stream ended where it should
        Failed, // reading stopped early or met damaged data (the stream is truncated); see LastError
    };

    struct OpenError {
        // Runtime: the libraries themselves cannot be loaded; nothing of the file was read.
        enum Kind { File, NoAudio, Decoder, Runtime } kind = File;
        int code = 0; // the library's error number, 0 when it gave none
        std::string text;
    };
    // Null with the reason in `error` when the file cannot be read as audio.
    static std::unique_ptr<AudioReader> Open(const std::string& path, OpenError& error);
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    const StreamInfo& Info() const;
    // Up to maxFrames interleaved float frames at the position; `frames` tells how many, fewer
    // only where the stream ends. Frames only with frames > 0; End and Failed deliver what was
    // left before them.
    Status Read(float* destination, std::uint32_t maxFrames, std::uint32_t& frames);
    // The frame the next read delivers (frames decoded since the start).
    std::uint64_t Position() const;
    // Frames decoded past the position, decoding on as far as the next frame when there are none:
    // 0 only where the stream ends (a read there tells End or Failed).
    std::uint64_t Ahead();
    // Frame-exact: the next read starts with the frame that reading from the start would give at
    // that index. False (position unchanged or at the end) when the stream ends before it.
    bool SeekToFrame(std::uint64_t frame);
    const std::string& LastError() const;

private:
    struct Impl;
    explicit AudioReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace XqPlatform::Media
