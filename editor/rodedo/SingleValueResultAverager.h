#pragma once

#include "canvas/meters/MeterUI.h"
#include "controller/Signal.h"
#include "dsp/meters/ResultBase.h"

namespace Util {

// Turns each delivered batch of single-value results into one number, the values weighted by
// the sample frames each covers, and announces it. UI thread only: batches arrive through the
// meter binding on the UI thread and ValueAveraged is emitted synchronously there.
class SingleValueResultAverager : public UI::MeterUI<DSP::Meter::SingleValueResult> {
public:
    // Subscribes to `source` (unnamed, no window); a later source is bound with
    // resetResultProviders rather than by a new averager.
    explicit SingleValueResultAverager(Provider* source);
    ~SingleValueResultAverager() override;

    // Once per non-empty batch.
    Signal<float> ValueAveraged;

    // The frames are added in 64 bits, so a batch covering more than 2^32 frames cannot wrap to a
    // small divisor; results that cover no frames at all give their weighted sum, 0.
    static float Average(const Batch& batch);

protected:
    void onResults(const Batch& batch, Channel) override;
};

} // namespace Util
