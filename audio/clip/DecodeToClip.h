#pragma once

#include "XqBase/Util/FilePath.h"
#include "audio/clip/Clip.h"

#include <cstdint>

namespace Neuron {

// Why the temporary file could not be written: the system's error number, and the stream's
// length (at least the frames decoded before the failure) and layout, for the caller's reason.
struct TemporaryFileFailure {
    int error = 0;
    std::uint64_t frames = 0;
    std::uint32_t channels = 0;
    std::uint32_t sampleRate = 0;
};

struct DecodeToClipSettings {
    bool tryAifcDecoder = false;
    DecodeProgress* progress = nullptr;
    // Filled when the temporary file fails with an error of the system (no room on the disk).
    TemporaryFileFailure* temporaryFileFailure = nullptr;
};

// Makes a compressed file, or a split stereo pair (two mono files, left and right), readable by a
// clip: the audio is decoded and written as an RF64 WAVE file under a new name in the temporary
// folder (tempPath), and kind becomes 2 when that file is complete. A single WAV, AIFF or REX
// file is left alone (kind is its own, tempPath untouched). The first failure goes to the error
// stack. The caller owns the file written: a clip opened on it with removeSourceWhenDone set
// deletes it when the clip is destroyed. Runs wholly on the calling thread (a background task:
// it blocks on the disk and allocates its two block buffers once).
void DecodeToClip(ErrorStack& errors, const FilePath& leftPath, const FilePath& rightPath, FilePath& tempPath,
                  std::uint32_t& kind, bool& truncated, const DecodeToClipSettings& settings);

// Whether a split pair of this length and sample width fits the 32-bit sizes of its stereo file.
constexpr bool SplitPairFits(std::uint64_t frames, std::uint32_t bytesPerSample)
{
    return frames * bytesPerSample * 2 + 10000 < 4294967295ull;
}

} // namespace Neuron
