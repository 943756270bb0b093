/*
 * Wraps a hosted animation player in a centring box and returns the box together with a function
 * that rewinds the player. The player is set up through its hosted window, while its size and
 * place come from the flex properties of the view around it.
 */
#include "editor/targetlist/Spinner.h"

#include "canvas/widgets/audio/AnimationPlayer.h"
#include "glass/core/Flex.h"
#include "glass/core/FlexItemView.h"
#include "glass/core/HostingView.h"

namespace RodedoUI::TargetList {

SpinnerAndReset makeSpinner(UI::Canvas& canvas)
{
    auto animation = Vuzizi::MakeView<UI::AnimationPlayer>(&canvas);
    animation->GetFlex().SetHeight(15.0f);
    animation->GetFlex().SetWidth(30.0f);

    auto box = Glass::View::Make<Glass::LayoutContainer>(Glass::View::Rect(0, 0, 100, 100));
    box->GetFlex().SetJustifyContent(Glass::JustifyContent::Center);
    box->GetFlex().SetAlignItems(Glass::FlexAlignment::Center);
    box->AddChild(animation);

    UI::AnimationPlayer& player = animation->GetHostedWindow();
    player.SetValue<XqCore::Private::String>("Animation File",
                                             XqCore::Private::String("UI/animations/loading-spinner.json"));
    // Over the row's other layers.
    player.SetLayerZOrder(200.0f);

    // Held weakly: a reset that comes late must not reach a player that has gone.
    const std::weak_ptr<Vuzizi::View<UI::AnimationPlayer>> weak = animation;
    // Once this function returns, the box holds the animation as its child, so the weak pointer
    // expires after the box has gone.
    return {box, [weak] {
                if (const auto view = weak.lock())
                    view->GetHostedWindow().SetPlayhead(0.0f);
            }};
}

} // namespace RodedoUI::TargetList
