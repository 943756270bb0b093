// The frame's overlay layers, custom OpenGL windows and smooth-animation frames.
#include "canvas/core/CustomOpenGLWindowBase.h"
#include "canvas/core/Frame.h"
#include "canvas/core/OverlayWindow.h"
#include "canvas/core/SmoothAnimationWindow.h"
#include "canvas/core/detail/FrameLayers.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "platform/draw2d/Canvas.h"
#include "platform/memory/PageAllocator.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>

namespace UI {

using Renderer = VeruzorAruzov::VeruzorAruzovInterface;
using VeruzorAruzov::PixelBuffer;
using XqCore::Private::checked_value;

namespace {

Point ScaledPosition(const Window& w, float scale)
{
    const Point p = w.GetFramePosition();
    return {RoundHalfAway(static_cast<float>(p.x) * scale), RoundHalfAway(static_cast<float>(p.y) * scale)};
}

Size ScaledSize(const Window& w, float scale)
{
    return {RoundHalfAway(static_cast<float>(w.Width()) * scale), RoundHalfAway(static_cast<float>(w.Height()) * scale)};
}

bool EffectivelyVisible(Window* w)
{
    if (auto* overlay = dynamic_cast<OverlayWindow*>(w))
        return overlay->IsEffectivelyVisible();
    return w->IsShownInTree();
}

// Whether the layer shows anything: a hidden one, or one whose window draws nothing into it,
// keeps no pixels, nor does the renderer.
bool ShowsContent(Window* w)
{
    const auto* overlay = dynamic_cast<OverlayWindow*>(w);
    return EffectivelyVisible(w) && (!overlay || overlay->HasLayerContent());
}

bool HoldsPixels(const OffscreenMemoryDrawContext& context)
{
    const std::shared_ptr<Native::DIBSection> target = context.GetTarget();
    return target && target->bits;
}

Signal<bool>* EffectiveVisibilitySignalOf(Window* w)
{
    auto* overlay = dynamic_cast<OverlayWindow*>(w);
    return overlay ? &overlay->EffectiveVisibilitySignal() : nullptr;
}

// A rectangle of a surface's device pixels, clamped to it.
struct SurfacePiece {
    int x = 0, y = 0, width = 0, height = 0;
    std::size_t Words() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }
};

SurfacePiece ClampToSurface(const Native::DIBSection& s, int x, int y, int width, int height)
{
    const int x0 = std::clamp(x, 0, std::max(s.size.width, 0));
    const int y0 = std::clamp(y, 0, std::max(s.size.height, 0));
    return {x0, y0, std::clamp(width, 0, std::max(s.size.width - x0, 0)),
            std::clamp(height, 0, std::max(s.size.height - y0, 0))};
}

// Straight colours are multiplied by alpha, those the Glass kit drew are copied as they are.
void CopyPremultiplied(const Native::DIBSection& s, const SurfacePiece& piece, std::uint32_t* out)
{
    const int w = piece.width;
    if (s.bits && s.premultiplied)
        for (int row = 0; row < piece.height; ++row)
            std::memcpy(out + static_cast<std::size_t>(row) * static_cast<std::size_t>(w),
                        s.bits + static_cast<std::ptrdiff_t>(piece.y + row) * s.stride + piece.x,
                        static_cast<std::size_t>(w) * sizeof(std::uint32_t));
    else if (s.bits)
        for (int row = 0; row < piece.height; ++row)
            for (int col = 0; col < w; ++col) {
                const std::uint32_t p = s.bits[static_cast<std::ptrdiff_t>(piece.y + row) * s.stride + piece.x + col];
                const std::uint32_t a = p >> 24;
                auto channel = [a](std::uint32_t c) { return (c * a + 127) / 255; };
                out[static_cast<std::size_t>(row) * static_cast<std::size_t>(w) + static_cast<std::size_t>(col)] =
                    a << 24 | channel((p >> 16) & 0xFFu) << 16 | channel((p >> 8) & 0xFFu) << 8 | channel(p & 0xFFu);
            }
}

PixelBuffer PieceOf(const std::shared_ptr<LayerPixels>& memory, std::size_t at, const SurfacePiece& piece)
{
    PixelBuffer b;
    b.pixels = memory->data() + at;
    b.size = {piece.width, piece.height};
    b.rowLength = piece.width;
    b.owner = memory;
    return b;
}

// A private, premultiplied copy of a rectangle of device pixels of a surface (clamped to it).
// `memory`, when given, is taken for the copy (resized) instead of new memory.
PixelBuffer CopyPixels(const Native::DIBSection& s, int x, int y, int width, int height,
                       std::shared_ptr<LayerPixels> memory = nullptr)
{
    const SurfacePiece piece = ClampToSurface(s, x, y, width, height);
    if (memory)
        memory->resize(piece.Words());
    else
        memory = std::make_shared<LayerPixels>(piece.Words());
    CopyPremultiplied(s, piece, memory->data());
    return PieceOf(memory, 0, piece);
}

// Patches of a frame, each a copy of a rectangle as CopyPixels makes it, to go where `place`
// says (`place` gives each item's source rectangle, unclamped, and its target), all in one block: `memory` when
// given (grown when short, never shrunk, so that a kept block is not cleared again each frame),
// else new memory. One block, not one per patch: a meter drawn in part sends dozens a frame.
template <typename Items, typename Place>
void AddPatches(Renderer::PartialLayerUpdate& update, const Native::DIBSection& s, const Items& items, Place place,
                std::shared_ptr<LayerPixels> memory)
{
    std::size_t words = 0;
    for (const auto& item : items) {
        const auto [source, target] = place(item);
        words += ClampToSurface(s, source.x, source.y, source.width, source.height).Words();
    }
    if (!memory)
        memory = std::make_shared<LayerPixels>(words);
    else if (memory->size() < words)
        memory->resize(words);
    update.patches.reserve(update.patches.size() + static_cast<std::size_t>(std::size(items)));
    std::size_t at = 0;
    for (const auto& item : items) {
        const auto [source, target] = place(item);
        const SurfacePiece piece = ClampToSurface(s, source.x, source.y, source.width, source.height);
        CopyPremultiplied(s, piece, memory->data() + at);
        update.patches.push_back({PieceOf(memory, at, piece), VeruzorAruzov::PixelPosition<int>{target.x, target.y}});
        at += piece.Words();
    }
}

PixelBuffer CopyAll(const Native::DIBSection& s, std::shared_ptr<LayerPixels> memory = nullptr)
{
    return CopyPixels(s, 0, 0, s.size.width, s.size.height, std::move(memory));
}

// One of a layer's two blocks of frame memory (for whole frames, or for a frame's patches) that
// the renderer no longer holds (it keeps only the frame it shows), made when missing; null when
// the renderer holds both. A frame's worth of fresh pages at every animation frame costs more
// than drawing it.
std::shared_ptr<LayerPixels> FreeFrameMemory(std::array<std::shared_ptr<LayerPixels>, 2>& kept)
{
    for (auto& memory : kept) {
        if (!memory)
            memory = std::make_shared<LayerPixels>();
        if (memory.use_count() == 1)
            return memory;
    }
    return nullptr;
}

// Where a drawing differs from the picture `shown` of its size (`width` words a row), as tiles
// of 64 columns and 32 rows joined into rectangles: each tile is compared only until a row of it
// differs, the changed tiles of a band of rows join into runs, and a run goes on down into the
// next band while that band has one over the same tiles.
std::vector<Rect> ChangedTiles(const Native::DIBSection& drawing, const std::uint32_t* shown, int width)
{
    constexpr int kTileColumns = 64;
    constexpr int kTileRows = 32;
    const int height = drawing.size.height;
    const int tiles = (width + kTileColumns - 1) / kTileColumns;
    std::vector<Rect> areas;
    std::vector<std::uint8_t> changed(static_cast<std::size_t>(tiles));
    std::vector<std::size_t> above, below;
    for (int top = 0; top < height; top += kTileRows) {
        const int bottom = std::min(height, top + kTileRows) - 1;
        std::fill(changed.begin(), changed.end(), std::uint8_t{0});
        int undecided = tiles;
        for (int y = top; y <= bottom && undecided > 0; ++y) {
            const std::uint32_t* a = drawing.bits + static_cast<std::ptrdiff_t>(y) * drawing.stride;
            const std::uint32_t* b = shown + static_cast<std::ptrdiff_t>(y) * width;
            for (int t = 0; t < tiles; ++t) {
                if (changed[static_cast<std::size_t>(t)])
                    continue;
                const int x = t * kTileColumns;
                const int n = std::min(kTileColumns, width - x);
                if (std::memcmp(a + x, b + x, static_cast<std::size_t>(n) * sizeof(std::uint32_t)) != 0) {
                    changed[static_cast<std::size_t>(t)] = 1;
                    --undecided;
                }
            }
        }
        below.clear();
        for (int t = 0; t < tiles;) {
            if (!changed[static_cast<std::size_t>(t)]) {
                ++t;
                continue;
            }
            const int first = t;
            while (t < tiles && changed[static_cast<std::size_t>(t)])
                ++t;
            const Rect run{first * kTileColumns, std::min(width, t * kTileColumns) - 1, top, bottom};
            const auto continued = std::find_if(above.begin(), above.end(), [&](std::size_t i) {
                return areas[i].left == run.left && areas[i].right == run.right;
            });
            if (continued != above.end()) {
                areas[*continued].bottom = bottom;
                below.push_back(*continued);
            } else {
                below.push_back(areas.size());
                areas.push_back(run);
            }
        }
        std::swap(above, below);
    }
    return areas;
}

VeruzorAruzov::PixelPosition<float> LayerPosition(Point p)
{
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

} // namespace

bool Frame::LayerHoldsPixels(Window* overlay) const
{
    return !m_hiddenByHost && ShowsContent(overlay);
}

void Frame::ProbeOverlayLayers()
{
    for (auto& [overlay, layer] : m_overlayLayers) {
        if (layer->probed)
            continue;
        layer->probed = true;
        // Drawn once into a context without pixels (so nothing is drawn), the window tells whether
        // it draws only its children: the layer of such a window without any shows nothing.
        auto* o = dynamic_cast<OverlayWindow*>(overlay);
        if (!o)
            continue;
        OffscreenMemoryDrawContext probe{String("Overlay Probe")};
        o->DrawLayer(probe);
        if (HoldsPixels(layer->overlayContext) && !LayerHoldsPixels(overlay))
            UpdateOverlayLayer(overlay, *layer, GetScaleFactor());
    }
}

void Frame::HostShowingChanged(bool showing)
{
    if (showing != m_hiddenByHost)
        return;
    // A hidden editor (hosts hide a closed one and keep it) keeps none of its layers' pixels;
    // shown again, it is painted whole.
    m_hiddenByHost = !showing;
    const float scale = GetScaleFactor();
    for (auto& [overlay, layer] : m_overlayLayers) {
        UpdateOverlayLayer(overlay, *layer, scale);
        layer->dirty = layer->dirty || showing;
    }
    if (showing) {
        m_needsFullBackgroundUpload = true;
        InvalidateRect(nullptr, m_frameRect, true);
        return;
    }
    // Nor does the window keep its back buffer, the display's surface of it or the compositor's
    // copy: each paint sizes the back buffer first, and showing again paints it whole. What the
    // drawing kit caches and the heap's freed pages between live blocks go back too.
    if (m_backBuffer)
        m_backBuffer->Resize({0, 0}, scale);
    if (m_installedRenderer)
        m_installedRenderer->ReleaseBackground();
    Draw2D::ReleaseThreadCaches();
    XqPlatform::Memory::ReturnFreePages();
}

void Frame::RegisterOverlayWindow(Window* overlay)
{
    if (!overlay)
        return;
    auto made = std::make_unique<OverlayLayer>(*overlay);
    const auto [it, inserted] = m_overlayLayers.emplace(overlay, std::move(made));
    if (!inserted)
        return;
    OverlayLayer& layer = *it->second;
    if (Renderer* renderer = GetAnimationRenderer())
        layer.overlay = renderer->CreateOverlay();
    auto update = [this, overlay, &layer] { UpdateOverlayLayer(overlay, layer, GetScaleFactor()); };
    overlay->GeometryChangedSignal().Connect(layer, update);
    overlay->FramePositionChangedSignal().Connect(layer, update);
    UpdateOverlayLayer(overlay, layer, GetScaleFactor());
    auto visibility = [this, overlay, &layer](bool visible) {
        if (LayerHoldsPixels(overlay) != HoldsPixels(layer.overlayContext))
            UpdateOverlayLayer(overlay, layer, GetScaleFactor());
        if (!layer.overlay)
            return;
        if (visible) {
            overlay->Invalidate();
            layer.showPending = true;
        } else {
            Renderer::LayerUpdate hide;
            hide.visible = false;
            layer.overlay->Update(std::move(hide));
            layer.showPending = false;
            InvalidateRect(nullptr, overlay->GetFrameRect(), true);
        }
    };
    if (Signal<bool>* signal = EffectiveVisibilitySignalOf(overlay))
        signal->Connect(layer, visibility);
    visibility(EffectivelyVisible(overlay));
}

void Frame::UnregisterOverlayWindow(Window* overlay)
{
    if (m_overlayLayers.erase(overlay) == 0)
        return;
    // What the layer covered is shown from the frame's own drawing again.
    InvalidateRect(nullptr, overlay->GetFrameRect(), true);
}

void Frame::ClearOverlayRecords()
{
    m_overlayLayers.clear();
    m_openGLLayers.clear();
}

bool Frame::IsOverlayLayerDirty(Window* overlay) const
{
    const auto it = m_overlayLayers.find(overlay);
    return it != m_overlayLayers.end() && it->second->dirty;
}

OffscreenMemoryDrawContext* Frame::GetOverlayDrawContext(Window* overlay) const
{
    const auto it = m_overlayLayers.find(overlay);
    return it == m_overlayLayers.end() ? nullptr : &it->second->overlayContext;
}

OffscreenMemoryDrawContext* Frame::GetAnimationDrawContext(Window* overlay) const
{
    const auto it = m_overlayLayers.find(overlay);
    return it == m_overlayLayers.end() ? nullptr : &it->second->animationContext;
}

void Frame::UpdateOverlayLayer(Window* overlay, OverlayLayer& layer, float scale)
{
    const std::shared_ptr<Native::DIBSection> surface = layer.overlayContext.GetTarget();
    const bool content = LayerHoldsPixels(overlay);
    const Size scaled = content ? ScaledSize(*overlay, scale) : Size{0, 0};
    const Size logical = content ? Size{overlay->Width(), overlay->Height()} : Size{0, 0};
    if (!surface || !(surface->size == scaled)) {
        // The renderer lets go of the pixels it held of a layer that no longer shows anything; the
        // layer is drawn whole when it does again.
        if (!content && layer.overlay && surface && surface->bits) {
            Renderer::LayerUpdate released;
            released.content = PixelBuffer{};
            layer.overlay->Update(std::move(released));
        }
        layer.overlayContext.Resize(logical, scale);
        layer.overlayContext.Clear();
        layer.uploaded = false;
        // A layer that shrank: the renderer would otherwise composite the old content at its old
        // size until the layer is drawn again, leaving it on the screen where the layer no longer
        // reaches.
        const std::shared_ptr<Native::DIBSection> resized = layer.overlayContext.GetTarget();
        const bool shrank = surface && (scaled.width < surface->size.width || scaled.height < surface->size.height);
        if (shrank && layer.overlay && resized && resized->size.width > 0 && resized->size.height > 0) {
            Renderer::LayerUpdate cleared;
            cleared.content = CopyAll(*resized);
            layer.overlay->Update(std::move(cleared));
        }
    }
    if (layer.smooth) {
        const bool shown = !m_hiddenByHost && EffectivelyVisible(overlay);
        layer.animationContext.Resize(shown ? Size{overlay->Width(), overlay->Height()} : Size{0, 0}, scale);
        layer.animationContext.Clear();
        if (!shown) {
            // Swapped, not assigned: an assigned empty vector keeps its room.
            layer.shownSize = {-1, -1};
            LayerPixels().swap(layer.shownFrame);
            layer.frameMemory = {};
            layer.patchMemory = {};
        }
        // Hidden by the host, the renderer lets go of the last frame too; shown again, the window
        // is asked for a whole one (an animation at rest would draw nothing new). A window hidden
        // by its own visibility redraws whole when it shows again anyway, and keeps its frame.
        if (m_hiddenByHost && layer.animation && !layer.animationReleased) {
            Renderer::LayerUpdate released;
            released.content = PixelBuffer{};
            layer.animation->Update(std::move(released));
            layer.animationReleased = true;
        } else if (!m_hiddenByHost && layer.animationReleased) {
            layer.animationReleased = false;
            layer.smooth->AnimationPictureLost();
        }
    }
    Renderer::LayerUpdate move;
    move.position = LayerPosition(ScaledPosition(*overlay, scale));
    if (layer.overlay)
        layer.overlay->Update(move);
    if (layer.animation)
        layer.animation->Update(move);
}

void Frame::RenderOverlayLayer(const std::vector<Rect>& asked, Window* overlay, OverlayLayer& layer, bool flash)
{
    const Rect windowRect = overlay->GetFrameRect();
    const Point origin = overlay->GetFramePosition();
    // A layer that came to show something, or to show nothing, takes or lets go of its pixels;
    // a layer that takes them is drawn whole.
    const bool content = LayerHoldsPixels(overlay);
    const bool taken = content && !HoldsPixels(layer.overlayContext);
    if (content != HoldsPixels(layer.overlayContext))
        UpdateOverlayLayer(overlay, layer, GetScaleFactor());
    if (!content)
        return;
    const std::vector<Rect> whole{windowRect};
    const std::vector<Rect>& rects = taken ? whole : asked;
    for (const Rect& dirty : rects) {
        const Rect d = dirty.Intersect(windowRect);
        if (d.IsEmpty())
            continue;
        const Rect local = d.Offset({-origin.x, -origin.y});
        DrawContext& dc = layer.overlayContext;
        dc.SetClipState(checked_value<Rect>(local));
        dc.SetClipRect(local);
        const Point savedOffset = m_paintOffset;
        m_paintOffset = {-origin.x, -origin.y};
        // Only the part drawn again: the rest of the layer keeps what it shows, and clearing the
        // whole layer for each small repaint cost more than the drawing.
        dc.ClearRect(local);
        if (auto* o = dynamic_cast<OverlayWindow*>(overlay))
            o->DrawLayer(dc);
        else
            overlay->Draw(dc);
        m_paintOffset = savedOffset;
        dc.SetClipState(checked_value<Rect>());
        if (flash)
            dc.FillRect(local, DrawContext::DrawMode::Fill, NextRedrawFlashColor(), 0x80);
        if (!layer.overlay)
            continue;
        const std::shared_ptr<Native::DIBSection> bitmap = layer.overlayContext.GetTarget();
        if (!bitmap)
            return;
        if (bitmap->size.width < 1 || bitmap->size.height < 1)
            continue;
        if ((local.Width() == overlay->Width() && local.Height() == overlay->Height()) || !layer.uploaded) {
            Renderer::LayerUpdate full;
            full.content = CopyAll(*bitmap);
            layer.overlay->Update(std::move(full));
            layer.uploaded = true;
        } else {
            const float f = layer.overlayContext.GetScaleFactor();
            const int x = RoundHalfAway(static_cast<float>(local.left) * f);
            const int y = RoundHalfAway(static_cast<float>(local.top) * f);
            PixelBuffer part = CopyPixels(*bitmap, x, y, RoundHalfAway(static_cast<float>(local.Width()) * f),
                                          RoundHalfAway(static_cast<float>(local.Height()) * f));
            const float hostScale = GetScaleFactor();
            Renderer::PartialLayerUpdate update;
            update.patches.push_back({std::move(part),
                                      {RoundHalfAway(static_cast<float>(local.left) * hostScale),
                                       RoundHalfAway(static_cast<float>(local.top) * hostScale)}});
            layer.overlay->PartialUpdate(std::move(update));
        }
        if (layer.showPending) {
            layer.showPending = false;
            Renderer::LayerUpdate show;
            show.visible = true;
            layer.overlay->Update(std::move(show));
        }
    }
    // Drawing may have shown that the window draws nothing here.
    if (!LayerHoldsPixels(overlay))
        UpdateOverlayLayer(overlay, layer, GetScaleFactor());
}

void Frame::RegisterSmoothAnimationWindow(SmoothAnimationWindow* window)
{
    const auto it = m_overlayLayers.find(window);
    if (it == m_overlayLayers.end() || it->second->smooth)
        return;
    OverlayLayer& layer = *it->second;
    layer.smooth = window;
    if (Renderer* renderer = GetAnimationRenderer())
        layer.animation = renderer->CreateAnimation();
    UpdateOverlayLayer(window, layer, GetScaleFactor());
    auto visibility = [this, window, &layer](bool visible) {
        if ((visible && !m_hiddenByHost) != HoldsPixels(layer.animationContext))
            UpdateOverlayLayer(window, layer, GetScaleFactor());
        if (!layer.animation)
            return;
        Renderer::LayerUpdate request;
        request.visible = visible;
        layer.animation->Update(std::move(request));
        layer.animationHidden = !visible;
    };
    window->EffectiveVisibilitySignal().Connect(layer, visibility);
    visibility(window->IsEffectivelyVisible());
}

void Frame::SetOverlayZOrder(float zOrder, Window* overlay)
{
    const auto it = m_overlayLayers.find(overlay);
    if (it == m_overlayLayers.end())
        return;
    OverlayLayer& layer = *it->second;
    layer.zOrder = zOrder;
    Renderer::LayerUpdate request;
    request.z = zOrder;
    if (layer.overlay)
        layer.overlay->Update(request);
    if (layer.animation)
        layer.animation->Update(request);
}

std::optional<float> Frame::GetOverlayWindowZOrder(Window* overlay) const
{
    const auto it = m_overlayLayers.find(overlay);
    return it == m_overlayLayers.end() ? std::nullopt : it->second->zOrder;
}

void Frame::RegisterCustomOpenGLWindow(CustomOpenGLWindowBase* window, CustomOpenGLWindowType type)
{
    if (!window || !m_customOpenGLWindows.emplace(window, type).second)
        return;
    OpenGLLayer& layer = *m_openGLLayers.emplace(window, std::make_unique<OpenGLLayer>()).first->second;
    if (Renderer* renderer = GetAnimationRenderer()) {
        layer.overlay = renderer->CreateOverlay();
        if (type == CustomOpenGLWindowType::Animated)
            layer.animation = renderer->CreateAnimation();
    }
    window->DestroyedSignal().Connect(layer, [this, window] {
        m_customOpenGLWindows.erase(window);
        m_openGLLayers.erase(window); // ends this connection with its record
    });
    window->drawFunction.GetValueChangedSignal().Connect(layer, [this, window](const auto&) {
        RenderOpenGLWindow(window);
    });
    auto moved = [this, window] {
        MoveOpenGLLayer(window);
        RenderOpenGLWindow(window);
    };
    window->GeometryChangedSignal().Connect(layer, moved);
    window->FramePositionChangedSignal().Connect(layer, moved);
    window->effectiveVisibilityChanged.Connect(layer, [&layer](bool visible) {
        Renderer::LayerUpdate request;
        request.visible = visible;
        if (layer.overlay)
            layer.overlay->Update(request);
        if (layer.animation) {
            layer.animation->Update(request);
            layer.hidden = !visible;
        }
    });
}

void Frame::MoveOpenGLLayer(CustomOpenGLWindowBase* window)
{
    const auto it = m_openGLLayers.find(window);
    if (it == m_openGLLayers.end())
        return;
    Renderer::LayerUpdate move;
    move.position = LayerPosition(ScaledPosition(*window, GetScaleFactor()));
    if (it->second->overlay)
        it->second->overlay->Update(move);
    if (it->second->animation)
        it->second->animation->Update(move);
}

void Frame::RenderOpenGLWindow(CustomOpenGLWindowBase* window)
{
    const auto it = m_openGLLayers.find(window);
    if (it == m_openGLLayers.end() || !it->second->overlay)
        return;
    CustomOpenGLWindowBase::DrawFunction draw = window->drawFunction.GetValue();
    if (!draw)
        return;
    const float scale = GetScaleFactor();
    const Size size = ScaledSize(*window, scale);
    Renderer::LayerUpdate request;
    request.content = Renderer::CustomOpenGLFrame{[draw, size, scale] { draw(size, scale); },
                                                  static_cast<float>(size.width), static_cast<float>(size.height)};
    it->second->overlay->Update(std::move(request));
}

void Frame::SetCustomOpenGLWindowZOrder(float zOrder, CustomOpenGLWindowBase* window)
{
    const auto it = m_openGLLayers.find(window);
    if (it == m_openGLLayers.end())
        return;
    Renderer::LayerUpdate request;
    request.z = zOrder;
    if (it->second->overlay)
        it->second->overlay->Update(request);
    if (it->second->animation)
        it->second->animation->Update(request);
}

Frame::SmoothAnimationRenderer::SmoothAnimationRenderer(Frame& frame)
    : m_frame(frame), m_coefficient(static_cast<float>(1.0 - std::exp(-1.0 / 120.0))), m_clock([] {
          return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
      })
{
}

bool Frame::SmoothAnimationRenderer::IsResting()
{
    for (const auto& [window, layer] : m_frame.m_openGLLayers)
        if (layer->animation && (layer->hidden || window->IsEffectivelyVisible()))
            return false;
    for (const auto& [window, layer] : m_frame.m_overlayLayers) {
        if (!layer->smooth || !layer->animation)
            continue;
        if (layer->animationHidden || (layer->smooth->IsEffectivelyVisible() && !layer->smooth->IsAnimationResting()))
            return false;
    }
    return true;
}

std::map<unsigned, Renderer::AnimationFrame> Frame::SmoothAnimationRenderer::RenderFrame(float time)
{
    std::map<unsigned, Renderer::AnimationFrame> frames;
    m_position = (m_position + 1) % static_cast<int>(m_pattern.size());
    if (m_countdown > 0)
        --m_countdown;
    const bool draw = m_pattern[static_cast<std::size_t>(m_position)];
    const double start = m_clock();

    // Windows may go away while they draw: walk a snapshot and look each one up again.
    std::vector<Window*> overlays;
    for (const auto& [window, layer] : m_frame.m_overlayLayers)
        if (layer->smooth)
            overlays.push_back(window);
    for (Window* window : overlays) {
        const auto it = m_frame.m_overlayLayers.find(window);
        if (it == m_frame.m_overlayLayers.end())
            continue;
        OverlayLayer& layer = *it->second;
        if (!layer.animation)
            continue;
        const unsigned id = layer.animation->GetId();
        const std::shared_ptr<Native::DIBSection> bitmap = layer.animationContext.GetTarget();
        if (layer.animationHidden) {
            layer.shownSize = {-1, -1};
            layer.animationContext.Clear();
            if (bitmap) {
                frames.emplace(id, Renderer::AnimationFrame{Renderer::ContentChange(CopyAll(*bitmap)), {}});
                layer.animationHidden = false;
            }
            continue;
        }
        if (!layer.smooth->IsEffectivelyVisible() || !bitmap || bitmap->size.width < 1 || bitmap->size.height < 1)
            continue;
        const SmoothAnimationWindow::FrameUpdate update = layer.smooth->DrawAnimationFrame(
            layer.animationContext, time, draw ? SmoothAnimationWindow::DontSkip : SmoothAnimationWindow::CanSkip);
        if (update.IsEmpty())
            continue;
        const float s = bitmap->scale;
        const Size whole = ScaledSize(*layer.smooth, s);
        const SmoothAnimationWindow::LayerOrigin origin{0, 0};
        const bool full = update.layerOrigin == origin && update.regions.size() == 1 &&
                          update.regions[0] == SmoothAnimationWindow::Region{0, 0, whole.width, whole.height, 0, 0};
        if (full) {
            // Where the renderer holds the last whole frame, only the tiles that differ go over:
            // an animation redrawn whole each frame (a meter over a plot) changes a small part.
            if (bitmap->bits && layer.shownSize == bitmap->size &&
                layer.shownPremultiplied == bitmap->premultiplied) {
                Renderer::PartialLayerUpdate changes;
                const std::vector<Rect> tiles = ChangedTiles(*bitmap, layer.shownFrame.data(), bitmap->size.width);
                for (const Rect& r : tiles)
                    for (int y = r.top; y <= r.bottom; ++y)
                        std::memcpy(layer.shownFrame.data() +
                                        static_cast<std::ptrdiff_t>(y) * bitmap->size.width + r.left,
                                    bitmap->bits + static_cast<std::ptrdiff_t>(y) * bitmap->stride + r.left,
                                    static_cast<std::size_t>(r.Width()) * sizeof(std::uint32_t));
                if (!tiles.empty())
                    AddPatches(
                        changes, *bitmap, tiles, [](const Rect& r) {
                            return std::pair{SurfacePiece{r.left, r.top, r.Width(), r.Height()}, Point{r.left, r.top}};
                        },
                        FreeFrameMemory(layer.patchMemory));
                if (!changes.patches.empty())
                    frames.emplace(id,
                                   Renderer::AnimationFrame{Renderer::ContentChange(std::move(changes)), {}});
                continue;
            }
            layer.shownSize = {-1, -1};
            if (bitmap->bits) {
                layer.shownFrame.resize(static_cast<std::size_t>(bitmap->size.width) * bitmap->size.height);
                for (int y = 0; y < bitmap->size.height; ++y)
                    std::memcpy(layer.shownFrame.data() + static_cast<std::ptrdiff_t>(y) * bitmap->size.width,
                                bitmap->bits + static_cast<std::ptrdiff_t>(y) * bitmap->stride,
                                static_cast<std::size_t>(bitmap->size.width) * sizeof(std::uint32_t));
                layer.shownSize = bitmap->size;
                layer.shownPremultiplied = bitmap->premultiplied;
            }
            frames.emplace(id, Renderer::AnimationFrame{
                                   Renderer::ContentChange(CopyAll(*bitmap, FreeFrameMemory(layer.frameMemory))), {}});
            continue;
        }
        // Regions placed by the window itself: what the renderer holds is no longer known here.
        layer.shownSize = {-1, -1};
        Renderer::PartialLayerUpdate partial;
        AddPatches(
            partial, *bitmap, update.regions,
            [](const SmoothAnimationWindow::Region& r) {
                return std::pair{SurfacePiece{r.x, r.y, r.width, r.height}, Point{r.targetX, r.targetY}};
            },
            FreeFrameMemory(layer.patchMemory));
        if (update.layerOrigin)
            partial.viewOrigin = VeruzorAruzov::PixelPosition<int>{update.layerOrigin->x, update.layerOrigin->y};
        frames.emplace(id, Renderer::AnimationFrame{Renderer::ContentChange(std::move(partial)), {}});
    }

    const float hostScale = m_frame.GetScaleFactor();
    for (const auto& [window, layer] : m_frame.m_openGLLayers) {
        if (!layer->animation)
            continue;
        const unsigned id = layer->animation->GetId();
        const Size size = ScaledSize(*window, hostScale);
        const float w = static_cast<float>(size.width);
        const float h = static_cast<float>(size.height);
        if (layer->hidden) {
            frames.emplace(id, Renderer::AnimationFrame{Renderer::ContentChange(Renderer::CustomOpenGLFrame{[] {}, w, h}), {}});
            layer->hidden = false;
        } else if (window->IsEffectivelyVisible()) {
            CustomOpenGLWindowBase::DrawFunction f =
                window->SmoothFrameForTime(CustomOpenGLWindowBase::Seconds(time));
            auto frameDraw = [f, size, hostScale] {
                if (f)
                    f(size, hostScale);
            };
            frames.emplace(id, Renderer::AnimationFrame{Renderer::ContentChange(Renderer::CustomOpenGLFrame{frameDraw, w, h}), {}});
        }
    }

    if (draw) {
        const float elapsed = static_cast<float>(m_clock() - start);
        if (m_firstDraw) {
            // The first frame also builds what later frames reuse (gradients, cached layers,
            // buffers), often tens of times a frame's cost; taken as the first measurement it
            // would hold the animations at a few frames a second for minutes, since the average
            // moves only on drawn frames.
            m_firstDraw = false;
        } else {
            if (m_firstMeasurement) {
                m_smoothed = elapsed;
                m_firstMeasurement = false;
                m_countdown = 0; // the pattern follows the first real measurement at once
            }
            m_smoothed += (elapsed - m_smoothed) * m_coefficient;
        }
    }
    if (m_countdown == 0 && m_position == 0) {
        m_countdown = 300;
        const double cost = std::max(static_cast<double>(m_costFactor) * m_smoothed * m_frameRate / 0.3, 1.0);
        const int n = static_cast<int>(std::min(std::ceil(cost), 48.0));
        m_pattern.assign(static_cast<std::size_t>(n), false);
        m_pattern[0] = true;
    }
    return frames;
}

} // namespace UI
