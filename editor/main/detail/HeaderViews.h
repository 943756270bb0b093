#pragma once

#include "glass/controls/Button.h"
#include "glass/controls/ButtonProperties.h"
#include "glass/core/View.h"

#include <functional>
#include <utility>

// Small pieces the header's views share.
namespace UI::Detail {

// The frame views made in code start with; the flex layout places them.
inline const Glass::View::Rect kDefaultFrame(0, 0, 100, 100);

inline void SetPushAction(Glass::Button& button, std::function<void()> action)
{
    Glass::SetProperty<Glass::ButtonProperties::Interaction>(
        button, Glass::ButtonInteraction(Glass::ButtonInteraction::PushButton{std::move(action)}));
}

} // namespace UI::Detail
