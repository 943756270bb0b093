#pragma once

#include "canvas/draw/Geometry.h"
#include "canvas/draw/VeruzorAruzovInterface.h"
#include "platform/memory/PageAllocator.h"

#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace UI {
class DrawContext;
class SimpleTimer;
} // namespace UI

namespace UI::Native {

class DIBSection;
class HostWindow;

// The software animation renderer: overlays and animations kept as pixel buffers and composited
// into the host window's back buffer each time the frame hands over a repainted background. A
// timer at the frame rate asks the client for animation frames and invalidates what changed; it
// runs only while some animation may change and the window shows.
// UI thread only; nothing locks. Every handle must go before the renderer.
class VeruzorAruzovFallbackImpl : public VeruzorAruzov::VeruzorAruzovInterface {
public:
    using PixelBuffer = VeruzorAruzov::PixelBuffer;
    using Content = std::variant<PixelBuffer, CustomOpenGLFrame>;

    // The columns [first, last) of a row of a layer outside which every pixel is clear.
    struct RowSpan {
        int first = 0;
        int last = 0;
    };

    struct ItemState {
        std::optional<Content> content;
        VeruzorAruzov::PixelPosition<float> position;
        VeruzorAruzov::PixelPosition<int> origin;
        bool visible = true;
        float order = 0.0f;
        // One per row of the content's pixels, found at its first composite after a change.
        std::vector<RowSpan> spans;
        bool spansKnown = false;
        // An animation whose content a tick invalidated while it was visible, with nothing changed
        // since by its handle: the back buffer shows that content once the invalidations are
        // drawn, so patches that a later tick writes in place need only invalidate where they land.
        bool shown = false;
    };

    // `target` is the back buffer (a memory draw context; anything else is never drawn into).
    VeruzorAruzovFallbackImpl(float frameRate, DrawContext* target, HostWindow* host);
    ~VeruzorAruzovFallbackImpl() override;

    void UpdateBackground(PixelBuffer buffer) override;
    void UpdatePartialBackground(VeruzorAruzov::PixelPatch patch) override;
    bool IsHardwareAccelerated() const override { return false; }
    bool CanRecompositeLayers() const override;
    void ReleaseBackground() override;
    bool RecompositeLayers(VeruzorAruzov::PixelPosition<int> at, VeruzorAruzov::PixelSize<int> size) override;
    std::unique_ptr<OverlayInterface> CreateOverlay() override;
    std::unique_ptr<AnimationInterface> CreateAnimation() override;
    void SetAnimationRenderer(AnimationRenderer* renderer) override
    {
        m_renderer = renderer;
        WakeAnimations();
    }
    void WakeAnimations() override;
    float GetFrameRate() const override { return m_frameRate; }
    void SetFrameRate(float) override {}
    float GetPlaybackRate() const override { return m_frameRate; }

    // One timer period: new animation frames, then the invalidations. A tick that changed nothing
    // while no animation could change stops the timer until the next wake, paint or animation
    // update.
    void Tick();
    bool IsDirty() const { return m_dirty; }
    bool HasTimer() const { return m_timer != nullptr; }
    static int TimerPeriod(float frameRate);

private:
    class OverlayImpl;
    class AnimationImpl;
    friend class OverlayImpl;
    friend class AnimationImpl;

    // A missing id gets a default state first.
    ItemState& Overlay(unsigned id);
    ItemState& Animation(unsigned id);
    void RebuildDrawList();
    // Keeps the painted device area (the whole back buffer without one) as background, then
    // blends the items over it.
    void Composite(const std::optional<Rect>& painted);
    void BlendItems(DIBSection& target, const Rect& clip);
    static const std::vector<RowSpan>& SpansOf(ItemState& item, const PixelBuffer& buffer);
    void Invalidate(const ItemState& item);
    // `areas` are device pixels of the item's content.
    void InvalidateAreas(const ItemState& item, const std::vector<Rect>& areas);
    void InvalidateFrameRect(const Rect& rect);
    float BackBufferScale() const;
    static bool ApplyUpdate(ItemState& item, LayerUpdate&& update);
    // The device pixels of the item's content that the patches write; nothing when they move
    // what shows elsewhere too (a new ring origin, a patch that wraps round the edge).
    static std::optional<std::vector<Rect>> PatchAreas(const ItemState& item,
                                                       const PartialLayerUpdate& update);
    static void ApplyPartial(ItemState& item, PartialLayerUpdate&& update);

    AnimationRenderer* m_renderer = nullptr;
    DrawContext* m_target;
    HostWindow* m_host;
    unsigned m_nextOverlay = 0;
    unsigned m_nextAnimation = 0;
    float m_frameRate;
    std::map<unsigned, ItemState> m_overlays;
    std::map<unsigned, ItemState> m_animations;
    std::vector<ItemState*> m_drawList;
    std::unique_ptr<SimpleTimer> m_timer;
    unsigned m_timerPeriod = 0; // 0: no timer ever
    bool m_dirty = false;
    double m_lastRender;
    std::vector<Rect> m_vacated;
    // What the frame painted under the items, device pixels of the whole back buffer once
    // m_backgroundWhole holds.
    // Mapped (a window's size), so that it leaves the process with the window.
    std::vector<std::uint32_t, XqPlatform::Memory::PageAllocator<std::uint32_t>> m_background;
    Size m_backgroundSize;
    bool m_backgroundWhole = false;
};

} // namespace UI::Native
