/*
 * Checks the design aid and the tools it opens against frames with fake hosts and a platform layer
 * without real windows. The fixture resets the stored settings, installs that platform and builds
 * an AidScene, in which one frame is in design mode and simple recording windows stand in for the
 * tools. Tests then drive the aid through its controls, its menu or the design mode, and read back
 * texts, geometry, settings and logs. Several hooks are static and shared by the whole process, so
 * setup and teardown must stay paired. Two tests at the end use a bare aid without the fixture.
 */
#include "canvas/designtools/DesignAid.h"
#include "canvas/designtools/PixelZoom.h"
#include "canvas/designtools/PropertyEditor.h"
#include "canvas/designtools/WindowMaker.h"
#include "canvas/designtools/WindowTree.h"

#include "canvas/controls/SimpleComboBox.h"
#include "canvas/controls/SimplePushButton.h"
#include "canvas/core/DesignInterface.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/design/Design.h"
#include "canvas/draw/Image.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/NativeMenu.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "canvas/widgets/CheckBox.h"
#include "canvas/widgets/SimpleEdit.h"
#include "canvas/widgets/SimpleSliderGroup.h"
#include "canvas/widgets/Text.h"
#include "controller/ParamConfigFile.h"
#include "tools/testsupport/IsolatedRegistry.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace DesignAidTests {

namespace {

using CanvasTest::TestWindow;
using DI = Vuzizi::DesignInterface;
using String = XqCore::Private::String;
using UI::DesignAid;
using UI::Rect;

// Run before and after each fixture test, so that no stored value passes from one test to the
// next. It writes the two switches that govern design mode and deletes the rest, so the aid starts
// from its defaults.
void ResetSettings()
{
    XqTest::IsolatedRegistryRoots();
    const XqCore::Private::ConfigFileImpl store(String("SOFTWARE/Korvane"));
    store.SetBool(String("RuntimeDesignEnable"), true);
    store.SetBool(String("PreventRuntimeDesign"), false);
    for (const char* key : {"DesignSnapToGuides", "DesignAidPropertyEditorVisible", "DesignAidGuideImageOpacity",
                            "DesignAidVisible", "ResourceOverridePath", "SecondaryResourceOverridePath"})
        store.DeleteValue(String(key));
    // Host windows keep their geometry by name; the tools' own tests expect none stored.
    for (const char* host : {"Design Aid", "Window Maker Host Window", "Window Tree Host Window",
                             "Property Editor Host Window"})
        for (const char* value : {"Geometry", "Maximized", "FullScreen"})
            store.DeleteValue(String("HostWindowGeometry/") + String(host) + String(".") + String(value));
}

// A canvas whose frame is in design mode with the real design aid; fake tools that record
// what the aid asks of them.
struct AidScene {
    // Members are destroyed in reverse order, so the frame goes before the host and the canvas it
    // was attached to.
    UI::Canvas canvas;
    CanvasTest::FakeHost host;
    UI::Frame frame{&canvas};
    UI::Design* design = nullptr;
    std::shared_ptr<DesignAid> aid;
    std::vector<std::string> toolLog;
    std::vector<std::string> console;
    int searches = 0;

    AidScene()
    {
        // The frame is 400 x 300: the rectangle is given as left, right, top, bottom with
        // inclusive ends.
        CanvasTest::AttachFrame(frame, host, nullptr, {0, 399, 0, 299});
        design = dynamic_cast<UI::Design*>(frame.GetDesignObserver());
        // The makers, the console writer and the prompt are installed before design mode is
        // switched on, because activation already creates and shows the aid.
        for (const DesignAid::Tool tool :
             {DesignAid::WindowMakerTool, DesignAid::WindowTreeTool, DesignAid::PropertyEditorTool}) {
            DesignAid::SetToolMaker(tool, [this, tool](UI::Frame* toolFrame, DesignAid*) {
                DesignAid::ToolWindow made;
                made.window = new TestWindow(toolFrame, nullptr, "tool");
                // Only the tree tool gets these two callbacks. They write to toolLog, which lets
                // the menu test see what the aid asked of the tree.
                if (tool == DesignAid::WindowTreeTool) {
                    made.stepSelection = [this](bool f) { toolLog.push_back(f ? "step down" : "step up"); };
                    made.setSelectedExpanded = [this](bool e) { toolLog.push_back(e ? "expand" : "collapse"); };
                }
                return made;
            });
        }
        UI::Design::SetConsoleWriter([this](const String& line) { console.push_back(line.StdString()); });
        // Counts the request and returns nullopt, so a search ends without a name having been
        // entered.
        UI::Design::SetTextPrompt([this](UI::Frame&, const Rect&, const String&) -> std::optional<String> {
            ++searches;
            return std::nullopt;
        });
        // The switch belongs to the canvas and the frame takes it over in UpdateActive; the tests
        // make the two calls as a pair.
        canvas.SetDesignSwitch(true);
        design->UpdateActive();
        aid = DesignAid::ForCanvas(&canvas);
    }
    ~AidScene()
    {
        // These hooks are static and hold lambdas that capture this scene. They have to be cleared
        // here, or a later scene could call into a destroyed one.
        UI::Design::SetConsoleWriter(nullptr);
        UI::Design::SetTextPrompt(nullptr);
        DesignAid::SetPaletteEditorOpener(nullptr);
        DesignAid::SetDialogs(nullptr, nullptr);
        for (const DesignAid::Tool tool :
             {DesignAid::WindowMakerTool, DesignAid::WindowTreeTool, DesignAid::PropertyEditorTool})
            DesignAid::SetToolMaker(tool, nullptr);
        // The scene's reference and then the canvas's holder are let go while the frame, its host
        // and the canvas are still alive.
        aid.reset();
        canvas.SetDesignAidHolder(nullptr);
    }

    TestWindow* Make(const char* name, Rect r, UI::Window* parent = nullptr, bool runTime = false)
    {
        auto* w = new TestWindow(&frame, parent, name, r, 0xFF808080u);
        // runTime marks the window as created by layout, which ordinary windows in these tests are
        // not.
        w->GetDesignInterface()->SetCreatedByLayout(runTime);
        return w;
    }
    static DI* D(UI::Window* w) { return w->GetDesignInterface(); }
    std::string Name() const { return aid->GetNameText()->GetText().StdString(); }
    // The index follows the order of the fields: 0 is X, 1 is Y, 2 is width and 3 is height.
    std::string EditText(unsigned i) const { return aid->GetGeometryEdit(i)->GetText().StdString(); }
    std::string Message() const { return aid->GetMessageText()->GetText().StdString(); }
    bool HostShown(DesignAid::Tool tool) const
    {
        const UI::Native::HostWindow* h = aid->GetToolHostWindow(tool);
        // A tool that has not been opened has no host window yet, and that counts as not shown.
        return h && h->IsVisible();
    }
};

class DesignAidTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: clean settings first, then the platform, then the installed design
        // classes, and the scene last, since its constructor already opens a host window.
        ResetSettings();
        auto headless = std::make_unique<UI::Native::PlatformSupportFactoryHeadless>();
        // Kept as a plain pointer because ownership moves into SetPlatformSupport on the next
        // line. It lets the tests script menus and keys and collect message boxes.
        platform = headless.get();
        UI::Native::SetPlatformSupport(std::move(headless));
        UI::Design::Install();
        DesignAid::Install();
        scene = std::make_unique<AidScene>();
    }
    void TearDown() override
    {
        // The scene goes first, while the platform its host windows were made with is still
        // installed.
        scene.reset();
        ResetSettings();
        UI::Design::SetDesignAidProvider(nullptr);
        // Puts a fresh platform in place of the one this fixture pointed to, so platform must not
        // be used again until SetUp has run.
        UI::Native::SetPlatformSupport(std::make_unique<UI::Native::PlatformSupportFactoryHeadless>());
    }

    struct MenuEntry {
        std::string text;
        bool enabled;
        bool checked;
    };
    // Opens the menu and chooses the entry with `text` (when it is enabled); returns the entries.
    std::vector<MenuEntry> RunMenu(const std::string& choose)
    {
        std::vector<MenuEntry> entries;
        // The answerer runs while the menu is open. It records each item, then returns the id of
        // the enabled entry whose text matches, or nullopt to close the menu without a choice. A
        // text that matches nothing, such as the empty one, therefore just lists the menu.
        platform->SetPopupMenuAnswerer(
            [&](const UI::Native::PopupMenu& menu, UI::Point) -> std::optional<std::uint32_t> {
                std::optional<std::uint32_t> chosen;
                for (const auto& item : menu.GetItems()) {
                    // Separators are stored as "-", so positions in the result count them too.
                    entries.push_back({item.separator ? "-" : item.text.StdString(), item.enabled, item.checked});
                    if (!item.separator && item.enabled && item.text.StdString() == choose)
                        chosen = static_cast<std::uint32_t>(item.id);
                }
                return chosen;
            });
        scene->aid->showMoreOptionsMenu();
        // The answerer refers to locals of this function, so it has to be removed before they go
        // out of scope.
        platform->SetPopupMenuAnswerer(nullptr);
        return entries;
    }

    UI::Native::PlatformSupportFactoryHeadless* platform = nullptr;
    std::unique_ptr<AidScene> scene;
};

// Asking for the canvas's aid again gives the same object, and that object is also the one the
// design mode uses. The second half checks that the aid follows whichever frame became live last.
TEST_F(DesignAidTest, OneAidPerCanvasFollowsTheLiveFrameAndForgetsADestroyedOne)
{
    AidScene& s = *scene;
    ASSERT_TRUE(s.aid);
    EXPECT_EQ(DesignAid::ForCanvas(&s.canvas), s.aid);
    EXPECT_EQ(s.design->GetDesignAid(), s.aid.get());
    EXPECT_EQ(s.aid->GetTargetFrame(), &s.frame);
    // Activation showed the aid's host window; the aid's own frame never enters design mode.
    EXPECT_TRUE(s.aid->IsHostShown());
    EXPECT_EQ(s.aid->GetFrame()->GetHostWindow(), s.aid->GetFrame()->GetHostWindow());
    auto* aidDesign = dynamic_cast<UI::Design*>(s.aid->GetFrame()->GetDesignObserver());
    ASSERT_NE(aidDesign, nullptr);
    EXPECT_TRUE(aidDesign->IsNever());
    {
        // Declared before the frame, so that the frame is destroyed first and its host outlives
        // it.
        CanvasTest::FakeHost otherHost;
        UI::Frame other(&s.canvas);
        CanvasTest::AttachFrame(other, otherHost);
        dynamic_cast<UI::Design*>(other.GetDesignObserver())->UpdateActive();
        EXPECT_EQ(s.aid->GetTargetFrame(), &other);
    }
    // The second frame has been destroyed. The aid does not fall back to the scene's first frame,
    // although that one was live before; it reports no live frame at all.
    EXPECT_EQ(s.aid->GetTargetFrame(), nullptr);
    EXPECT_EQ(s.Name(), "No live design frame is active");
}

// Follows the status fields through one window, two windows, a window of fixed width and a set of
// guides, typing into the fields on the way.
TEST_F(DesignAidTest, StatusOfWindowsAndGuides)
{
    AidScene& s = *scene;
    TestWindow* a = s.Make("alpha", {10, 39, 20, 59});
    TestWindow* b = s.Make("beta", {40, 70, 25, 64});
    EXPECT_EQ(s.Name(), "No selection");

    // The rectangle 10 to 39 by 20 to 59 has inclusive ends, so the fields read X 10, Y 20, width
    // 30 and height 40.
    s.design->SetSelection({s.D(a)});
    EXPECT_EQ(s.Name(), "alpha");
    EXPECT_EQ((std::vector<std::string>{s.EditText(0), s.EditText(1), s.EditText(2), s.EditText(3)}),
              (std::vector<std::string>{"10", "20", "30", "40"}));
    char expected[32];
    // "0x" and sixteen upper-case hex digits make 18 characters, which is also the length checked
    // for the property pointer below.
    std::snprintf(expected, sizeof expected, "0x%016llX",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(a)));
    EXPECT_EQ(s.aid->GetPointerEdit()->GetText().StdString(), expected);
    EXPECT_EQ(s.aid->GetPropertyPointerEdit()->GetText().Left(2).StdString(), "0x");
    EXPECT_EQ(s.aid->GetPropertyPointerEdit()->GetText().StdString().size(), 18u);
    // A commit in a pointer edit writes the texts again.
    s.aid->GetPointerEdit()->SetTextFromUser(String("typed"));
    EXPECT_EQ(s.aid->GetPointerEdit()->GetText().StdString(), expected);

    // The second window is at X 40, Y 25 and is 31 x 40. X and Y show the smaller values, 10 and
    // 20. The widths 30 and 31 differ and give "[...]", while the common height 40 is shown.
    s.design->SetSelection({s.D(a), s.D(b)});
    EXPECT_EQ(s.Name(), "2 windows selected");
    EXPECT_EQ(s.EditText(0), "10");
    EXPECT_EQ(s.EditText(1), "20");
    EXPECT_EQ(s.EditText(2), "[...]");
    EXPECT_EQ(s.EditText(3), "40");
    EXPECT_TRUE(s.aid->GetPointerEdit()->GetText().IsEmpty());

    // Typing a width makes both that wide in place; typing X moves both by the same amount.
    s.aid->GetGeometryEdit(2)->SetTextFromUser(String(" 50 "));
    // The spaces around the number are accepted. Left edges stay, so the right edges become 10 +
    // 50 - 1 = 59 and 40 + 50 - 1 = 89.
    EXPECT_EQ(a->GetRect(), (Rect{10, 59, 20, 59}));
    EXPECT_EQ(b->GetRect(), (Rect{40, 89, 25, 64}));
    s.aid->GetGeometryEdit(0)->SetTextFromUser(String("100"));
    // X showed 10, so typing 100 is a move by 90; the second window goes from 40 to 130 and keeps
    // its distance.
    EXPECT_EQ(a->GetRect().left, 100);
    EXPECT_EQ(b->GetRect().left, 130);
    EXPECT_TRUE(s.design->CanUndo());
    // Texts that are no whole number leave their coordinate alone.
    for (const char* text : {"", "[...]", "1.5", "+", "12abc"}) {
        s.aid->GetGeometryEdit(1)->SetTextFromUser(String(text));
        EXPECT_EQ(a->GetRect().top, 20) << text;
    }

    // A fixed width disables the width field, while the height stays editable.
    a->SetFixedWidth(50);
    s.design->SetSelection({s.D(a)});
    EXPECT_FALSE(s.aid->GetGeometryEdit(2)->IsEnabled());
    EXPECT_TRUE(s.aid->GetGeometryEdit(3)->IsEnabled());

    // Guides: the design mode's selection of guides, shown and moved through X and Y.
    s.design->ClearSelection();
    // A vertical guide takes its position from the pointer's x. The second argument of AddGuide
    // tells whether the guides selected so far stay selected: false starts a new selection, true
    // adds to it.
    s.host.pointer = UI::Point{200, 5};
    s.design->AddGuide(false, false);
    s.host.pointer = UI::Point{80, 5};
    s.design->AddGuide(false, true);
    // Both guides are vertical, so X shows the smaller position, 80, and Y is empty and disabled.
    EXPECT_EQ(s.Name(), "2 vertical guides selected");
    EXPECT_EQ(s.EditText(0), "80");
    EXPECT_FALSE(s.aid->GetGeometryEdit(1)->IsEnabled());
    EXPECT_EQ(s.EditText(1), "");
    s.aid->GetGeometryEdit(0)->SetTextFromUser(String("90"));
    // Typing 90 over the shown 80 moves both guides by 10: 200 becomes 210 and 80 becomes 90. The
    // list is in the order the guides were added.
    EXPECT_EQ(s.design->GetGuides(0), (std::vector<int>{210, 90}));
    s.host.held = UI::AltModifier;
    s.design->AddGuide(true, true);
    s.host.held = 0;
    EXPECT_EQ(s.Name(), "3 guides selected");
    s.design->AddGuide(true, false);
    // Adding without keeping the earlier guides brings the selection back from three to one.
    EXPECT_EQ(s.Name(), "One horizontal guide selected");
}

// Turning the canvas's switch off has to leave the aid hidden, with its five buttons and the snap
// box disabled.
TEST_F(DesignAidTest, StatusWithDesignModeOff)
{
    AidScene& s = *scene;
    s.canvas.SetDesignSwitch(false);
    s.design->UpdateActive();
    s.aid->UpdateStatus();
    EXPECT_EQ(s.Name(), "No live design frame is active");
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_FALSE(s.aid->GetButton(i)->IsEnabled()) << i;
    EXPECT_FALSE(s.aid->GetSnapCheckBox()->IsEnabled());
    // Deactivation hid the aid and unchecked the force box.
    EXPECT_FALSE(s.aid->IsHostShown());
}

// Toggle stands for a click by the user and SetValue for a change made by code. The two must be
// told apart, because the aid sets the box itself when it refreshes its status.
TEST_F(DesignAidTest, HideWindowActsOnlyOnTheUsersToggle)
{
    AidScene& s = *scene;
    UI::CheckBox* box = s.aid->GetHideCheckBox();
    std::vector<TestWindow*> windows{s.Make("a", {0, 9, 0, 9}), s.Make("b", {20, 29, 0, 9}),
                                     s.Make("c", {40, 49, 0, 9})};
    // With nothing selected, even a user's toggle must leave the windows visible.
    box->Toggle();
    for (TestWindow* w : windows)
        EXPECT_TRUE(w->IsVisible());

    s.design->SetSelection({s.D(windows[0]), s.D(windows[1]), s.D(windows[2])});
    EXPECT_TRUE(box->IsEnabled());
    // Selecting visible windows resets the box, whatever the toggle above left in it.
    EXPECT_FALSE(box->GetValue());
    box->Toggle();
    for (TestWindow* w : windows) {
        EXPECT_FALSE(w->IsVisible());
        EXPECT_TRUE(s.D(w)->IsHiddenInLayout());
    }
    // The status reflects it without acting: a programmatic uncheck shows nothing.
    s.aid->UpdateStatus();
    EXPECT_TRUE(box->GetValue());
    box->SetValue(false);
    EXPECT_FALSE(windows[0]->IsVisible());
    // Puts the box back to checked without acting, so that the next toggle unchecks it and shows
    // the windows. Without this line the toggle would check it and hide them again.
    box->SetValue(true);
    box->Toggle();
    for (TestWindow* w : windows) {
        EXPECT_TRUE(w->IsVisible());
        EXPECT_FALSE(s.D(w)->IsHiddenInLayout());
    }
}

// The tool tip of button 1 depends on the primary folder. The test sets and clears that folder by
// dialog, by button and through the setting, and looks at the tip each time.
TEST_F(DesignAidTest, ResourceFoldersAndTheSaveButtonsToolTip)
{
    AidScene& s = *scene;
    const auto tip = [&] { return s.aid->GetButton(1)->GetToolTip().StdString(); };
    const std::string noFolder = "Set Resource Override Folder to specify where to save layout files";
    const std::string withFolder = "Save current window's layout file to Override Folder";
    EXPECT_EQ(tip(), noFolder);

    std::vector<std::string> asked;
    std::string answer = "/tmp/Work/UI";
    // The dialog is replaced by a lambda that logs its title and start folder and returns whatever
    // answer holds at that moment.
    DesignAid::SetDialogs(
        [&](const String& title, const String& start) {
            asked.push_back(title.StdString() + "|" + start.StdString());
            return String(answer);
        },
        nullptr);
    s.aid->GetBrowseButton(0)->Clicked.Emit();
    // The dialog returned the folder without a final slash; the stored setting has one.
    EXPECT_EQ(s.canvas.GetOverridePathSetting()->GetValue().StdString(), "/tmp/Work/UI/");
    EXPECT_EQ(s.aid->GetResourcePathEdit(false)->GetText().StdString(), "/tmp/Work/UI/");
    EXPECT_EQ(tip(), withFolder);
    EXPECT_EQ(asked, (std::vector<std::string>{"Select Resource Directory|"}));

    // A cancelled dialog changes nothing; the secondary row has its own setting.
    answer.clear();
    s.aid->GetBrowseButton(1)->Clicked.Emit();
    EXPECT_TRUE(s.canvas.GetSecondaryOverridePathSetting()->GetValue().IsEmpty());
    s.aid->GetResourcePathEdit(true)->SetTextFromUser(String("/tmp/Second/"));
    EXPECT_EQ(s.canvas.GetSecondaryOverridePathSetting()->GetValue().StdString(), "/tmp/Second/");

    // Clearing the primary folder while a secondary one is set.
    s.aid->GetClearButton(0)->Clicked.Emit();
    EXPECT_TRUE(s.canvas.GetOverridePathSetting()->GetValue().IsEmpty());
    EXPECT_TRUE(s.aid->GetResourcePathEdit(false)->GetText().IsEmpty());
    // The secondary folder is still set at this point, so the tip shows that it does not count for
    // saving.
    EXPECT_EQ(tip(), noFolder);
    // A change from elsewhere reaches the edit.
    s.canvas.GetOverridePathSetting()->SetValue(String("/tmp/Other/"));
    EXPECT_EQ(s.aid->GetResourcePathEdit(false)->GetText().StdString(), "/tmp/Other/");
    EXPECT_EQ(tip(), withFolder);
    s.canvas.GetOverridePathSetting()->SetValue(String());
    s.canvas.GetSecondaryOverridePathSetting()->SetValue(String());
}

// The setting records whether the editor is wanted. It has to follow successful opening and the
// close box, and must not change when opening is refused.
TEST_F(DesignAidTest, PropertyEditorVisibilityFollowsItsSetting)
{
    AidScene& s = *scene;
    Controller::BoolParamConfigFile* wanted = s.aid->GetPropertyEditorSetting();
    EXPECT_FALSE(wanted->GetValue());
    // The host window is made on first use, so before that there is none to ask for.
    EXPECT_EQ(s.aid->GetToolHostWindow(DesignAid::PropertyEditorTool), nullptr);

    // With design mode off in the live frame nothing opens and the setting stays.
    s.canvas.SetDesignSwitch(false);
    s.design->UpdateActive();
    s.aid->ShowPropertyEditor();
    EXPECT_EQ(s.aid->GetToolHostWindow(DesignAid::PropertyEditorTool), nullptr);
    EXPECT_FALSE(wanted->GetValue());
    s.canvas.SetDesignSwitch(true);
    s.design->UpdateActive();

    // Button 0 opens the property editor, as the setting and the host window confirm.
    s.aid->OnButton(0);
    EXPECT_TRUE(s.HostShown(DesignAid::PropertyEditorTool));
    EXPECT_TRUE(wanted->GetValue());
    UI::Native::HostWindow* host = s.aid->GetToolHostWindow(DesignAid::PropertyEditorTool);
    EXPECT_EQ(host->GetName().StdString(), "Property Editor Host Window");
    ASSERT_NE(s.aid->GetToolWindow(DesignAid::PropertyEditorTool), nullptr);
    EXPECT_EQ(s.aid->GetToolWindow(DesignAid::PropertyEditorTool)->GetFrame(), host->GetFrame());

    // The close box hides it and it is no longer wanted; the window survives.
    host->RequestClose();
    // The same host comes back after closing, so the tool and its contents are kept and the next
    // press of the button only shows it again.
    EXPECT_EQ(s.aid->GetToolHostWindow(DesignAid::PropertyEditorTool), host);
    EXPECT_FALSE(host->IsVisible());
    EXPECT_FALSE(wanted->GetValue());
    s.aid->OnButton(0);
    EXPECT_TRUE(host->IsVisible());
    EXPECT_TRUE(wanted->GetValue());

    // Closing the aid's own host window only hides it, with the force box unchecked.
    s.aid->SetForceDesignOn(true);
    UI::Native::HostWindow* aidHost = dynamic_cast<UI::Native::HostWindow*>(s.aid->GetFrame()->GetHostWindow());
    aidHost->RequestClose();
    EXPECT_FALSE(aidHost->IsVisible());
    EXPECT_FALSE(s.aid->IsForceDesignOn());
    EXPECT_EQ(aidHost->GetTitle().StdString(), "Design Aid");
    EXPECT_EQ(aidHost->GetMinimumWidth(), 220);
}

// Two ways of counting are used. number starts at 1 and skips separators, while indexes into texts
// start at 0 and include them. "Redo" is texts[26] but entry 22: 26 items come before it, 21
// entries and 5 separators.
TEST_F(DesignAidTest, MenuWithNothingSelected)
{
    const std::vector<MenuEntry> entries = RunMenu("");
    std::vector<std::string> texts;
    std::vector<std::size_t> disabled;
    std::vector<std::size_t> checked;
    std::size_t number = 0;
    for (const MenuEntry& e : entries) {
        texts.push_back(e.text);
        if (e.text == "-")
            continue;
        ++number;
        if (!e.enabled)
            disabled.push_back(number);
        if (e.checked)
            checked.push_back(number);
    }
    // Thirty entries, as many as the table in the next test has rows.
    EXPECT_EQ(number, 30u);
    EXPECT_EQ(texts.front(), "Deselect (ctrl+D)");
    EXPECT_EQ(texts[5], "Show selection frames (\\)");
    EXPECT_EQ(texts[20], "-");
    EXPECT_EQ(texts[26], "Redo most recent geometry change (shift+ctrl+Z)");
    EXPECT_EQ(texts.back(), "Show palette editor (console: 'editpalette')");
    // With nothing selected, the entries that work on a selection are disabled, and so are undo
    // and redo, which have no history yet.
    EXPECT_EQ(disabled, (std::vector<std::size_t>{1, 2, 3, 4, 5, 10, 11, 12, 14, 18, 19, 20, 21, 22}));
    // Entry 6 is "Show selection frames", which is on from the start.
    EXPECT_EQ(checked, (std::vector<std::size_t>{6}));
}

// Every entry of the menu, chosen through the platform's menu, does what its text says.
TEST_F(DesignAidTest, MenuEntriesDoWhatTheySay)
{
    // Bundles what a row's functions need, so that the table can be written once and used with a
    // fresh scene for each row.
    struct World {
        AidScene* s;
        TestWindow* parent;
        TestWindow* a;
        TestWindow* b;
        TestWindow* c;
        std::vector<UI::Frame*> paletteFrames;
    };
    // setup prepares the state in which the entry is enabled and may be null; check runs after the
    // entry has been chosen.
    struct Row {
        const char* text;
        std::function<void(World&)> setup;
        std::function<void(World&)> check;
    };
    const auto select = [](World& w, std::vector<UI::Window*> windows) {
        UI::Design::WindowList list;
        for (UI::Window* window : windows)
            list.push_back(window->GetDesignInterface());
        // Goes through the design mode rather than the aid, as a selection made in the edited
        // frame does.
        w.s->design->SetSelection(list);
    };
    const auto selection = [](World& w) {
        std::vector<std::string> names;
        for (DI* d : w.s->design->GetSelection())
            names.push_back(d->GetDisplayName().StdString());
        return names;
    };
    using Names = std::vector<std::string>;
    // The siblings a, b and c lie under one parent. From a, the next sibling is b and the previous
    // one wraps round to c. Rows that open a tool check its host window, and rows that arm a
    // prompt check the prompt's kind without finishing it.
    const std::vector<Row> rows = {
        {"Deselect (ctrl+D)",
         [&](World& w) {
             // Prepares both a window and a guide, because the entry has to clear both kinds of
             // selection.
             select(w, {w.a});
             w.s->host.pointer = UI::Point{300, 5};
             w.s->design->AddGuide(false, true);
         },
         [&](World& w) {
             EXPECT_TRUE(selection(w).empty());
             EXPECT_TRUE(w.s->design->SelectedGuidePositions(0).empty());
         }},
        {"Select parent (P)", [&](World& w) { select(w, {w.a}); },
         [&](World& w) { EXPECT_EQ(selection(w), Names{"parent"}); }},
        {"Select next sibling (N, tab)", [&](World& w) { select(w, {w.a}); },
         [&](World& w) { EXPECT_EQ(selection(w), Names{"b"}); }},
        {"Select previous sibling (shift+N, shift+tab)", [&](World& w) { select(w, {w.a}); },
         [&](World& w) { EXPECT_EQ(selection(w), Names{"c"}); }},
        {"Select child (C)", [&](World& w) { select(w, {w.parent}); },
         [&](World& w) { EXPECT_EQ(selection(w), Names{"a"}); }},
        {"Show selection frames (\\)", nullptr, [](World& w) { EXPECT_FALSE(w.s->design->AreOutlinesShown()); }},
        {"Show guides at the centers of selected windows ([)", nullptr,
         [](World& w) { EXPECT_TRUE(w.s->design->AreCentreLinesShown()); }},
        {"Show guides at the edges of selected windows (])", nullptr,
         [](World& w) { EXPECT_TRUE(w.s->design->AreEdgeLinesShown()); }},
        {"Show guides projecting from cursor (I)", nullptr,
         [](World& w) { EXPECT_TRUE(w.s->design->IsCrosshairShown()); }},
        {"Mark selected windows as no-select (1)", [&](World& w) { select(w, {w.a}); },
         [&](World& w) {
             EXPECT_EQ(w.s->design->GetNoSelectWindows(), (UI::Design::WindowList{w.a->GetDesignInterface()}));
         }},
        {"Clear no-select state for all windows. Allows all windows to be selected (2)",
         [&](World& w) {
             select(w, {w.a});
             // The entry is enabled only when some window is marked, so one is marked beforehand.
             w.s->design->ToggleNoSelect();
         },
         [](World& w) { EXPECT_FALSE(w.s->design->HasNoSelectWindows()); }},
        {"Delete selected windows and guides (delete)",
         [&](World& w) {
             select(w, {w.c});
             w.s->host.pointer = UI::Point{300, 5};
             w.s->design->AddGuide(false, true);
         },
         [&](World& w) {
             // c was deleted, which leaves a and b under the parent, and the selected guide went
             // with it.
             EXPECT_EQ(w.parent->GetChildren().size(), 2u);
             EXPECT_TRUE(w.s->design->GetGuides(0).empty());
         }},
        {"Make new window (M)", nullptr,
         [](World& w) { EXPECT_TRUE(w.s->HostShown(DesignAid::WindowMakerTool)); }},
        {"Reparent selected windows (R)", [&](World& w) { select(w, {w.c}); },
         [](World& w) {
             EXPECT_TRUE(w.s->design->IsPromptActive());
             EXPECT_EQ(w.s->design->GetPromptKind(), UI::Design::PickNewParent);
         }},
        {"Find window by name (F)", nullptr, [](World& w) { EXPECT_EQ(w.s->searches, 1); }},
        {"Dump window tree to debug console (J)", nullptr,
         [](World& w) {
             // The dump arrives line by line through the console writer the scene installed.
             EXPECT_FALSE(w.s->console.empty());
             EXPECT_EQ(w.s->Message(), "Window tree dumped to debug console");
         }},
        {"Show window tree tool (T)", nullptr,
         [](World& w) { EXPECT_TRUE(w.s->HostShown(DesignAid::WindowTreeTool)); }},
        {"Align objects to min X or Y (A)", [&](World& w) { select(w, {w.a, w.b}); },
         [](World& w) { EXPECT_EQ(w.s->design->GetPromptKind(), UI::Design::AlignMinimum); }},
        {"Align objects to max X or Y (shift+A)", [&](World& w) { select(w, {w.a, w.b}); },
         [](World& w) { EXPECT_EQ(w.s->design->GetPromptKind(), UI::Design::AlignMaximum); }},
        {"Space objects evenly (S)", [&](World& w) { select(w, {w.a, w.b}); },
         [](World& w) {
             EXPECT_TRUE(w.s->design->IsPromptActive());
             EXPECT_EQ(w.s->design->GetPromptKind(), UI::Design::Space);
         }},
        {"Undo most recent geometry change (ctrl+Z)",
         [&](World& w) {
             select(w, {w.a});
             // Typing an X of 30 creates the history step that the menu entry then takes back,
             // returning the window to 0.
             w.s->aid->GetGeometryEdit(0)->SetTextFromUser(String("30"));
         },
         [](World& w) { EXPECT_EQ(w.a->GetRect().left, 0); }},
        {"Redo most recent geometry change (shift+ctrl+Z)",
         [&](World& w) {
             select(w, {w.a});
             w.s->aid->GetGeometryEdit(0)->SetTextFromUser(String("30"));
             // Redo needs something undone. The window is back at 0 before the menu runs and must
             // be at 30 afterwards.
             w.s->design->Undo();
         },
         [](World& w) { EXPECT_EQ(w.a->GetRect().left, 30); }},
        {"A/B selected windows between original and current geometries (B)",
         [&](World& w) {
             select(w, {w.a});
             w.s->aid->GetGeometryEdit(0)->SetTextFromUser(String("30"));
         },
         [](World& w) { EXPECT_EQ(w.a->GetRect().left, 0); }},
        {"A/B all windows between original and current geometries (ctrl+B)",
         [&](World& w) {
             select(w, {w.a});
             w.s->aid->GetGeometryEdit(0)->SetTextFromUser(String("30"));
             // Clearing the selection shows that this entry reaches windows that are not selected,
             // unlike the one before it.
             w.s->design->ClearSelection();
         },
         [](World& w) { EXPECT_EQ(w.a->GetRect().left, 0); }},
        {"Reload layout from layout file (ctrl+L)", nullptr,
         [](World& w) { EXPECT_EQ(w.s->Message(), "LoadLayout failed"); }},
        {"Show children of selected windows in Window Tree (+)", [](World& w) { w.s->aid->ShowWindowTree(); },
         [](World& w) { EXPECT_EQ(w.s->toolLog, Names{"expand"}); }},
        {"Hide children of selected windows in Window Tree (-)", [](World& w) { w.s->aid->ShowWindowTree(); },
         [](World& w) { EXPECT_EQ(w.s->toolLog, Names{"collapse"}); }},
        {"Select previous window in Window Tree (9)", [](World& w) { w.s->aid->ShowWindowTree(); },
         [](World& w) { EXPECT_EQ(w.s->toolLog, Names{"step up"}); }},
        {"Select next window in Window Tree (0)", nullptr,
         [](World& w) { EXPECT_TRUE(w.s->toolLog.empty()); }}, // no window tree yet: nothing
        {"Show palette editor (console: 'editpalette')", nullptr,
         [](World& w) { EXPECT_EQ(w.paletteFrames, std::vector<UI::Frame*>{w.s->aid->GetFrame()}); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Each row gets a new fixture, because entries change selection, history, prompts and open
        // tools. The calls are made by hand since all rows run inside one test.
        TearDown();
        SetUp();
        World w{scene.get(), nullptr, nullptr, nullptr, nullptr, {}};
        // The three children are 20 wide with gaps of 10 inside a parent of 200 x 200. Only c is
        // marked as created by layout, and the rows for deleting and reparenting use it.
        w.parent = scene->Make("parent", {0, 199, 0, 199});
        w.a = scene->Make("a", {0, 19, 0, 19}, w.parent);
        w.b = scene->Make("b", {30, 49, 0, 19}, w.parent);
        w.c = scene->Make("c", {60, 79, 0, 19}, w.parent, true);
        // Has to come after SetUp, because tearing down the previous scene clears the opener.
        DesignAid::SetPaletteEditorOpener([&w](UI::Frame& f) { w.paletteFrames.push_back(&f); });
        if (row.setup)
            row.setup(w);
        bool found = false;
        // RunMenu both lists the entries and carries out the chosen one. The recorded enabled
        // state is the one from before the command ran.
        for (const MenuEntry& e : RunMenu(row.text))
            found = found || (e.text == row.text && e.enabled);
        // Stops at a missing or disabled entry, since the check would then be looking at a command
        // that was not run.
        ASSERT_TRUE(found);
        row.check(w);
    }
}

// Without an opener of its own the palette entry opens the canvas's palette editor.
TEST_F(DesignAidTest, ThePaletteEntryOpensTheCanvasPaletteEditor)
{
    DesignAid::SetPaletteEditorOpener(nullptr);
    // Shows that no palette editor was open before, so the one found afterwards comes from the
    // menu entry.
    ASSERT_EQ(scene->canvas.GetPaletteEditorHost(), nullptr);
    RunMenu("Show palette editor (console: 'editpalette')");
    ASSERT_NE(scene->canvas.GetPaletteEditorHost(), nullptr);
}

// The position in the list is the mode: item 2 gives mode 2.
TEST_F(DesignAidTest, HotDrawComboSetsTheProcessWideMode)
{
    UI::SimpleComboBox* combo = scene->aid->GetHotDrawCombo();
    EXPECT_EQ(combo->items, (std::vector<String>{String("Off"), String("On via CAPS Lock"),
                                                  String("On via cursor in [0,0 20,20]"), String("On")}));
    combo->ChooseItem(2);
    EXPECT_EQ(UI::Frame::GetRedrawFlashMode(), 2);
    // The mode is a static of Frame and outlives this scene, so it is set back to off for the
    // tests that follow.
    combo->ChooseItem(0);
    EXPECT_EQ(UI::Frame::GetRedrawFlashMode(), 0);
}

// Snapping is on by default here because ResetSettings deleted its stored value.
TEST_F(DesignAidTest, SnapAndForceSwitches)
{
    AidScene& s = *scene;
    EXPECT_TRUE(s.aid->IsSnapToGuides());
    s.aid->ToggleSnapToGuides();
    EXPECT_FALSE(s.aid->GetSnapCheckBox()->GetValue());
    // Compares only the first 22 characters of the tip, which sits on the box's label and not on
    // the box itself.
    EXPECT_EQ(s.aid->GetSnapCheckBox()->GetLabelWindow()->GetToolTip().Left(22).StdString(),
              "Double click in your U");
    // The force box keeps design mode on after the canvas's switch goes off.
    s.aid->ToggleForceDesign();
    s.canvas.SetDesignSwitch(false);
    s.design->UpdateActive();
    EXPECT_TRUE(s.design->IsActive());
    // With the canvas's switch already off, releasing the force box leaves nothing to keep design
    // mode on, and the next update ends it.
    s.aid->ToggleForceDesign();
    s.design->UpdateActive();
    EXPECT_FALSE(s.design->IsActive());
}

// A renderer that only keeps its debug switches.
class SwitchRenderer : public VeruzorAruzov::VeruzorAruzovInterface {
public:
    void UpdateBackground(VeruzorAruzov::PixelBuffer) override {}
    void UpdatePartialBackground(VeruzorAruzov::PixelPatch) override {}
    bool IsHardwareAccelerated() const override { return false; }
    std::unique_ptr<OverlayInterface> CreateOverlay() override { return nullptr; }
    std::unique_ptr<AnimationInterface> CreateAnimation() override { return nullptr; }
    void SetAnimationRenderer(AnimationRenderer*) override {}
    float GetFrameRate() const override { return 30.0f; }
    void SetFrameRate(float) override {}
    float GetPlaybackRate() const override { return 1.0f; }
    // The getter returns what the setter last stored, so a test can put options in, let the aid
    // change them and compare.
    VeruzorAruzov::Internal::DebugDrawOptions GetDebugDrawOptions() const override { return options; }
    void SetDebugDrawOptions(VeruzorAruzov::Internal::DebugDrawOptions o) override { options = o; }
    VeruzorAruzov::Internal::DebugDrawOptions options;
};
// A fake host that reports an animation renderer. The pointer is not owned and has to be set
// before the frame asks for it.
struct RendererHost : CanvasTest::FakeHost {
    VeruzorAruzov::VeruzorAruzovInterface* GetAnimationRenderer() const override { return renderer; }
    bool HasAnimationRenderer() const override { return true; }
    SwitchRenderer* renderer = nullptr;
};

// The three check boxes mirror the three debug options of the live frame's renderer. The test
// reads them, writes them back one by one and then moves to a frame that has no renderer.
TEST_F(DesignAidTest, SmoothAnimationSwitchesFollowTheLiveFramesRenderer)
{
    AidScene& s = *scene;
    SwitchRenderer renderer;
    // Only the middle option is on, so just box 1 should appear checked; this shows that the boxes
    // are not mixed up.
    renderer.options = {false, true, false};
    RendererHost host;
    host.renderer = &renderer;
    UI::Frame animated(&s.canvas);
    CanvasTest::AttachFrame(animated, host);
    s.aid->SetLiveDesignFrame(&animated);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_TRUE(s.aid->GetSmoothAnimationCheckBox(i)->IsEnabled()) << i;
        EXPECT_EQ(s.aid->GetSmoothAnimationCheckBox(i)->GetValue(), i == 1) << i;
    }
    s.aid->GetSmoothAnimationCheckBox(0)->Toggle();
    // One toggle changes its own option and keeps the other two, from off, on, off to on, on, off.
    EXPECT_EQ(renderer.options, (VeruzorAruzov::Internal::DebugDrawOptions{true, true, false}));
    s.aid->GetSmoothAnimationCheckBox(2)->Toggle();
    s.aid->GetSmoothAnimationCheckBox(1)->Toggle();
    // Box 2 goes on and box 1 goes off, which leaves the first and the third option set.
    EXPECT_EQ(renderer.options, (VeruzorAruzov::Internal::DebugDrawOptions{true, false, true}));

    // A frame without a renderer: all three off and disabled.
    s.aid->SetLiveDesignFrame(&s.frame);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_FALSE(s.aid->GetSmoothAnimationCheckBox(i)->IsEnabled()) << i;
        EXPECT_FALSE(s.aid->GetSmoothAnimationCheckBox(i)->GetValue()) << i;
    }
    // The aid lets go of its live frame before the local frame, host and renderer are destroyed.
    s.aid->SetLiveDesignFrame(nullptr);
}

// Button 3 hides and shows the aid, and the message text tells which of the two happened.
TEST_F(DesignAidTest, ButtonsNeedALiveFrame)
{
    AidScene& s = *scene;
    s.aid->OnButton(3);
    EXPECT_EQ(s.Message(), "Design Aid hidden (press H to show)");
    EXPECT_FALSE(s.aid->IsHostShown());
    s.aid->OnButton(3);
    EXPECT_EQ(s.Message(), "Design Aid shown");
    EXPECT_TRUE(s.aid->IsHostShown());

    // Without a live frame the button opens no tool and the menu offers no entries, so no host
    // window is created for either tool.
    s.aid->SetLiveDesignFrame(nullptr);
    s.aid->OnButton(0);
    EXPECT_EQ(s.aid->GetToolHostWindow(DesignAid::PropertyEditorTool), nullptr);
    EXPECT_TRUE(RunMenu("Make new window (M)").empty());
    EXPECT_EQ(s.aid->GetToolHostWindow(DesignAid::WindowMakerTool), nullptr);
}

// Uses the real tools instead of the recording ones. It covers the pixel zoom, the Alt+F key and
// stepping through the window tree.
TEST_F(DesignAidTest, TheAidCarriesThePixelZoomAndBuildsThePropertyEditor)
{
    AidScene& s = *scene;
    UI::PixelZoom* zoom = s.aid->GetPixelZoom();
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->GetParent(), s.aid.get());
    EXPECT_EQ(zoom->GetRect().left, 0);

    // Alt+F in a frame out of design mode reaches the shown aid and freezes the loupe.
    s.canvas.SetDesignSwitch(false);
    s.design->UpdateActive();
    UI::Native::PlatformSupportFactoryHeadless::Keys keys;
    // Alt is reported both by the platform's key state and by the host's held modifiers, so the
    // two sources agree on what is pressed.
    keys.alt = true;
    platform->SetKeys(keys);
    s.host.held = UI::AltModifier;
    EXPECT_FALSE(s.frame.handleKeyboardMessage(UI::KeyDown, 70, "f", 0, false)); // the aid is hidden
    s.aid->Show();
    // The same key press was refused while the aid was hidden and is taken once it is shown, even
    // though design mode is off.
    EXPECT_TRUE(s.frame.handleKeyboardMessage(UI::KeyDown, 70, "f", 0, false));
    EXPECT_TRUE(zoom->IsFrozen());
    // A key release, another key code and, after the platform's keys are released, the same key
    // without Alt are all refused.
    EXPECT_FALSE(s.aid->HandleAltF(UI::KeyUp, 70));
    EXPECT_FALSE(s.aid->HandleAltF(UI::KeyDown, 71));
    platform->SetKeys({});
    EXPECT_FALSE(s.aid->HandleAltF(UI::KeyDown, 70));

    s.canvas.SetDesignSwitch(true);
    s.design->UpdateActive();
    // Removing the scene's makers lets the aid fall back on its own, which build the real tool
    // windows checked below.
    for (const DesignAid::Tool tool :
         {DesignAid::WindowMakerTool, DesignAid::WindowTreeTool, DesignAid::PropertyEditorTool})
        DesignAid::SetToolMaker(tool, nullptr);
    s.aid->TogglePropertyEditor();
    s.aid->ShowWindowTree();
    s.aid->ShowWindowMaker();
    EXPECT_NE(dynamic_cast<UI::PropertyEditor*>(s.aid->GetToolWindow(DesignAid::PropertyEditorTool)), nullptr);
    EXPECT_NE(dynamic_cast<UI::WindowMaker*>(s.aid->GetToolWindow(DesignAid::WindowMakerTool)), nullptr);
    auto* tree = dynamic_cast<UI::WindowTree*>(s.aid->GetToolWindow(DesignAid::WindowTreeTool));
    ASSERT_NE(tree, nullptr);
    for (const DesignAid::Tool tool :
         {DesignAid::WindowMakerTool, DesignAid::WindowTreeTool, DesignAid::PropertyEditorTool})
        EXPECT_TRUE(s.HostShown(tool)) << tool;

    // The window tree's keys reach its rows through the aid.
    s.Make("first", {0, 9, 0, 9});
    s.Make("second", {20, 29, 0, 9});
    tree->GetTreeList(); // rows follow the frame's windows
    ASSERT_GE(tree->RowCount(), 2u);
    // Nothing is selected at first, so the first step picks a row. The second moves on to a
    // different window, and the step back returns to the first, all visible in the design mode's
    // selection.
    s.aid->SelectInWindowTree(true);
    ASSERT_EQ(s.design->GetSelection().size(), 1u);
    const DI* first = s.design->GetSelection().front();
    s.aid->SelectInWindowTree(true);
    ASSERT_EQ(s.design->GetSelection().size(), 1u);
    EXPECT_NE(s.design->GetSelection().front(), first);
    s.aid->SelectInWindowTree(false);
    EXPECT_EQ(s.design->GetSelection().front(), first);
}

// Checks positions relative to neighbouring controls, so most of them hold whatever the text
// heights are. Edges are inclusive: right + 5 leaves four free pixels, and bottom + 3 leaves two
// free rows.
TEST_F(DesignAidTest, LayoutOfTheAid)
{
    DesignAid& aid = *scene->aid;
    // The first show opens 250 x 550 with nothing stored.
    EXPECT_EQ(aid.Width(), 250);
    EXPECT_EQ(aid.Height(), 550);
    EXPECT_EQ(aid.GetPixelZoom()->GetRect().Width(), 250);
    const Rect name = aid.GetNameText()->GetRect();
    EXPECT_EQ(name.left, 5);
    EXPECT_EQ(name.top, aid.GetPixelZoom()->GetRect().bottom + 4);
    const Rect x = aid.GetGeometryEdit(0)->GetRect();
    EXPECT_EQ(x.top, name.bottom + 5);
    EXPECT_EQ(x.Width(), 48);
    EXPECT_EQ(aid.GetGeometryEdit(1)->GetRect().left, x.right + 5);
    EXPECT_EQ(aid.GetHideCheckBox()->GetRect().left, aid.GetGeometryEdit(3)->GetRect().right + 5);
    for (unsigned i = 1; i < 5; ++i) {
        EXPECT_EQ(aid.GetButton(i)->GetRect().top, aid.GetButton(i - 1)->GetRect().bottom + 3) << i;
        EXPECT_EQ(aid.GetButton(i)->Width(), 190) << i;
    }
    EXPECT_EQ(aid.GetMessageText()->GetRect().top, aid.GetButton(4)->GetRect().bottom + 5);
    EXPECT_EQ(aid.GetHotDrawCombo()->GetRect().left, aid.GetButton(0)->GetRect().right + 46);
    const Rect primary = aid.GetResourcePathEdit(false)->GetRect();
    const Rect secondary = aid.GetResourcePathEdit(true)->GetRect();
    EXPECT_EQ(primary.left, secondary.left);
    EXPECT_EQ(primary.Width(), 200);
    EXPECT_EQ(aid.GetGuideImageEdit()->GetRect().left, secondary.left);
    EXPECT_EQ(aid.GetBrowseButton(1)->GetRect().left, secondary.right + 4);
    EXPECT_EQ(aid.GetClearButton(1)->GetRect().left, aid.GetBrowseButton(1)->GetRect().right + 4);
    EXPECT_EQ(aid.GetClearButton(1)->Width(), aid.GetClearButton(0)->Width());
    EXPECT_EQ(aid.GetOpacitySlider()->GetRect().left, secondary.left);
    // The offset counts from the slider's left edge, which equals that of the secondary field, so
    // left + (4 - left) puts the label at x 4.
    EXPECT_EQ(aid.GetOpacitySlider()->GetValue<int>(String("Label X Offset")).ValueOr(0), 4 - secondary.left);
    // Each geometry edit carries its letter at (3, 3).
    const UI::Window* letter = aid.GetGeometryEdit(2)->FindChild(String("Geometry Edit WidthText"));
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter->GetRect().left, 3);
    EXPECT_EQ(letter->GetRect().top, 3);
}

// The guide image: missing, unreadable, oversized and good files.
class DesignAidGuideImageTest : public DesignAidTest {
protected:
    // Writes a picture file whose header claims the given size, or plain text when valid is false,
    // and returns the path so that calls can be nested.
    static std::string WritePng(const std::string& path, std::uint32_t width, std::uint32_t height, bool valid)
    {
        // A tiny real PNG, with its header's size patched for the oversized cases.
        static const unsigned char k1x1[] = {
            0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
            0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4,
            0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0,
            0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
            0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
        std::string bytes(reinterpret_cast<const char*>(k1x1), sizeof k1x1);
        // Stores a number with its highest byte first, as PNG does: 20000 is 0x4E20 and becomes 00
        // 00 4E 20.
        const auto put = [&bytes](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                bytes[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
        };
        // In a PNG the signature takes 8 bytes and the first chunk's length and type another 8, so
        // the width is at 16 and the height at 20. The chunk's checksum is left as it was.
        put(16, width);
        put(20, height);
        if (!valid)
            bytes = "not a picture";
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::vector<std::string> Boxes()
    {
        // Collects the message boxes recorded since the last call as "caption: text". Taking them
        // also removes them, which is why each later step can expect just its own.
        std::vector<std::string> out;
        for (const auto& box : platform->TakeMessageBoxes())
            out.push_back(box.caption + ": " + box.text);
        return out;
    }
    XqTest::TempFolder folder;
};

// Goes through the outcomes of typing a path: a good picture, a missing file, claimed sizes that
// are too big, a file too large to read and bytes that are no picture.
TEST_F(DesignAidGuideImageTest, LoadsCapsAndReports)
{
    AidScene& s = *scene;
    UI::SimpleEdit* edit = s.aid->GetGuideImageEdit();
    const std::string good = WritePng(folder.Join("good.png"), 1, 1, true);
    edit->SetTextFromUser(String(good));
    ASSERT_NE(s.design->GetGuideImage(), nullptr);
    EXPECT_EQ(s.design->GetGuideImage()->GetWidth(), 1);
    EXPECT_TRUE(Boxes().empty());

    const std::string missing = folder.Join("missing.png");
    edit->SetTextFromUser(String(missing));
    // The earlier picture is dropped although the new one could not be loaded, and the typed path
    // stays in the field.
    EXPECT_EQ(s.design->GetGuideImage(), nullptr);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"File Not Found: The image " + missing + " does not exist."});
    EXPECT_EQ(edit->GetText().StdString(), missing);

    // Oversized pictures are refused from their header, before any decoding.
    edit->SetTextFromUser(String(good));
    ASSERT_NE(s.design->GetGuideImage(), nullptr);
    // The first two cases are long on one side only. The third has shorter sides but 8192 x 8192 =
    // 67,108,864 pixels, so the total size is tested as well.
    for (const auto& [w, h] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{20000, 1}, {1, 16385}, {8192, 8192}}) {
        const std::string big = WritePng(folder.Join("big.png"), w, h, true);
        // The path is the same in each pass, so the field is emptied first to make the commit a
        // real change of text.
        edit->SetText(String());
        edit->SetTextFromUser(String(big));
        EXPECT_EQ(s.design->GetGuideImage(), nullptr) << w << "x" << h;
        const std::vector<std::string> boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        // rfind with start 0 tests for a prefix; the reason in brackets is left open.
        EXPECT_EQ(boxes[0].rfind("Image Load Failed: The image " + big + " failed to load. (", 0), 0u) << boxes[0];
    }
    // A file too large to be read at all.
    const std::string huge = folder.Join("huge.png");
    // Extends the small valid file to one byte over the limit, so its length is what makes it
    // unacceptable.
    std::filesystem::resize_file(WritePng(huge, 1, 1, true), DesignAid::kMaxGuideImageBytes + 1);
    edit->SetTextFromUser(String(huge));
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(s.design->GetGuideImage(), nullptr);

    // Undecodable bytes remove the picture without a message of their own.
    edit->SetTextFromUser(String(good));
    edit->SetTextFromUser(String(WritePng(folder.Join("bad.png"), 1, 1, false)));
    EXPECT_EQ(s.design->GetGuideImage(), nullptr);
    EXPECT_TRUE(Boxes().empty());

    // Browse proposes the current file; Clear removes the picture.
    edit->SetTextFromUser(String(good));
    std::vector<std::string> asked;
    // Only the file dialog is replaced here. It logs title, folder and file name separately.
    DesignAid::SetDialogs(nullptr, [&](const String& title, const String& start, const String& name) {
        asked.push_back(title.StdString() + "|" + start.StdString() + "|" + name.StdString());
        return String(good);
    });
    s.aid->GetBrowseButton(2)->Clicked.Emit();
    // The current path is split for the dialog into the folder with its final slash and the bare
    // name.
    EXPECT_EQ(asked, std::vector<std::string>{"Select Guide Image|" + folder.Path() + "/|good.png"});
    s.aid->GetClearButton(2)->Clicked.Emit();
    EXPECT_TRUE(edit->GetText().IsEmpty());
    EXPECT_EQ(s.design->GetGuideImage(), nullptr);
}

TEST_F(DesignAidTest, OpacitySettingSetsTheGuideImageAlpha)
{
    AidScene& s = *scene;
    // The percentage is scaled to 255 and rounded: 50 gives 127.5 and so 128, and 20 gives 51.
    for (const auto& [percent, alpha] : std::vector<std::pair<float, int>>{{0.0f, 0}, {50.0f, 128}, {100.0f, 255}, {20.0f, 51}}) {
        s.aid->GetOpacitySetting()->SetValue(percent);
        EXPECT_EQ(s.design->GetGuideImageAlpha(), alpha) << percent;
    }
}

// An aid built directly on its own frame, next to two frames it can edit. Its log records the
// signals in the order they arrive, which is what the tests below compare.
struct CoreScene {
    UI::Canvas canvas;
    CanvasTest::FakeHost aidHost;
    UI::Frame aidFrame{&canvas};
    CanvasTest::FakeHost hostA;
    UI::Frame frameA{&canvas};
    CanvasTest::FakeHost hostB;
    UI::Frame frameB{&canvas};
    UI::DesignAid* aid = nullptr;
    std::vector<std::string> log;

    CoreScene()
    {
        CanvasTest::AttachFrame(aidFrame, aidHost);
        CanvasTest::AttachFrame(frameA, hostA);
        CanvasTest::AttachFrame(frameB, hostB);
        aid = new UI::DesignAid(&aidFrame);
        aid->SelectionChangedSignal().Connect(*aid, [this] {
            log.push_back("selection " + std::to_string(aid->GetSelection().size()));
        });
        aid->TargetFrameChangedSignal().Connect(*aid, [this] {
            // Only frame A is told apart; a change to anything else is logged as "frame B".
            log.push_back(aid->GetTargetFrame() == &frameA ? "frame A" : "frame B");
        });
    }
};

TEST(DesignAid, SelectionFromAnotherFrameMovesTheLiveFrameFirst)
{
    CoreScene scene;
    auto* a = new TestWindow(&scene.frameA, nullptr, "a");
    auto* b1 = new TestWindow(&scene.frameB, nullptr, "b1");
    auto* b2 = new TestWindow(&scene.frameB, b1, "b2");

    scene.aid->SetLiveDesignFrame(&scene.frameA);
    scene.aid->SetSelection({a->GetDesignInterface()});
    // Both windows are in frame B, so the aid first changes its live frame and then takes the new
    // selection.
    scene.aid->SetSelection({b2->GetDesignInterface(), b1->GetDesignInterface()});
    scene.aid->SetLiveDesignFrame(&scene.frameB); // already live: nothing
    scene.aid->SetSelection({});

    // There is no "selection 0" between "selection 1" and "frame B": dropping the old frame's
    // selection is not announced separately, while clearing it on request is.
    EXPECT_EQ(scene.log, (std::vector<std::string>{"frame A", "selection 1", "frame B", "selection 2", "selection 0"}));
    EXPECT_EQ(scene.aid->GetTargetFrame(), &scene.frameB);
}

TEST(DesignAid, ChangingTheLiveFrameEmptiesTheSelection)
{
    CoreScene scene;
    auto* a = new TestWindow(&scene.frameA, nullptr, "a");
    // No live frame was set before, so this selection also makes frame A the live one.
    scene.aid->SetSelection({a->GetDesignInterface()});
    ASSERT_EQ(scene.aid->GetSelection().size(), 1u);
    scene.aid->SetLiveDesignFrame(nullptr);
    // A selection belongs to the live frame, so giving up that frame empties it and leaves no
    // target.
    EXPECT_TRUE(scene.aid->GetSelection().empty());
    EXPECT_EQ(scene.aid->GetTargetFrame(), nullptr);
}


} // namespace

} // namespace DesignAidTests
