/*
 * Builds the notices for missing permission and for a failed capture as flex columns of pictures
 * and labels, and picks the texts for each cause of failure. The builders start from one dark,
 * centred container and append children in reading order, so the order of the calls is the order
 * on the screen. The texts for the window and for standard error come from two separate switches
 * over the same causes, which have to be kept in step.
 */
#include "standalone/CaptureStatusNotices.h"

#include "glass/controls/ButtonInteraction.h"
#include "glass/controls/ButtonProperties.h"
#include "glass/controls/ImageButton.h"
#include "glass/controls/ImageView.h"
#include "glass/controls/LabelView.h"
#include "glass/core/Flex.h"
#include "glass/core/Pane.h"
#include "glass/core/ViewProperties.h"
#include "glass/draw/Image.h"
#include "glass/draw/Typeface.h"

#include <limits>
#include <optional>
#include <string>

namespace Plumbline {

namespace {

using namespace Glass;

// A starting frame for the panes, pictures and labels; the flex layout gives them their real place
// and size.
const View::Rect kPlaceholder(0, 0, 100, 100);
constexpr const char* kImageFolder = "UI/png/setup-and-troubleshooting/";

Typeface Roboto(float size)
{
    return Typeface(FontResource{"UI/fonts/Roboto-Regular.ttf"}, size);
}

void SetBottomMargin(View& view, float margin)
{
    view.GetFlex().SetMargin(FlexEdge::Bottom, margin);
}

// The colour is 19, 22, 26 of 255 and fully opaque, so the window's normal content does not show
// through. Growing by 1 lets the container take the free room, and the padding takes 50 units from
// each side: a container 800 wide leaves 700 for its children.
std::shared_ptr<View> MakeContainer()
{
    std::shared_ptr<Pane> pane = View::Make<Pane>(kPlaceholder);
    std::optional<ColorOrGradient> background;
    background.emplace(std::in_place_type<Color>, Color{0.07450981f, 0.08627451f, 0.101960786f, 1.0f});
    (void)SetProperty<PaneProperties::BackgroundColor>(*pane, background);
    Flex& flex = pane->GetFlex();
    flex.SetFlexGrow(1);
    flex.SetAlignItems(FlexAlignment::Center);
    flex.SetJustifyContent(JustifyContent::Center);
    flex.SetFlexDirection(FlexDirection::Column);
    for (const FlexEdge::Value edge : {FlexEdge::Left, FlexEdge::Right, FlexEdge::Top, FlexEdge::Bottom})
        flex.SetPadding(edge, 50);
    return pane;
}

void AddPicture(View& container, const char* name)
{
    std::shared_ptr<ImageView> picture = View::Make<ImageView>(kPlaceholder);
    (void)SetProperty<ImageViewProperties::Image>(
        *picture, std::optional<Image>(Image(Resource::Path{std::string(kImageFolder) + name}, ImageLoadMode::Raster)));
    container.AddChild(picture);
    SetBottomMargin(*picture, 20);
}

// The text is also set as the accessibility name, so that assistive tools read what the label
// shows. An empty bottom margin leaves the label's margin untouched, which suits the last line of
// a notice.
void AddText(View& container, const char* text, float size, std::optional<float> bottomMargin)
{
    std::shared_ptr<Label> label = View::Make<Label>(kPlaceholder);
    (void)SetProperty<LabelProperties::LabelText>(*label, std::string(text));
    (void)SetProperty<AccessibilityProperties::Name>(*label, std::optional<std::string>(text));
    (void)SetProperty<LabelProperties::Font>(*label, Roboto(size));
    container.AddChild(label);
    if (bottomMargin)
        SetBottomMargin(*label, *bottomMargin);
}

void AddSettingsButton(View& container)
{
    namespace BP = ButtonProperties;
    std::shared_ptr<Button> button =
        CreateImageButton(Color{0.03529412f, 0.8156863f, 0.87058824f, 0.3f}, std::string());
    // Both ends fully round whatever the height.
    (void)SetProperty<BP::CornerRadius>(*button, Private::Float4Dim(std::numeric_limits<float>::infinity()));
    // The size is fixed at 120 x 30, so the button does not follow the length of its text.
    button->GetFlex().SetWidth(120);
    button->GetFlex().SetHeight(30);
    // The program has no settings of the system to open here; the notice stays until it is dismissed.
    (void)SetProperty<BP::Interaction>(*button,
                                       std::optional<ButtonInteraction>(ButtonInteraction::PushButton{[] {}}));
    (void)SetProperty<BP::Text>(*button, std::optional<std::string>("Open Settings"));
    (void)SetProperty<BP::Font>(*button, Roboto(12));
    container.AddChild(button);
    SetBottomMargin(*button, 20);
}

} // namespace

// The step numbers are part of the texts, so adding or moving a step means renumbering the others
// by hand. The button stands right after step 1, which it belongs to, and the second picture
// illustrates step 2.
std::shared_ptr<Glass::View> MakeScreenCaptureUserPermissionInstructionsView()
{
    std::shared_ptr<View> container = MakeContainer();
    AddPicture(*container, "allow-audio-recording.png");
    AddText(*container, "Allow audio recording", 18, 10);
    AddText(*container, "We need your permission in order to capture system audio.", 14, 20);
    AddText(*container, "1. Go to System Settings > Privacy & Security > Screen & System Audio Recording", 12, 10);
    AddSettingsButton(*container);
    AddText(*container,
            "2. Enable Veltrane in your list of apps to allow screen and audio recording. We don't capture your "
            "screen while recording, only audio.",
            12, 10);
    AddPicture(*container, "permission-toggle-screenshot.png");
    AddText(*container, "3. Quit and relaunch Veltrane for the changes to take effect.", 12, std::nullopt);
    return container;
}

// Returns string literals, which live as long as the program and are not to be freed. The line
// break inside each text makes the label's two lines.
const char* CaptureFailureMessage(XqPlatform::AudioCapture::Failure failure)
{
    using XqPlatform::AudioCapture::Failure;
    switch (failure) {
    case Failure::NoServer:
        return "No sound server is running, so there is no system audio to capture.\n"
               "Capture starts by itself once PulseAudio or PipeWire runs.";
    case Failure::ConnectionLost:
        return "The connection to the sound server was lost.\n"
               "Capture resumes by itself once the server runs again.";
    case Failure::NoOutput:
        return "The sound server has no output whose sound could be captured.\n"
               "Capture starts by itself once it has one.";
    // These are listed in place of a default, so a compiler that checks switches over enumerations
    // can point at a cause added later. They leave the switch for the general text, as would a
    // value outside the enumeration.
    case Failure::None:
    case Failure::Other: break;
    }
    return "An unknown error has occurred while trying to capture system audio.\n"
           "Please contact Customer Care if the issue persists.";
}

// One line without a prefix or a line break, because ReportCaptureFailure adds both when it
// prints.
const char* CaptureFailureLine(XqPlatform::AudioCapture::Failure failure)
{
    using XqPlatform::AudioCapture::Failure;
    switch (failure) {
    case Failure::NoServer: return "cannot capture system audio: no sound server is running";
    case Failure::ConnectionLost: return "cannot capture system audio: the connection to the sound server was lost";
    case Failure::NoOutput: return "cannot capture system audio: the sound server has no output";
    case Failure::None:
    case Failure::Other: break;
    }
    // Used for causes without a line of their own. None ends here too, but ReportCaptureFailure
    // does not ask for a line in that case.
    return "cannot capture system audio: the sound server's stream could not be set up";
}

std::shared_ptr<Glass::View> MakeCaptureFailureView(XqPlatform::AudioCapture::Failure failure)
{
    // The picture and the title are the same for every cause; only the message below them differs.
    // A new cause needs a new view, as nothing here updates one that is already built.
    std::shared_ptr<View> container = MakeContainer();
    AddPicture(*container, "error.png");
    AddText(*container, "Failure capturing system audio", 18, 10);
    AddText(*container, CaptureFailureMessage(failure), 14, 10);
    return container;
}

std::shared_ptr<Glass::View> MakeCaptureFailureView()
{
    // Other selects the general message that points to Customer Care.
    return MakeCaptureFailureView(XqPlatform::AudioCapture::Failure::Other);
}

} // namespace Plumbline
