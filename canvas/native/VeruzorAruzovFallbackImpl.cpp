/*
 * Blends overlays and animations in software over a memory back buffer. Each background update
 * saves the painted area in m_background and then blends the items over the buffer in draw order;
 * when only items change, the frame is told so and RecompositeLayers restores the saved pixels and
 * blends again. A timer asks the renderer for animation frames, invalidates what they changed and
 * stops when nothing moves. The draw list points into the item maps, so it is rebuilt whenever an
 * item is added or erased. Handles reach their owner through a plain pointer and must be destroyed
 * before it.
 */
#include "canvas/native/VeruzorAruzovFallbackImpl.h"

#include "XqBase/Util/Timing.h"
#include "canvas/core/Frame.h"
#include "canvas/core/SimpleTimer.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/Blit.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/native/HostWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace UI::Native {

namespace {

using VeruzorAruzov::PixelBuffer;

// The remainder in [0, n) also for negative values.
int EuclidMod(long long value, int n)
{
    // The % operator takes the sign of the dividend: -3 % 10 is -3, which becomes 7. n must be
    // positive.
    const long long r = value % n;
    return static_cast<int>(r < 0 ? r + n : r);
}

bool Drawable(const PixelBuffer& b)
{
    // rowLength counts pixels from one row to the next and may exceed the width for padding; a
    // smaller one would make rows overlap.
    return b.pixels && b.size.width > 0 && b.size.height > 0 && b.rowLength >= b.size.width;
}

const PixelBuffer* BufferOf(const VeruzorAruzovFallbackImpl::ItemState& item)
{
    // Null also for a custom OpenGL frame, so such an item takes its place in the draw list but is
    // not blended.
    if (!item.content)
        return nullptr;
    const PixelBuffer* buffer = std::get_if<PixelBuffer>(&*item.content);
    return buffer && Drawable(*buffer) ? buffer : nullptr;
}

std::pair<float, float> SizeOf(const VeruzorAruzovFallbackImpl::ItemState& item)
{
    if (!item.content)
        return {0.0f, 0.0f};
    // Unlike BufferOf this measures custom frames as well, so Tick notices when they change size.
    if (const auto* buffer = std::get_if<PixelBuffer>(&*item.content))
        return {static_cast<float>(buffer->size.width), static_cast<float>(buffer->size.height)};
    const auto& custom = std::get<VeruzorAruzov::VeruzorAruzovInterface::CustomOpenGLFrame>(*item.content);
    return {custom.width, custom.height};
}

// Truncation of a coordinate that may be out of range; none for NaN.
std::optional<int> Truncated(float v)
{
    if (std::isnan(v))
        return std::nullopt;
    // Converting a float outside the range of int is undefined. This limit also leaves room to add
    // a buffer's width or height afterwards without overflow.
    constexpr float limit = 1.0e9f;
    return static_cast<int>(std::clamp(v, -limit, limit));
}

// NaN orders sort first, so that the order stays a strict weak one.
float SortKey(float order)
{
    return std::isnan(order) ? -std::numeric_limits<float>::infinity() : order;
}

} // namespace

// A handle that keeps the item's id, not its address, and looks the item up on every call. Updates
// invalidate the frame at once, without waiting for the timer.
class VeruzorAruzovFallbackImpl::OverlayImpl : public OverlayInterface {
public:
    OverlayImpl(VeruzorAruzovFallbackImpl* owner, unsigned id) : m_owner(owner), m_id(id) {}
    ~OverlayImpl() override
    {
        // Erased before the rebuild, since the draw list still holds the address of the erased
        // item until then.
        m_owner->m_overlays.erase(m_id);
        m_owner->RebuildDrawList();
    }
    void Update(LayerUpdate update) override
    {
        ItemState& item = m_owner->Overlay(m_id);
        if (ApplyUpdate(item, std::move(update)))
            m_owner->RebuildDrawList();
        m_owner->Invalidate(item);
    }
    void PartialUpdate(PartialLayerUpdate update) override
    {
        ItemState& item = m_owner->Overlay(m_id);
        // Worked out before the patches are applied, because the test compares the update with the
        // ring's present origin.
        const std::optional<std::vector<Rect>> areas = PatchAreas(item, update);
        ApplyPartial(item, std::move(update));
        if (areas)
            m_owner->InvalidateAreas(item, *areas);
        else
            m_owner->Invalidate(item);
    }

private:
    VeruzorAruzovFallbackImpl* m_owner;
    unsigned m_id;
};

// A handle like the overlay's, but its updates invalidate nothing themselves: they change the
// stored item and wake the timer.
class VeruzorAruzovFallbackImpl::AnimationImpl : public AnimationInterface {
public:
    AnimationImpl(VeruzorAruzovFallbackImpl* owner, unsigned id) : m_owner(owner), m_id(id) {}
    ~AnimationImpl() override
    {
        m_owner->m_animations.erase(m_id);
        m_owner->RebuildDrawList();
    }
    void Update(LayerUpdate update) override
    {
        ItemState& item = m_owner->Animation(m_id);
        // Makes the next tick that changes this item invalidate all of it, not just the areas its
        // patches wrote.
        item.shown = false;
        if (ApplyUpdate(item, std::move(update)))
            m_owner->RebuildDrawList();
        m_owner->WakeAnimations();
    }
    void PartialUpdate(PartialLayerUpdate update) override
    {
        ItemState& item = m_owner->Animation(m_id);
        item.shown = false;
        ApplyPartial(item, std::move(update));
        m_owner->WakeAnimations();
    }
    unsigned GetId() const override { return m_id; }

private:
    VeruzorAruzovFallbackImpl* m_owner;
    unsigned m_id;
};

int VeruzorAruzovFallbackImpl::TimerPeriod(float frameRate)
{
    // In milliseconds, rounded to nearest: 60 frames a second give 16.67, so 17, and 30 give 33.
    return static_cast<int>(std::round(1000.0f / frameRate));
}

VeruzorAruzovFallbackImpl::VeruzorAruzovFallbackImpl(float frameRate, DrawContext* target, HostWindow* host)
    : m_target(target), m_host(host), m_frameRate(frameRate), m_lastRender(Util::GetTimeSeconds())
{
    // A rate that gives no sensible period runs no timer: handle updates still show at the next
    // background, animation frames never arrive.
    if (std::isfinite(frameRate) && frameRate > 0.0f && frameRate <= 1000.0f)
        m_timerPeriod = static_cast<unsigned>(std::max(TimerPeriod(frameRate), 1));
    // Runs even before there is an animation; the first tick with nothing to do stops it again.
    WakeAnimations();
}

void VeruzorAruzovFallbackImpl::WakeAnimations()
{
    // With the timer running this changes nothing, so every update may call it without disturbing
    // the time the next frame covers.
    if (m_timer || m_timerPeriod == 0)
        return;
    // The first frame after a rest covers one period, not the whole rest.
    m_lastRender = Util::GetTimeSeconds() - m_timerPeriod / 1000.0;
    m_timer = std::make_unique<SimpleTimer>([this] { Tick(); }, m_timerPeriod,
                                            m_host ? m_host->GetUICodeToken() : nullptr, 0);
}

VeruzorAruzovFallbackImpl::~VeruzorAruzovFallbackImpl()
{
    // Stopped before the other members are destroyed, because its callback uses them through this.
    m_timer.reset();
}

// The buffer passed in is not read: the pixels are taken from the draw target, where they were
// painted. No rectangle means the whole target.
void VeruzorAruzovFallbackImpl::UpdateBackground(PixelBuffer)
{
    WakeAnimations();
    m_dirty = true;
    Composite(std::nullopt);
}

void VeruzorAruzovFallbackImpl::UpdatePartialBackground(VeruzorAruzov::PixelPatch patch)
{
    // The patch says where the back buffer was painted; its pixels, if any, are those already there.
    WakeAnimations();
    m_dirty = true;
    const VeruzorAruzov::PixelPosition<int> at = patch.position;
    // Right and bottom are inclusive: a patch at x 10 that is 5 wide covers 10 to 14.
    Composite(Rect{at.x, at.x + patch.pixels.size.width - 1, at.y, at.y + patch.pixels.size.height - 1});
}

std::unique_ptr<VeruzorAruzovFallbackImpl::OverlayInterface> VeruzorAruzovFallbackImpl::CreateOverlay()
{
    const unsigned id = m_nextOverlay++;
    m_overlays.try_emplace(id);
    RebuildDrawList();
    return std::make_unique<OverlayImpl>(this, id);
}

std::unique_ptr<VeruzorAruzovFallbackImpl::AnimationInterface> VeruzorAruzovFallbackImpl::CreateAnimation()
{
    const unsigned id = m_nextAnimation++;
    m_animations.try_emplace(id);
    RebuildDrawList();
    WakeAnimations();
    return std::make_unique<AnimationImpl>(this, id);
}

VeruzorAruzovFallbackImpl::ItemState& VeruzorAruzovFallbackImpl::Overlay(unsigned id)
{
    // An unknown id gets a fresh empty item, and the draw list must then take it in.
    const auto [it, inserted] = m_overlays.try_emplace(id);
    if (inserted)
        RebuildDrawList();
    return it->second;
}

VeruzorAruzovFallbackImpl::ItemState& VeruzorAruzovFallbackImpl::Animation(unsigned id)
{
    const auto [it, inserted] = m_animations.try_emplace(id);
    if (inserted)
        RebuildDrawList();
    return it->second;
}

void VeruzorAruzovFallbackImpl::RebuildDrawList()
{
    // Animations go in first and the sort is stable, so at equal order an overlay lies above an
    // animation. Later entries are blended over earlier ones, and NaN orders end up at the bottom.
    m_drawList.clear();
    m_drawList.reserve(m_animations.size() + m_overlays.size());
    for (auto& [id, item] : m_animations)
        m_drawList.push_back(&item);
    for (auto& [id, item] : m_overlays)
        m_drawList.push_back(&item);
    std::stable_sort(m_drawList.begin(), m_drawList.end(),
                     [](const ItemState* a, const ItemState* b) { return SortKey(a->order) < SortKey(b->order); });
}

void VeruzorAruzovFallbackImpl::Composite(const std::optional<Rect>& painted)
{
    if (!m_dirty)
        return;
    m_dirty = false;
    // Only a memory draw context has pixels to blend into; with another target nothing is
    // composited.
    auto* memory = dynamic_cast<BaseMemoryDrawContext*>(m_target);
    const std::shared_ptr<DIBSection> target = memory ? memory->GetBuffer() : nullptr;
    if (!target || !target->bits)
        return;
    // Only over what was painted: elsewhere the back buffer holds the items already, and blending
    // them again would thicken every translucent pixel.
    const Rect bounds{0, target->size.width - 1, 0, target->size.height - 1};
    const Rect clip = painted ? painted->Intersect(bounds) : bounds;
    if (clip.IsEmpty())
        return;
    // After a resize the saved pixels no longer fit, so the copy starts cleared and counts as
    // incomplete until a paint covers the whole target.
    if (!(m_backgroundSize == target->size)) {
        m_backgroundSize = target->size;
        m_backgroundWhole = false;
        m_background.assign(static_cast<std::size_t>(target->size.width) * static_cast<std::size_t>(target->size.height), 0u);
    }
    // Once whole it stays whole, since later partial paints refresh just the part that changed.
    m_backgroundWhole = m_backgroundWhole || clip == bounds;
    const int width = clip.Width();
    // The saved copy is packed at the target's width, while the target's rows are stride words
    // apart. It must be taken before the blending below, or the items would become part of the
    // background and be blended twice later.
    for (int y = clip.top; y <= clip.bottom; ++y)
        std::memcpy(m_background.data() + static_cast<std::ptrdiff_t>(y) * m_backgroundSize.width + clip.left,
                    target->bits + static_cast<std::ptrdiff_t>(y) * target->stride + clip.left,
                    static_cast<std::size_t>(width) * sizeof(std::uint32_t));
    BlendItems(*target, clip);
}

void VeruzorAruzovFallbackImpl::ReleaseBackground()
{
    // Swapping with an empty temporary frees the memory, which clear() would keep. Recompositing
    // is refused from here until a whole background has been painted again.
    decltype(m_background)().swap(m_background);
    m_backgroundSize = {};
    m_backgroundWhole = false;
}

bool VeruzorAruzovFallbackImpl::CanRecompositeLayers() const
{
    auto* memory = dynamic_cast<BaseMemoryDrawContext*>(m_target);
    const std::shared_ptr<DIBSection> target = memory ? memory->GetBuffer() : nullptr;
    // A partly filled copy, or one of another size, would put cleared or misplaced pixels on the
    // target.
    return target && target->bits && m_backgroundWhole && m_backgroundSize == target->size;
}

bool VeruzorAruzovFallbackImpl::RecompositeLayers(VeruzorAruzov::PixelPosition<int> at,
                                                  VeruzorAruzov::PixelSize<int> size)
{
    if (!CanRecompositeLayers())
        return false;
    // The cast cannot give null here, as CanRecompositeLayers has just made the same one.
    const std::shared_ptr<DIBSection> target = dynamic_cast<BaseMemoryDrawContext*>(m_target)->GetBuffer();
    const Rect clip = Rect{at.x, at.x + size.width - 1, at.y, at.y + size.height - 1}.Intersect(
        {0, target->size.width - 1, 0, target->size.height - 1});
    // An area wholly outside the target needs no work and counts as success.
    if (clip.IsEmpty())
        return true;
    const int width = clip.Width();
    // Puts the bare background back first; blending over pixels that already hold the items would
    // darken or thicken translucent ones.
    for (int y = clip.top; y <= clip.bottom; ++y)
        std::memcpy(target->bits + static_cast<std::ptrdiff_t>(y) * target->stride + clip.left,
                    m_background.data() + static_cast<std::ptrdiff_t>(y) * m_backgroundSize.width + clip.left,
                    static_cast<std::size_t>(width) * sizeof(std::uint32_t));
    BlendItems(*target, clip);
    return true;
}

const std::vector<VeruzorAruzovFallbackImpl::RowSpan>& VeruzorAruzovFallbackImpl::SpansOf(ItemState& item,
                                                                                          const PixelBuffer& buffer)
{
    // Finding the spans reads every pixel, so they are kept until the content is replaced;
    // ApplyPartial widens the rows it writes. first is inclusive and last exclusive, and the
    // buffer must be the item's own content.
    if (item.spansKnown)
        return item.spans;
    item.spans.resize(static_cast<std::size_t>(buffer.size.height));
    for (int y = 0; y < buffer.size.height; ++y) {
        RowSpan& span = item.spans[static_cast<std::size_t>(y)];
        FindDrawnSpan(buffer.pixels + static_cast<std::ptrdiff_t>(y) * buffer.rowLength, buffer.size.width, span.first,
                       span.last);
    }
    item.spansKnown = true;
    return item.spans;
}

void VeruzorAruzovFallbackImpl::BlendItems(DIBSection& target, const Rect& clip)
{
    for (ItemState* item : m_drawList) {
        if (!item->visible)
            continue;
        const PixelBuffer* buffer = BufferOf(*item);
        if (!buffer || std::isnan(item->position.x) || std::isnan(item->position.y))
            continue;
        constexpr float limit = 1.0e9f;
        const int x = std::max(0, RoundHalfAway(std::clamp(item->position.x, -limit, limit)));
        const int y = std::max(0, RoundHalfAway(std::clamp(item->position.y, -limit, limit)));
        const int bw = buffer->size.width;
        const int bh = buffer->size.height;
        const std::vector<RowSpan>& spans = SpansOf(*item, *buffer);
        // The buffer is a ring read from its origin: at most two runs on each axis, each cut to
        // the painted area; on each row only the columns between its first and last pixel that
        // is not clear are blended.
        const int ox = EuclidMod(item->origin.x, bw);
        const int oy = EuclidMod(item->origin.y, bh);
        // Each run is the first buffer column, the count and the first target column. For width
        // 10, origin 3 and x 20 they are {3, 7, 20} and {0, 3, 27}: buffer columns 3 to 9 land on
        // 20 to 26 and 0 to 2 on 27 to 29. With origin 0 the second run is empty and gets skipped.
        const int columnRuns[2][3] = {{ox, bw - ox, x}, {0, ox, x + bw - ox}};
        const int rowRuns[2][3] = {{oy, bh - oy, y}, {0, oy, y + bh - oy}};
        for (const auto& rows : rowRuns)
            for (const auto& columns : columnRuns) {
                const Rect drawn = Rect{columns[2], columns[2] + columns[1] - 1, rows[2], rows[2] + rows[1] - 1}
                                       .Intersect(clip);
                if (drawn.IsEmpty())
                    continue;
                // Maps the clipped corner back into the buffer: if the clip starts at 22 in the
                // run {3, 7, 20}, reading starts at 3 + 22 - 20 = 5.
                const int sx = columns[0] + drawn.left - columns[2];
                const int sy = rows[0] + drawn.top - rows[2];
                for (int j = 0; j < drawn.Height(); ++j) {
                    const RowSpan span = spans[static_cast<std::size_t>(sy + j)];
                    // Cuts the row to its drawn span. With sx 5, five columns and a span from 4 to
                    // 8, columns 5 to 7 are blended; an entirely clear stretch gives from >= to.
                    const int from = std::max(sx, span.first);
                    const int to = std::min(sx + drawn.Width(), span.last);
                    if (from >= to)
                        continue;
                    BlendPremultipliedRow(target.bits + static_cast<std::ptrdiff_t>(drawn.top + j) * target.stride +
                                              drawn.left + (from - sx),
                                          buffer->pixels + static_cast<std::ptrdiff_t>(sy + j) * buffer->rowLength + from,
                                          to - from);
                }
            }
    }
}

float VeruzorAruzovFallbackImpl::BackBufferScale() const
{
    // Callers divide by this value, so zero, negative, infinite and NaN scales all become 1.
    const float scale = m_host ? m_host->GetScaleFactor() : 1.0f;
    return scale > 0.0f && std::isfinite(scale) ? scale : 1.0f;
}

void VeruzorAruzovFallbackImpl::InvalidateFrameRect(const Rect& rect)
{
    // Only the items changed there: the frame has them blended again over the kept background.
    Frame* frame = m_host ? m_host->GetFrame() : nullptr;
    if (frame && !rect.IsEmpty())
        frame->InvalidateLayers(rect);
}

void VeruzorAruzovFallbackImpl::InvalidateAreas(const ItemState& item, const std::vector<Rect>& areas)
{
    Frame* frame = m_host ? m_host->GetFrame() : nullptr;
    const std::optional<int> left = Truncated(item.position.x);
    const std::optional<int> top = Truncated(item.position.y);
    if (!item.visible || !BufferOf(item) || !frame || !left || !top)
        return;
    std::vector<Rect> pieces;
    pieces.reserve(areas.size());
    // From buffer pixels to back buffer pixels by the item's position, then to the frame's units
    // by the scale. All pieces go to the frame in one call.
    for (const Rect& area : areas)
        pieces.push_back(area.Offset({*left, *top}).Scale(1.0f / BackBufferScale()));
    frame->InvalidateLayers(pieces);
}

std::optional<std::vector<Rect>> VeruzorAruzovFallbackImpl::PatchAreas(const ItemState& item,
                                                                       const PartialLayerUpdate& update)
{
    // Patches that land in place show only where they land; a ring that turns, or a patch that
    // wraps round the buffer's edge, moves what shows everywhere.
    const PixelBuffer* buffer = BufferOf(item);
    // No value asks the caller to invalidate the whole item, whereas an empty list means that no
    // patch will write anything.
    if (!buffer || update.viewOrigin || !(item.origin == VeruzorAruzov::PixelPosition<int>{}))
        return std::nullopt;
    std::vector<Rect> areas;
    for (const VeruzorAruzov::PixelPatch& patch : update.patches) {
        // ApplyPartial skips the same patches, so they change nothing on screen.
        if (!Drawable(patch.pixels))
            continue;
        const Rect area{patch.position.x, patch.position.x + patch.pixels.size.width - 1, patch.position.y,
                        patch.position.y + patch.pixels.size.height - 1};
        // A patch at x 95 that is 10 wide ends at 104; in a buffer 100 wide its tail wraps to the
        // left edge, so one rectangle cannot describe it.
        if (area.left < 0 || area.top < 0 || area.right >= buffer->size.width ||
            area.bottom >= buffer->size.height)
            return std::nullopt;
        areas.push_back(area);
    }
    return areas;
}

void VeruzorAruzovFallbackImpl::Invalidate(const ItemState& item)
{
    const PixelBuffer* buffer = BufferOf(item);
    if (!item.visible || !buffer || !m_host || !m_host->GetFrame())
        return;
    const std::optional<int> left = Truncated(item.position.x);
    const std::optional<int> top = Truncated(item.position.y);
    if (!left || !top)
        return;
    // Inclusive bounds in back buffer pixels; the frame wants them divided by the scale.
    const Rect device{*left, *left + buffer->size.width - 1, *top, *top + buffer->size.height - 1};
    InvalidateFrameRect(device.Scale(1.0f / BackBufferScale()));
}

bool VeruzorAruzovFallbackImpl::ApplyUpdate(ItemState& item, LayerUpdate&& update)
{
    bool orderChanged = false;
    // A field the update leaves out keeps its former value. The result is true only when the order
    // changed, the one case where the draw list must be sorted again.
    if (update.content) {
        std::visit([&item](auto&& content) { item.content = Content(std::move(content)); }, std::move(*update.content));
        // The cached spans describe the old pixels; used with a new buffer they could cut off
        // drawn columns or read past the last row.
        item.spansKnown = false;
    }
    if (update.position)
        item.position = *update.position;
    if (update.visible)
        item.visible = *update.visible;
    if (update.z) {
        orderChanged = !(item.order == *update.z);
        item.order = *update.z;
    }
    if (update.viewOrigin)
        item.origin = *update.viewOrigin;
    return orderChanged;
}

void VeruzorAruzovFallbackImpl::ApplyPartial(ItemState& item, PartialLayerUpdate&& update)
{
    if (!item.content)
        return;
    // Patches need a pixel buffer to land in; without one the whole update is dropped, its view
    // origin included.
    auto* buffer = std::get_if<PixelBuffer>(&*item.content);
    if (!buffer || !Drawable(*buffer))
        return;
    const int bw = buffer->size.width;
    const int bh = buffer->size.height;
    for (const VeruzorAruzov::PixelPatch& patch : update.patches) {
        const PixelBuffer& p = patch.pixels;
        if (!Drawable(p))
            continue;
        // Copied without blending into the item's buffer as a ring; a row written may have lost
        // or gained pixels anywhere, so its span widens to the whole row.
        for (int j = 0; j < p.size.height; ++j) {
            // Rows wrap round the buffer: a patch at y 8 in a buffer 10 high writes its fourth row
            // to (8 + 3) mod 10 = 1. The sum is done in long long so that a large position cannot
            // overflow.
            const int row = EuclidMod(static_cast<long long>(patch.position.y) + j, bh);
            if (item.spansKnown && static_cast<std::size_t>(row) < item.spans.size())
                item.spans[static_cast<std::size_t>(row)] = {0, bw};
            const std::uint32_t* from = p.pixels + static_cast<std::ptrdiff_t>(j) * p.rowLength;
            std::uint32_t* to = buffer->pixels + static_cast<std::ptrdiff_t>(row) * buffer->rowLength;
            int done = 0;
            while (done < p.size.width) {
                const int column = EuclidMod(static_cast<long long>(patch.position.x) + done, bw);
                // Copies up to the buffer's right edge, then goes on at column 0: 5 pixels at x 7
                // in a width of 10 are a run of 3 and a run of 2.
                const int run = std::min(p.size.width - done, bw - column);
                std::memcpy(to + column, from + done, static_cast<std::size_t>(run) * sizeof(std::uint32_t));
                done += run;
            }
        }
    }
    // Patch positions count from the buffer's first pixel, not from the view origin, so turning
    // the ring does not move what was just written.
    if (update.viewOrigin)
        item.origin = *update.viewOrigin;
}

void VeruzorAruzovFallbackImpl::Tick()
{
    Frame* frame = m_host ? m_host->GetFrame() : nullptr;
    if (!frame)
        return;
    // Nobody sees the animations of a window that shows nothing, and nothing ticks for them: the
    // paint that comes when it shows again (its exposure, or what was invalidated meanwhile) wakes
    // the timer, and they go on from then.
    if (m_host->GetHandle() && m_host->IsObscured()) {
        // Tick runs inside this timer's callback, so SimpleTimer must allow being destroyed there.
        m_lastRender = Util::GetTimeSeconds();
        m_timer.reset();
        return;
    }
    // The animations whose content or position this tick changed, with the areas their patches
    // wrote when nothing else of them changed.
    std::vector<std::pair<ItemState*, std::optional<std::vector<Rect>>>> changed;
    if (!m_animations.empty()) {
        // Without a renderer no frame can come, so the timer rests until an update or a background
        // wakes it.
        if (!m_renderer) {
            m_timer.reset();
            return;
        }
        const double now = Util::GetTimeSeconds();
        // The renderer gets the seconds since the last frame, and only that difference is narrowed
        // to float. An animation absent from its answer keeps its state.
        std::map<unsigned, AnimationFrame> frames = m_renderer->RenderFrame(static_cast<float>(now - m_lastRender));
        m_lastRender = now;
        const float scale = BackBufferScale();
        for (auto& [id, item] : m_animations) {
            const auto found = frames.find(id);
            if (found == frames.end())
                continue;
            AnimationFrame& change = found->second;
            // Taken before the change is applied, to tell below whether the item moved or changed
            // size and which area it left.
            const VeruzorAruzov::PixelPosition<float> oldPosition = item.position;
            const std::pair<float, float> oldSize = SizeOf(item);
            std::optional<std::vector<Rect>> areas;
            if (change.content) {
                const auto* patches = std::get_if<PartialLayerUpdate>(&*change.content);
                const bool still = !change.position || *change.position == item.position;
                // Patch areas suffice only if the rest of the item is already on screen and stays
                // in place. They must be found before the visit below applies the patches.
                if (patches && item.shown && item.visible && still)
                    areas = PatchAreas(item, *patches);
                // The init-capture is there because a C++17 lambda cannot capture a structured
                // binding by name.
                std::visit(
                    [&item = item](auto&& content) {
                        using T = std::decay_t<decltype(content)>;
                        if constexpr (std::is_same_v<T, PartialLayerUpdate>) {
                            ApplyPartial(item, std::move(content));
                        } else {
                            // A full frame replaces the buffer, so the old spans and the ring's
                            // turn no longer apply.
                            item.content = Content(std::move(content));
                            item.spansKnown = false;
                            item.origin = {};
                        }
                    },
                    std::move(*change.content));
                m_dirty = true;
            }
            if (change.position) {
                item.position = *change.position;
                m_dirty = true;
            }
            if (change.content || change.position)
                changed.emplace_back(&item, std::move(areas));
            // Invalidating the item covers just its new rectangle; the old one is noted too, or
            // the item's former pixels would stay behind.
            if (!(oldPosition == item.position) || oldSize != SizeOf(item)) {
                const std::optional<int> left = Truncated(oldPosition.x);
                const std::optional<int> top = Truncated(oldPosition.y);
                const std::optional<int> width = Truncated(oldSize.first);
                const std::optional<int> height = Truncated(oldSize.second);
                if (left && top && width && height)
                    m_vacated.push_back(Rect{*left, *left + *width - 1, *top, *top + *height - 1}.Scale(1.0f / scale));
            }
        }
    }
    // Stops only after a tick that changed nothing, with no animations left or a renderer that
    // reports rest. With animations present m_renderer is set here, as the branch above returned
    // otherwise.
    if (changed.empty() && m_vacated.empty() && (m_animations.empty() || m_renderer->IsResting()))
        m_timer.reset();
    if (!m_dirty)
        return;
    // Only what this tick changed: the next background composites every item over the repainted
    // area, and overlays invalidate themselves when they are updated. Invalidating every item
    // here repainted the whole window (a window-sized overlay) at each animation frame.
    for (auto& [item, areas] : changed) {
        if (areas)
            InvalidateAreas(*item, *areas);
        else
            Invalidate(*item);
        // Lets the next tick settle for the patch areas; an item that was hidden or had no pixels
        // must first be invalidated whole.
        item->shown = item->visible && BufferOf(*item);
    }
    for (auto it = m_vacated.rbegin(); it != m_vacated.rend(); ++it)
        InvalidateFrameRect(*it);
    // Emptied once handed to the frame, so the next tick does not repaint these areas again.
    m_vacated.clear();
}

} // namespace UI::Native
