#pragma once

#include "canvas/core/Window.h"
#include "controller/Trackable.h"
#include "glass/controls/Button.h"
#include "glass/controls/ButtonProperties.h"
#include "glass/core/View.h"
#include "glass/draw/Image.h"
#include "glass/style/FlexValues.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>

// Small pieces the target pane's views share.
namespace Plumbline::Detail {

// The frame views made in code start with; the flex layout places them.
inline const Glass::View::Rect kDefaultFrame(0, 0, 100, 100);

inline Glass::FlexFloat Points(float value)
{
    return Glass::FlexFloat{value, Glass::FlexUnit::Point};
}

inline Glass::FlexFloat Percent(float value)
{
    return Glass::FlexFloat{value, Glass::FlexUnit::Percent};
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

inline void SetPushAction(Glass::Button& button, std::function<void()> action)
{
    Glass::SetProperty<Glass::ButtonProperties::Interaction>(
        button, Glass::ButtonInteraction(Glass::ButtonInteraction::PushButton{std::move(action)}));
}

} // namespace Plumbline::Detail
