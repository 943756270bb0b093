#pragma once

#include "PluginCore/AnalysisEnumerations.h"
#include "PluginCore/TargetCurve.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The target record: one complete description of a built-in or custom target. Plain values
// without locking; a record that several threads read is shared as a pointer to const.
namespace Plumbline {

struct LoudnessRange {
    float min = 1.0f; // min above max: an empty range
    float max = 0.0f;
    bool operator==(const LoudnessRange&) const = default;
};

struct VocalBalanceRange {
    float min = 0.0f;
    float max = 0.0f;
    bool operator==(const VocalBalanceRange&) const = default;
};

struct CorrelationProfile {
    float correlationLow = 0.0f;
    float correlationHigh = 0.0f;
    bool operator==(const CorrelationProfile&) const = default;
};

struct TargetUuid {
    std::array<std::uint8_t, 16> bytes{};
    bool operator==(const TargetUuid&) const = default;
};

} // namespace Plumbline

namespace Referencing {

// The number of the analysis that produced a record; the record carries any value unchecked.
// The built-in targets carry 0. Acapella: everything was measured on the vocal stem.
enum AnalysisMode : std::int32_t { FullMix = 0, Acapella = 1 };

// System-clock time in 100 ns ticks since 1970-01-01 00:00:00 UTC.
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
using TimePoint = std::chrono::time_point<std::chrono::system_clock, Ticks>;

struct ImagerTarget {
    std::array<float, 4> midSideRatios{}; // bass, low mids, high mids, treble
    bool operator==(const ImagerTarget&) const = default;
};

struct ReferenceMetadata {
    std::string analyzer; // UTF-8, may be empty
    std::optional<TimePoint> created;
    std::optional<bool> pellmarFavorited;
    bool operator==(const ReferenceMetadata&) const = default;
};

// Member order is the order of the keys in the encoding.
struct ReferenceData {
    std::optional<Plumbline::TargetCurve> targetCurve;
    std::optional<InstrumentClass> detectedInstrument;
    std::optional<GenreClass> detectedGenre;
    std::optional<std::array<float, 4>> impactTarget; // bass, low mids, high mids, treble
    std::optional<float> loudnessTarget;              // LUFS
    std::optional<Plumbline::LoudnessRange> loudnessPSRRange;
    std::optional<ImagerTarget> imagerTarget;
    std::optional<Plumbline::CorrelationProfile> correlationProfile;
    std::optional<Plumbline::VocalBalanceRange> vocalBalanceRange;
    std::optional<bool> useGenreForStabilizerTarget;
    std::optional<Plumbline::TargetUuid> uuid;
    std::optional<ReferenceMetadata> metadata;
    AnalysisMode analysisMode{};
    bool operator==(const ReferenceData&) const = default;
};

// A record that several holders (and threads) share unchanged: one allocation, never modified.
using SharedReferenceData = std::shared_ptr<const ReferenceData>;

inline SharedReferenceData MakeSharedReferenceData(const ReferenceData& record)
{
    return std::make_shared<const ReferenceData>(record);
}

} // namespace Referencing
