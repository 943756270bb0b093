#pragma once

#include "canvas/meters/DataStreamQueue.h"
#include "canvas/meters/MeterUI.h"
#include "controller/Signal.h"
#include "dsp/meters/DataStreamResult.h"

#include <functional>
#include <memory>
#include <vector>

class AdaptiveRateController;

namespace UI {

// The data path of a smooth meter window: binds to a data-stream provider through the window's
// "<delegate name> Result Delegate" property, queues the frames of every posted batch per stream,
// and hands out, per animation frame, as many frames as the elapsed time calls for at a rate that
// keeps about 50 ms queued. Frames that cannot wait (a hidden window, a full queue) go to the
// consume callback in steps of one animation frame. UI thread only, no locks.
class SmoothDataStreamMeterUI {
public:
    using String = XqCore::Private::String;
    using Consumer = std::function<void(StreamViewMap)>;

    struct Config {
        String delegateName;
        std::vector<String> streamNames;
        float streamRate = 0.0f;
        Consumer consume;

        Config& SetStreamNames(std::vector<String> names)
        {
            streamNames = std::move(names);
            return *this;
        }
        Config& SetStreamRate(float rate)
        {
            streamRate = rate;
            return *this;
        }
        Config& SetConsumeCallback(Consumer callback)
        {
            consume = std::move(callback);
            return *this;
        }
    };

    SmoothDataStreamMeterUI(Window* window, Config config);
    ~SmoothDataStreamMeterUI();
    SmoothDataStreamMeterUI(const SmoothDataStreamMeterUI&) = delete;
    SmoothDataStreamMeterUI& operator=(const SmoothDataStreamMeterUI&) = delete;

    // The frames this animation frame should show, or an empty map.
    StreamViewMap GetFrameData(float elapsedSeconds);
    std::uint32_t GetAvailableFrames() const;
    // While on, frames go to the consume callback as they arrive, as for a hidden window, and
    // turning it on hands over what was queued: a window whose picture would not change takes
    // them without animation steps.
    void SetConsumeAtOnce(bool atOnce);
    bool ConsumesAtOnce() const;
    float GetCurrentRate() const;
    const DataStreamQueue& GetQueue() const;
    MeterUI<DSP::Meter::DataStreamResult>& GetMeterUI();

    // After every (re)binding: the queue was emptied, the window should restart its display.
    Signal<> resetSignal;

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace UI
