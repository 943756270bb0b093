/*
 * Shows one content view through a smaller rectangle and moves it by a single offset kept in Impl.
 * Wheel events, handle drags and the position calls write that offset along the scroll direction,
 * then UpdateContentFrame clamps it into the content's frame. Where the clamped origin has to
 * become the new starting point, CommitContentOrigin copies it back. Layout sizes the content
 * first, then places the strips and clamps again. The strips store no bar position: they derive it
 * from the content's frame whenever they draw or drag. Init must run before the strips exist.
 */
#include "glass/controls/ScrollView.h"

#include "glass/core/Flex.h"
#include "glass/draw/DrawContext.h"

#include <cmath>
#include <optional>

namespace Glass {

namespace {

using Point = View::Point;
using Rect = View::Rect;

// Returns a reference, so callers can write the coordinate along the scroll direction and leave
// the other one untouched.
float& Along(Point& point, Orientation axis)
{
    return axis == Orientation::horizontal ? point.x : point.y;
}

float Along(const Geometry::SizeType<float>& size, Orientation axis)
{
    return axis == Orientation::horizontal ? size.width : size.height;
}

// Halves away from zero.
float RoundedStep(float value)
{
    return std::round(value);
}

// Position and length of the bar inside its strip, with the strip's length as track. The bar can
// travel track - length.
struct HandleGeometry {
    float position = 0.0f;
    float length = 0.0f;
    float track = 0.0f;
};

// From the visible length a, the content origin b, the content length c and the track length d.
HandleGeometry ComputeHandle(float a, float b, float c, float d)
{
    // Content that fits gets a bar as long as the track. The early return also keeps c - a below
    // from being zero.
    if (a >= c)
        return {0.0f, d, d};
    // With a = 100, b = -50, c = 400 and d = 100 the length is 25, the fraction 50 / 300 and the
    // position 12.5. At the end, b = -300, the position is 75 and the bar touches the end of the
    // track.
    const float length = a / c * d;
    // The origin of scrolled content is negative, hence the absolute value.
    const float fraction = std::fabs(b) / (c - a);
    return {fraction * (d - length), length, d};
}

// Fills a slot that has no view, so the code that dereferences contentView and backgroundView
// needs no null test.
std::shared_ptr<View> MakePlaceholder()
{
    return View::Make<View>(Rect(0.0f, 0.0f, 100.0f, 100.0f));
}

// The background and the strips are placed by the scroll view itself, so they stay out of the
// flex flow that sizes the content.
void KeepOutOfFlow(View& view)
{
    view.GetFlex().SetFlexPosition(FlexPosition::Absolute);
}

} // namespace

// State shared by the scroll view and its two strips, which reach it through a plain pointer.
// contentOffset is the requested origin and the content's frame holds the clamped one; the two can
// differ until CommitContentOrigin runs.
struct ScrollView::Impl {
    explicit Impl(ScrollView* view)
        : owner(view), contentView(MakePlaceholder()), backgroundView(MakePlaceholder())
    {
    }

    // Takes the slot's view out of the tree and leaves a detached placeholder in its place.
    static void ResetToPlaceholder(std::shared_ptr<View>& slot)
    {
        // Must come before the assignment, which drops the slot's reference to the old view.
        slot->RemoveFromParent();
        slot = MakePlaceholder();
    }

    Orientation Direction() const { return owner->GetPropertyValue<ScrollViewProperties::ScrollDirection>(); }

    // Places the content at the offset, clamped on both axes between visible − content and 0.
    void UpdateContentFrame()
    {
        const Geometry::SizeType<float> visible = owner->GetBounds().size;
        contentView->ModifyFrame([&](Rect& frame) {
            // Starts from the stored offset, so whatever origin layout left in the frame is
            // overwritten.
            frame.origin = contentOffset;
            // The far limit is applied first and 0 second, so 0 wins for content that fits.
            // Visible 100 and content 400 turn an offset of -350 into -300; content 60 gives 40
            // here and then 0.
            if (visible.width > frame.origin.x + frame.size.width)
                frame.origin.x = visible.width - frame.size.width;
            if (frame.origin.x > 0.0f)
                frame.origin.x = 0.0f;
            if (visible.height > frame.origin.y + frame.size.height)
                frame.origin.y = visible.height - frame.size.height;
            if (frame.origin.y > 0.0f)
                frame.origin.y = 0.0f;
        });
        owner->SetNeedsDisplay();
    }

    // Makes the clamped origin the base of the next relative move. Without it, wheel steps past
    // the end would pile up in the offset and have to be undone before the content moved back.
    void CommitContentOrigin() { contentOffset = contentView->GetFrame().origin; }

    // The handle of a strip of track length d, along the scroll direction.
    HandleGeometry Handle(float track) const
    {
        // The content rectangle is a mutable copy because the Along overload for points takes a
        // non-const reference.
        const Orientation axis = Direction();
        Rect content = contentView->GetFrame();
        return ComputeHandle(Along(owner->GetBounds().size, axis), Along(content.origin, axis),
                             Along(content.size, axis), track);
    }

    ScrollView* owner;
    std::shared_ptr<View> contentView;
    std::shared_ptr<View> backgroundView;
    // Both strips are null until Init has run, so code that can run earlier tests them.
    std::shared_ptr<SliderCell> verticalHandle;
    std::shared_ptr<SliderCell> horizontalHandle;
    Point contentOffset{0.0f, 0.0f};
};

// A handle strip: draws the bar and drags the content along the scroll direction.
class ScrollView::SliderCell : public View, public MouseListener {
public:
    SliderCell(MVTag tag, const Rect& frame, ScrollView::Impl* impl, Orientation axis)
        : View(tag, frame), owner(impl), orientation(axis)
    {
    }

    Rect HandleRect() const
    {
        const Rect bounds = GetBounds();
        if (owner->Direction() == Orientation::horizontal) {
            const HandleGeometry h = owner->Handle(bounds.size.width);
            return Rect(h.position, 0.0f, h.length, bounds.size.height);
        }
        const HandleGeometry h = owner->Handle(bounds.size.height);
        return Rect(0.0f, h.position, bounds.size.width, h.length);
    }

    void Draw(const Rect&, DrawContext& context) override
    {
        const Rect bounds = GetBounds();
        context.antiAlias = true;
        context.fillColor = owner->owner->GetPropertyValue<ScrollViewProperties::HandleColor>();
        // Half the strip's thickness, which makes the ends of the bar semicircles: a width of 4
        // gives a radius of 2.
        const float radius =
            (orientation == Orientation::vertical ? bounds.size.width : bounds.size.height) / 2.0f;
        context.FillRoundedRect(HandleRect(), Float4Dim(radius));
    }

    void MouseDown(Event& event) override
    {
        const auto* mouse = dynamic_cast<const MouseEvent*>(&event);
        // A strip across the scroll direction only shows that the content overflows.
        if (!mouse || mouse->button != 0 || orientation != owner->Direction())
            return;
        // A set point means that a drag is running. The press may land anywhere on the strip: only
        // later movement counts, so the bar does not jump to the pointer.
        drag = mouse->location;
    }

    void MouseMoved(Event& event) override
    {
        const auto* mouse = dynamic_cast<const MouseEvent*>(&event);
        if (!mouse || !drag)
            return;
        const Orientation axis = owner->Direction();
        Point now = mouse->location;
        const float delta = Along(now, axis) - Along(*drag, axis);
        // Taken from the content's current frame, which the previous move has already updated, so
        // only the movement since then is added.
        const HandleGeometry h =
            owner->Handle(axis == Orientation::horizontal ? GetBounds().size.width : GetBounds().size.height);
        float position = h.position + delta;
        if (position + h.length > h.track)
            position = h.track - h.length;
        if (position < 0.0f)
            position = 0.0f;
        const float room = h.track - h.length;
        // Inverts ComputeHandle. With track and visible length 100 and content 400 the room is 75,
        // so moving the bar from 0 to 7.5 gives 7.5 / 75 * (100 - 400) = -30. When the content
        // fits, room is 0 and the offset stays as it is.
        if (room > 0.0f) {
            const float visible = Along(owner->owner->GetBounds().size, axis);
            const float content = Along(owner->contentView->GetFrame().size, axis);
            Along(owner->contentOffset, axis) = position / room * (visible - content);
        }
        // The anchor follows the pointer even while the bar is held at an end, so reversing the
        // movement moves the bar at once.
        drag = now;
        owner->UpdateContentFrame();
    }

    void MouseUp(Event& event) override
    {
        const auto* mouse = dynamic_cast<const MouseEvent*>(&event);
        if (!mouse || mouse->button != 0 || !drag)
            return;
        // The moves only place the content; the release stores the clamped origin as the new base.
        owner->CommitContentOrigin();
        drag.reset();
    }

    ScrollView::Impl* owner;
    Orientation orientation;
    std::optional<Point> drag;
};

ScrollView::ScrollView(MVTag tag, const Rect& frame)
    : FlexItemView(tag, frame), HasProperties<ScrollView, ScrollViewProperties::List>(this),
      m_impl(std::make_unique<Impl>(this))
{
    GetFlex().SetOverflow(Overflow::Scroll);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
ScrollView::~ScrollView() = default;

// The order of the AddChild calls puts the background at index 0 and the content at index 1,
// followed by the strips. The setters for the two views insert at these same indices.
void ScrollView::Init()
{
    KeepOutOfFlow(*m_impl->backgroundView);
    AddChild(m_impl->backgroundView);
    AddChild(m_impl->contentView);
    const auto makeStrip = [this](Orientation axis) {
        auto strip = std::make_shared<SliderCell>(MVTag{}, Rect(0.0f, 0.0f, 0.0f, 0.0f), m_impl.get(), axis);
        strip->Init();
        strip->SetFlexEnabled(false);
        KeepOutOfFlow(*strip);
        AddChild(strip);
        return strip;
    };
    m_impl->horizontalHandle = makeStrip(Orientation::horizontal);
    m_impl->verticalHandle = makeStrip(Orientation::vertical);
    // Runs after both strips are made, since the handler sets no visibility while either is
    // missing.
    didSet(ScrollViewProperties::ScrollDirection{});
}

void ScrollView::Draw(const Rect& rect, DrawContext& context)
{
    context.fillColor = GetPropertyValue<ScrollViewProperties::BackgroundColor>();
    context.FillRect(rect);
}

void ScrollView::layoutChildren()
{
    // Must run first: the overflow tests below need the content's new size.
    View::layoutChildren();
    Impl& impl = *m_impl;
    const float width = GetPropertyValue<ScrollViewProperties::HandleWidth>();
    const float margin = GetPropertyValue<ScrollViewProperties::HandleMargin>();
    const Rect bounds = GetBounds();
    impl.backgroundView->SetFrame(bounds);
    const Rect content = impl.contentView->GetFrame();
    if (impl.horizontalHandle) {
        // Each strip is shown by the overflow on its own axis, whatever the scroll direction is.
        if (content.size.width > bounds.size.width) {
            impl.horizontalHandle->SetVisible(true);
            // In bounds 200 high, a width of 4 and a margin of 1 put the strip at y = 195, leaving
            // one unit below it.
            impl.horizontalHandle->SetFrame(
                Rect(bounds.origin.x, bounds.size.height - width - margin, bounds.size.width, width));
            impl.horizontalHandle->SetNeedsDisplay();
        } else {
            impl.horizontalHandle->SetVisible(false);
        }
    }
    if (impl.verticalHandle) {
        if (content.size.height > bounds.size.height) {
            impl.verticalHandle->SetVisible(true);
            impl.verticalHandle->SetFrame(
                Rect(bounds.size.width - width - margin, bounds.origin.y, width, bounds.size.height));
            impl.verticalHandle->SetNeedsDisplay();
        } else {
            impl.verticalHandle->SetVisible(false);
        }
    }
    // The sizes may have changed, so the offset is clamped again. If content shrinks from 400 to
    // 250 in a visible 100, an offset of -300 becomes -150.
    impl.UpdateContentFrame();
    impl.CommitContentOrigin();
}

void ScrollView::ScrollWheel(Event& event)
{
    Impl& impl = *m_impl;
    if (const auto* wheel = dynamic_cast<const ScrollEvent*>(&event)) {
        const Orientation axis = impl.Direction();
        const float delta = axis == Orientation::horizontal ? wheel->deltaX : wheel->deltaY;
        // A delta that is not finite would leave a NaN offset that no later placement clears.
        if (delta != 0.0f && std::isfinite(delta)) {
            float& offset = Along(impl.contentOffset, axis);
            // Rounds the delta and not the sum, so a delta of 0.4 moves nothing.
            offset = offset + RoundedStep(delta);
        }
    }
    impl.UpdateContentFrame();
    impl.CommitContentOrigin();
}

void ScrollView::SetContentView(std::shared_ptr<View> view)
{
    Impl& impl = *m_impl;
    if (!view) {
        Impl::ResetToPlaceholder(impl.contentView);
        return;
    }
    // Keeps flex from squeezing the content to the view's size, which would leave nothing to
    // scroll.
    view->GetFlex().SetFlexShrink(0.0f);
    impl.contentView->RemoveFromParent();
    impl.contentOffset = Point{0.0f, 0.0f};
    GetFlex().SetFlexDirection(view->GetFlex().GetFlexDirection());
    AddChild(view, 1);
    view->SetNeedsLayout();
    impl.contentView = std::move(view);
}

std::shared_ptr<View> ScrollView::GetContentView() const
{
    return m_impl->contentView;
}

// The new view gets its frame from the next layoutChildren, which stretches it over the bounds.
void ScrollView::SetBackgroundView(std::shared_ptr<View> view)
{
    Impl& impl = *m_impl;
    if (!view) {
        Impl::ResetToPlaceholder(impl.backgroundView);
        return;
    }
    impl.backgroundView->RemoveFromParent();
    KeepOutOfFlow(*view);
    AddChild(view, 0);
    view->SetNeedsLayout();
    impl.backgroundView = std::move(view);
}

std::shared_ptr<View> ScrollView::GetBackgroundView() const
{
    return m_impl->backgroundView;
}

void ScrollView::SetScrollPosition(float position)
{
    // A NaN would fail every comparison in the clamp and stay in the offset.
    if (!std::isfinite(position))
        return;
    Impl& impl = *m_impl;
    // Positions count forward and origins backward: position 50 is stored as -50, then clamped.
    Along(impl.contentOffset, impl.Direction()) = -position;
    impl.UpdateContentFrame();
    impl.CommitContentOrigin();
}

float ScrollView::GetScrollPosition() const
{
    // Reads the placed frame and not contentOffset, which may hold an unclamped value after
    // ScrollToEnd.
    const Rect content = m_impl->contentView->GetFrame();
    return m_impl->Direction() == Orientation::horizontal ? -content.origin.x : -content.origin.y;
}

void ScrollView::ScrollBy(float amount)
{
    if (!std::isfinite(amount))
        return;
    Impl& impl = *m_impl;
    float& offset = Along(impl.contentOffset, impl.Direction());
    // Rounds the new offset as a whole: from -10.3 a step of 5 gives -15.3 and then -15. A
    // positive amount lowers the offset and so moves forward.
    offset = RoundedStep(offset - amount);
    impl.UpdateContentFrame();
    impl.CommitContentOrigin();
}

void ScrollView::ResetScrollPosition()
{
    Impl& impl = *m_impl;
    Along(impl.contentOffset, impl.Direction()) = 0.0f;
    // No commit is needed along the scroll direction, as the clamp leaves 0 unchanged.
    impl.UpdateContentFrame();
}

// Visible 100 and content 400 store -300. Content of 60 stores +40, which the placement turns into
// 0 in the frame only.
void ScrollView::ScrollToEnd()
{
    Impl& impl = *m_impl;
    const Orientation axis = impl.Direction();
    // Kept unclamped; every later placement clamps it again.
    Along(impl.contentOffset, axis) =
        Along(GetBounds().size, axis) - Along(impl.contentView->GetFrame().size, axis);
    impl.UpdateContentFrame();
}

ScrollView::Rect ScrollView::ClampRectIntoBounds(Rect rect, const Rect& bounds)
{
    const float w = bounds.size.width;
    const float h = bounds.size.height;
    // In bounds 100 wide, a rectangle 30 wide at x = 90 moves to 70. One 120 wide gets -20 here
    // and then 0.
    if (rect.origin.x + rect.size.width > w)
        rect.origin.x = w - rect.size.width;
    if (rect.origin.x < 0.0f)
        rect.origin.x = 0.0f;
    if (rect.origin.y + rect.size.height > h)
        rect.origin.y = h - rect.size.height;
    if (rect.origin.y < 0.0f)
        rect.origin.y = 0.0f;
    return rect;
}

void ScrollView::requestLayoutWithParent()
{
    // The parent is held weakly and may be absent; then only this view is laid out.
    if (const std::shared_ptr<View> parent = GetParent().lock())
        parent->SetNeedsLayout();
    SetNeedsLayout();
}

// The strips read the colour while drawing, so a redraw is enough and no layout is needed.
void ScrollView::didSet(ScrollViewProperties::HandleColor)
{
    if (m_impl->verticalHandle)
        m_impl->verticalHandle->SetNeedsDisplay();
    if (m_impl->horizontalHandle)
        m_impl->horizontalHandle->SetNeedsDisplay();
}

// The strips' frames are computed from this value in layoutChildren, so a redraw alone would not
// show the change.
void ScrollView::didSet(ScrollViewProperties::HandleWidth)
{
    requestLayoutWithParent();
}

void ScrollView::didSet(ScrollViewProperties::HandleMargin)
{
    requestLayoutWithParent();
}

void ScrollView::didSet(ScrollViewProperties::ScrollDirection)
{
    if (m_impl->verticalHandle && m_impl->horizontalHandle) {
        const bool vertical =
            GetPropertyValue<ScrollViewProperties::ScrollDirection>() == Orientation::vertical;
        // Holds until the next layout, which sets each strip's visibility again from the overflow
        // on its axis.
        m_impl->verticalHandle->SetVisible(vertical);
        m_impl->horizontalHandle->SetVisible(!vertical);
    }
    SetNeedsLayout();
}

} // namespace Glass
