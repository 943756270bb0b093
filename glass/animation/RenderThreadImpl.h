#pragma once

#include "glass/animation/DrawingDelegate.h"
#include "glass/animation/RenderCommands.h"
#include "glass/animation/TextureQuad.h"
#include "tasks/AdaptiveRateController.h"

#include <boost/circular_buffer.hpp>
#include <boost/container/small_vector.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace OperationChain {
class ExecutorMap;
}

namespace VeruzorAruzov::Internal {

using LayerContent = std::variant<std::unique_ptr<TextureQuad>, Interface::CustomOpenGLFrame>;

struct Layer {
    std::optional<LayerContent> content;
    PixelPosition<float> position;
    bool visible = true;
    float z = 0.0f;
    PixelPosition<int> viewOrigin;
    std::optional<Interface::LayerSource> pendingContent;
    boost::container::small_vector<Interface::PartialLayerUpdate, 2> pendingPartialUpdates;

    // New content drops the partial updates sent before it.
    void ApplyUpdate(Interface::LayerUpdate update);
};

// A change that comes with an animation frame, or one a command left pending.
enum class ApplyMode { Frame, Command };

// The render thread's copy of the scene, changed only by the commands it takes from the queue, and
// the queue of animation frames with the rate it asks the UI thread for. Render thread only.
class RenderThreadImpl {
public:
    RenderThreadImpl();
    ~RenderThreadImpl();
    RenderThreadImpl(const RenderThreadImpl&) = delete;
    RenderThreadImpl& operator=(const RenderThreadImpl&) = delete;

    void Initialise(std::shared_ptr<CommandQueue> queue, float frameRate, std::atomic<float>* publishedRate,
                    std::shared_ptr<OperationChain::ExecutorMap> executors, PixelSize<int> viewSize,
                    std::optional<float> scale);
    // The GL layer the scene draws through; set before the first frame.
    void SetGl(Gl::Api* gl) { m_gl = gl; }
    void SetQuadLocations(QuadLocations locations) { m_locations = locations; }

    // One whole frame between the delegate's BeginFrame and EndFrame: program, the queued
    // commands, the animation step, projection, background and layers, the debug views, then
    // the render channel's work, which sees the finished frame.
    void RenderFrame(DrawingDelegate& delegate);
    // Both matrices, the viewport and the cleared frame; the context is current.
    void SetUpProjection(DrawingDelegate& delegate);
    // Compiles and links the quads' program; on failure the program stays 0 and the next frame
    // tries again.
    void BuildShaderProgram();
    // The frame's pixels in `size` from `position` (top-left, y downwards), top row first; pixels
    // outside the frame are 0. Empty while the frame has no size, or for a size beyond
    // kMaxReadExtent on either axis.
    PixelBuffer ReadPixels(PixelPosition<int> position, PixelSize<int> size);
    void SampleStatistics(DrawingDelegate& delegate);
    void DrawStatistics();

    // Drains the command queue, then uploads what the commands left pending.
    void ApplyPendingCommands();
    void HandleCommand(RenderCommand&& command);
    // One displayed frame's share of the animation frame queue: updates the rate, publishes it and
    // applies one queued frame, more while the backlog exceeds the target depth.
    void AdvanceAnimationFrames();
    void AdvanceAnimationFrame();
    // Every quad stops making GL calls, for teardown without a current context.
    void AbandonQuads();

    const std::optional<PixelBuffer>& Background() const { return m_background; }
    const TextureQuad* BackgroundQuad() const { return m_backgroundQuad.get(); }
    const std::map<unsigned, Layer>& Overlays() const { return m_overlays; }
    const std::map<unsigned, Layer>& Animations() const { return m_animations; }
    const std::vector<Layer*>& DrawList() const { return m_drawList; }
    const std::deque<AnimationFrames>& FrameQueue() const { return m_frameQueue; }
    std::uint32_t TargetDepth() const { return m_targetDepth; }
    const std::optional<PixelSize<int>>& ViewSize() const { return m_viewSize; }
    const std::optional<float>& Scale() const { return m_scale; }
    unsigned DrawOrderRebuilds() const { return m_rebuilds; }
    std::uint32_t Program() const { return m_program; }
    // The background's size, else the view's.
    std::optional<PixelSize<int>> FrameSize() const;
    const boost::circular_buffer<double>& RateHistory() const { return m_rateHistory; }
    const boost::circular_buffer<double>& MeasuredRateHistory() const { return m_measuredRateHistory; }
    const boost::circular_buffer<std::uint32_t>& DepthHistory() const { return m_depthHistory; }

    static constexpr std::size_t kHistoryLength = 400;
    static constexpr int kMaxReadExtent = 4096;

    std::atomic<bool> showStatistics{false};
    std::atomic<bool> explodedView{false};
    std::atomic<bool> flashUpdates{false};

private:
    void ApplyPendingLayerUpdates(Layer& layer);
    void ApplyContentChange(Layer& layer, Interface::ContentChange change, ApplyMode mode);
    void UpdateLayer(std::map<unsigned, Layer>& layers, unsigned id, Interface::LayerUpdate&& update);
    void PartialUpdateLayer(std::map<unsigned, Layer>& layers, unsigned id, Interface::PartialLayerUpdate&& update);
    void DeleteLayer(std::map<unsigned, Layer>& layers, unsigned id);
    void RebuildDrawOrder();
    void Flash(const PixelBuffer& image);
    void DrawLayer(Layer& layer, PixelSize<int> frame, bool exploded, float depth);
    template <typename History>
    void DrawStatisticsGraph(const History& history, double low, double high, std::uint32_t colour, int frameHeight);
    void ForEachQuad(const std::function<void(TextureQuad&)>& visit);

    Gl::Api* m_gl = nullptr;
    QuadLocations m_locations;
    std::shared_ptr<CommandQueue> m_queue;
    std::shared_ptr<OperationChain::ExecutorMap> m_executors;
    std::optional<PixelBuffer> m_background;
    std::unique_ptr<TextureQuad> m_backgroundQuad;
    std::optional<PixelBuffer> m_pendingBackground;
    boost::container::small_vector<PixelPatch, 5> m_pendingBackgroundPatches;
    std::map<unsigned, Layer> m_overlays;
    std::map<unsigned, Layer> m_animations;
    std::vector<Layer*> m_drawList;
    std::deque<AnimationFrames> m_frameQueue;
    std::optional<AdaptiveRateController> m_rateController;
    std::atomic<float>* m_publishedRate = nullptr;
    std::uint32_t m_targetDepth = 0;
    std::optional<PixelSize<int>> m_viewSize;
    std::optional<float> m_scale;
    std::uint32_t m_flashState;
    unsigned m_rebuilds = 0;
    std::uint32_t m_program = 0;
    bool m_programFailed = false;
    boost::circular_buffer<double> m_rateHistory{kHistoryLength};
    boost::circular_buffer<double> m_measuredRateHistory{kHistoryLength};
    boost::circular_buffer<std::uint32_t> m_depthHistory{kHistoryLength};
};

// The most frames left queued after a displayed frame: 0.2 s at the display rate.
std::uint32_t TargetDepthForRate(float frameRate);

} // namespace VeruzorAruzov::Internal
