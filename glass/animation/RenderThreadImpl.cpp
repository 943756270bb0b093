/*
 * Paints the background, the layers and an optional statistics panel once per frame. RenderFrame
 * drains the command queue, uploads the pixels that arrived, takes the animation frames that are
 * due, sets the projection and then draws the layers in z order. Layers live in two maps, one for
 * overlays and one for animations, and the draw list points into both. Uploads and drawing need a
 * current context, so they happen between the delegate's BeginFrame and EndFrame.
 */
#include "glass/animation/RenderThreadImpl.h"

#include "glass/animation/ProjectionMatrix.h"
#include "tasks/ExecutorMap.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace VeruzorAruzov::Internal {

namespace {

constexpr float kLatencyTarget = 0.05f;
// In seconds of queued animation: multiplied by the frame rate it gives the number of frames that
// may stay waiting.
constexpr float kDropDepthTime = 0.2f;
constexpr std::int32_t kRenderChannel = 1;

constexpr const char* kVertexShader = "\n\t#version 110\n\n\t// vertex attribs (input)\n\tattribute vec2 vertexPosition;\n"
                                      "\tattribute vec2 vertexTexCoord;\n\t// varyings (output to frag shader)\n"
                                      "\tvarying vec2 texCoord;\n\n\tvoid main()\n\t{\n\t\ttexCoord = vertexTexCoord;\n"
                                      "\t\tgl_Position = gl_ModelViewProjectionMatrix * vec4(vertexPosition, 0.0, 1.0);\n"
                                      "\t}\n\t";
// The mod wraps the picture around inside the used part of the texture, which lets a view origin
// scroll it without a new upload. With a used size of 0.75, coordinate 0.6 and origin 0.3 sample
// at 0.15.
constexpr const char* kFragmentShader =
    "\n\t#version 110\n\n\tuniform sampler2D texture;\n\tuniform vec2 viewOriginTex;\n\tuniform vec2 viewSizeTex;\n"
    "\tvarying vec2 texCoord;\n\n\tvoid main()\n\t{\n"
    "\t\tgl_FragColor = texture2D(texture, mod(texCoord + viewOriginTex, viewSizeTex));\n\t}\n\t";

// The statistics panel, in frame pixels from the top-left corner.
constexpr float kPanelLeft = 10.0f;
constexpr float kPanelRight = 410.0f;
constexpr float kPanelTop = 10.0f;
constexpr float kPanelHeight = 200.0f;

// Merges several lambdas into one callable by inheriting the call operator of each, for use with
// std::visit.
template <typename... F> struct Overloaded : F... {
    using F::operator()...;
};
template <typename... F> Overloaded(F...) -> Overloaded<F...>;

} // namespace

// Backlog above which animation frames are taken early: a rate of 60 gives 60 * 0.2 = 12 frames.
std::uint32_t TargetDepthForRate(float frameRate)
{
    return static_cast<std::uint32_t>(std::lround(static_cast<double>(frameRate) * kDropDepthTime));
}

// Makes no GL call: new content is only parked until the queue is drained, so of several contents
// arriving between two frames just the last is uploaded. Position, visibility, z and origin change
// at once, and fields left empty keep their value.
void Layer::ApplyUpdate(Interface::LayerUpdate update)
{
    if (update.content) {
        pendingContent = std::move(update.content);
        // These patches were meant for the content now replaced and would damage the new one.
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

// The clock merely seeds the flash colours, so cutting the seconds down to 32 bits does no harm.
RenderThreadImpl::RenderThreadImpl()
    : m_flashState(static_cast<std::uint32_t>(
          std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
              .count()))
{
}

// Runs with no context current: the GL objects go with the context.
RenderThreadImpl::~RenderThreadImpl()
{
    AbandonQuads();
}

// `publishedRate` may be null. Otherwise it is kept as a raw pointer and written during later
// frames, so it must outlive the rendering. The three debugging switches start off, whatever they
// were before.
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
    showStatistics.exchange(false);
    explodedView.exchange(false);
    flashUpdates.exchange(false);
}

// The background sets the frame's size once there is one; until then the view size stands in, and
// before either is known there is no size.
std::optional<PixelSize<int>> RenderThreadImpl::FrameSize() const
{
    if (m_background)
        return m_background->size;
    return m_viewSize;
}

void RenderThreadImpl::RenderFrame(DrawingDelegate& delegate)
{
    delegate.BeginFrame();
    // A failed build leaves the program at 0, so it is tried again on the next frame.
    if (m_program == 0)
        BuildShaderProgram();
    // Commands first, so that a frame whose size they change is projected with its new size.
    ApplyPendingCommands();
    AdvanceAnimationFrames();
    SetUpProjection(delegate);

    const PixelSize<int> frame = FrameSize().value_or(PixelSize<int>{});
    const auto frameHeight = static_cast<float>(frame.height);
    // The background is the bottom of the picture and needs no blending. Quads are placed by their
    // top-left corner, and since y grows upwards here, the top edge is at the frame height.
    if (m_background && m_backgroundQuad && m_program != 0) {
        m_gl->Disable(Gl::kBlend);
        m_gl->Color4f(1.0f, 1.0f, 1.0f, 1.0f);
        m_backgroundQuad->Draw({0.0f, frameHeight}, {0, 0});
    }

    const bool exploded = explodedView.load(std::memory_order_relaxed);
    const auto drawn = [](const Layer* layer) { return layer->content && layer->visible; };
    // Spreads the drawn layers evenly in depth: with four of them the depths are 125, 250, 375 and
    // 500. The division is reached only for a drawn layer, so the count is then at least 1. In the
    // flat view DrawLayer ignores the depth.
    const auto count =
        exploded ? static_cast<float>(std::count_if(m_drawList.begin(), m_drawList.end(), drawn)) : 1.0f;
    float index = 1.0f;
    for (Layer* layer : m_drawList) {
        if (!drawn(layer))
            continue;
        DrawLayer(*layer, frame, exploded, index / count * 500.0f);
        index += 1.0f;
    }

    if (showStatistics.load(std::memory_order_relaxed)) {
        SampleStatistics(delegate);
        DrawStatistics();
    }
    // Work queued for the render thread runs here, after the drawing but while the context is
    // still current; EndFrame releases it.
    if (m_executors)
        m_executors->ConsumeWork(kRenderChannel);
    delegate.EndFrame();
}

// Must run after the commands and animation frames of this frame, and before any drawing, because
// it also clears the colour buffer. Without scaling, the flat projection gives one unit per frame
// pixel, with the origin at the bottom left.
void RenderThreadImpl::SetUpProjection(DrawingDelegate& delegate)
{
    const PixelSize<int> frame = FrameSize().value_or(PixelSize<int>{});
    const bool exploded = explodedView.load(std::memory_order_relaxed);
    const auto width = static_cast<double>(frame.width);
    const auto height = static_cast<double>(frame.height);
    // A frame with no extent keeps the identity: GL refuses such a projection.
    const bool hasExtent = frame.width > 0 && frame.height > 0;

    m_gl->MatrixMode(Gl::kProjection);
    m_gl->LoadIdentity();
    const double s = m_scale && delegate.NeedsScaledProjection() ? static_cast<double>(*m_scale) : 1.0;
    if (hasExtent) {
        const auto projection = exploded ? ProjectionMatrix::Perspective(60.0, width / height, 1.0, 5000.0)
                                         : ProjectionMatrix::Orthographic(0.0, width * s, 0.0, height * s, -1.0, 1.0);
        m_gl->MultMatrixd(projection.data());
    }
    // The viewport follows the window while the projection follows the frame, so a background of
    // another size is stretched to fit: unscaled, 400 by 300 fills an 800 by 600 view at double
    // size.
    const PixelSize<int> view = m_viewSize.value_or(frame);
    m_gl->Viewport(0, 0, view.width, view.height);
    // The modelview matrix stays selected afterwards, as the pushes and translations in DrawLayer
    // are meant for it.
    m_gl->MatrixMode(Gl::kModelView);
    m_gl->LoadIdentity();
    m_gl->ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    if (exploded && hasExtent) {
        // Places the camera to the left of the frame and in front of it, looking at its centre.
        // For 800 by 600 the side is 700, the eye is at (-350, 300, 525) and the target at (400,
        // 300, 0).
        const double side = (width + height) / 2.0;
        const auto lookAt = ProjectionMatrix::LookAt({-side / 2.0, height / 2.0, side * 0.75},
                                                   {width / 2.0, height / 2.0, 0.0}, {0.0, 1.0, 0.0});
        m_gl->MultMatrixd(lookAt.data());
    }
    m_gl->Clear(Gl::kColorBufferBit);
}

// The layer must have content: it is dereferenced without a check, and RenderFrame filters out
// layers that lack it. Layer positions count down from the top, so in a frame 600 high a layer at
// y = 50 has its top edge at 550.
void RenderThreadImpl::DrawLayer(Layer& layer, PixelSize<int> frame, bool exploded, float depth)
{
    const auto frameHeight = static_cast<float>(frame.height);
    const float x = layer.position.x;
    const float y = frameHeight - layer.position.y;
    auto* quad = std::get_if<std::unique_ptr<TextureQuad>>(&*layer.content);
    auto* custom = std::get_if<Interface::CustomOpenGLFrame>(&*layer.content);

    if (exploded) {
        float w = 0.0f;
        float h = 0.0f;
        if (quad && (*quad)->ContentSize()) {
            w = static_cast<float>((*quad)->ContentSize()->width);
            h = static_cast<float>((*quad)->ContentSize()->height);
        } else if (custom) {
            w = custom->width;
            h = custom->height;
        }
        // This push stays open until the end of the method, so that the content is shifted to the
        // same depth as its outline.
        m_gl->PushMatrix();
        // The outline is drawn by the fixed pipeline in plain blue; with the texture program
        // active Color4f would have no effect on it.
        m_gl->UseProgram(0);
        m_gl->Translatef(0.0f, 0.0f, depth);
        m_gl->Color4f(0.0f, 0.0f, 1.0f, 1.0f);
        m_gl->LineWidth(5.0f);
        m_gl->Begin(Gl::kLineLoop);
        m_gl->Vertex3f(x, y, 0.0f);
        m_gl->Vertex3f(x, y - h, 0.0f);
        m_gl->Vertex3f(x + w, y - h, 0.0f);
        m_gl->Vertex3f(x + w, y, 0.0f);
        m_gl->End();
        m_gl->UseProgram(m_program);
    }

    if (quad) {
        // Without a program the quads draw nothing rather than garbage through fixed function.
        if (m_program != 0) {
            // Set for every quad, since the background turns blending off and a custom callback
            // may change it. The factors expect premultiplied alpha: half-transparent white is
            // stored as 0.5 in all four channels.
            m_gl->Enable(Gl::kBlend);
            m_gl->BlendFunc(Gl::kOne, Gl::kOneMinusSrcAlpha);
            (*quad)->Draw({x, y}, layer.viewOrigin);
        }
    } else if (custom && custom->draw) {
        m_gl->UseProgram(0);
        m_gl->PushMatrix();
        // Puts the origin of the callback at the bottom-left corner of its area: in a frame 600
        // high, a height of 100 at y = 50 gives 600 - 100 - 50 = 450. The surrounding push and pop
        // keep this shift from reaching later layers.
        m_gl->Translatef(x, frameHeight - custom->height - layer.position.y, 0.0f);
        custom->draw();
        m_gl->PopMatrix();
        m_gl->UseProgram(m_program);
    }

    if (exploded)
        m_gl->PopMatrix();
}

// Sets m_program to a linked program or to 0, and frees the shaders and the program on each
// failing path. Needs a current context.
void RenderThreadImpl::BuildShaderProgram()
{
    const auto compile = [&](std::uint32_t type, const char* source) -> std::uint32_t {
        const std::uint32_t shader = m_gl->CreateShader(type);
        if (shader == 0)
            return 0;
        if (!m_gl->CompileShader(shader, source)) {
            m_gl->DeleteShader(shader);
            return 0;
        }
        return shader;
    };
    const std::uint32_t vertex = compile(Gl::kVertexShader, kVertexShader);
    const std::uint32_t fragment = compile(Gl::kFragmentShader, kFragmentShader);
    std::uint32_t program = 0;
    if (vertex != 0 && fragment != 0) {
        program = m_gl->CreateProgram();
        if (program != 0) {
            m_gl->AttachShader(program, vertex);
            m_gl->AttachShader(program, fragment);
        }
        // Once attached, a shader is only marked for deletion and lives on until the program lets
        // go of it, so this may come before linking.
        m_gl->DeleteShader(vertex);
        m_gl->DeleteShader(fragment);
        if (program != 0 && !m_gl->LinkProgram(program)) {
            m_gl->DeleteProgram(program);
            program = 0;
        }
    } else {
        if (vertex != 0)
            m_gl->DeleteShader(vertex);
        if (fragment != 0)
            m_gl->DeleteShader(fragment);
    }
    m_program = program;
    if (m_program == 0) {
        m_programFailed = true;
        return;
    }
    // The program has to be in use before Uniform1i, which writes to the current program. The
    // value 0 makes the sampler read texture unit 0.
    m_gl->UseProgram(m_program);
    m_locations.position = m_gl->GetAttribLocation(m_program, "vertexPosition");
    m_locations.texCoord = m_gl->GetAttribLocation(m_program, "vertexTexCoord");
    m_locations.size = m_gl->GetUniformLocation(m_program, "viewSizeTex");
    m_locations.origin = m_gl->GetUniformLocation(m_program, "viewOriginTex");
    m_gl->Uniform1i(m_gl->GetUniformLocation(m_program, "texture"), 0);
    // Quads made while the program was missing hold the locations of none.
    if (m_programFailed)
        ForEachQuad([&](TextureQuad& quad) { quad.SetLocations(m_locations); });
    m_programFailed = false;
}

// Copies a rectangle of the frame, given from the top-left corner, into a new buffer with its rows
// running downwards. An unknown frame size, an empty size or one above kMaxReadExtent gives an
// empty result. Parts outside the frame stay zero.
PixelBuffer RenderThreadImpl::ReadPixels(PixelPosition<int> position, PixelSize<int> size)
{
    const std::optional<PixelSize<int>> frame = FrameSize();
    if (!frame || size.width <= 0 || size.height <= 0 || size.width > kMaxReadExtent ||
        size.height > kMaxReadExtent)
        return {};
    auto pixels = std::make_shared<std::vector<std::uint32_t>>(
        static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height), 0u);
    PixelBuffer result;
    result.pixels = pixels->data();
    result.size = size;
    result.rowLength = size.width;

    // Only the part inside the frame is read: GL leaves pixels outside it undefined.
    const int left = std::max(position.x, 0);
    const int top = std::max(position.y, 0);
    const int right = std::min(position.x + size.width, frame->width);
    const int bottom = std::min(position.y + size.height, frame->height);
    if (left < right && top < bottom) {
        const int w = right - left;
        const int h = bottom - top;
        std::vector<std::uint32_t> rows(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        // GL counts rows from the bottom, hence frame height - bottom. For a frame 100 high,
        // position (-2, 95) and size 10 by 10 leave 8 by 5 pixels to read, starting at GL row 0.
        m_gl->ReadPixels(left, frame->height - bottom, w, h, Gl::kBgra, Gl::kUnsignedByte, rows.data());
        // GL's rows run upwards: row k of the read is frame row bottom - 1 - k.
        for (int k = 0; k < h; ++k) {
            // In that example k = 0 is frame row 99, which goes to row 4 of the result, starting
            // at column 2.
            const int row = bottom - 1 - k - position.y;
            std::copy_n(rows.data() + static_cast<std::ptrdiff_t>(k) * w, w,
                        result.pixels + static_cast<std::ptrdiff_t>(row) * size.width + (left - position.x));
        }
    }
    // The owner keeps the vector alive for as long as the result refers to it; moving the pointer
    // leaves the pixels where they are.
    result.owner = std::move(pixels);
    return result;
}

// Runs only while the panel is shown, so the graphs have no samples for the time it was hidden.
// The measured history grows only when the delegate reports a rate and can therefore be shorter
// than the other two.
void RenderThreadImpl::SampleStatistics(DrawingDelegate& delegate)
{
    m_rateHistory.push_back(m_publishedRate ? static_cast<double>(m_publishedRate->load(std::memory_order_relaxed))
                                            : 0.0);
    if (const std::optional<double> measured = delegate.GetMeasuredFrameRate())
        m_measuredRateHistory.push_back(*measured);
    m_depthHistory.push_back(static_cast<std::uint32_t>(m_frameQueue.size()));
}

void RenderThreadImpl::DrawStatistics()
{
    m_gl->UseProgram(0);
    const PixelSize<int> frame = FrameSize().value_or(PixelSize<int>{});
    // The panel is laid out from the top but GL counts from the bottom: in a frame 600 high it
    // spans y from 390 to 590.
    const auto bottom = static_cast<float>(frame.height) - kPanelTop - kPanelHeight;
    const auto top = static_cast<float>(frame.height) - kPanelTop;
    m_gl->Begin(Gl::kQuads);
    m_gl->Color4f(0.1f, 0.2f, 0.4f, 0.99f);
    m_gl->Vertex3f(kPanelLeft, bottom, 0.0f);
    m_gl->Vertex3f(kPanelLeft, top, 0.0f);
    m_gl->Vertex3f(kPanelRight, top, 0.0f);
    m_gl->Vertex3f(kPanelRight, bottom, 0.0f);
    m_gl->End();
    DrawStatisticsGraph(m_measuredRateHistory, 45.0, 150.0, 0xFFE57F33u, frame.height);
    DrawStatisticsGraph(m_rateHistory, 45.0, 150.0, 0xFFE5334Cu, frame.height);
    DrawStatisticsGraph(m_depthHistory, 0.0, 30.0, 0xFF33E5E5u, frame.height);
    m_gl->UseProgram(m_program);
}

template <typename History>
void RenderThreadImpl::DrawStatisticsGraph(const History& history, double low, double high, std::uint32_t colour,
                                           int frameHeight)
{
    const double bottom = static_cast<double>(frameHeight) - kPanelTop - kPanelHeight;
    m_gl->Begin(Gl::kPoints);
    m_gl->Color4f(static_cast<float>((colour >> 16) & 0xFFu) / 255.0f, static_cast<float>((colour >> 8) & 0xFFu) / 255.0f,
                  static_cast<float>(colour & 0xFFu) / 255.0f, 1.0f);
    // Walks from the newest sample at the right edge to older ones, one pixel per sample. A value
    // is scaled from low..high onto the panel height: a rate of 60 in 45..150 lies 15 / 105 * 200,
    // about 29 pixels, above the bottom. Values outside the range are not clamped.
    double x = kPanelRight;
    for (auto it = history.rbegin(); it != history.rend(); ++it, x -= 1.0) {
        const double value = static_cast<double>(*it);
        const double y = high == low ? bottom : bottom + (value - low) / (high - low) * kPanelHeight;
        m_gl->Vertex3f(static_cast<float>(x), static_cast<float>(y), 0.0f);
    }
    m_gl->End();
}

// Works in two steps: first every waiting command is handled, which mostly just records what is
// pending, then the pending pixels are uploaded. A picture that a later command replaced before
// this frame is thus not uploaded at all.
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
    // Patches go on after the full picture, as they were queued for it. Without a background they
    // have nothing to land on and are dropped.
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
    // Every command type needs a handler here: std::visit does not compile if one is missing.
    std::visit(Overloaded{
                   [&](UpdateBackgroundCommand& c) {
                       // Patches that came before the new background belong to the old one.
                       m_pendingBackgroundPatches.clear();
                       m_pendingBackground = std::move(c.buffer);
                   },
                   [&](UpdatePartialBackgroundCommand& c) { m_pendingBackgroundPatches.push_back(std::move(c.patch)); },
                   [&](CreateOverlayCommand& c) {
                       // Creating an id that already exists leaves the existing layer as it is.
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
                           // The first animation after a time with none starts rate control
                           // afresh, so that the state from earlier animations does not carry
                           // over.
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

// An unknown id is ignored, so an update that arrives after its layer was deleted does nothing.
// The draw order is rebuilt only for a new z, as no other field affects it.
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
    // The origin is applied here, in command order, and not when the patches are uploaded. If a
    // later full update sets another origin, that one stays, because ApplyContentChange leaves the
    // origin alone in Command mode.
    if (update.viewOrigin)
        found->second.viewOrigin = *update.viewOrigin;
    found->second.pendingPartialUpdates.push_back(std::move(update));
}

void RenderThreadImpl::DeleteLayer(std::map<unsigned, Layer>& layers, unsigned id)
{
    // The draw list still holds a pointer to the erased layer, so it has to be rebuilt before the
    // next draw.
    if (layers.erase(id) != 0)
        RebuildDrawOrder();
}

// Content goes before patches: ApplyUpdate clears the older ones, so those still waiting were
// queued after the content.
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

// Uploads a picture, installs a custom callback or patches an existing picture, and so needs a
// current context. In Frame mode it also sets the view origin: a full picture resets it to zero
// and a partial update may give its own. In Command mode the origin has already been handled.
void RenderThreadImpl::ApplyContentChange(Layer& layer, Interface::ContentChange change, ApplyMode mode)
{
    std::visit(Overloaded{
                   [&](PixelBuffer& image) {
                       if (mode == ApplyMode::Frame)
                           layer.viewOrigin = {0, 0};
                       auto* quad = layer.content ? std::get_if<std::unique_ptr<TextureQuad>>(&*layer.content)
                                                  : nullptr;
                       // The layer was empty or held a custom callback. An existing quad is reused
                       // and only resized.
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
                       // Patches need a picture beneath them; an empty or custom layer drops them.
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

// Paints the whole buffer in one random colour, in place, so that the upload that follows shows
// which area changed.
void RenderThreadImpl::Flash(const PixelBuffer& image)
{
    if (image.size.width <= 0 || image.size.height <= 0 || image.pixels == nullptr)
        return;
    m_flashState = m_flashState * 214013u + 2531011u;
    const std::uint32_t r = (m_flashState >> 16) & 0x7FFFu;
    // Opaque, with 50 to 254 in the lowest byte and zero in the two between: r = 300 gives 50 + 95
    // = 145.
    const std::uint32_t pixel = 0xFF000000u | (50u + r % 205u);
    // Goes row by row because rowLength may exceed the width; the padding is left untouched.
    for (int row = 0; row < image.size.height; ++row)
        std::fill_n(image.pixels + static_cast<std::ptrdiff_t>(row) * image.rowLength, image.size.width, pixel);
}

// Must follow each change to the set of layers or to a z. The list holds plain pointers into the
// two maps, which std::map keeps valid while other entries come and go.
void RenderThreadImpl::RebuildDrawOrder()
{
    ++m_rebuilds;
    m_drawList.clear();
    m_drawList.reserve(m_animations.size() + m_overlays.size());
    for (auto& [id, layer] : m_animations)
        m_drawList.push_back(&layer);
    for (auto& [id, layer] : m_overlays)
        m_drawList.push_back(&layer);
    // Stability settles ties by insertion order: at equal z an overlay is painted over an
    // animation, and within one map the higher id over the lower.
    std::stable_sort(m_drawList.begin(), m_drawList.end(), [](const Layer* a, const Layer* b) { return a->z < b->z; });
}

// Without animations the queue and the rate are left alone. Otherwise the controller sees the
// depth before anything is taken, and the new rate is published even if the queue is empty.
void RenderThreadImpl::AdvanceAnimationFrames()
{
    if (m_animations.empty() || !m_rateController)
        return;
    m_rateController->Update(static_cast<std::uint32_t>(m_frameQueue.size()));
    if (m_publishedRate)
        m_publishedRate->exchange(m_rateController->GetRate());
    if (m_frameQueue.empty())
        return;
    // One frame is taken per call, and more while the backlog exceeds the target: with a target of
    // 12 and 15 waiting, three are taken. The surplus frames are applied in full and not skipped,
    // since a later partial update may build on their pixels.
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
        // The animation may have been deleted after this frame was queued; the other entries still
        // apply.
        if (found == m_animations.end())
            continue;
        if (entry.content)
            ApplyContentChange(found->second, std::move(*entry.content), ApplyMode::Frame);
        if (entry.position)
            found->second.position = *entry.position;
    }
}

// Visits the background quad and the quads of both layer maps, hidden layers included; layers with
// custom content have none and are passed over.
void RenderThreadImpl::ForEachQuad(const std::function<void(TextureQuad&)>& visit)
{
    if (m_backgroundQuad)
        visit(*m_backgroundQuad);
    for (auto* layers : {&m_overlays, &m_animations})
        for (auto& [id, layer] : *layers)
            if (layer.content)
                if (auto* quad = std::get_if<std::unique_ptr<TextureQuad>>(&*layer.content))
                    visit(**quad);
}

void RenderThreadImpl::AbandonQuads()
{
    ForEachQuad([](TextureQuad& quad) { quad.Abandon(); });
}

} // namespace VeruzorAruzov::Internal
