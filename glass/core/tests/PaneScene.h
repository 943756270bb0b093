/*
 * Builds a fixed tree of panes for image comparison, covering flat and gradient fills, single and
 * separate corner radii and thin and thick borders. PaneScene places everything by explicit
 * rectangles, each relative to its parent, and Gradient supplies the fill of the bar.
 */
#pragma once

#include "glass/core/Pane.h"

#include <memory>

namespace GlassTest {

namespace PP = Glass::PaneProperties;
using Glass::Float4Dim;

inline Glass::LinearGradient Gradient()
{
    Glass::LinearGradient gradient;
    gradient.angle = 90;
    gradient.stops = {{{1, 0, 0, 1}, std::nullopt}, {{0, 0, 1, 1}, std::nullopt}};
    return gradient;
}

// A window of panes: a dark root pane with a bordered card holding a gradient bar, a rounded
// badge with four radii and a thick square-cornered frame.
inline std::shared_ptr<Glass::Pane> PaneScene()
{
    auto root = Glass::View::Make<Glass::Pane>(Glass::View::Rect(0, 0, 160, 100));
    // With flex off, layout leaves the children at the rectangles they were made with; the card
    // needs the same for its own two children.
    root->SetFlexEnabled(false);
    Glass::SetProperty<PP::BackgroundColor>(*root,
                                            Glass::ColorOrGradient(Glass::Color(0.12f, 0.14f, 0.18f, 1)));
    // Set explicitly because a pane's default radius is 1, which would round the window's corners.
    Glass::SetProperty<PP::CornerRadius>(*root, Float4Dim(0.0f));
    auto card = Glass::View::Make<Glass::Pane>(Glass::View::Rect(8, 8, 90, 60));
    card->SetFlexEnabled(false);
    Glass::SetProperty<PP::BackgroundColor>(*card,
                                            Glass::ColorOrGradient(Glass::Color(0.2f, 0.24f, 0.3f, 1)));
    Glass::SetProperty<PP::BorderColor>(*card, Glass::Color(0.6f, 0.7f, 0.9f, 1));
    Glass::SetProperty<PP::CornerRadius>(*card, Float4Dim(6.0f));
    auto bar = Glass::View::Make<Glass::Pane>(Glass::View::Rect(8, 8, 74, 14));
    Glass::SetProperty<PP::BackgroundColor>(*bar, Glass::ColorOrGradient(Gradient()));
    // Far more than half the bar's height of 14. Panes pass a gradient's radius on without
    // limiting it, so this also exercises the drawing of an oversized radius.
    Glass::SetProperty<PP::CornerRadius>(*bar, Float4Dim(100.0f));
    auto badge = Glass::View::Make<Glass::Pane>(Glass::View::Rect(8, 30, 40, 20));
    Glass::SetProperty<PP::BackgroundColor>(*badge,
                                            Glass::ColorOrGradient(Glass::Color(0.9f, 0.5f, 0.1f, 1)));
    // Half the shorter side is 10, so the radii of 10 are just within the limit and stay as they
    // are.
    Glass::SetProperty<PP::CornerRadius>(*badge, Float4Dim(std::array<float, 4>{10, 0, 10, 0}));
    auto frame = Glass::View::Make<Glass::Pane>(Glass::View::Rect(106, 8, 46, 40));
    Glass::SetProperty<PP::BorderColor>(*frame, Glass::Color(0.3f, 0.8f, 0.4f, 1));
    // Half of this width is taken off the radius: 2 - 4 / 2 = 0, which makes the corners square.
    Glass::SetProperty<PP::BorderWidth>(*frame, 4.0f);
    Glass::SetProperty<PP::CornerRadius>(*frame, Float4Dim(2.0f));
    root->AddChild(card);
    card->AddChild(bar);
    card->AddChild(badge);
    root->AddChild(frame);
    return root;
}

} // namespace GlassTest
