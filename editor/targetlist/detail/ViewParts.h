#pragma once

#include "canvas/core/Window.h"
#include "controller/Trackable.h"
#include "glass/core/HasProperties.h"
#include "glass/core/View.h"
#include "glass/core/ViewProperties.h"
#include "glass/draw/Image.h"
#include "glass/style/FlexValues.h"

#include <optional>
#include <string>

// Small pieces the target list's views share.
namespace RodedoUI::Detail {

// The frame views are made with; the flex layout replaces it before anything is drawn.
inline const Glass::View::Rect kPlaceholder(0, 0, 100, 100);

inline Glass::FlexFloat Points(float value)
{
    return Glass::FlexFloat{value, Glass::FlexUnit::Point};
}

// A view's bindings end with it: its backing window is their tracker.
inline const Trackable& TrackerOf(const Glass::View& view)
{
    return *view.GetBackingView();
}

// An image of the embedded archive; empty when it does not load.
inline std::optional<Glass::Image> LoadImage(const std::string& path)
{
    return Glass::Image::MakeOptional(Glass::Resource::Path(path), Glass::ImageLoadMode{});
}

// A control's tool tip and accessible name.
inline void Describe(Glass::HasPropertiesBase& control, const char* toolTip, const char* name)
{
    Glass::SetProperty<Glass::ToolTipProperties::ToolTip>(control, std::string(toolTip));
    Glass::SetProperty<Glass::AccessibilityProperties::Name>(control, std::string(name));
}

} // namespace RodedoUI::Detail
