#pragma once

#include "dsp/chain/AudioCacheReader.h"
#include "tasks/CancelTaskStatus.h"

#include <array>
#include <functional>

namespace Referencing {

// The punch of a reference in four bands (below 120 Hz, 120-2000 Hz, 2000-10000 Hz, above
// 10000 Hz): the spread of ln(fast / slow envelope) per band, learned over each whole 8 s segment
// and averaged over the segments; the frames after the last whole segment are not used. A
// reference shorter than 8 s is measured once over 8 s of its audio repeated. A segment that
// learns nothing (cancelled) counts as 1 in every band. Only the reader's cache is used.
// Threads: any one (a task worker); only reads the cache. Allocates its filters once per call.
std::array<float, 4> ExtractImpactTarget(const Tavi::AudioCacheReader& reader,
                                         const std::function<Tavi::CancelTaskStatus()>& cancelStatus);

} // namespace Referencing
