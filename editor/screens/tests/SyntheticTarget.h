#pragma once

#include "PluginCore/TargetCurve.h"

#include <algorithm>
#include <cmath>

namespace BandMeterTest {

// The target every built-in one is shaped like: 2049 points k * 44100 / 4096 Hz, a tilt of about
// 3 dB an octave with wavy bounds 5 dB either side, and the four bands of the built-in targets.
inline Plumbline::TargetCurve SyntheticTarget()
{
    Plumbline::TargetCurve t;
    for (int k = 0; k <= 2048; ++k) {
        const float f = static_cast<float>(k * 44100.0 / 4096.0);
        const float level = -50.0f - 3.2f * std::log2(std::max(f, 20.0f) / 250.0f);
        t.frequencies.push_back(f);
        t.magnitudesSmoothed.push_back(level);
        t.magnitudesLow.push_back(level - 5.0f - 2.0f * std::sin(static_cast<float>(k) / 90.0f));
        t.magnitudesHigh.push_back(level + 5.0f);
    }
    t.energyBounds = {{{0.0f, 250.0f}, {0.3f, 0.9f}},
                      {{250.0f, 2000.0f}, {0.1f, 0.5f}},
                      {{2000.0f, 8000.0f}, {0.02f, 0.2f}},
                      {{8000.0f, 22500.0f}, {0.1f, 0.6f}}};
    return t;
}

} // namespace BandMeterTest
