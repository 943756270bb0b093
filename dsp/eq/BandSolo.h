#pragma once

#include "dsp/element/ElementDispatcher.h"

#include <cstdint>
#include <memory>
#include <optional>

// "Plumb Line Band Solo": lets one of four fixed bands (edges 250, 2000 and 8000 Hz) through,
// with an eighth-order Butterworth high-pass at the band's lower edge and low-pass at its upper
// edge, each stage switched in and out with its own 30 ms raised-cosine crossfade.
// Parameters: "Band Solo Enabled" (bool), "Band Solo Index" (0..3, labels "1".."4").
// - construction, destruction: the thread that builds the DSP set (allocate).
// - parameter handlers: under the host's processing lock (processing thread before a block, UI
//   thread while idle) and once on the constructing thread; no allocation.
// - ProcessInPlaceInternal: processing thread under the processing lock; scratch from the host's
//   processing pool (declared by GetMemoryRequirement), no allocation.
namespace PlumblineDSP {

class BandSolo : public DSP::ElementDispatcher {
public:
    BandSolo(DSP::ElementHost* host, float samplingRate, DSP::ChannelConfig config);
    ~BandSolo() override;

    static std::optional<float> LowerEdge(std::uint32_t band);
    static std::optional<float> UpperEdge(std::uint32_t band);
    // 1 / (2 cos(pi/16 + i pi/8)): section i of an eighth-order Butterworth stage.
    static double ButterworthSectionQ(std::uint32_t section);

    // round(fs * 0.03), halves away from zero.
    std::uint32_t GetFadeLength() const;
    // Switch states (0 Off, 1 FadingIn, 2 On, 3 FadingOut), for inspection.
    std::uint32_t GetLowPassSwitchState() const;
    std::uint32_t GetHighPassSwitchState() const;

    struct Impl;

protected:
    void ProcessInPlaceInternal(std::uint32_t frames, float** channels) override;
    std::uint32_t GetMemoryRequirement() const override;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace PlumblineDSP
