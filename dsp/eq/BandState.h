#pragma once

#include "dsp/eq/ShapeMappings.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace DSP::Shared::EqualizerIIR {

// The element-side values of one band. Every field is read and written atomically on its own, so
// a reader may see part of an update before the rest; the audio thread and the dispatcher's poll
// share them without a lock.
struct BandState {
    std::atomic<bool> enabled{false};
    std::atomic<std::uint32_t> shape{kBell};
    std::atomic<float> frequency{1000.0f};
    std::atomic<float> gain{0.0f};
    std::atomic<float> q{0.707f};
    std::atomic<bool> saturationEnabled{false};
    std::atomic<float> saturationAmount{0.0f};
    std::atomic<float> saturationAsymmetry{0.0f};

    BandState() = default;
    BandState(bool enabledValue, std::uint32_t shapeValue, float frequencyValue, float gainValue,
              float qValue, bool saturationEnabledValue, float saturationAmountValue,
              float saturationAsymmetryValue);
    BandState(const BandState& other) { *this = other; }
    BandState& operator=(const BandState& other);
};

// Construction options of the IIR equalizer element.
struct EqualizerConfig {
    std::uint32_t bandCount = 8;
    QRange defaultQRange = kDefaultQRange;
    // Used only when it holds exactly bandCount entries.
    std::vector<QRange> perBandQRanges;
    value_range<float> gainRange{-30.0f, 15.0f};
    value_range<float> frequencyRange{20.0f, 20000.0f};
    // "Band %1 Shape" posts band changes of its own from the UI side.
    bool shapeCommands = false;
    // Non-zero: the shelves take Q as their slope directly.
    std::int32_t shelfQDirect = 1;
};

// The two global percentages; 100 and 100 leave every band as designed.
struct GlobalDesignValues {
    float boostFlattenGain = 100.0f;
    float narrowWidenQ = 100.0f;
};

} // namespace DSP::Shared::EqualizerIIR
