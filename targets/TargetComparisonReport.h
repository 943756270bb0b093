#pragma once

#include "targets/ReferenceData.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <optional>

namespace Referencing {

// How a measured record compares with a target, as the assistant's page shows it: the broad energy
// bands, up to `maxDetailBins` curve bins, and, where the measured record holds them, the per-band
// dynamics and stereo image and the loudness, each with the target's values, the verdict and the
// size of the deviation where the target record (null for a built-in target) holds them. The empty
// object when either curve is missing or their band lists differ in length. Keys come out sorted.
// Threads: any; pure.
nlohmann::json MakeTargetComparisonJson(const ReferenceData& measured,
                                        const std::optional<Plumbline::TargetCurve>& targetCurve,
                                        std::shared_ptr<const ReferenceData> targetRecord, std::size_t maxDetailBins);

} // namespace Referencing
