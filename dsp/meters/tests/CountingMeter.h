/*
 * Supplies a minimal meter element with a predictable output, for tests that need a working result
 * source. Processing leaves the audio alone and posts the running block count through the
 * delegate. Tests can reach the public delegate, the counter and the offset passed along with each
 * post.
 */
#pragma once

#include "dsp/element/ElementDispatcher.h"
#include "dsp/meters/MeterResultDelegate.h"
#include "dsp/meters/ResultBase.h"

#include <cstdint>
#include <memory>

namespace MeterTest {

inline const DSP::ChannelConfig kMono = static_cast<DSP::ChannelConfig>(0);
inline const DSP::ChannelConfig kStereo = static_cast<DSP::ChannelConfig>(1);

// Publishes the running block number of every processed block as a single value.
class CountingMeter : public DSP::ElementDispatcher {
public:
    explicit CountingMeter(DSP::ElementHost* host, float rate = 48000.0f)
        : DSP::ElementDispatcher(host, "Counting Meter", rate, kMono)
    {
        delegate =
            std::make_unique<DSP::Meter::MeterResultDelegate<DSP::Meter::SingleValueResult>>(this, "Count");
        FinishParamRegistration();
    }
    ~CountingMeter() override { delegate.reset(); }

    std::unique_ptr<DSP::Meter::MeterResultDelegate<DSP::Meter::SingleValueResult>> delegate;
    std::uint32_t blocks = 0;
    std::uint32_t sampleOffset = 0;

protected:
    void ProcessInPlaceInternal(std::uint32_t frames, float**) override
    {
        // Counting comes before the slot request, so a block that gets no slot still uses up a
        // number. If block 2 finds none, the published values run 1, 3.
        ++blocks;
        if (DSP::Meter::SingleValueResult* r = delegate->AcquireResultSlot()) {
            r->fValue = static_cast<float>(blocks);
            r->uSampleFrames = frames;
            delegate->GetManager().PostResult(r, sampleOffset);
        }
    }
};

} // namespace MeterTest
