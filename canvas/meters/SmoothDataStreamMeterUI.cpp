/*
 * Buffers stream frames between a provider that posts batches and a window that asks for data once
 * per animation frame. Batches enter through enqueueData, which pushes each result into the queue
 * with limits derived from the current rate; GetFrameData takes frames out and feeds the queue
 * level back to the rate controller. Both sides share the queue and the controller, and a change
 * of providers resets both before the reset signal goes out.
 */
#include "canvas/meters/SmoothDataStreamMeterUI.h"

#include "canvas/core/Frame.h"
#include "canvas/draw/VeruzorAruzovInterface.h"
#include "tasks/AdaptiveRateController.h"

namespace UI {

class SmoothDataStreamMeterUI::Impl : public MeterUI<DSP::Meter::DataStreamResult> {
public:
    // The queue is sized for 0.3 seconds of the stream: 48000 frames a second give 14400.
    Impl(Window* window, String name, float streamRate, const std::vector<String>& streamNames, Signal<>* reset,
         Consumer consume)
        : MeterUI<DSP::Meter::DataStreamResult>(window, std::move(name), {}, {},
                                                [this](const Batch& batch, Channel) { enqueueData(batch); }),
          queue(static_cast<std::uint32_t>(std::max<std::int64_t>(NearestFrames(streamRate * 0.3f), 0)), streamNames),
          rate(AdaptiveRateController::ForConsumer(streamRate, 0.05f)), resetSignal(reset), window(window),
          consume(std::move(consume))
    {
    }

    void enqueueData(const Batch& batch)
    {
        // Without a window or frame the batch is dropped, since no animation rate can be found for
        // it.
        Frame* frame = window != nullptr ? window->GetFrame() : nullptr;
        if (frame == nullptr)
            return;
        float frameRate = 30.0f;
        if (const VeruzorAruzov::VeruzorAruzovInterface* renderer = frame->GetAnimationRenderer())
            frameRate = renderer->GetFrameRate();
        const float current = rate.GetRate();
        // Stream frames per animation frame: 48000 at 60 a second give 800. The test avoids
        // dividing by a frame rate of zero.
        const auto perFrame = static_cast<std::uint32_t>(std::max<std::int64_t>(
            frameRate > 0.0f ? NearestFrames(current / frameRate) : 0, 0));
        // A window that consumes at once is treated exactly like a hidden one, with no lag allowed
        // to build up.
        const bool visible = window->IsShownInTree() && !atOnce;
        const auto lag =
            visible ? static_cast<std::uint32_t>(std::max<std::int64_t>(NearestFrames(current * 0.05f), 0)) : 0u;
        const DataStreamQueue::Consumer forward = [this](StreamViewMap map) {
            if (consume)
                consume(std::move(map));
        };
        for (DSP::Meter::DataStreamResult* result : batch) {
            StreamViewMap streams;
            // The exception costs just this result; the rest of the batch is still queued.
            try {
                streams = result->GetStreamViewsByName();
            } catch (const std::out_of_range&) {
                continue; // a stream without a name
            }
            if (streams.empty())
                continue;
            // The first stream's length stands for the whole result, so its streams are expected
            // to be equally long.
            const std::uint32_t frames = streams.begin()->second.frames;
            queue.Push(streams, {0, frames}, !visible, lag, perFrame, forward);
        }
    }

    DataStreamQueue queue;
    AdaptiveRateController rate;
    Signal<>* resetSignal;
    Window* window;
    Consumer consume;
    bool atOnce = false;

protected:
    void onProvidersChanged(std::vector<Provider*>) override
    {
        // The unread frames are thrown away, not consumed, as they belong to the former provider.
        // The signal comes last so that its listeners find an empty queue and a fresh rate.
        queue.Read(queue.GetUnreadCount());
        rate.Reset();
        resetSignal->Emit();
    }
};

SmoothDataStreamMeterUI::SmoothDataStreamMeterUI(Window* window, Config config)
    : m_impl(std::make_unique<Impl>(window, std::move(config.delegateName), config.streamRate, config.streamNames,
                                    &resetSignal, std::move(config.consume)))
{
}

SmoothDataStreamMeterUI::~SmoothDataStreamMeterUI() = default;

StreamViewMap SmoothDataStreamMeterUI::GetFrameData(float elapsedSeconds)
{
    DataStreamQueue& queue = m_impl->queue;
    const std::uint32_t unread = queue.GetUnreadCount();
    // Returns before Update, so an empty queue does not feed the rate controller.
    if (unread == 0)
        return {};
    m_impl->rate.Update(unread);
    const std::int64_t wanted = std::max<std::int64_t>(NearestFrames(elapsedSeconds * m_impl->rate.GetRate()), 0);
    // No frame due (no time elapsed) counts as a frame without data.
    if (wanted == 0 || static_cast<double>(wanted) * 0.8 > unread)
        return {};
    return queue.Read(static_cast<std::uint32_t>(std::min<std::int64_t>(wanted, unread)));
}

void SmoothDataStreamMeterUI::SetConsumeAtOnce(bool atOnce)
{
    // Set before the queue is drained, because the consume callback may call back in here to turn
    // the mode off, and that must be the last word.
    m_impl->atOnce = atOnce;
    if (!atOnce)
        return;
    const std::uint32_t unread = m_impl->queue.GetUnreadCount();
    // Without a callback the frames are not read and stay in the queue.
    if (unread != 0 && m_impl->consume)
        m_impl->consume(m_impl->queue.Read(unread));
}

bool SmoothDataStreamMeterUI::ConsumesAtOnce() const
{
    return m_impl->atOnce;
}

std::uint32_t SmoothDataStreamMeterUI::GetAvailableFrames() const
{
    return m_impl->queue.GetUnreadCount();
}

float SmoothDataStreamMeterUI::GetCurrentRate() const
{
    return m_impl->rate.GetRate();
}

const DataStreamQueue& SmoothDataStreamMeterUI::GetQueue() const
{
    return m_impl->queue;
}

MeterUI<DSP::Meter::DataStreamResult>& SmoothDataStreamMeterUI::GetMeterUI()
{
    return *m_impl;
}

} // namespace UI
