/*
 * Stretches a pane over its parent and, for the escapable kind, turns two inputs into a dismissal:
 * the release of Escape and a button release that misses the content. Both end in the same test
 * against the window's top modal, so a covered overlay still takes the key but closes nothing.
 */
#include "glass/core/ModalOverlay.h"

#include "glass/core/Flex.h"
#include "glass/core/Window.h"

namespace Glass::Private {

namespace {

constexpr std::int32_t kEscape = 27;

bool IsEscape(Event& event)
{
    const auto* key = dynamic_cast<KeyboardEvent*>(&event);
    return key && key->keyCode == kEscape;
}

} // namespace

void SetBackdrop(Pane& pane, const std::optional<Color>& backdrop)
{
    if (!backdrop)
        return;
    std::optional<ColorOrGradient> background;
    background.emplace(*backdrop);
    SetProperty<PaneProperties::BackgroundColor>(pane, background);
}

ModalOverlay::ModalOverlay(MVTag tag, const Rect& frame) : Pane(tag, frame)
{
    GetFlex().SetFlexPosition(FlexPosition::Absolute);
    GetFlex().SetPosition(FlexEdge::All, 0.0f);
}

ModalOverlay::~ModalOverlay() = default;

std::int32_t EscapableModalOverlay::KeyDown(Event& event)
{
    return IsEscape(event) ? 1 : 0;
}

std::int32_t EscapableModalOverlay::KeyUp(Event& event)
{
    if (!IsEscape(event))
        return 0;
    dismissWhenOnTop();
    return 1;
}

void EscapableModalOverlay::MouseUp(Event& event)
{
    if (const auto* mouse = dynamic_cast<MouseEvent*>(&event)) {
        // Content frames are compared in the overlay's coordinates, so its origin in the window is
        // subtracted first: a release at x 130 with the origin at 100 is tested as 30.
        const Point origin = GetOriginInWindow();
        const Point at{mouse->location.x - origin.x, mouse->location.y - origin.y};
        for (const std::shared_ptr<View>& content : ContentViews()) {
            const Rect f = content->GetFrame();
            if (f.origin.x <= at.x && at.x <= f.origin.x + f.size.width && f.origin.y <= at.y &&
                at.y <= f.origin.y + f.size.height)
                return;
        }
    }
    // Also reached when the event is not a MouseEvent, since no content can then be shown to be
    // hit.
    dismissWhenOnTop();
}

void EscapableModalOverlay::dismissWhenOnTop()
{
    const std::shared_ptr<Window> window = GetWindow().lock();
    if (window && window->GetTopModal().get() == this)
        window->DismissTopModal();
}

} // namespace Glass::Private
