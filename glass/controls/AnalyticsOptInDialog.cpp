/*
 * Builds and presents a modal card that asks whether crash and usage data may be shared. The view
 * tree is a centring root that holds the card, which stacks a text block and a button row over a
 * background picture. The buttons get their actions only after the root is presented, because
 * dismissing needs the token that presenting returns. A press closes the card and then runs the
 * caller's matching callback. The address of the privacy link is looked up while the text block is
 * built, so a test override has to be set before that.
 */
#include "glass/controls/AnalyticsOptInDialog.h"

#include "glass/controls/ButtonInteraction.h"
#include "glass/controls/ButtonProperties.h"
#include "glass/controls/ImageButton.h"
#include "glass/controls/ImageView.h"
#include "glass/controls/LabelView.h"
#include "glass/controls/URLButton.h"
#include "glass/core/Flex.h"
#include "glass/core/Window.h"
#include "glass/draw/Image.h"
#include "glass/draw/TypefaceConstants.h"

#include <array>
#include <utility>

#ifndef XQ_ANALYTICS_OPT_IN_URL
#define XQ_ANALYTICS_OPT_IN_URL ""
#endif

namespace Glass {

namespace {

namespace BP = ButtonProperties;
using M = Primitive::Button::Mode;
using S = Primitive::Button::State;

constexpr const char* kTitle = "Help us improve your experience.";
constexpr const char* kBody = "We're committed to helping you be creative by\n"
                              "continuously improving our products.\n"
                              "\n"
                              "By automatically sharing crash and usage data,\n"
                              "you'll be contributing to those improvements.";
constexpr const char* kLinkText = "About included Products, App Analytics and Privacy";
constexpr const char* kDefaultLinkAddress = "https://www.korvane.com/privacy";
constexpr const char* kBackgroundPath = "UI/png/dialogs/analytics-opt-in-bg.png";
constexpr const char* kExternalLinkPath = "UI/png/dialogs/external-link.png";

// Takes channels from 0 to 255 but alpha already from 0 to 1, so only the channels are divided:
// 165 becomes about 0.647. Nothing is clamped.
Color Rgb(int r, int g, int b, float alpha = 1.0f)
{
    return Color{static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
                 alpha};
}

Color BodyGrey() { return Rgb(165, 172, 178); }
Color Primary() { return Rgb(49, 58, 66); }
Color Hover() { return Rgb(86, 96, 104); }
Color PressedOver() { return Rgb(116, 130, 140); }

// One value for the whole process, created on first use and returned by reference, so the test
// setter assigns straight into it.
std::optional<std::string>& AddressOverride()
{
    static std::optional<std::string> address;
    return address;
}

// Wraps a colour in the colour-or-gradient type that the background properties take, naming the
// alternative explicitly. No colour in gives no value out.
std::optional<ColorOrGradient> Fill(std::optional<Color> colour)
{
    std::optional<ColorOrGradient> value;
    if (colour)
        value.emplace(std::in_place_type<Color>, *colour);
    return value;
}

// What both buttons share: the palette button in the pressed-over colour, its text and size, and
// the one rounded outer corner.
std::shared_ptr<Button> MakeCardButton(const char* text, const std::array<float, 4>& corners)
{
    std::shared_ptr<Button> button = CreateImageButton(PressedOver(), "");
    (void)SetProperty<BP::BackgroundColor<M::Hover, S::Inactive>>(*button, Fill(Hover()));
    (void)SetProperty<BP::Text>(*button, std::optional<std::string>(text));
    (void)SetProperty<BP::CornerRadius>(*button, Private::Float4Dim(corners));
    // Two buttons of 182 need 364 of the row's 366 points, which is its width of 400 less 17 of
    // padding on each side. A wider button would no longer fit.
    Flex& flex = button->GetFlex();
    flex.SetWidth(182);
    flex.SetHeight(40);
    return button;
}

// Closes the card first and then calls back, once per press; the window is only watched, so a
// press after it has gone touches nothing.
void GivePush(Button& button, const std::weak_ptr<Window>& window, std::function<void()> callback,
              const ModalToken& token)
{
    // The action holds its own copies of the callback and the token, so it does not depend on the
    // caller's objects. The locked pointer keeps the window alive until the callback has returned.
    auto action = [window, callback = std::move(callback), token] {
        const std::shared_ptr<Window> shown = window.lock();
        // With the window gone the callback is not run either, so the caller gets no answer.
        if (!shown)
            return;
        shown->DismissModal(token);
        // Runs after the dismissal, so the callback may present something else on the window
        // without this card in the way. It must hold a target, since calling an empty
        // std::function throws.
        callback();
    };
    (void)SetProperty<BP::Interaction>(
        button, std::optional<ButtonInteraction>(ButtonInteraction::PushButton{std::move(action)}));
}

} // namespace

// Picks the address in a fixed order: the test override, the build setting, then the default page.
// The override counts as soon as it is set, even to an empty string, whereas an empty build
// setting gives way to the default.
std::string AnalyticsOptInLinkAddress()
{
    if (const std::optional<std::string>& address = AddressOverride())
        return *address;
    // Without a build setting the maker's page about analytics and privacy: a link that opens
    // nothing looks broken.
    const std::string configured = XQ_ANALYTICS_OPT_IN_URL;
    return configured.empty() ? std::string(kDefaultLinkAddress) : configured;
}

namespace Private {

// Passing nullopt removes the override again. A dialog that is already built keeps the address it
// was given.
void SetAnalyticsOptInLinkAddressForTesting(std::optional<std::string> address)
{
    AddressOverride() = std::move(address);
}

// Text and icon are two separate buttons with the same address, so either one opens the link.
std::shared_ptr<View> makeExternalLinkRow(std::string_view text, std::string_view address)
{
    std::shared_ptr<View> row = View::Make<View>(View::Rect(0, 0, 100, 100));
    std::shared_ptr<URLButton> link = MakeTextURLButton(text, address);
    (void)SetProperty<BP::Font>(*link, Typefaces::kAnalyticsOptInLinkFont);
    std::shared_ptr<URLButton> icon =
        MakeImageURLButton(Image(Resource::Path{kExternalLinkPath}, ImageLoadMode::Raster), address);
    // The icon tucks in against the text.
    icon->GetFlex().SetMargin(FlexEdge::Left, -5);
    row->AddChild(link);
    row->AddChild(icon);
    return row;
}

std::shared_ptr<View> makeOptInText()
{
    std::shared_ptr<View> block = View::Make<View>(View::Rect(0, 0, 100, 100));
    Flex& flex = block->GetFlex();
    flex.SetFlexDirection(FlexDirection::Column);
    // Growing gives the block what the button row leaves of the card: 387 - 58 = 329 points. After
    // the paddings of 142 and 34, 153 remain for title, body and link, and the space between them
    // is shared out evenly.
    flex.SetFlexGrow(1);
    flex.SetJustifyContent(JustifyContent::SpaceBetween);
    flex.SetAlignItems(FlexAlignment::FlexStart);
    flex.SetPadding(FlexEdge::Left, 46);
    flex.SetPadding(FlexEdge::Right, 46);
    flex.SetPadding(FlexEdge::Top, 142);
    flex.SetPadding(FlexEdge::Bottom, 34);

    std::shared_ptr<Label> title = View::Make<Label>(View::Rect(0, 0, 100, 100));
    (void)SetProperty<LabelProperties::LabelText>(*title, std::string(kTitle));
    (void)SetProperty<LabelProperties::Font>(*title, Typefaces::kAnalyticsOptInTitleFont);

    std::shared_ptr<Label> body = View::Make<Label>(View::Rect(0, 0, 100, 100));
    (void)SetProperty<LabelProperties::LabelText>(*body, std::string(kBody));
    (void)SetProperty<LabelProperties::Font>(*body, Typefaces::kAnalyticsOptInBodyFont);
    (void)SetProperty<LabelProperties::TextColor>(*body, BodyGrey());
    // On the drawing state only: the label's own alignment property keeps its centred default.
    body->SetAlignment(Alignment::LEFT);
    // The alignment was set past the property system, so the redraw is requested by hand.
    body->SetNeedsDisplay();

    block->AddChild(title);
    block->AddChild(body);
    block->AddChild(makeExternalLinkRow(kLinkText, AnalyticsOptInLinkAddress()));
    return block;
}

// The fourth corner value is the rounded one, the outer corner of the button on the left. Clearing
// the fills and borders leaves the hover background from MakeCardButton as the only one set here.
std::shared_ptr<Button> makeDontShareButton()
{
    // Flat until the pointer is over it.
    std::shared_ptr<Button> button = MakeCardButton("Don't Share", {0, 0, 0, 12});
    (void)SetProperty<BP::BackgroundColor<M::Normal, S::Inactive>>(*button, std::nullopt);
    (void)SetProperty<BP::BackgroundColor<M::Pressed, S::Inactive>>(*button, std::nullopt);
    (void)SetProperty<BP::BorderColor<M::Normal, S::Inactive>>(*button, std::nullopt);
    (void)SetProperty<BP::BorderColor<M::Hover, S::Inactive>>(*button, std::nullopt);
    (void)SetProperty<BP::BorderColor<M::Pressed, S::Inactive>>(*button, std::nullopt);
    return button;
}

// The third corner value is the rounded one, mirroring the other button. Normal and pressed share
// one colour, so of the three fills set here only hover differs.
std::shared_ptr<Button> makeShareButton()
{
    std::shared_ptr<Button> button = MakeCardButton("Share", {0, 0, 12, 0});
    (void)SetProperty<BP::BackgroundColor<M::Normal, S::Inactive>>(*button, Fill(Primary()));
    (void)SetProperty<BP::BackgroundColor<M::Pressed, S::Inactive>>(*button, Fill(Primary()));
    return button;
}

} // namespace Private

// Pinned to all four edges, the view takes its parent's size whatever that is and centres its
// children both ways.
std::shared_ptr<View> MakeCenteringFillView()
{
    // This rectangle is only a starting value, as in the other views here; the layout replaces it.
    std::shared_ptr<View> view = View::Make<View>(View::Rect(0, 0, 100, 100));
    Flex& flex = view->GetFlex();
    flex.SetFlexPosition(FlexPosition::Absolute);
    for (const FlexEdge::Value edge : {FlexEdge::Left, FlexEdge::Right, FlexEdge::Top, FlexEdge::Bottom})
        flex.SetPosition(edge, 0);
    flex.SetJustifyContent(JustifyContent::Center);
    flex.SetAlignItems(FlexAlignment::Center);
    return view;
}

// The window must not be null, as it is used without a check. Both callbacks are copied into the
// button actions, so the caller need not keep them. The host argument only decides how the modal
// is presented; the view tree is the same.
void ShowAnalyticsOptInDialog(const std::shared_ptr<Window>& window, const std::function<void()>& share,
                              const std::function<void()>& dontShare, float overlayOpacity, OptInModalHost host)
{
    std::shared_ptr<View> root = MakeCenteringFillView();

    std::shared_ptr<View> card = View::Make<View>(View::Rect(0, 0, 100, 100));
    card->GetFlex().SetFlexDirection(FlexDirection::Column);
    card->GetFlex().SetWidth(400);
    card->GetFlex().SetHeight(387);

    // Stretched over the card, whose size the picture has, so it lies exactly behind it: centred
    // in the root instead, it would sit at the floor of half the spare room while the layout rounds
    // the card's place up, a point apart whenever the room is odd.
    std::shared_ptr<ImageView> background = View::Make<ImageView>(View::Rect(0, 0, 100, 100));
    (void)SetProperty<ImageViewProperties::Image>(
        *background, std::optional<Image>(Image(Resource::Path{kBackgroundPath}, ImageLoadMode::Raster)));
    Flex& backgroundFlex = background->GetFlex();
    backgroundFlex.SetFlexPosition(FlexPosition::Absolute);
    for (const FlexEdge::Value edge : {FlexEdge::Left, FlexEdge::Right, FlexEdge::Top, FlexEdge::Bottom})
        backgroundFlex.SetPosition(edge, 0);
    // Added first, so that the text and the buttons lie over it. Being absolute, it takes no space
    // in the column.
    card->AddChild(background);
    card->AddChild(Private::makeOptInText());

    std::shared_ptr<View> buttons = View::Make<View>(View::Rect(0, 0, 100, 100));
    Flex& row = buttons->GetFlex();
    // Keeps the row at its full 58 points even if the text above asks for more room than there is.
    row.SetFlexShrink(0);
    row.SetFlexDirection(FlexDirection::Row);
    row.SetJustifyContent(JustifyContent::Center);
    // The buttons sit at the top of the row, so 18 of its 58 points stay free below their height
    // of 40.
    row.SetAlignItems(FlexAlignment::FlexStart);
    row.SetPadding(FlexEdge::Left, 17);
    row.SetPadding(FlexEdge::Right, 17);
    row.SetHeight(58);
    std::shared_ptr<Button> dontShareButton = Private::makeDontShareButton();
    std::shared_ptr<Button> shareButton = Private::makeShareButton();
    buttons->AddChild(dontShareButton);
    buttons->AddChild(shareButton);
    card->AddChild(buttons);
    root->AddChild(card);

    // The opacity goes in as alpha unchanged, so it is expected between 0 and 1.
    const Color overlay = Rgb(19, 22, 26, overlayOpacity);
    const ModalToken token = host == OptInModalHost::NativeWindow ? window->PresentModalInNativeWindow(root, overlay)
                                                                  : window->PresentModal(root, overlay);
    // The window holds the modal's views and through them the button actions. A shared pointer in
    // those actions would close a cycle and keep the window alive while the card is up.
    const std::weak_ptr<Window> watched = window;
    GivePush(*dontShareButton, watched, dontShare, token);
    GivePush(*shareButton, watched, share, token);
}

} // namespace Glass
