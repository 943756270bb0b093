#include "glass/animation/RenderThreadImpl.h"

#include "tasks/ExecutorMap.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace VeruzorAruzov::Internal {

namespace {

constexpr float kLatencyTarget = 0.05f;
constexpr float kDropDepthTime = 0.2f;

template <typename... F> struct Overloaded : F... {
    using F::operator()...;
};
template <typename... F> Overloaded(F...) -> Overloaded<F...>;

} // namespace

std::uint32_t TargetDepthForRate(float frameRate)
{
    return static_cast<std::uint32_t>(std::lround(static_cast<double>(frameRate) * kDropDepthTime));
}

void Layer::ApplyUpdate(Interface::LayerUpdate update)
{
    if (update.content) {
        pendingContent = std::move(update.content);
        pendingPartialUpdates.clear();
    }
    if (update.position)
        position = *update.position;
    if (update.visible)
        visible = *update.visible;
    if (update.z)
        z = *update.z;
    if (update.viewOrigin)
        viewOrigin = *update.viewOrigin;
}

RenderThreadImpl::RenderThreadImpl()
    : m_flashState(static_cast<std::uint32_t>(
          std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
              .count()))
{
}

RenderThreadImpl::~RenderThreadImpl() = default;

void RenderThreadImpl::Initialise(std::shared_ptr<CommandQueue> queue, float frameRate,
                                  std::atomic<float>* publishedRate,
                                  std::shared_ptr<OperationChain::ExecutorMap> executors, PixelSize<int> viewSize,
                                  std::optional<float> scale)
{
    m_queue = std::move(queue);
    m_executors = std::move(executors);
    m_rateController.reset();
    m_rateController.emplace(AdaptiveRateController::ForProducer(frameRate, kLatencyTarget));
    m_publishedRate = publishedRate;
    if (m_publishedRate)
        m_publishedRate->exchange(frameRate);
    m_targetDepth = TargetDepthForRate(frameRate);
    m_viewSize = viewSize;
    m_scale = scale;
}

void RenderThreadImpl::ApplyPendingCommands()
{
    if (m_queue) {
        RenderCommand command;
        while (m_queue->try_dequeue(command))
            HandleCommand(std::move(command));
    }

    if (m_pendingBackground) {
        m_background = std::move(m_pendingBackground);
        m_pendingBackground.reset();
        if (!m_backgroundQuad)
            m_backgroundQuad = std::make_unique<TextureQuad>(*m_gl, m_locations);
        m_backgroundQuad->Resize(m_background->size);
        m_backgroundQuad->Upload(*m_background, {0, 0});
    }
    for (const PixelPatch& patch : m_pendingBackgroundPatches)
        if (m_background)
            m_backgroundQuad->Upload(patch.pixels, patch.position);
    m_pendingBackgroundPatches.clear();

    for (auto& [id, layer] : m_overlays)
        ApplyPendingLayerUpdates(layer);
    for (auto& [id, layer] : m_animations)
        ApplyPendingLayerUpdates(layer);
}

void RenderThreadImpl::HandleCommand(RenderCommand&& command)
{
    std::visit(Overloaded{
                   [&](UpdateBackgroundCommand& c) {
                       m_pendingBackgroundPatches.clear();
                       m_pendingBackground = std::move(c.buffer);
                   },
                   [&](UpdatePartialBackgroundCommand& c) { m_pendingBackgroundPatches.push_back(std::move(c.patch)); },
                   [&](CreateOverlayCommand& c) {
                       if (!m_overlays.contains(c.id)) {
                           Layer& layer = m_overlays[c.id];
                           layer.position = c.position;
                           layer.visible = c.visible;
                           layer.pendingContent = std::move(c.content);
                       }
                       RebuildDrawOrder();
                   },
                   [&](UpdateOverlayCommand& c) { UpdateLayer(m_overlays, c.id, std::move(c.update)); },
                   [&](PartialUpdateOverlayCommand& c) { PartialUpdateLayer(m_overlays, c.id, std::move(c.update)); },
                   [&](UpdateAnimationCommand& c) { UpdateLayer(m_animations, c.id, std::move(c.update)); },
                   [&](PartialUpdateAnimationCommand& c) {
                       PartialUpdateLayer(m_animations, c.id, std::move(c.update));
                   },
                   [&](DeleteOverlayCommand& c) { DeleteLayer(m_overlays, c.id); },
                   [&](CreateAnimationCommand& c) {
                       if (!m_animations.contains(c.id)) {
                           m_animations.try_emplace(c.id);
                           if (m_animations.size() == 1 && m_rateController)
                               m_rateController->Reset();
                       }
                       RebuildDrawOrder();
                   },
                   [&](DeleteAnimationCommand& c) { DeleteLayer(m_animations, c.id); },
                   [&](QueueAnimationFrameCommand& c) { m_frameQueue.push_back(std::move(c.frames)); },
                   [&](UpdateViewSizeCommand& c) {
                       m_viewSize = c.size;
                       m_scale = c.scale;
                   },
               },
               command);
}

void RenderThreadImpl::UpdateLayer(std::map<unsigned, Layer>& layers, unsigned id, Interface::LayerUpdate&& update)
{
    const auto found = layers.find(id);
    if (found == layers.end())
        return;
    const float oldZ = found->second.z;
    found->second.ApplyUpdate(std::move(update));
    // NaN on either side counts as a change.
    if (!(found->second.z == oldZ))
        RebuildDrawOrder();
}

void RenderThreadImpl::PartialUpdateLayer(std::map<unsigned, Layer>& layers, unsigned id,
                                          Interface::PartialLayerUpdate&& update)
{
    const auto found = layers.find(id);
    if (found == layers.end())
        return;
    if (update.viewOrigin)
        found->second.viewOrigin = *update.viewOrigin;
    found->second.pendingPartialUpdates.push_back(std::move(update));
}

void RenderThreadImpl::DeleteLayer(std::map<unsigned, Layer>& layers, unsigned id)
{
    if (layers.erase(id) != 0)
        RebuildDrawOrder();
}

void RenderThreadImpl::ApplyPendingLayerUpdates(Layer& layer)
{
    if (layer.pendingContent) {
        Interface::LayerSource source = std::move(*layer.pendingContent);
        layer.pendingContent.reset();
        if (auto* image = std::get_if<PixelBuffer>(&source))
            ApplyContentChange(layer, std::move(*image), ApplyMode::Command);
        else
            ApplyContentChange(layer, std::move(std::get<Interface::CustomOpenGLFrame>(source)), ApplyMode::Command);
    }
    for (auto& update : layer.pendingPartialUpdates)
        ApplyContentChange(layer, std::move(update), ApplyMode::Command);
    layer.pendingPartialUpdates.clear();
}

void RenderThreadImpl::ApplyContentChange(Layer& layer, Interface::ContentChange change, ApplyMode mode)
{
    std::visit(Overloaded{
                   [&](PixelBuffer& image) {
                       if (mode == ApplyMode::Frame)
                           layer.viewOrigin = {0, 0};
                       auto* quad = layer.content ? std::get_if<std::unique_ptr<TextureQuad>>(&*layer.content)
                                                  : nullptr;
                       if (quad == nullptr) {
                           layer.content = std::make_unique<TextureQuad>(*m_gl, m_locations);
                           quad = &std::get<std::unique_ptr<TextureQuad>>(*layer.content);
                       }
                       (*quad)->Resize(image.size);
                       if (flashUpdates.load(std::memory_order_relaxed))
                           Flash(image);
                       (*quad)->Upload(image, {0, 0});
                   },
                   [&](Interface::CustomOpenGLFrame& frame) { layer.content = std::move(frame); },
                   [&](Interface::PartialLayerUpdate& update) {
                       if (mode == ApplyMode::Frame && update.viewOrigin)
                           layer.viewOrigin = *update.viewOrigin;
                       auto* quad = layer.content ? std::get_if<std::unique_ptr<TextureQuad>>(&*layer.content)
                                                  : nullptr;
                       if (quad == nullptr)
                           return;
                       for (const PixelPatch& patch : update.patches) {
                           if (flashUpdates.load(std::memory_order_relaxed))
                               Flash(patch.pixels);
                           (*quad)->Upload(patch.pixels, patch.position);
                       }
                   },
               },
               change);
}

void RenderThreadImpl::Flash(const PixelBuffer& image)
{
    if (image.size.width <= 0 || image.size.height <= 0 || image.pixels == nullptr)
        return;
    m_flashState = m_flashState * 214013u + 2531011u;
    const std::uint32_t r = (m_flashState >> 16) & 0x7FFFu;
    const std::uint32_t pixel = 0xFF000000u | (50u + r % 205u);
    for (int row = 0; row < image.size.height; ++row)
        std::fill_n(image.pixels + static_cast<std::ptrdiff_t>(row) * image.rowLength, image.size.width, pixel);
}

void RenderThreadImpl::RebuildDrawOrder()
{
    ++m_rebuilds;
    m_drawList.clear();
    m_drawList.reserve(m_animations.size() + m_overlays.size());
    for (auto& [id, layer] : m_animations)
        m_drawList.push_back(&layer);
    for (auto& [id, layer] : m_overlays)
        m_drawList.push_back(&layer);
    std::stable_sort(m_drawList.begin(), m_drawList.end(), [](const Layer* a, const Layer* b) { return a->z < b->z; });
}

void RenderThreadImpl::AdvanceAnimationFrames()
{
    if (m_animations.empty() || !m_rateController)
        return;
    m_rateController->Update(static_cast<std::uint32_t>(m_frameQueue.size()));
    if (m_publishedRate)
        m_publishedRate->exchange(m_rateController->GetRate());
    if (m_frameQueue.empty())
        return;
    AdvanceAnimationFrame();
    while (m_frameQueue.size() > m_targetDepth)
        AdvanceAnimationFrame();
}

void RenderThreadImpl::AdvanceAnimationFrame()
{
    if (m_frameQueue.empty())
        return;
    AnimationFrames frame = std::move(m_frameQueue.front());
    m_frameQueue.pop_front();
    for (auto& [id, entry] : frame) {
        const auto found = m_animations.find(id);
        if (found == m_animations.end())
            continue;
        if (entry.content)
            ApplyContentChange(found->second, std::move(*entry.content), ApplyMode::Frame);
        if (entry.position)
            found->second.position = *entry.position;
    }
}

void RenderThreadImpl::AbandonQuads()
{
    if (m_backgroundQuad)
        m_backgroundQuad->Abandon();
    for (auto* layers : {&m_overlays, &m_animations})
        for (auto& [id, layer] : *layers)
            if (layer.content)
                if (auto* quad = std::get_if<std::unique_ptr<TextureQuad>>(&*layer.content))
                    (*quad)->Abandon();
}

} // namespace VeruzorAruzov::Internal
