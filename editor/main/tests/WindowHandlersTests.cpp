#include "editor/main/tests/HeaderScene.h"

#include "controller/ParamMemory.h"
#include "editor/OptionsDialog.h"
#include "editor/main/HeaderCaptureButton.h"
#include "editor/main/WindowResizeState.h"
#include "glass/controls/ButtonProperties.h"
#include "glass/controls/ImageView.h"
#include "glass/core/ViewProperties.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace WindowHandlersTests {

namespace {

using HeaderTest::Find;
using HeaderTest::HeaderScene;
using XqCore::Private::String;
namespace BP = Glass::ButtonProperties;
namespace CS = Plumbline;
using CaptureValue = Plumbline::CaptureState::Value;
using M = Glass::Primitive::Button::Mode;
using S = Glass::Primitive::Button::State;

// A capture button that also tells when its enabled state changes.
class NotingButton : public Glass::Button {
public:
    NotingButton(MVTag tag, const Rect& frame, std::vector<std::string>& log) : Glass::Button(tag, frame), m_log(log) {}
    void OnEnabledChanged() override
    {
        Glass::Button::OnEnabledChanged();
        m_log.push_back(IsEnabled() ? "enabled" : "disabled");
    }

private:
    std::vector<std::string>& m_log;
};

// The button's change notifications in order; the eight image properties are written as
// "images" when the six of a look come one after the other, by name otherwise.
struct NotificationLog {
    explicit NotificationLog(HeaderScene& s)
        : button(Glass::View::Make<NotingButton>(GlassTest::R(0, 0, 94, 30), raw))
    {
        s.scene->window->GetRootView()->AddChild(button);
        binding = UI::CaptureButtonBinding{&showTargetMenu, button.get(), {&capture, &stop, &cancel}};
    }
    ~NotificationLog() { button->RemoveFromParent(); }

    void Listen()
    {
        tracker.emplace();
        raw.clear();
        Util::PropertyHolder& holder = *button->GetPropertyHolder();
        const std::string images[] = {
            BP::Image<M::Normal, S::Inactive>::DisplayName(),  BP::Image<M::Hover, S::Inactive>::DisplayName(),
            BP::Image<M::Normal, S::Active>::DisplayName(),    BP::Image<M::Hover, S::Active>::DisplayName(),
            BP::Image<M::HoverPressed, S::Inactive>::DisplayName(), BP::Image<M::HoverPressed, S::Active>::DisplayName(),
            BP::Image<M::Pressed, S::Inactive>::DisplayName(), BP::Image<M::Pressed, S::Active>::DisplayName()};
        for (const std::string& name : images)
            holder.GetPropertyChangedSignal(String(name)).Connect(*tracker, [this, name] { raw.push_back(name); });
        for (const char* name : {"AX Name", "ToolTip", "Interaction"})
            holder.GetPropertyChangedSignal(String(name)).Connect(*tracker, [this, name] { raw.push_back(name); });
        showTargetMenu.GetValueChangedSignal().Connect(*tracker, [this](const bool&) { raw.push_back("Show Target Menu"); });
    }

    std::string Sequence() const
    {
        std::string text;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            std::string item = raw[i];
            if (item.ends_with(" Image") && !item.starts_with("Pressed")) {
                std::size_t run = i;
                while (run < raw.size() && raw[run].ends_with(" Image") && !raw[run].starts_with("Pressed"))
                    ++run;
                if (run - i == 6) {
                    item = "images";
                    i = run - 1;
                }
            }
            text += (text.empty() ? "" : ", ") + item;
        }
        return text;
    }

    // What a push on the button runs now: "nothing" without a push action.
    std::string Push()
    {
        ran.clear();
        const std::optional<Glass::ButtonInteraction> interaction = button->GetPropertyValue<BP::Interaction>();
        if (!interaction || !std::holds_alternative<Glass::ButtonInteraction::PushButton>(*interaction))
            return "no push action";
        std::get<Glass::ButtonInteraction::PushButton>(*interaction).action();
        return ran.empty() ? "nothing" : ran;
    }

    std::vector<std::string> raw;
    std::shared_ptr<NotingButton> button;
    Controller::BoolParamMemory showTargetMenu{false};
    std::string ran;
    std::function<void()> capture = [this] { ran += "capture"; };
    std::function<void()> stop = [this] { ran += "stop"; };
    std::function<void()> cancel = [this] { ran += "cancel"; };
    UI::CaptureButtonBinding binding;
    std::optional<Trackable> tracker;
};

// A capture state that holds no alternative: building its value threw half-way.
CaptureValue Valueless()
{
    struct Throws {
        operator CS::CaptureAwaitingSave() const { throw std::runtime_error("no record"); }
    };
    CaptureValue state = CS::CaptureState::Idle{};
    try {
        state.emplace<CS::CaptureAwaitingSave>(Throws{});
    } catch (const std::runtime_error&) {
    }
    return state;
}

} // namespace

// Each state's steps in their fixed order, seen as the button's change notifications: the four
// active states from a disabled button (Awaiting Save), Awaiting Save from Idle. Awaiting Save
// writes no push action, so the previous one stays, and opens the target menu; Idle afterwards
// brings the capture look and action back. The two pressed images are never written.
TEST(CaptureButtonHandler, EachStateNotifiesInItsOrderAndAwaitingSaveKeepsThePreviousPush)
{
    HeaderScene s;
    NotificationLog n(s);
    const struct {
        CaptureValue from;
        CaptureValue state;
        const char* sequence;
        const char* push;
    } cases[] = {
        {CS::CaptureState::AwaitingSave{}, CS::CaptureState::Idle{}, "images, AX Name, ToolTip, Interaction, enabled",
         "capture"},
        {CS::CaptureState::AwaitingSave{}, CS::CaptureState::WaitingForAudio{},
         "images, enabled, ToolTip, AX Name, Interaction", "cancel"},
        {CS::CaptureState::AwaitingSave{}, CS::CaptureState::CapturingAudio{},
         "images, AX Name, ToolTip, Interaction, enabled", "stop"},
        {CS::CaptureState::AwaitingSave{}, CS::CaptureState::AnalyzingAudio{},
         "enabled, images, AX Name, ToolTip, Interaction", "cancel"},
        {CS::CaptureState::CapturingAudio{}, CS::CaptureState::AwaitingSave{},
         "disabled, images, AX Name, ToolTip, Show Target Menu", "stop"},
        {CS::CaptureState::AnalyzingAudio{}, CS::CaptureState::AwaitingSave{},
         "disabled, images, AX Name, ToolTip, Show Target Menu", "cancel"},
    };
    for (const auto& c : cases) {
        n.showTargetMenu.SetValue(false);
        n.binding.updateCaptureButtonText(c.from);
        n.Listen();
        n.binding.updateCaptureButtonText(c.state);
        EXPECT_EQ(n.Sequence(), c.sequence) << c.from.index() << " -> " << c.state.index();
        EXPECT_EQ(n.Push(), c.push) << c.from.index() << " -> " << c.state.index();
    }
    EXPECT_TRUE(n.showTargetMenu.GetValue());
    EXPECT_FALSE(n.button->IsEnabled());
    EXPECT_EQ(n.button->GetPropertyValue<Glass::AccessibilityProperties::Name>(), std::optional<std::string>("Awaiting Save"));

    n.binding.updateCaptureButtonText(CS::CaptureState::Idle{});
    EXPECT_TRUE(n.button->IsEnabled());
    EXPECT_EQ(n.button->GetPropertyValue<Glass::AccessibilityProperties::Name>(), std::optional<std::string>("Capture"));
    EXPECT_EQ(n.button->GetToolTip(), "Starts collecting Target data from streaming audio.");
    EXPECT_EQ(n.Push(), "capture");
    EXPECT_TRUE(n.showTargetMenu.GetValue()) << "Idle leaves the target menu as it is";
}

// A state without a value and a push with no action behind it change nothing and raise nothing;
// each is logged the first time only.
TEST(CaptureButtonHandler, AValuelessStateAndAMissingActionChangeNothingAndAreLoggedOnce)
{
    HeaderScene s;
    NotificationLog n(s);
    const CaptureValue invalid = Valueless();
    ASSERT_TRUE(invalid.valueless_by_exception());
    n.binding.updateCaptureButtonText(CS::CaptureState::CapturingAudio{});
    n.Listen();
    testing::internal::CaptureStderr();
    n.binding.updateCaptureButtonText(invalid);
    n.binding.updateCaptureButtonText(invalid);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(n.Sequence(), "");
    EXPECT_EQ(n.Push(), "stop");
    EXPECT_EQ(n.button->GetPropertyValue<Glass::AccessibilityProperties::Name>(), std::optional<std::string>("Stop"));
    const auto count = [](const std::string& text, const std::string& part) {
        std::size_t found = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++found;
        return found;
    };
    EXPECT_EQ(count(log, "without a value"), 1u) << log;

    // An action the capture does not have (null) and one that holds no function.
    std::function<void()> empty;
    n.binding.actions = {nullptr, &empty, nullptr};
    testing::internal::CaptureStderr();
    n.binding.updateCaptureButtonText(CS::CaptureState::CapturingAudio{});
    EXPECT_EQ(n.Push(), "nothing");
    n.binding.updateCaptureButtonText(CS::CaptureState::Idle{});
    EXPECT_EQ(n.Push(), "nothing");
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(log, "no action"), 1u) << log;
}

// The binding lives as long as its owner: a change of the capture's state after the owner (the
// header) ended reaches no handler, also once the button itself is gone.
TEST(CaptureButtonHandler, AChangeAfterTheOwnerEndedReachesNoHandler)
{
    HeaderScene s;
    NotificationLog n(s);
    auto* state = Controller::GetParam<Controller::ValueReporter<CaptureValue>>(s.scene->canvas, String("capture.state"));
    ASSERT_NE(state, nullptr);
    auto owner = std::make_unique<Trackable>();
    UI::BindCaptureButton(*owner, n.binding, *state);
    EXPECT_EQ(n.button->GetPropertyValue<Glass::AccessibilityProperties::Name>(), std::optional<std::string>("Capture"))
        << "applied at once";
    s.Action("capture")();
    ASSERT_EQ(s.State(), 1u);
    EXPECT_EQ(n.button->GetPropertyValue<Glass::AccessibilityProperties::Name>(), std::optional<std::string>("Cancel"));

    owner.reset();
    n.Listen();
    s.Action("cancel")();
    ASSERT_EQ(s.State(), 0u);
    EXPECT_EQ(n.Sequence(), "");
    EXPECT_EQ(n.button->GetPropertyValue<Glass::AccessibilityProperties::Name>(), std::optional<std::string>("Cancel"));

    // The header's own binding: the header bar ends, then its views, then the capture changes.
    Glass::Button& header = s.Button("Capture Button");
    s.header.reset();
    s.Action("capture")();
    EXPECT_EQ(header.GetPropertyValue<Glass::AccessibilityProperties::Name>(), std::optional<std::string>("Capture"));
    s.root->RemoveFromParent();
    s.root.reset();
    s.body.reset();
    s.Action("cancel")();
    s.Action("capture")();
    EXPECT_EQ(s.State(), 1u);
}

// The header's and the target button's initialisers run when they first join the window and not
// again after the header is taken out and put back: one target button, the same options dialog,
// one icon change per "Show Blender" change.
TEST(OneShotInitialisers, TheHeaderAndTheTargetButtonBindOnceAcrossRemovalAndReinsertion)
{
    HeaderScene s;
    const auto targetButtons = [&] {
        int count = 0;
        Glass::VisitHierarchy(s.root, [&](const std::shared_ptr<Glass::View>& v) {
            count += v->GetIdentifier() == "targetMenuPane";
            return Glass::VisitHierarchyControl::Continue;
        });
        return count;
    };
    ASSERT_EQ(targetButtons(), 1);
    UI::Dialog::OptionsDialog* dialog = s.header->GetOptionsDialog();
    Controller::BoolParamMemory* optionsShown = s.header->GetOptionsShown();
    ASSERT_NE(dialog, nullptr);

    for (int round = 0; round < 2; ++round) {
        const std::shared_ptr<Glass::View> header = s.HeaderView();
        header->RemoveFromParent();
        s.body->AddChild(header, 0);
        s.Settle();
    }
    EXPECT_EQ(targetButtons(), 1);
    EXPECT_EQ(s.header->GetOptionsDialog(), dialog);
    EXPECT_EQ(s.header->GetOptionsShown(), optionsShown);

    auto* icon = Find<Glass::ImageView>(s.root, "targetIcon");
    ASSERT_NE(icon, nullptr);
    int iconChanges = 0;
    Trackable tracker;
    icon->GetPropertyHolder()->GetPropertyChangedSignal(String("Image")).Connect(tracker, [&] { ++iconChanges; });
    s.UIBool("Show Blender").SetValue(true);
    EXPECT_EQ(iconChanges, 1);

    // The tray's visibility handler came with the target button once: one request per change.
    s.resizes.clear();
    s.ShowTargetMenu().SetValue(true);
    EXPECT_EQ(s.resizes.size(), 1u);
}

// The target menu's visibility handler: the width moves by 220 only when the tray really comes or
// goes, and the three tray entries are those of the switches at that moment.
TEST(TargetMenuVisibility, AsksFor220OncePerRealChangeWithTheTraysAsTheyStandNow)
{
    HeaderScene s({}, 1020.0f, 600.0f);
    Controller::BoolParam& menu = s.ShowTargetMenu();
    Controller::BoolParam& meters = s.UIBool("Show Extra Meters Tray");
    ASSERT_FALSE(menu.GetValue());
    const struct {
        bool shown;
        bool meters;
        std::size_t requests;
        UI::WindowResizeState last;
    } steps[] = {
        {true, false, 1, {1240, 600, 220, 0, 0}},
        {false, true, 2, {800, 600, 0, 0, 75}},
        {true, true, 3, {1240, 600, 220, 0, 75}},
    };
    s.resizes.clear();
    for (const auto& step : steps) {
        meters.SetValue(step.meters);
        menu.SetValue(step.shown);
        // The switch repeating itself, as a storage that announces every store does, moves nothing.
        s.tray->OnShownChanged(step.shown);
        ASSERT_EQ(s.resizes.size(), step.requests) << step.shown << step.meters;
        EXPECT_EQ(s.resizes.back(), step.last) << step.shown << step.meters;
        int trays = 0;
        for (const auto& child : s.root->GetChildren())
            trays += child == s.tray->GetTray();
        EXPECT_EQ(trays, step.shown ? 1 : 0);
    }

    // Right after a host resizes the editor and before its views are laid out again, the width
    // grows from the window's new size, not from the views' old frames.
    menu.SetValue(false);
    s.Settle();
    s.scene->window->SetContentRect(Glass::Window::Rect(0.0f, 0.0f, 1370.0f, 675.0f));
    menu.SetValue(true);
    EXPECT_EQ(s.resizes.back(), (UI::WindowResizeState{1590, 675, 220, 0, 75}));
}

// The options toggle over the dialog: closed through the Options button, the options switch stays
// off even when the dialog's visibility signal says so again, and the dialog stays closed.
TEST(OptionsHandlers, TheSwitchStaysOffAfterClosingThroughTheButtonWhenTheDialogRepeatsIt)
{
    HeaderScene s;
    UI::Dialog::OptionsDialog* dialog = s.header->GetOptionsDialog();
    ASSERT_NE(dialog, nullptr);
    Controller::BoolParamMemory& shown = *s.header->GetOptionsShown();
    Glass::Button& options = s.Button("Options Button");
    std::vector<bool> changes;
    Trackable tracker;
    shown.GetValueChangedSignal().Connect(tracker, [&](const bool& value) { changes.push_back(value); });

    s.Click(options);
    ASSERT_TRUE(dialog->IsOpen());
    s.Click(options);
    EXPECT_FALSE(dialog->IsOpen());
    EXPECT_FALSE(shown.GetValue());
    dialog->VisibilityChangedSignal().Emit(false);
    dialog->VisibilityChangedSignal().Emit(false);
    EXPECT_FALSE(shown.GetValue());
    EXPECT_FALSE(dialog->IsOpen());
    EXPECT_FALSE(options.GetPrimitive()->IsActive());
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.front(), true);
    EXPECT_EQ(changes.back(), false);
}

// A tray's size request goes to the window's callback as it is at the time of the request; while
// the window has none the request changes nothing and is logged once.
TEST(SizeRequest, FollowsTheWindowsCallbackAndAnEmptyOneIsLoggedOnce)
{
    UI::ResizeRequest callback;
    const UI::ResizeRequest request = UI::ForwardResizeRequests(callback, "Target menu");
    testing::internal::CaptureStderr();
    request({1020, 600, 220, 0, 0});
    request({800, 600, 0, 0, 0});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "Target menu: the editor has no size request; the tray moved without a resize\n");
    std::vector<UI::WindowResizeState> asked;
    callback = [&](const UI::WindowResizeState& state) { asked.push_back(state); };
    request({1020, 600, 220, 0, 0});
    EXPECT_EQ(asked, (std::vector<UI::WindowResizeState>{{1020, 600, 220, 0, 0}}));
}

} // namespace WindowHandlersTests
