#pragma once

#include "glass/controls/PrimitiveSlider.h"
#include "glass/core/FlexItemView.h"
#include "glass/core/HasProperties.h"
#include "glass/core/Listeners.h"
#include "glass/core/PropertyDefinition.h"
#include "glass/core/PropertyTypes.h"
#include "glass/style/Color.h"

#include <memory>

// A view that shows one content view through its own rectangle and moves it along the scroll
// direction by the wheel, by dragging a thin rounded handle along its right (vertical) or bottom
// (horizontal) edge, or by calls. The handle's length is the visible fraction of the content and
// its position the scrolled fraction; there is no track. Positions are in the scroll view's units,
// 0 showing the start of the content. UI thread only.
namespace Glass {

namespace ScrollViewProperties {
XQ_GLASS_DISPLAY_PROPERTY(BackgroundColor, ColorPropertyType, "BackgroundColor",
                          Color{0.0f, 0.0f, 0.0f, 0.0f});
XQ_GLASS_PROPERTY(HandleColor, ColorPropertyType, "HandleColor",
                  Color{86.0f / 255.0f, 96.0f / 255.0f, 104.0f / 255.0f, 1.0f});
XQ_GLASS_PROPERTY(HandleWidth, FloatPropertyType, "HandleWidth", 4.0f);
XQ_GLASS_PROPERTY(HandleMargin, FloatPropertyType, "HandleMargin", 1.0f);
XQ_GLASS_PROPERTY(ScrollDirection, PropertyType<Orientation>, "ScrollDirection", Orientation::vertical);
using List = PropertyList<BackgroundColor, HandleColor, HandleWidth, HandleMargin, ScrollDirection>;
} // namespace ScrollViewProperties

class ScrollView : public FlexItemView,
                   public ScrollListener,
                   public HasProperties<ScrollView, ScrollViewProperties::List> {
public:
    class SliderCell;
    struct Impl;

    ScrollView(MVTag tag, const Rect& frame);
    ~ScrollView() override;

    void Draw(const Rect& rect, DrawContext& context) override;
    void Init() override;
    void ScrollWheel(Event& event) override;

    // An empty pointer takes the current view out of the tree and leaves a detached 100×100
    // placeholder in its place.
    void SetContentView(std::shared_ptr<View> view);
    std::shared_ptr<View> GetContentView() const;
    void SetBackgroundView(std::shared_ptr<View> view);
    std::shared_ptr<View> GetBackgroundView() const;

    // How far the content is moved back along the scroll direction; the content's frame is read,
    // so run LayoutIfNeeded first when its size may have changed. Every call clamps, and a value
    // that is not finite changes nothing.
    void SetScrollPosition(float position);
    float GetScrollPosition() const;
    // Forward by the amount rounded to a whole number, halves away from zero.
    void ScrollBy(float amount);
    void ResetScrollPosition();
    void ScrollToEnd();

    // The rectangle moved inside the bounds' size (the bounds' origin is not read): the upper
    // limit first, then 0, so one larger than the bounds starts at 0; a NaN coordinate stays.
    static Rect ClampRectIntoBounds(Rect rect, const Rect& bounds);

    using HasFlexItemProperties<FlexItemView>::didSet;
    void didSet(ScrollViewProperties::HandleColor);
    void didSet(ScrollViewProperties::HandleWidth);
    void didSet(ScrollViewProperties::HandleMargin);
    void didSet(ScrollViewProperties::ScrollDirection);

protected:
    void layoutChildren() override;

private:
    void requestLayoutWithParent();

    std::unique_ptr<Impl> m_impl;
};

} // namespace Glass
