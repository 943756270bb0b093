#pragma once

#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"

#include <memory>
#include <utility>

// The axes the EQ widget tests place bands on: 20 Hz to 20 kHz on a log scale across, a decibel
// range down.
namespace EQTest {

inline std::shared_ptr<UI::FreqScale> MakeFrequencyScale(int width)
{
    auto scale = std::make_shared<UI::FreqScale>("f");
    scale->SetLimits({0.0f, 48000.0f});
    scale->SetScaleType(UI::FREQ_SCALE_LOG);
    scale->SetPixelExtent(width);
    scale->SetLaneCount(1);
    scale->SetRange({20.0f, 20000.0f});
    return scale;
}

inline std::shared_ptr<UI::MagScale> MakeMagnitudeScale(int height, std::pair<float, float> range)
{
    auto scale = std::make_shared<UI::MagScale>("m");
    scale->SetPixelExtent(height);
    scale->SetRange(range);
    return scale;
}

} // namespace EQTest
