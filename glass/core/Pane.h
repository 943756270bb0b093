#pragma once

#include "glass/core/Accessibility.h"
#include "glass/core/FlexItemView.h"
#include "glass/core/HasAccessibilityProperties.h"
#include "glass/core/HasProperties.h"
#include "glass/core/Listeners.h"
#include "glass/core/View.h"
#include "glass/core/ViewProperties.h"
#include "glass/draw/DrawContext.h"

#include <string_view>

// The general rectangular container: paints an optional background (a colour or a linear
// gradient) and border with one corner radius or four, answers the hit test over its bounds and
// takes the buttons without acting on them (so nothing beneath it sees them), and passes wheels on
// to the nearest ancestor that listens. Every setting is
// a property; changing one redraws the pane. UI thread only.
namespace Glass {

class Pane : public LayoutContainer,
             public MouseListener,
             public ScrollListener,
             public HasProperties<Pane, PaneProperties::List>,
             public IsAccessible,
             public HasAccessibilityProperties<Pane>,
             public DrawsWithSkia {
public:
    Pane(MVTag tag, const Rect& frame);
    Pane(MVTag tag, std::string_view layoutName, const Rect& frame);

    using LayoutContainer::didSet;

    void Draw(const Rect& rect, DrawContext& context) override;
    void ScrollWheel(Event& event) override;

private:
    void markToolTipHit();
};

} // namespace Glass
