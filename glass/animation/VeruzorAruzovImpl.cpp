/*
 * Turns the client's calls into commands for the render thread and paces the production of
 * animation frames. Creation and background calls, and the handles given out, all put commands on
 * one queue. A timer drives Tick, which measures its own lateness and goes on to ScheduleFrame;
 * background updates call ScheduleFrame directly as well. That pass polls the view size, asks the
 * animation renderer for the frames that have come due and runs work waiting for the UI thread.
 * The playback rate comes back from the render half through an atomic the two share.
 */
#include "glass/animation/VeruzorAruzovImpl.h"

#include "tasks/ExecutorMap.h"
#include "tasks/OperationChain.h"

#include <cmath>
#include <type_traits>

namespace VeruzorAruzov {

namespace Internal {

namespace {

constexpr float kTickPeriod = 0.01f;
constexpr float kLagRatio = 1.5f;
// The weight of one new sample, about 0.0033, gives the average a time constant of 300 ticks. If
// ticks settle at 20 ms, it climbs from 10 ms past the 15 ms limit after about 208 of them, so a
// single late tick is not reported.
const float kLagSmoothing = 1.0f - std::exp(-1.0f / 300.0f);

// One handle kind: its commands, and the interface it serves. A handle holds the UI half weakly, so
// one that outlives its renderer does nothing.
template <typename Base, typename UpdateCommand, typename PartialCommand, typename DeleteCommand>
class LayerHandle final : public Base {
public:
    LayerHandle(unsigned id, std::weak_ptr<UIThreadImpl> ui) : m_id(id), m_ui(std::move(ui)) {}
    ~LayerHandle() override
    {
        if (auto ui = m_ui.lock()) {
            ui->Enqueue(DeleteCommand{m_id});
            // Overlay and animation ids are counted separately and can be equal, so an overlay
            // must not erase from this set. Once the set is empty, ScheduleFrame produces no more
            // frames.
            if constexpr (std::is_same_v<DeleteCommand, DeleteAnimationCommand>)
                ui->liveAnimations.erase(m_id);
        }
    }
    void Update(Interface::LayerUpdate update) override
    {
        if (auto ui = m_ui.lock())
            ui->Enqueue(UpdateCommand{m_id, std::move(update)});
    }
    void PartialUpdate(Interface::PartialLayerUpdate update) override
    {
        if (auto ui = m_ui.lock())
            ui->Enqueue(PartialCommand{m_id, std::move(update)});
    }
    unsigned GetId() const { return m_id; }

private:
    unsigned m_id;
    std::weak_ptr<UIThreadImpl> m_ui;
};

using OverlayImpl = LayerHandle<Interface::OverlayInterface, UpdateOverlayCommand, PartialUpdateOverlayCommand,
                                DeleteOverlayCommand>;
using AnimationImpl = LayerHandle<Interface::AnimationInterface, UpdateAnimationCommand,
                                  PartialUpdateAnimationCommand, DeleteAnimationCommand>;

} // namespace

// Members go in reverse order of declaration: the functions, the frame clock, then the token,
// which stops the tick, before the queue.
UIThreadImpl::~UIThreadImpl() = default;

void UIThreadImpl::Enqueue(RenderCommand command)
{
    // Fails only when no memory for a new block can be had; the command is then lost.
    (void)queue->enqueue(std::move(command));
}

void UIThreadImpl::Tick()
{
    // Monotonic: a wall clock that jumps would read as a lag or a negative interval.
    const double now = time ? time() : 0.0;
    // The first tick has no earlier time to measure from and only records its own.
    if (m_hasPreviousTick) {
        const auto interval = static_cast<float>(now - m_previousTick);
        m_smoothedInterval += (interval - m_smoothedInterval) * kLagSmoothing;
    }
    m_previousTick = now;
    m_hasPreviousTick = true;
    const float ratio = m_smoothedInterval / kTickPeriod;
    if (ratio > kLagRatio && animationRenderer)
        animationRenderer->ReportTimerLag(ratio);
    ScheduleFrame();
}

// Also runs inside UpdateBackground and UpdatePartialBackground, so those calls can re-enter the
// client through its animation renderer or a waiting loupe callback. Extra passes do not speed up
// the animation, as frames are counted from elapsed time.
void UIThreadImpl::ScheduleFrame()
{
    const PixelSize<int> size = viewSize();
    if (!lastViewSize || *lastViewSize != size) {
        lastViewSize = size;
        std::optional<float> currentScale;
        if (scale)
            currentScale = scale();
        Enqueue(UpdateViewSizeCommand{size, currentScale});
    }

    if (!liveAnimations.empty()) {
        const double now = time();
        // A rate of 0 makes the step infinite, and the loop below then produces nothing.
        const double step = 1.0 / static_cast<double>(playbackRate.load(std::memory_order_relaxed));
        if (frameClock.hasLastTime) {
            // The remainder carries over between passes. At rate 60 the step is 16.7 ms: a pass
            // after 10 ms produces nothing and keeps 10 ms, and the next one reaches 20 ms,
            // produces one frame and keeps 3.3 ms.
            double elapsed = now - frameClock.lastTime + frameClock.accumulator;
            std::uint32_t produced = 0;
            while (elapsed >= step) {
                if (produced == maxFramesPerTick) {
                    // After a stall the rest would be dropped by the render side anyway.
                    elapsed = 0.0;
                    break;
                }
                ProduceFrame(step);
                ++produced;
                elapsed -= step;
            }
            frameClock.accumulator = elapsed;
        }
        frameClock.lastTime = now;
        frameClock.hasLastTime = true;
    }

    if (executors)
        executors->ConsumeWork(0);
}

// Without a renderer the caller still subtracts the step, so no backlog builds up for one that is
// set later.
void UIThreadImpl::ProduceFrame(double step)
{
    if (!animationRenderer)
        return;
    Enqueue(QueueAnimationFrameCommand{animationRenderer->RenderFrame(static_cast<float>(step))});
}

} // namespace Internal

VeruzorAruzovImpl::VeruzorAruzovImpl(Scheduler scheduler, Internal::UIThreadImpl::TimeFunction time,
                                     Internal::UIThreadImpl::ViewSizeFunction viewSize, float frameRate,
                                     Internal::UIThreadImpl::ScaleFunction scale)
    : m_state(std::make_unique<Internal::RendererState>())
{
    auto ui = std::make_shared<Internal::UIThreadImpl>();
    m_state->ui = ui;
    ui->queue = Internal::MakeCommandQueue();
    // Channel 0 is the work ScheduleFrame runs on the UI thread; channel 1 is the render thread's.
    ui->executors = std::make_shared<OperationChain::ExecutorMap>(std::vector<std::int32_t>{0, 1});
    ui->nominalFrameRate = frameRate;
    ui->maxFramesPerTick = Internal::TargetDepthForRate(frameRate) + 1;
    const PixelSize<int> firstSize = viewSize();
    // Recorded here so that the first pass does not send again the size Initialise is given.
    ui->lastViewSize = firstSize;
    std::optional<float> firstScale;
    if (scale)
        firstScale = scale();
    m_state->render.Initialise(ui->queue, frameRate, &ui->playbackRate, ui->executors, firstSize, firstScale);
    ui->time = std::move(time);
    ui->viewSize = std::move(viewSize);
    ui->scale = std::move(scale);
    // The callback holds a plain pointer because the UI half owns the token that stops the timer;
    // a shared pointer here could keep both alive. The timer starts last, when all that Tick uses
    // is in place.
    Internal::UIThreadImpl* raw = ui.get();
    ui->timerToken = scheduler([raw] { raw->Tick(); }, 0.01f);
}

// Drawing must have ended before this runs: the render half holds the address of playbackRate,
// which goes with the UI half.
VeruzorAruzovImpl::~VeruzorAruzovImpl()
{
    // The UI half first (its token stops the tick), then the render half.
    m_state->ui.reset();
}

void VeruzorAruzovImpl::UpdateBackground(PixelBuffer buffer)
{
    m_state->ui->Enqueue(Internal::UpdateBackgroundCommand{std::move(buffer)});
    m_state->ui->ScheduleFrame();
}

void VeruzorAruzovImpl::UpdatePartialBackground(PixelPatch patch)
{
    m_state->ui->Enqueue(Internal::UpdatePartialBackgroundCommand{std::move(patch)});
    m_state->ui->ScheduleFrame();
}

std::unique_ptr<VeruzorAruzovInterface::OverlayInterface> VeruzorAruzovImpl::CreateOverlay()
{
    auto& ui = *m_state->ui;
    const unsigned id = ui.nextOverlayId++;
    // Queued before the handle exists, so the handle's own updates are enqueued after the
    // creation.
    ui.Enqueue(Internal::CreateOverlayCommand{id, std::nullopt, {0.0f, 0.0f}, true});
    return std::make_unique<Internal::OverlayImpl>(id, m_state->ui);
}

std::unique_ptr<VeruzorAruzovInterface::AnimationInterface> VeruzorAruzovImpl::CreateAnimation()
{
    auto& ui = *m_state->ui;
    const unsigned id = ui.nextAnimationId++;
    ui.Enqueue(Internal::CreateAnimationCommand{id});
    ui.liveAnimations.insert(id);
    // The set has just gone from empty to one. Without a fresh clock, the idle time since the last
    // animation would count as elapsed and cause a burst of frames.
    if (ui.liveAnimations.size() == 1)
        ui.frameClock = {};
    return std::make_unique<Internal::AnimationImpl>(id, m_state->ui);
}

void VeruzorAruzovImpl::SetAnimationRenderer(AnimationRenderer* renderer)
{
    // The pointer is not owned: the client keeps the object alive while it is set, and passes null
    // to detach it.
    m_state->ui->animationRenderer = renderer;
}

float VeruzorAruzovImpl::GetFrameRate() const
{
    return m_state->ui->nominalFrameRate;
}

void VeruzorAruzovImpl::SetFrameRate(float rate)
{
    m_state->ui->nominalFrameRate = rate;
}

float VeruzorAruzovImpl::GetPlaybackRate() const
{
    return m_state->ui->playbackRate.load(std::memory_order_relaxed);
}

Internal::DebugDrawOptions VeruzorAruzovImpl::GetDebugDrawOptions() const
{
    const auto& render = m_state->render;
    return {render.showStatistics.load(std::memory_order_relaxed), render.explodedView.load(std::memory_order_relaxed),
            render.flashUpdates.load(std::memory_order_relaxed)};
}

void VeruzorAruzovImpl::SetDebugDrawOptions(Internal::DebugDrawOptions options)
{
    // Each flag is atomic by itself but the three are not changed together, so a frame drawn
    // meanwhile may see a mix of old and new.
    auto& render = m_state->render;
    render.showStatistics.exchange(options.showStatistics);
    render.explodedView.exchange(options.explodedView);
    render.flashUpdates.exchange(options.flashUpdates);
}

} // namespace VeruzorAruzov

namespace VeruzorAruzov {

void VeruzorAruzovImpl::GetLoupePixels(PixelPosition<int> position, PixelSize<int> size,
                                       std::function<void(PixelBuffer)> callback)
{
    using namespace OperationChain;
    // Held weakly, so a waiting chain does not keep the executors alive after both halves have let
    // go of them.
    const std::weak_ptr<ExecutorMap> executors = m_state->ui->executors;
    Internal::RenderThreadImpl* render = &m_state->render;
    // Position and size are captured by value, since the read happens after this call has
    // returned. Its result moves on to the second step, which hands it to the callback on the UI
    // channel.
    auto chain = MakeChain(ContinueOn(executors, 1), [render, position, size] {
                     return render->ReadPixels(position, size);
                 }).Then(ContinueOn(executors, 0), [callback = std::move(callback)](PixelBuffer pixels) {
        if (callback)
            callback(std::move(pixels));
    });
    Execute(ExecutionContext(executors, 0), std::move(chain));
}

} // namespace VeruzorAruzov
