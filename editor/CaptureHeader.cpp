/*
 * Builds the capture header and a closure that shows or hides it. The closure runs once directly
 * with the present values and later through the two reporters, one for the capture state and one
 * for the tray. TextFor decides both the text and whether the header shows at all. The closure
 * reaches the views through weak pointers, so the caller has to hold the returned header while it
 * has no parent.
 */
#include "editor/CaptureHeader.h"

#include "canvas/core/Canvas.h"
#include "canvas/widgets/audio/AnimationPlayer.h"
#include "controller/AppliedFunctionValueReporter.h"
#include "glass/controls/LabelView.h"
#include "glass/core/Flex.h"
#include "glass/core/HostingView.h"

namespace Plumbline {

namespace {

// Null stands for the remaining states and tells the caller to take the header out. The strings
// are literals, so the pointer stays valid after the call.
const char* TextFor(const CaptureState::Value& state)
{
    if (std::holds_alternative<CaptureState::WaitingForAudio>(state))
        return "Waiting for audio...";
    if (std::holds_alternative<CaptureState::CapturingAudio>(state))
        return "Listening...";
    if (std::holds_alternative<CaptureState::AnalyzingAudio>(state))
        return "Analyzing...";
    return nullptr;
}

// The spectrum display's frequency ruler along its bottom edge.
constexpr float kFrequencyRulerHeight = 30.0f;

} // namespace

std::shared_ptr<Glass::View> CreateCaptureHeaderAndConnectState(UI::Canvas& canvas,
                                                                const std::shared_ptr<Glass::View>& parent,
                                                                Controller::ValueReporter<CaptureState::Value>& state,
                                                                Controller::ValueReporter<bool>& extraMetersTrayShown)
{
    const Glass::View::Rect initial(0.0f, 0.0f, 100.0f, 100.0f);
    auto header = Glass::View::Make<Glass::View>(initial);
    header->GetFlex().SetFlexPosition(Glass::FlexPosition::Absolute);
    header->GetFlex().SetPosition(Glass::FlexEdge::Left, 0.0f);

    auto animation = Vuzizi::MakeView<UI::AnimationPlayer>(&canvas);
    animation->GetFlex().SetWidth(85.0f);
    animation->GetFlex().SetHeight(85.0f);
    animation->GetHostedWindow().SetValue<XqCore::Private::String>(
        "Animation File", XqCore::Private::String("UI/animations/5 - Processing.json"));

    auto label = Glass::View::Make<Glass::Label>(initial);
    (void)Glass::SetProperty<Glass::LabelProperties::Font>(
        *label, Glass::Typeface(Glass::FontResource{"UI/fonts/Roboto-Regular.ttf"}, 16.0f));

    header->AddChild(animation);
    header->AddChild(label);

    const std::weak_ptr<Glass::View> weakParent = parent;
    const std::weak_ptr<Glass::View> weakHeader = header;
    const std::weak_ptr<Glass::Label> weakLabel = label;
    auto update = [weakParent, weakHeader, weakLabel](const CaptureState::Value& current, bool trayShown) {
        // Locked together for the length of the call; if one has gone, nothing is changed, not
        // even in part.
        const std::shared_ptr<Glass::View> p = weakParent.lock();
        const std::shared_ptr<Glass::View> h = weakHeader.lock();
        const std::shared_ptr<Glass::Label> l = weakLabel.lock();
        if (!p || !h || !l)
            return;
        // Clear of the tray (or the footer) and of the spectrum's frequency ruler above it.
        h->GetFlex().SetPosition(Glass::FlexEdge::Bottom, (trayShown ? 125.0f : 50.0f) + kFrequencyRulerHeight);
        if (const char* text = TextFor(current)) {
            p->AddChild(h);
            (void)Glass::SetProperty<Glass::LabelProperties::LabelText>(*l, text);
        } else {
            // Also reached by the first call when no capture runs, with a header that has no
            // parent yet.
            h->RemoveFromParent();
        }
    };
    Controller::ValueReporter_detail::hookUpValueReportersTrackable(canvas, update, &state, &extraMetersTrayShown);
    // Sets position, text and attachment for the state as it is now, without waiting for a report.
    update(state.GetValue(), extraMetersTrayShown.GetValue());
    return header;
}

} // namespace Plumbline
