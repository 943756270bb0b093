#pragma once

#include "PluginCore/ViewEnumerations.h"
#include "XqBase/Util/Expected.h"
#include "XqBase/Util/FilePath.h"
#include "audio/clip/Clip.h"
#include "dsp/chain/AudioCache.h"
#include "targets/ReferenceError.h"
#include "tasks/CancelTaskStatus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// Turns a reference audio file into an audio cache for the analysis: compressed formats go
// through a temporary WAV file, which is deleted again once the audio is copied. The cache keeps
// its samples in a private temporary file (in memory only where no disk room can be had), so that
// a long file takes little memory.
// Threads: any one (a task worker); blocks on the disk and allocates.
namespace Referencing {

struct LoadReferenceAudioOptions {
    std::optional<float> maxSeconds; // longest stretch kept
    std::optional<float> minSeconds; // shortest file accepted
    PeakSelectionMode mode = PeakSelectionMode::First;
};

// Inclusive frame range [first, last]; empty when last < first.
struct FrameSelection {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::uint64_t FrameCount() const { return last >= first ? last - first + 1 : 0; }
};

// The window of `windowFrames` frames ending where the smoothed envelope peaks (the latest such
// frame), moved to the start when it would begin before it. The whole clip when it is not longer
// than the window; nothing for an empty or all-zero clip or on Cancel (asked once per block).
std::optional<FrameSelection> SelectLoudestWindow(Neuron::EditList::Reader& reader, Neuron::Clip& clip,
                                                  std::uint32_t windowFrames,
                                                  const std::function<Tavi::CancelTaskStatus()>& cancelStatus);

// On Cancel (asked once per 1024-frame block) the cache holds the frames copied so far. A cache
// without frames is never returned: that is a LoadError. Only frames a decoder delivered are kept;
// a file whose header declares none, or whose decoder delivers none, holds no audio to decode.
XqCore::expected<std::shared_ptr<const Tavi::AudioCache>, ReferenceError>
LoadReferenceAudio(FilePath path, const LoadReferenceAudioOptions& options,
                   const std::function<Tavi::CancelTaskStatus()>& cancelStatus);

} // namespace Referencing
