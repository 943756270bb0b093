#pragma once

#include "dsp/chain/AudioCacheReader.h"
#include "dsp/meters/SpectrumStatisticsAnalyzer.h"
#include "targets/ReferenceData.h"
#include "tasks/CancelTaskStatus.h"

#include <functional>
#include <optional>

namespace Plumbline {

// The target curve of accumulated spectral statistics, field for field.
TargetCurve ToTargetCurve(const DSP::SpectrumStatistics& statistics);

// The spectral curve of a reference: the mean of its channels, resampled to 44100 Hz where needed,
// over at least two seconds (shorter audio repeats). None when fewer than 10 non-silent spectrum
// frames were counted, also after a cancellation, or when the rate cannot be converted; after
// Cancel the frames counted so far still make a curve. Only the reader's cache is used, not its
// length.
// Threads: any one (a task worker); only reads the cache. Allocates its analyzer and buffers.
std::optional<TargetCurve> ExtractSpectralCurve(const Tavi::AudioCacheReader& reader,
                                                const std::function<Tavi::CancelTaskStatus()>& cancelStatus);

} // namespace Plumbline
