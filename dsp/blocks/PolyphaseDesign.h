#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// Kaiser-windowed sinc prototypes of L-phase interpolation filters and their polyphase split
// (L + 1 phases; the last lets a resampler interpolate between neighbouring phases).
// Set-up code: the designs allocate; pure otherwise, any thread.
namespace DSP {

struct PolyphaseDesignParams {
    std::uint32_t phases = 1;
    std::int32_t taps = 0;
    bool tapsGiven = false; // false: 16 * phases + 1 taps
    float cutoff = 1.0f;    // fraction of the input Nyquist frequency
    float kaiser = 12.0f;
};

struct PolyphasePhase {
    std::int32_t delay = 0;
    std::vector<float> taps;
};

struct PolyphaseFilter {
    PolyphaseFilter() = default;
    PolyphaseFilter(PolyphaseFilter&& other) noexcept
        : phases(other.phases), phaseList(std::move(other.phaseList)), delay(other.delay), tail(other.tail)
    {
        other.phaseList.clear();
    }
    PolyphaseFilter& operator=(PolyphaseFilter&& other) noexcept
    {
        phases = other.phases;
        phaseList = std::move(other.phaseList);
        other.phaseList.clear();
        delay = other.delay;
        tail = other.tail;
        return *this;
    }

    std::uint32_t phases = 0;
    std::vector<PolyphasePhase> phaseList;
    std::int32_t delay = 0;
    std::int32_t tail = 0;
};

PolyphaseFilter DesignPolyphaseFilter(const PolyphaseDesignParams& params);
// Sinc scaled so the taps sum to L, under a Kaiser window.
std::vector<float> DesignWindowedSincPrototype(std::uint32_t phases, std::int32_t taps, float cutoff,
                                               float kaiser);
// The sinc alone: no window, no scaling.
std::vector<float> DesignSincPrototype(std::uint32_t phases, std::int32_t taps, float cutoff);
// The centre is taps / 2 unless given; a negative centre counts as 0.
PolyphaseFilter SplitIntoPhases(std::uint32_t phases, const float* prototype, std::int32_t taps,
                                std::optional<std::int32_t> centre = std::nullopt);
// (centre div L, centre mod L)
std::pair<std::int32_t, std::int32_t> GetPolyphaseDelay(std::uint32_t phases, std::int32_t taps,
                                                        std::optional<std::int32_t> centre = std::nullopt);
std::int32_t GetPolyphaseTail(std::uint32_t phases, std::int32_t taps,
                              std::optional<std::int32_t> centre = std::nullopt);

} // namespace DSP
