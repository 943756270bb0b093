#include "editor/main/tests/HeaderScene.h"

#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/layout/LayoutFile.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "controller/ParamMemory.h"
#include "dsp/blocks/MultichannelBuffer.h"
#include "editor/OptionsDialog.h"
#include "editor/main/HeaderCaptureButton.h"
#include "editor/screens/VeltraneMeter.h"
#include "glass/controls/ButtonProperties.h"
#include "glass/controls/ImageView.h"
#include "glass/controls/LabelView.h"
#include "glass/core/ViewProperties.h"
#include "targets/ReferenceData.h"

#include <chrono>
#include <thread>

namespace HeaderBarTests {

namespace {

using HeaderTest::Find;
using HeaderTest::HeaderScene;
using XqCore::Private::String;
namespace BP = Glass::ButtonProperties;
using M = Glass::Primitive::Button::Mode;
using S = Glass::Primitive::Button::State;

// Whether an image is the one of the archive path: the image cache hands out one bitmap per path.
bool IsImage(const std::optional<Glass::Image>& image, const std::string& path)
{
    const std::optional<Glass::Image> expected = Glass::Image::MakeOptional(Glass::Resource::Path{path}, Glass::ImageLoadMode{});
    if (!image || !expected || image->Variants().empty() || expected->Variants().empty())
        return false;
    return image->Variants().begin()->second.Pixels() == expected->Variants().begin()->second.Pixels();
}

// The six image properties of a capture look, as base path and the suffix of each.
std::string ImagesOf(const Glass::Button& button, const std::string& base)
{
    const struct {
        std::optional<Glass::Image> image;
        const char* suffix;
        const char* name;
    } images[] = {
        {button.GetPropertyValue<BP::Image<M::Normal, S::Inactive>>(), ".png", "Normal Inactive"},
        {button.GetPropertyValue<BP::Image<M::Normal, S::Active>>(), "-active.png", "Normal Active"},
        {button.GetPropertyValue<BP::Image<M::Hover, S::Inactive>>(), "-hover.png", "Hover Inactive"},
        {button.GetPropertyValue<BP::Image<M::Hover, S::Active>>(), "-active.png", "Hover Active"},
        {button.GetPropertyValue<BP::Image<M::HoverPressed, S::Inactive>>(), "-active.png", "HoverPressed Inactive"},
        {button.GetPropertyValue<BP::Image<M::HoverPressed, S::Active>>(), "-active.png", "HoverPressed Active"},
    };
    std::string wrong;
    for (const auto& image : images)
        if (!IsImage(image.image, base + image.suffix))
            wrong += std::string(image.name) + " ";
    return wrong;
}

// Which of the capture actions a click on the button runs: each is replaced by a spy meanwhile.
std::string ClickRuns(HeaderScene& s, Glass::Button& button)
{
    std::string ran;
    std::vector<std::pair<const char*, std::function<void()>>> kept;
    for (const char* name : {"capture", "stop", "cancel", "save"}) {
        kept.emplace_back(name, s.Action(name));
        s.Action(name) = [&ran, name] { ran += name; };
    }
    s.Click(button);
    for (auto& [name, action] : kept)
        s.Action(name) = std::move(action);
    return ran.empty() ? "nothing" : ran;
}

struct Look {
    const char* base;
    const char* name;
    const char* toolTip;
    bool enabled;
    const char* click;
};

void ExpectLook(HeaderScene& s, const Look& look, const std::string& where)
{
    Glass::Button& capture = s.Button("Capture Button");
    EXPECT_EQ(ImagesOf(capture, look.base), "") << where;
    EXPECT_EQ(capture.GetPropertyValue<Glass::AccessibilityProperties::Name>(), std::optional<std::string>(look.name)) << where;
    EXPECT_EQ(capture.GetToolTip(), look.toolTip) << where;
    EXPECT_EQ(capture.IsEnabled(), look.enabled) << where;
    EXPECT_EQ(ClickRuns(s, capture), look.click) << where;
}

const Look kIdle{"UI/png/header/capture-default", "Capture", "Starts collecting Target data from streaming audio.", true,
                 "capture"};
const Look kWaiting{"UI/png/header/cancel", "Cancel", "Cancels capture.", true, "cancel"};
const Look kCapturing{"UI/png/header/stop", "Stop",
                      "Finishes capturing Target data from streaming audio and starts analysis.", true, "stop"};
const Look kAnalysing{"UI/png/header/cancel", "Cancel", "Cancels analysis.", true, "cancel"};
const Look kAwaitingSave{"UI/png/header/capture-default", "Awaiting Save",
                         "You must save or discard the new Target before you can capture another.", false, "nothing"};

// The button through a whole capture of generated audio, the capture controller's own state and
// actions throughout: each look of the table, the target menu opened for the save, and the
// capture's "save" running after the reference controller stored the new target.
TEST(HeaderCaptureButtonThreaded, FollowsARealCaptureThroughEveryState)
{
    HeaderScene s({}, 1020.0f, 600.0f);
    ASSERT_EQ(s.State(), 0u);
    ExpectLook(s, kIdle, "idle");
    EXPECT_FALSE(s.ShowTargetMenu().GetValue());

    s.Click(s.Button("Capture Button"));
    ASSERT_EQ(s.State(), 1u);
    s.Play(4, true);
    ASSERT_EQ(s.State(), 1u) << "silence starts nothing";
    ExpectLook(s, kWaiting, "waiting");

    s.Play(4);
    ASSERT_EQ(s.State(), 2u);
    ExpectLook(s, kCapturing, "capturing");

    // An editor opened now shows the stop look at once.
    s.Build();
    ExpectLook(s, kCapturing, "reopened while capturing");

    // Replacing the stop action after binding changes what the next click runs.
    const std::function<void()> realStop = s.Action("stop");
    int replaced = 0;
    s.Action("stop") = [&] { ++replaced; };
    s.Click(s.Button("Capture Button"));
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(s.State(), 2u);
    s.Action("stop") = realStop;

    s.Play(180);
    s.Click(s.Button("Capture Button"));
    for (int i = 0; i < 4 && s.State() == 2u; ++i)
        s.Play(1, true);
    ASSERT_EQ(s.State(), 3u);
    ExpectLook(s, kAnalysing, "analysing");

    s.resizes.clear();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (s.State() == 3u && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        s.context->OnIdle();
    }
    ASSERT_EQ(s.State(), 4u) << "the analysis of " << s.played << " frames";
    ExpectLook(s, kAwaitingSave, "awaiting save");
    EXPECT_TRUE(s.ShowTargetMenu().GetValue());
    ASSERT_FALSE(s.resizes.empty());
    EXPECT_EQ(s.resizes.back(), (UI::WindowResizeState{1020 + 220, 600, 220, 0, 0}));
    ASSERT_EQ(s.root->GetChildren().front(), s.tray->GetTray());

    // The pending strip's save stores the target, then closes the capture.
    bool storedFirst = false;
    const std::function<void()> realSave = s.Action("save");
    s.Action("save") = [&] {
        storedFirst = s.References().GetCollection()->Get("New Reference") != nullptr;
        realSave();
    };
    s.Settle();
    s.Click(*Find(s.tray->GetTray(), "Save Button"));
    s.Action("save") = realSave;
    EXPECT_TRUE(storedFirst);
    ASSERT_EQ(s.State(), 0u);
    ExpectLook(s, kIdle, "idle again");
    EXPECT_TRUE(s.ShowTargetMenu().GetValue()) << "leaving Awaiting Save leaves the tray as it is";

    // Awaiting Save opens the tray even when the user had closed it.
    s.ShowTargetMenu().SetValue(false);
    s.Click(s.Button("Capture Button"));
    s.Play(4);
    s.Play(100);
    s.Click(s.Button("Capture Button"));
    for (int i = 0; i < 4 && s.State() == 2u; ++i)
        s.Play(1, true);
    while (s.State() == 3u && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(60)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        s.context->OnIdle();
    }
    ASSERT_EQ(s.State(), 4u);
    EXPECT_TRUE(s.ShowTargetMenu().GetValue());
}

// Whatever the pointer does (pressing and dragging off the button too), the capture button draws
// only the images of its current look, never those of an earlier one.
TEST(HeaderCaptureButtonThreaded, EveryModeDrawsTheImagesOfTheCurrentLook)
{
    HeaderScene s;
    Glass::Button& capture = s.Button("Capture Button");
    using P = Glass::Primitive::Button;
    const struct {
        Plumbline::CaptureState::Value state;
        const char* base;
    } looks[] = {
        {Plumbline::CaptureState::CapturingAudio{}, kCapturing.base},
        {Plumbline::CaptureState::WaitingForAudio{}, kWaiting.base},
        {Plumbline::CaptureState::AnalyzingAudio{}, kAnalysing.base},
        {Plumbline::CaptureState::AwaitingSave{}, kAwaitingSave.base},
        {Plumbline::CaptureState::Idle{}, kIdle.base},
    };
    const struct {
        P::Mode mode;
        const char* name;
    } modes[] = {{P::ModeNormal{}, "Normal"},
                 {P::ModeHover{}, "Hover"},
                 {P::ModePressed{}, "Pressed"},
                 {P::ModeHoverPressed{}, "HoverPressed"}};
    const struct {
        P::State state;
        const char* name;
    } states[] = {{P::StateInactive{}, "Inactive"}, {P::StateActive{}, "Active"}};
    for (const auto& look : looks) {
        UI::ApplyCaptureState(capture, look.state, {}, nullptr);
        for (const auto& mode : modes)
            for (const auto& state : states) {
                const std::optional<Glass::Image> drawn = capture.GetPrimitive()->GetImage(mode.mode, state.state);
                const std::string base = look.base;
                EXPECT_TRUE(IsImage(drawn, base + ".png") || IsImage(drawn, base + "-hover.png") ||
                            IsImage(drawn, base + "-active.png"))
                    << look.state.index() << " " << mode.name << " " << state.name;
            }
    }
}

// The view modes: exactly one radio lit, following the mode however it changes.
TEST(HeaderModes, ExactlyOneRadioFollowsThePlumbLineMode)
{
    HeaderScene s;
    const char* buttons[] = {"Fine Button", "Broad Button", "Delta View Button"};
    // Fine is "Curve Mode" (0), Broad "Acceptable Ranges Mode" (1), Delta "Delta Mode" (2).
    const unsigned modes[] = {0, 1, 2};
    auto lit = [&] {
        std::string on;
        for (const char* id : buttons)
            if (s.Button(id).GetPrimitive()->IsActive())
                on += id;
        return on;
    };
    for (std::size_t i : {2u, 0u, 1u}) {
        s.Mode().SetValue(modes[i]); // a preset or the state restore
        EXPECT_EQ(lit(), buttons[i]) << modes[i];
    }
    for (std::size_t i : {0u, 2u, 1u}) {
        s.Click(s.Button(buttons[i]));
        EXPECT_EQ(s.Mode().GetValue(), modes[i]);
        EXPECT_EQ(lit(), buttons[i]);
        s.Click(s.Button(buttons[i]));
        EXPECT_EQ(s.Mode().GetValue(), modes[i]) << "clicking the lit one keeps the mode";
        EXPECT_EQ(lit(), buttons[i]);
    }
}

// The tray: one at index 0 while shown, the width asked for each time, the target's name cut with
// an ellipsis, the blender's icon, and the pending strip's cancel reaching the capture only for a
// captured target.
TEST(TargetMenuTray, ShowsAndHidesAndItsButtonFollowsTheTarget)
{
    HeaderScene s({}, 1020.0f, 600.0f);
    const auto trays = [&] {
        int count = 0;
        for (const auto& child : s.root->GetChildren())
            count += child == s.tray->GetTray();
        return count;
    };
    EXPECT_EQ(trays(), 0);
    for (int round = 0; round < 2; ++round) {
        s.resizes.clear();
        s.ShowTargetMenu().SetValue(true);
        EXPECT_EQ(trays(), 1);
        EXPECT_EQ(s.root->GetChildren().front(), s.tray->GetTray());
        ASSERT_EQ(s.resizes.size(), 1u);
        EXPECT_EQ(s.resizes.back(), (UI::WindowResizeState{1240, 600, 220, 0, 0}));
        s.ShowTargetMenu().SetValue(false);
        EXPECT_EQ(trays(), 0);
        ASSERT_EQ(s.resizes.size(), 2u);
        EXPECT_EQ(s.resizes.back(), (UI::WindowResizeState{800, 600, 0, 0, 0}));
    }
    // The header's toggle drives the same switch.
    s.Click(*Find<Glass::Button>(s.root, "clickButton"));
    EXPECT_TRUE(s.ShowTargetMenu().GetValue());
    EXPECT_EQ(trays(), 1);

    auto* label = Find<Glass::Label>(s.root, "textLabel");
    ASSERT_NE(label, nullptr);
    const std::string name = "A custom target whose name is far longer than the button";
    s.Model().GetPrimaryTargetParam()->SetValue(Plumbline::ReferenceTargetMetadata{name, name});
    s.Settle();
    EXPECT_EQ(label->GetText(), name);
    const auto lines = label->PlaceLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_LT(lines.front().text.size(), name.size());
    EXPECT_TRUE(lines.front().text.ends_with("\xE2\x80\xA6")) << lines.front().text;

    auto* icon = Find<Glass::ImageView>(s.root, "targetIcon");
    ASSERT_NE(icon, nullptr);
    auto shownIcon = [&] { return icon->GetPropertyValue<Glass::ImageViewProperties::Image>(); };
    EXPECT_TRUE(IsImage(shownIcon(), "UI/png/header/target.png"));
    s.UIBool("Show Blender").SetValue(true);
    EXPECT_TRUE(IsImage(shownIcon(), "UI/png/header/blended_target.png"));
    s.UIBool("Show Blender").SetValue(false);
    EXPECT_TRUE(IsImage(shownIcon(), "UI/png/header/target.png"));

    // Cancelling a pending target: the capture's cancel runs only for captured audio.
    const struct {
        Plumbline::PendingReference pending;
        int cancels;
    } cases[] = {
        {Plumbline::PendingReference::CapturedAudio{std::make_shared<Referencing::ReferenceData>()}, 1},
        {Plumbline::PendingReference::AudioFilesFolder{std::make_shared<Referencing::ReferenceData>()}, 0},
        {Plumbline::PendingReference::BlendedCurve{std::make_shared<Referencing::ReferenceData>()}, 0},
    };
    for (const auto& c : cases) {
        int cancels = 0;
        const std::function<void()> realCancel = s.Action("cancel");
        s.Action("cancel") = [&] { ++cancels; };
        s.References().SetPendingReference(c.pending);
        s.Settle();
        auto* cancel = Find(s.tray->GetTray(), "Cancel Button");
        ASSERT_NE(cancel, nullptr);
        s.Click(*cancel);
        s.Action("cancel") = realCancel;
        EXPECT_EQ(cancels, c.cancels) << c.pending.index();
        EXPECT_EQ(s.References().GetPendingReference()->GetValue().index(), 0u);
    }
}

// Help opens the configured address through the opener when it is a web address, and nothing
// else; Reset restarts the band meter's averaging, so the next frame shows one block unaveraged.
TEST(HeaderActions, HelpOpensOnlyWebAddressesAndResetRestartsTheAveraging)
{
    HeaderScene s;
    const struct {
        const char* address;
        bool opens;
    } addresses[] = {
        {"https://help.example.org/veltrane", true},
        {"http://help.example.org/v?page=1", true},
        {"HTTPS://HELP.EXAMPLE.ORG/", true},
        {"file:///etc/passwd", false},
        {"sh -c 'rm -rf ~'", false},
        {"javascript:alert(1)", false},
        {"https://help.example.org/a b", false},
        {"--help", false},
    };
    for (const auto& a : addresses) {
        s.opened.clear();
        s.settings.SetString(String(UI::HeaderBar::kHelpAddressKey), String(a.address));
        s.Click(s.Button("Help Button"));
        EXPECT_EQ(s.opened, a.opens ? std::vector<std::string>{a.address} : std::vector<std::string>{}) << a.address;
    }
    s.settings.DeleteValue(String(UI::HeaderBar::kHelpAddressKey));
    s.opened.clear();
    s.Click(s.Button("Help Button"));
    EXPECT_EQ(s.opened, std::vector<std::string>{UI::HeaderBar::kDefaultHelpAddress});

    // A meter averaging 80 Hz blocks: after the header's reset one 3 kHz block shows alone, as on a
    // meter that never heard the 80 Hz; without it the 80 Hz blocks still count.
    UI::FreqScale freq{String("Freq Scale")};
    freq.SetLaneCount(1);
    freq.SetRange({20.0f, 20000.0f}, true);
    freq.SetScaleType(UI::FREQ_SCALE_LOG_PLUS_20);
    UI::Window* parent = s.scene->window->GetRootView()->GetBackingView();
    const auto make = [&] {
        auto* m = new Veltrane::Meter(&s.scene->frame, parent, String("Target Curve UI"), freq, 44100.0f, 1);
        m->SetGeometry(0, 0, 600, 175);
        m->SetAverageWindowSize(5);
        return m;
    };
    const auto feed = [](Veltrane::Meter& m, double hz, int blocks) {
        std::vector<float> x(800);
        for (int b = 0; b < blocks; ++b) {
            for (std::size_t i = 0; i < x.size(); ++i)
                x[i] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz *
                                                          static_cast<double>(static_cast<std::size_t>(b) * 800 + i) / 44100.0));
            const float* p = x.data();
            m.ProcessStreamData(DSP::MultichannelBufferView<const float>(1, 800, &p));
        }
    };
    Veltrane::Meter* fresh = make();
    feed(*fresh, 3000.0, 1);
    for (const bool reset : {true, false}) {
        Veltrane::Meter* meter = make();
        feed(*meter, 80.0, 12);
        s.bandMeter = reset ? meter : nullptr;
        s.Click(s.Button("Reset Button"));
        feed(*meter, 3000.0, 1);
        ASSERT_FALSE(meter->GetSpectrum().empty());
        EXPECT_EQ(meter->GetSpectrum() == fresh->GetSpectrum(), reset) << reset;
    }
    s.bandMeter = nullptr;
}

// The options toggle opens and closes the dialog, follows the dialog's own closing, and turns off
// when the dialog's window goes.
TEST(HeaderOptions, TheToggleFollowsTheDialogAndItsWindow)
{
    HeaderScene s;
    UI::Dialog::OptionsDialog* dialog = s.header->GetOptionsDialog();
    ASSERT_NE(dialog, nullptr);
    Glass::Button& options = s.Button("Options Button");
    s.Click(options);
    EXPECT_TRUE(s.header->GetOptionsShown()->GetValue());
    EXPECT_TRUE(dialog->IsOpen());
    EXPECT_TRUE(options.GetPrimitive()->IsActive());
    s.Click(options);
    EXPECT_FALSE(dialog->IsOpen());
    EXPECT_FALSE(s.header->GetOptionsShown()->GetValue());

    s.Click(options);
    dialog->Dismiss();
    EXPECT_FALSE(s.header->GetOptionsShown()->GetValue()) << "closed by the dialog";
    EXPECT_FALSE(options.GetPrimitive()->IsActive());

    s.Click(options);
    ASSERT_TRUE(s.header->GetOptionsShown()->GetValue());
    s.header->GetOptionsHostWindow()->DestroyedSignal.Emit(s.header->GetOptionsHostWindow());
    EXPECT_FALSE(s.header->GetOptionsShown()->GetValue()) << "its window went";
}

// Every property of the three layouts is one the views know, of its type, and reads without a note.
TEST(HeaderLayouts, ReadWithoutANote)
{
    HeaderScene s;
    const struct {
        const char* file;
        std::size_t views;
    } layouts[] = {{"Layout_SharedMainWindowHeader", 19}, {"TargetButton", 4}, {"ProductUpdateButton", 2}};
    for (const auto& layout : layouts) {
        auto root = Glass::View::Make<Glass::Pane>(GlassTest::R(0, 0, 800, 40));
        s.scene->window->GetRootView()->AddChild(root);
        const std::string path = std::string(XqTest::TestDir()) + "/../../../resources/UI/Layout/" + layout.file + ".layout";
        UI::LayoutFile::Diagnostics notes;
        ASSERT_TRUE(UI::LayoutFile::ReadFile(path.c_str(), &s.scene->frame, root->GetBackingView()->GetDesignInterface(), &notes))
            << path;
        for (const auto& note : notes)
            ADD_FAILURE() << layout.file << ": " << note.StdString();
        std::size_t views = 0;
        Glass::VisitHierarchy(root, [&](const std::shared_ptr<Glass::View>& v) { views += !v->GetIdentifier().empty(); });
        EXPECT_EQ(views, layout.views) << layout.file;
        root->RemoveFromParent();
    }
}

} // namespace

} // namespace HeaderBarTests

namespace HeaderBarGoldens {

using HeaderTest::HeaderScene;
using XqCore::Private::String;

// The capture's analysis answers with an empty record as soon as it is asked.
Plumbline::CaptureContext::Analysis Immediate()
{
    return [](const Tavi::AudioCache&, Util::TaskQueue&) -> Referencing::ReferenceAnalysisPoll {
        return [] {
            return Referencing::ReferenceAnalysisStatus(
                Referencing::ReferenceAnalysisResult(Referencing::MakeSharedReferenceData(Referencing::ReferenceData{})));
        };
    };
}

// The header in its three capture looks at scale 1 and 2, the target menu closed (scripts/
// regen-glass-goldens writes them afresh).
TEST(HeaderBarThreaded, MatchesItsGoldensAtScaleOneAndTwo)
{
    constexpr int kWidth = 860;
    constexpr int kHeight = 38;
    const struct {
        const char* name;
        std::size_t state;
    } looks[] = {{"header-idle", 0}, {"header-capturing", 2}, {"header-awaiting-save", 4}};
    for (const auto& look : looks) {
        HeaderScene s(Immediate(), kWidth, kHeight);
        s.Model().GetPrimaryTargetParam()->SetValue(Plumbline::FactoryTargetMetadata{0, "Acoustic"});
        if (look.state >= 2) {
            s.Click(s.Button("Capture Button"));
            s.Play(2);
        }
        if (look.state == 4) {
            s.Click(s.Button("Capture Button"));
            for (int i = 0; i < 8 && s.State() != 4u; ++i)
                s.Play(1, true);
            s.ShowTargetMenu().SetValue(false);
        }
        ASSERT_EQ(s.State(), look.state) << look.name;
        s.Settle();
        for (const float scale : {1.0f, 2.0f}) {
            UI::BaseMemoryDrawContext target{String("header")};
            target.Resize({kWidth, kHeight}, scale);
            target.FillRect({0, kWidth - 1, 0, kHeight - 1}, UI::DrawContext::DrawMode::Fill, 0xFF10141Au, 255);
            UI::DrawWindow(target, s.scene->window->GetRootView()->GetBackingView());
            XqTest::CompareWithGolden(std::string(look.name) + (scale == 1.0f ? "@1x.png" : "@2x.png"), target, 24);
        }
    }
}

} // namespace HeaderBarGoldens
