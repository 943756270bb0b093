#pragma once

#include "canvas/core/Window.h"
#include "controller/Trackable.h"
#include "glass/core/View.h"
#include "glass/style/FlexValues.h"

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

} // namespace RodedoUI::Detail
