#pragma once

#include "controller/KeyValueCoding.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/chain/OnnxRuntimeLocation.h"
#include "dsp/chain/Transform.h"
#include "dsp/chain/tests/ChainFixture.h"
#include "dsp/host/MeterSet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

namespace ChainTest {

// A comb of tones on every third bin of a 2048-point FFT, falling 3 dB an octave, peak 0.5: it
// repeats every 2048 samples and no Hann-windowed bin of a 2048- or 4096-point FFT sees two
// tones, so every analysis frame, wherever it starts, has the same magnitudes.
inline std::vector<float> PeriodicComb()
{
    std::vector<double> x(2048, 0.0);
    std::uint32_t seed = 7;
    for (int m = 1; m <= 340; ++m) {
        seed = seed * 1664525u + 1013904223u;
        const double phase = 2.0 * std::numbers::pi * static_cast<double>(seed >> 8) / 16777216.0;
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] += std::sin(2.0 * std::numbers::pi * 3.0 * m * static_cast<double>(i) / 2048.0 + phase) /
                    std::sqrt(static_cast<double>(m));
    }
    double peak = 0.0;
    for (double v : x)
        peak = std::max(peak, std::abs(v));
    std::vector<float> out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        out[i] = static_cast<float>(0.5 * x[i] / peak);
    return out;
}

// The plug-in's chain on a fake plug-in at a sample rate, without the optional ML runtime;
// MeterNode() is what a frame's value tree holds under "meter".
struct StreamingChain {
    FakePlugin plugin;
    std::unique_ptr<DSP::Transform> transform;

    explicit StreamingChain(float rate = 48000.0f)
    {
        DSP::SetOnnxRuntimeLibraryPath("");
        plugin.rate = rate;
        plugin.host.SetInSetupState(true);
        transform = std::make_unique<DSP::Transform>(&plugin);
        plugin.host.SetInSetupState(false);
    }
    Controller::KVCAny MeterNode() const
    {
        return Controller::KVCAny(static_cast<Controller::KVCObject*>(transform->GetDSPSet()->GetMeterSet()));
    }
};

// Processes `blocks` stereo blocks of `frames` samples (both channels the periodic `signal`)
// through the transform as the host's audio thread would, services the command queues after each
// and then calls afterBlock(), as a UI animation frame would run between blocks.
template <class F>
void StreamBlocks(StreamingChain& chain, const std::vector<float>& signal, int frames, int blocks, F afterBlock)
{
    FakePlugin& plugin = chain.plugin;
    DSP::Transform& transform = *chain.transform;
    std::size_t position = 0;
    for (int block = 0; block < blocks; ++block) {
        std::vector<float> left(static_cast<std::size_t>(frames));
        for (float& v : left)
            v = signal[position++ % signal.size()];
        std::vector<float> right = left;
        float* channels[2] = {left.data(), right.data()};
        {
            DSP::ProcessCallScope call(plugin.host, nullptr);
            transform.ProcessSubBlock(frames, channels);
        }
        transform.GetDSPSet()->ServiceCommandQueues();
        afterBlock();
    }
}

} // namespace ChainTest
