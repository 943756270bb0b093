#pragma once

#include "glass/animation/RenderCommands.h"
#include "glass/animation/RenderThreadImpl.h"

#include <boost/any.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace OperationChain {
class ExecutorMap;
}

namespace VeruzorAruzov {

namespace Internal {

// The UI thread's half: the only producer of render commands. A periodic tick polls the view size
// and asks the client for as many animation frames as the elapsed time calls for, at the rate the
// render thread publishes. UI thread only.
class UIThreadImpl {
public:
    using TimeFunction = std::function<double()>;
    using ViewSizeFunction = std::function<PixelSize<int>()>;
    using ScaleFunction = std::function<float()>;

    struct FrameClock {
        double lastTime = 0.0;
        bool hasLastTime = false;
        double accumulator = 0.0;
    };

    ~UIThreadImpl();

    void Enqueue(RenderCommand command);
    // Size poll, frame production, then the UI channel's work.
    void ScheduleFrame();
    // The timer callback: the lag report, then ScheduleFrame.
    void Tick();

    std::shared_ptr<CommandQueue> queue;
    std::shared_ptr<OperationChain::ExecutorMap> executors;
    TimeFunction time;
    std::atomic<float> playbackRate{0.0f};
    float nominalFrameRate = 0.0f;
    Interface::AnimationRenderer* animationRenderer = nullptr;
    unsigned nextOverlayId = 0;
    unsigned nextAnimationId = 0;
    std::set<unsigned> liveAnimations;
    boost::any timerToken;
    FrameClock frameClock;
    std::optional<PixelSize<int>> lastViewSize;
    ViewSizeFunction viewSize;
    ScaleFunction scale;
    // The most frames one tick produces: the render side would drop any beyond its target depth.
    std::uint32_t maxFramesPerTick = 1;

private:
    void ProduceFrame(double step);

    float m_smoothedInterval = 0.01f;
    double m_previousTick = 0.0;
    bool m_hasPreviousTick = false;
};

struct RendererState {
    RenderThreadImpl render;
    std::shared_ptr<UIThreadImpl> ui;
};

} // namespace Internal

// The OpenGL renderer's UI face: every operation becomes a command for the render thread or state
// kept on the UI side. A handle that outlives the renderer does nothing.
class VeruzorAruzovImpl : public VeruzorAruzovInterface {
public:
    using Scheduler = std::function<boost::any(std::function<void()> tick, float period)>;

    VeruzorAruzovImpl(Scheduler scheduler, Internal::UIThreadImpl::TimeFunction time,
                      Internal::UIThreadImpl::ViewSizeFunction viewSize, float frameRate,
                      Internal::UIThreadImpl::ScaleFunction scale);
    ~VeruzorAruzovImpl() override;

    void UpdateBackground(PixelBuffer buffer) override;
    void UpdatePartialBackground(PixelPatch patch) override;
    bool IsHardwareAccelerated() const override { return true; }
    std::unique_ptr<OverlayInterface> CreateOverlay() override;
    std::unique_ptr<AnimationInterface> CreateAnimation() override;
    void SetAnimationRenderer(AnimationRenderer* renderer) override;
    float GetFrameRate() const override;
    void SetFrameRate(float rate) override;
    float GetPlaybackRate() const override;
    Internal::DebugDrawOptions GetDebugDrawOptions() const override;
    void SetDebugDrawOptions(Internal::DebugDrawOptions options) override;
    // The read runs on the render thread after the next frame is drawn, the callback on the UI
    // thread at a later tick; neither runs once the renderer has gone.
    void GetLoupePixels(PixelPosition<int> position, PixelSize<int> size,
                        std::function<void(PixelBuffer)> callback) override;

    // The render thread's half, for the thread that draws.
    Internal::RenderThreadImpl& RenderSide() { return m_state->render; }
    Internal::UIThreadImpl& UISide() { return *m_state->ui; }

private:
    std::unique_ptr<Internal::RendererState> m_state;
};

} // namespace VeruzorAruzov
