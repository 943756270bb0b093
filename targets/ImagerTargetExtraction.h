#pragma once

#include "dsp/chain/AudioCacheReader.h"
#include "targets/ReferenceData.h"
#include "tasks/CancelTaskStatus.h"

#include <functional>

namespace Referencing {

// The mid-to-side level ratio of a reference in four bands (below 120 Hz, 120-2000 Hz,
// 2000-10000 Hz, above 10000 Hz), each within [0.001, 1000]; large means narrow. Mono gives 1000
// everywhere without reading audio; a reference shorter than 8 s is measured over 8 s of its
// audio repeated. Cancelled before the first block: {1, 0, 0, 0}. The length of `reader` is not
// used, only its cache.
// Threads: any one (a task worker); only reads the cache. Allocates its crossover and scratch.
ImagerTarget ExtractImagerTarget(const Tavi::AudioCacheReader& reader,
                                 const std::function<Tavi::CancelTaskStatus()>& cancelStatus);

} // namespace Referencing
