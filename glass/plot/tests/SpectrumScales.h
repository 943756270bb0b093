#pragma once

#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"

#include <memory>
#include <utility>

namespace PlotTest {

// The three scales a spectrum view shares with its owner: 20 Hz to 20 kHz of a full range from
// 0 Hz under the given warp in one lane, the spectra's decibels and the grid's ±24 dB.
struct SpectrumScales {
    explicit SpectrumScales(int freqType, std::pair<float, float> spectrumRange = {-100.0f, 0.0f})
    {
        freq->SetLimits({0.0f, 20000.0f});
        freq->SetRange({20.0f, 20000.0f}, true);
        freq->SetScaleType(freqType);
        freq->SetLaneCount(1);
        mag->SetScaleType(UI::MagScaleDecibel);
        mag->SetRange(spectrumRange, true);
        gridMag->SetScaleType(UI::MagScaleDecibel);
        gridMag->SetRange({-24.0f, 24.0f}, true);
    }

    std::shared_ptr<UI::FreqScale> freq = std::make_shared<UI::FreqScale>(XqCore::Private::String("f"));
    std::shared_ptr<UI::MagScale> mag = std::make_shared<UI::MagScale>(XqCore::Private::String("m"));
    std::shared_ptr<UI::MagScale> gridMag = std::make_shared<UI::MagScale>(XqCore::Private::String("g"));
};

} // namespace PlotTest
