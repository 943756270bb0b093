#pragma once

#include "dsp/chain/AudioCache.h"
#include "dsp/chain/AudioCacheReader.h"
#include "tasks/CancelTaskStatus.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Referencing {

// The resource that holds the four-stem separation model.
inline constexpr std::string_view kFourStemModelName = "4stems.tflite";

// The vocal stem of the reader's audio, aligned frame for frame with it, in a new cache of the
// same rate and channel layout (in a temporary file where the disk has room, as the loaded audio):
// the four-stem separator with the vocals alone in its output, fed the whole audio and then its
// latency's worth of silence. On Cancel the frames made so far.
// Throws std::runtime_error when the model or a runner for it is missing (no stems can be had),
// std::invalid_argument for audio the separator cannot take, std::system_error when the stem's
// file could not be written.
// Threads: any one (a task worker); only reads the reader's cache. Allocates.
std::shared_ptr<Tavi::AudioCache> ExtractVocalStem(const Tavi::AudioCacheReader& reader,
                                                   const std::function<Tavi::CancelTaskStatus()>& cancelStatus);
std::shared_ptr<Tavi::AudioCache> ExtractVocalStem(std::shared_ptr<Tavi::AudioCacheReader> reader,
                                                   std::function<Tavi::CancelTaskStatus()> cancelStatus);

} // namespace Referencing
