/*
 * Paints a pane from the property values read at each draw and relays the wheel input it does not
 * use. Both constructors attach the properties through the base classes and then mark the backing
 * window for the tool-tip search. The background is filled first, so the border lies over its
 * edge.
 */
#include "glass/core/Pane.h"

#include "canvas/core/Window.h"

#include <algorithm>

namespace Glass {

std::string IsAccessible::GetAccessibilityName()
{
    // The properties sit in a sibling base class, reached by a cast across the object; one without
    // them has an empty name.
    const auto* view = dynamic_cast<const HasPropertiesBase*>(this);
    if (!view)
        return {};
    return view->GetPropertyValue<AccessibilityProperties::Name>().value_or(std::string());
}

Pane::Pane(MVTag tag, const Rect& frame)
    : LayoutContainer(tag, frame), HasProperties<Pane, PaneProperties::List>(this),
      HasAccessibilityProperties<Pane>(this)
{
    markToolTipHit();
}

Pane::Pane(MVTag tag, std::string_view layoutName, const Rect& frame)
    : LayoutContainer(tag, layoutName, frame), HasProperties<Pane, PaneProperties::List>(this),
      HasAccessibilityProperties<Pane>(this)
{
    markToolTipHit();
}

void Pane::markToolTipHit()
{
    // The tool-tip search stops here and shows nothing of the pane's own.
    GetBackingView()->SetToolTipBlocker(true);
}

void Pane::Draw(const Rect&, DrawContext& dc)
{
    dc.antiAlias = true;
    const Rect bounds = GetBounds();
    const float width = bounds.size.width;
    const float height = bounds.size.height;
    const Float4Dim radii = GetPropertyValue<PaneProperties::CornerRadius>();
    if (const std::optional<ColorOrGradient> background =
            GetPropertyValue<PaneProperties::BackgroundColor>()) {
        if (const Color* colour = std::get_if<Color>(&*background)) {
            // Half the shorter side is the largest radius that fits: a 100 by 20 pane with radius
            // 16 is filled with 10.
            const float limit = std::min(width, height) / 2.0f;
            dc.fillColor = *colour;
            dc.FillRoundedRect(bounds, Private::MapRadii(radii, [limit](float r) { return std::min(r, limit); }));
        } else {
            dc.FillGradient(std::get<LinearGradient>(*background), bounds, radii);
        }
    }
    const std::optional<Color> border = GetPropertyValue<PaneProperties::BorderColor>();
    if (!border)
        return;
    const float w = GetPropertyValue<PaneProperties::BorderWidth>();
    // A stroke is centred on its path, so the path is inset by half the width to keep the border
    // inside the bounds. Width 4 on a 100 by 60 pane gives a 96 by 56 path from (2, 2), and radius
    // 10 becomes 8 so that the outer edge keeps 10.
    const Rect stroked(bounds.origin.x + w / 2.0f, bounds.origin.y + w / 2.0f, width - w, height - w);
    dc.strokeColor = *border;
    dc.strokeWidth = w;
    const float limit = std::min(width - w, height - w) / 2.0f;
    dc.StrokeRoundedRect(stroked,
                         Private::MapRadii(radii, [limit, w](float r) { return std::min(limit, r - w / 2.0f); }));
}

void Pane::ScrollWheel(Event& event)
{
    for (std::shared_ptr<View> ancestor = GetParent().lock(); ancestor;
         ancestor = ancestor->GetParent().lock())
        if (auto* listener = dynamic_cast<ScrollListener*>(ancestor.get())) {
            // Only the nearest listener is called; a parent that is a plain pane repeats the
            // search from its own place.
            listener->ScrollWheel(event);
            return;
        }
}

} // namespace Glass
