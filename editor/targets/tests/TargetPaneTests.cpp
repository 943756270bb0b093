/*
 * Drives the target pane, and the pending reference pane alone, in a headless window: mouse
 * messages go to the frame, a scripted user answers text entries and menus, and the results are
 * read back from the model, the views and the stored files. Searches, blends and stored records
 * are checked against Python, so the expected values do not come from the code under test. Both
 * fixtures swap process-wide state in and put it back when destroyed, so two of them may nest but
 * must not overlap in another order. Layout has to run before a view's position is used, which the
 * click and edit helpers see to.
 */
#include "editor/targets/CanvasReferenceDialogs.h"
#include "editor/targets/PendingReferencePane.h"
#include "editor/targets/TargetPane.h"

#include "PluginCore/Context/ContextSubsystems.h"
#include "PluginCore/Context/PlumblineContextBase.h"
#include "XqBase/Util/PausableRecursiveMutex.h"
#include "XqBase/Util/ResourceManager.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "canvas/core/SimpleTimer.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/layout/LayoutFile.h"
#include "canvas/layout/LayoutFileLoader.h"
#include "canvas/native/NativeMenu.h"
#include "canvas/native/NativeTextEntry.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "PluginCore/Context/tests/ContextFixture.h"
#include "controller/CanvasUICodeToken.h"
#include "controller/ParamMemoryStorage.h"
#include "editor/targetlist/HeaderAndBodyPane.h"
#include "editor/targetlist/ListOfThingsPane.h"
#include "glass/controls/Button.h"
#include "glass/controls/EditText.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/controls/ScrubText.h"
#include "glass/controls/ViewFactory.h"
#include "glass/core/Pane.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/tests/GlassScene.h"
#include "targets/PlumblineTargetList.h"
#include "targets/ReferenceController.h"
#include "targets/ReferenceFiles.h"
#include "platform/portal/tests/FakePortal.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/NumpyOracle.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace TargetPaneTests {

namespace {

using XqCore::Private::String;
using Plumbline::FactoryTargetMetadata;
using Plumbline::ReferenceTargetMetadata;
using Plumbline::TargetMetadata;
namespace fs = std::filesystem;

// Plays the user: the in-place editor commits `typed` with `end` (0 Escape, 1 Return, 2 Tab), and
// the pop-up menu records what it showed and chooses nothing.
class ScriptedUser : public UI::Native::PlatformSupportFactoryHeadless {
public:
    unsigned RunNativeTextEntry(UI::Native::NativeTextEntry& entry) override
    {
        // Escape leaves the entry's text as it was, so what the user typed is lost here already;
        // with another ending the text is in place before the code is returned.
        if (end != 0)
            entry.text = String(typed);
        return end;
    }
    std::optional<std::uint32_t> TrackPopupMenu(UI::Native::PopupMenu& menu, UI::Native::NativeWindow,
                                                UI::Point point) override
    {
        shownAt = point;
        // Emptied first, so the list holds the latest menu alone and not the items of several.
        shownItems.clear();
        for (const auto& item : menu.GetItems())
            shownItems.push_back(item.text.StdString());
        // No choice is what a dismissed menu gives, which lets a test open the add menu without
        // starting a load.
        return std::nullopt;
    }
    std::string typed;
    unsigned end = 1;
    std::optional<UI::Point> shownAt;
    std::vector<std::string> shownItems;
};

// Depth first with the parent before its children, so of several views with the same identifier
// the first in that order wins. Gives null when none matches; the view passed in must not be null.
std::shared_ptr<Glass::View> Find(const std::shared_ptr<Glass::View>& view, const std::string& id)
{
    if (view->GetIdentifier() == id)
        return view;
    for (const auto& child : view->GetChildren())
        if (auto found = Find(child, id))
            return found;
    return nullptr;
}

// Same order as Find, the starting view included. The raw pointer does not keep the view alive:
// look it up again after anything that may rebuild the views, such as a rename.
template <class T> T* FindType(const std::shared_ptr<Glass::View>& view)
{
    if (auto* t = dynamic_cast<T*>(view.get()))
        return t;
    for (const auto& child : view->GetChildren())
        if (auto* t = FindType<T>(child))
            return t;
    return nullptr;
}

// A view's children are read after its own layout has run, so children which that layout adds are
// visited too.
void LayOut(const std::shared_ptr<Glass::View>& view)
{
    view->LayoutIfNeeded();
    for (const auto& child : view->GetChildren())
        LayOut(child);
}

// A post-initialised context of the product (its reference controller over a custom-target folder
// of the test's own, its target list model) and the target pane in a headless window.
struct PaneScene {
    // Declared first, so it is ready when the next member joins a path to it, and it is removed
    // last, after the environment variable has been put back.
    XqTest::TempFolder folder;
    XqTest::EnvScope documents{"XDG_DOCUMENTS_DIR", folder.Join("docs")};
    ScriptedUser* user = new ScriptedUser;
    // Starts as the scripted user. Each swap exchanges it with the installed factory: during the
    // scene it holds the earlier one, and after the destructor's swap it is the scripted user
    // again, which is what gets deleted.
    UI::Native::PlatformSupportFactoryImpl* previousPlatform = user;
    UI::ManualTimerTickSource timers;
    // Read by the member initialiser, so before the constructor's body installs the manual source;
    // the same holds for the subsystems below.
    UI::TimerTickSource* previousTimers = UI::GetTimerTickSource();
    Context::ContextSubsystems previousSubsystems = Context::GetContextSubsystems();
    std::shared_ptr<UI::CanvasUICodeToken> token = ContextTest::MakeToken();
    XqCore::Private::ConfigFileImpl settings{"SOFTWARE/Korvane/TargetPaneTest"};
    std::unique_ptr<Context::PlumblineContextBase> context;
    std::unique_ptr<GlassTest::Scene> scene;
    std::shared_ptr<Glass::Pane> pane;

    PaneScene()
    {
        fs::create_directories(folder.Join("docs"));
        UI::Native::SwapPlatformSupport(previousPlatform);
        UI::SetTimerTickSource(&timers);
        // Installed before the context exists, because the context gets its reference controller
        // and target list from these two makers, and without either of them there is no pane to
        // test.
        Context::ContextSubsystems subsystems;
        subsystems.makeReferenceController = &Controller::MakeReferenceController;
        subsystems.makeTargetList = &Controller::MakeTargetList;
        Context::InstallContextSubsystems(subsystems);
        Glass::RegisterControlsPropertyTypes();
        UI::LayoutFileLoader::Install();
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        context = std::make_unique<Context::PlumblineContextBase>(token);
        context->OnPostInit(nullptr, &settings);
        scene = std::make_unique<GlassTest::Scene>(GlassTest::R(0, 0, 260, 700));
        scene->canvas.SetUICodeToken(token);
        scene->canvas.SetLayoutFolder(String("UI/Layout"));
        // Property types, layout folder and embedded resources are all in place before the pane is
        // made, because making it reads layouts that depend on them.
        Glass::Private::GlobalPropertyData::RegisterAllTypes(scene->canvas.GetPropertySerializer());
        Glass::ViewFactory factory(&scene->canvas.GetWindowFactory());
        pane = Plumbline::MakeTargetPaneForContext(&scene->frame, context.get());
        scene->window->GetRootView()->AddChild(pane);
        LayOut(scene->window->GetRootView());
    }
    // The order matters: the pane goes while its frame, model and context still live, then the
    // scene, then the context. The earlier timer source is put back in the body, before the member
    // it replaces is destroyed, so the global pointer does not dangle.
    ~PaneScene()
    {
        pane.reset();
        scene.reset();
        context.reset();
        Context::InstallContextSubsystems(previousSubsystems);
        UI::SetTimerTickSource(previousTimers);
        UI::Native::SwapPlatformSupport(previousPlatform);
        delete previousPlatform;
    }

    // The context's view controller is the target list, and the model is the controller inside it.
    // The cast is to a reference, so a context with another kind of list throws std::bad_cast
    // instead of giving null.
    Controller::PlumblineViewController& Model()
    {
        return dynamic_cast<Controller::PlumblineTargetList&>(*context->GetViewController()).GetViewController();
    }
    // Looked up by its path in the value tree and dereferenced without a check, so the path must
    // match the name under which the parameter is registered.
    Controller::BoolParam& ShowBlender()
    {
        return *Controller::GetParam<Controller::BoolParam>(*context->GetValueTree(), "Plumb Line UI.Show Blender");
    }
    // Builds the path from the name and the collection's main folder and does not look whether the
    // file exists. Pass the name as stored: after a rename to "a/b:c" that is "a-b-c".
    std::string File(const std::string& name) const
    {
        return Referencing::MakeReferenceFilePath(name, References().GetCollection()->GetMainFolder())
            .ToNativeString()
            .StdString();
    }
    Controller::ReferenceController& References() const
    {
        return dynamic_cast<Controller::ReferenceController&>(*context->GetReferenceController());
    }
    // The qualification is needed, since this member hides the free function of the same name.
    std::shared_ptr<Glass::View> Find(const std::string& id) const { return TargetPaneTests::Find(pane, id); }
    std::vector<std::string> Shown()
    {
        std::vector<std::string> names;
        for (const TargetMetadata& entry : *Model().GetFilteredTargetsParam()->GetValue())
            names.push_back(Plumbline::GetDisplayName(entry));
        return names;
    }
    // The children of the list view, in the order of the filtered targets; clicking row 4 and
    // expecting filtered entry 4 relies on that.
    std::vector<std::shared_ptr<Glass::View>> Rows() const
    {
        return FindType<RodedoUI::ListOfThingsPane>(pane)->GetChildren();
    }
    // Lays out first, then sends the press and release to the frame at the view's centre, so it is
    // the frame that decides which view receives them. Halves are cut off: an origin of 10 and a
    // width of 25 give 22.5, so 22.
    void Click(const Glass::View& view)
    {
        LayOut(scene->window->GetRootView());
        const Glass::View::Point origin = view.GetOriginInWindow();
        const UI::Point at{static_cast<int>(origin.x + view.GetFrame().size.width / 2),
                           static_cast<int>(origin.y + view.GetFrame().size.height / 2)};
        scene->frame.HandleMouseMessage(UI::LeftMouseDown, at, 0, 0.0f, 0.0f);
        scene->frame.HandleMouseMessage(UI::LeftMouseUp, at, 0, 0.0f, 0.0f);
    }
    // The user edits the field in place and ends as given.
    void Edit(Glass::Primitive::EditText& field, const std::string& typed, unsigned end)
    {
        // The script has to be set before the edit begins, because the scripted entry is asked for
        // its text and ending during that call.
        LayOut(scene->window->GetRootView());
        user->typed = typed;
        user->end = end;
        field.BeginEdit();
    }
    Glass::Primitive::EditText& SearchField()
    {
        return dynamic_cast<Glass::Primitive::EditText&>(*Find("Search Field"));
    }
    std::optional<std::string> AddCustom(const std::string& name)
    {
        // The record holds a copy of the current curve and defaults for the rest. The result is
        // the name the target was stored under, which need not be the name asked for, or empty
        // when nothing was stored.
        Referencing::ReferenceData record;
        record.targetCurve = *Model().GetCurrentTargetParam()->GetValue();
        return References().SaveReference(name, Referencing::MakeSharedReferenceData(record));
    }
};

// The oracle: the factory names kept by a search, lower-cased byte by byte, in byte order.
std::vector<std::string> OracleSearch(const std::vector<std::string>& names, const std::string& search)
{
    std::string input;
    // One name per line, so a name must not contain a line break. The last line break leaves an
    // empty piece after the split, which the script drops with [:-1].
    for (const std::string& name : names)
        input += name + "\n";
    // On bytes, lower() changes A to Z alone, so an accented letter matches just its own case. The
    // empty search is contained in every name and keeps them all.
    const XqTest::PythonResult result = XqTest::RunPython(
        "import sys\n"
        "data = sys.stdin.buffer.read().split(b'\\n')[:-1]\n"
        "s = sys.argv[1].encode('utf-8').lower()\n"
        "for n in sorted(n for n in data if s in n.lower()):\n"
        "    sys.stdout.buffer.write(n + b'\\n')\n",
        {search}, input);
    // An expectation, not an assertion: the function returns a value, and gtest's fatal assertions
    // need a void function. A failed run is reported with Python's error text and the caller goes
    // on.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> kept;
    std::string line;
    for (char c : result.out)
        if (c == '\n') {
            kept.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    return kept;
}

TEST(TargetPaneThreaded, TheListShowsTheModelAndAClickedRowBecomesTheCurrentTarget)
{
    PaneScene s;
    ASSERT_EQ(s.Shown().size(), 35u);
    ASSERT_EQ(s.Rows().size(), 35u);
    // The fifth row, counted from 0, so it must select entry 4 of the filtered list; the list is
    // still unfiltered here.
    s.Click(*s.Rows()[4]);
    EXPECT_EQ(s.Model().GetPrimaryTargetParam()->GetValue(), (*s.Model().GetFilteredTargetsParam()->GetValue())[4]);

    // A custom target stored elsewhere joins the list; it is selected, deletable and renamable.
    ASSERT_EQ(s.AddCustom("My Target"), std::optional<std::string>("My Target"));
    // The 35 factory targets and the new one. No refresh time has passed, so the row comes from
    // the save itself and not from the two-second re-read.
    EXPECT_EQ(s.Rows().size(), 36u);
    EXPECT_EQ(s.Model().GetPrimaryTargetParam()->GetValue(), TargetMetadata(ReferenceTargetMetadata{"My Target", "My Target"}));
    // The selection has just changed; the views are laid out again before the trash button's
    // visibility is asked for.
    LayOut(s.scene->window->GetRootView());
    EXPECT_TRUE(s.Find("delete_reference_button")->IsVisible());
    const auto rows = s.Rows();
    // Just the custom target's row holds an editable field, which is what makes it renamable; the
    // 35 factory rows have none.
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                            [](const auto& row) { return FindType<Glass::Primitive::EditText>(row) != nullptr; }),
              1);

    // The header holds the blender toggle just before the trash button.
    const auto header = dynamic_cast<RodedoUI::HeaderAndBodyPane&>(*s.pane).GetHeaderAccessoryContainer()->GetChildren();
    const auto trash = std::find_if(header.begin(), header.end(),
                                    [](const auto& v) { return v->GetIdentifier() == "delete_reference_button"; });
    // Guards the step back below: with the trash button in first place there would be no element
    // before it.
    ASSERT_NE(trash, header.begin());
    EXPECT_EQ((*(trash - 1))->GetIdentifier(), "target_blender_button");
}

TEST(TargetPaneThreaded, SearchKeepsTheNamesThatContainTheTextAndCutsItAtFiftyBytes)
{
    PaneScene s;
    const std::vector<std::string> factory = s.Shown();
    const std::string sixty(60, 'x');
    // 49 bytes and a two-byte letter make 51. A cut at byte 50 would split the letter, so the
    // whole letter has to go and 49 bytes remain.
    const std::string fortyNineAndE = std::string(49, 'y') + "\xC3\xA9";
    // The search text is not trimmed: " pop" with its leading space keeps Dance Pop, Indie Pop and
    // Latin Pop, three of the eight names that "pop" keeps.
    const struct {
        std::string typed;
        std::string stored;
        std::size_t kept; // 99: as the oracle says
    } cases[] = {
        {"HOP", "HOP", 2}, {"pop", "pop", 8}, {" pop", " pop", 3},
        {sixty, sixty.substr(0, 50), 0}, {fortyNineAndE, std::string(49, 'y'), 0}, {"", "", 35},
    };
    // One scene serves all the cases, each edit replacing the search before it, so the empty last
    // case also shows that clearing the field brings back all 35 targets.
    for (const auto& c : cases) {
        s.Edit(s.SearchField(), c.typed, 1);
        EXPECT_EQ(s.Model().GetSearchTextParam()->GetValue(), c.stored) << c.typed;
        EXPECT_EQ(s.SearchField().GetText(), c.stored) << c.typed;
        // Compares order as well as content: the oracle sorts by byte, so the filtered list has to
        // be in that order too.
        EXPECT_EQ(s.Shown(), OracleSearch(factory, c.stored)) << c.typed;
        EXPECT_EQ(s.Shown().size(), c.kept) << c.typed;
        // The placeholder and the icon share the field's place with the text, so both must go as
        // soon as something is stored and return when the search is empty.
        EXPECT_EQ(s.Find("Placeholder Label")->IsVisible(), c.stored.empty()) << c.typed;
        EXPECT_EQ(s.Find("Search Icon")->IsVisible(), c.stored.empty()) << c.typed;
    }
    EXPECT_EQ(OracleSearch(factory, "pop"),
              (std::vector<std::string>{"Dance Pop", "Electropop", "Hyperpop", "Indie Pop", "K-Pop/J-Pop", "Latin Pop",
                                        "Pop", "Pop Country"}));
    // Escape changes neither the field nor the parameter.
    s.Edit(s.SearchField(), "pop", 1);
    s.Edit(s.SearchField(), "rock", 0);
    EXPECT_EQ(s.Model().GetSearchTextParam()->GetValue(), "pop");
    EXPECT_EQ(s.SearchField().GetText(), "pop");
}

TEST(TargetPaneThreaded, TheBlenderShowsWithItsToggleAndItsSaveStartsANamedBlend)
{
    PaneScene s;
    const auto blender = s.Find("Blender Container");
    ASSERT_NE(blender, nullptr);
    // The fourth ancestor of the blender is the view whose height follows the toggle. A level
    // added to or taken from the layout breaks this chain.
    const auto middleView = blender->GetParent().lock()->GetParent().lock()->GetParent().lock()->GetParent().lock();
    const auto heightOf = [&] {
        // Each reading also checks that the minimum height equals the height, so the pane has to
        // set both whenever the blender opens or closes.
        EXPECT_EQ(middleView->GetFlex().GetMinHeight(), middleView->GetFlex().GetHeight());
        return middleView->GetFlex().GetHeight();
    };
    EXPECT_FALSE(blender->GetParent().lock()->IsVisible());
    EXPECT_EQ(heightOf(), 78.0f);
    s.Click(*s.Find("target_blender_button"));
    EXPECT_TRUE(s.ShowBlender().GetValue());
    EXPECT_TRUE(blender->GetParent().lock()->IsVisible());
    // The open blender adds 81 to the closed height of 78.
    EXPECT_EQ(heightOf(), 159.0f);

    // Primary, secondary and 30 %: after the glide the curve is numpy's blend of the two.
    auto& model = s.Model();
    model.GetPrimaryTargetParam()->SetValue(model.GetAllTargets()[2]);
    // The chooser's value is an index into the list of all targets, so this picks entry 7 as
    // secondary and entry 2 stays primary.
    model.GetSecondaryTargetChooser()->SetValue(7);
    const auto primary = *model.GetPrimaryCurve();
    const auto secondary = *model.GetSecondaryCurve();
    auto& scrub = *FindType<Glass::ScrubText>(blender);
    // The text field edits the model's own blend amount, so the value set through it below is the
    // value the model glides to.
    ASSERT_EQ(scrub.GetController(), model.GetBlendAmountParam());
    EXPECT_EQ(scrub.GetText(), "50 %");
    scrub.GetController()->SetValue(30.0f);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The test ticks the glide itself, at least once, every 5 ms or so. The limit of 20 seconds
    // turns a glide that does not settle into a failed assertion instead of a hang.
    do {
        model.TickBlendSmoothing();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (model.IsBlendSmoothingActive() && std::chrono::steady_clock::now() < end);
    ASSERT_FALSE(model.IsBlendSmoothingActive());
    const auto blended = *model.GetCurrentTargetParam()->GetValue();
    std::vector<double> p(primary.magnitudesSmoothed.begin(), primary.magnitudesSmoothed.end());
    std::vector<double> q(secondary.magnitudesSmoothed.begin(), secondary.magnitudesSmoothed.end());
    // The blend amount is the weight of the secondary curve: at 30 %, a primary value of -10 and a
    // secondary of -20 give 0.7 * -10 + 0.3 * -20 = -13.
    const std::vector<double> want = XqTest::RunNumberOracle(std::string(XqTest::kNumpyPrelude) + "out(0.7 * L[0] + 0.3 * L[1])\n",
                                                             XqTest::NumberLines({p, q}));
    // Has to be an assertion, because the loop below indexes the blended curve by the size of the
    // expected one.
    ASSERT_EQ(blended.magnitudesSmoothed.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(blended.magnitudesSmoothed[i], want[i], 1e-4) << i;

    // Saved: the pending pane opens with "New Reference", the blender closes, nothing else moves.
    const TargetMetadata selected = model.GetPrimaryTargetParam()->GetValue();
    // The blender must be open for this click, since the button lies inside it; saving then closes
    // it.
    s.Click(*s.Find("Save Blended Target Button"));
    LayOut(s.scene->window->GetRootView());
    auto pendingPane = s.Find("PendingReferencePane");
    ASSERT_NE(pendingPane, nullptr);
    EXPECT_FALSE(s.ShowBlender().GetValue());
    EXPECT_EQ(model.GetPrimaryTargetParam()->GetValue(), selected);
    EXPECT_EQ(model.GetBlendAmountParam()->GetValue(), 30.0f);
    auto* name = FindType<Glass::Primitive::EditText>(pendingPane);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetText(), "New Reference");
    // Announced again: still one name box.
    s.References().SetPendingReference(s.References().GetPendingReference()->GetValue());
    ASSERT_NE(s.Find("PendingReferencePane"), nullptr);
    // The same pending value set a second time must not stack a second pane in the container.
    EXPECT_EQ(s.Find("PendingReferencePane")->GetParent().lock()->GetChildren().size(), 1u);

    // Return in the name box stores the blend as "Kick" and selects it.
    s.Edit(*FindType<Glass::Primitive::EditText>(s.Find("PendingReferencePane")), "Kick", 1);
    // A successful save clears the pending reference, and the pane goes with it.
    EXPECT_EQ(s.Find("PendingReferencePane"), nullptr);
    ASSERT_TRUE(fs::exists(s.File("Kick")));
    EXPECT_EQ(model.GetPrimaryTargetParam()->GetValue(), TargetMetadata(ReferenceTargetMetadata{"Kick", "Kick"}));
    // Reads the stored file without the product's own reader. strict_map_key=False is needed
    // because msgpack otherwise refuses maps whose keys are neither text nor bytes. The keys are
    // sorted, so the expected text does not depend on the order they were written in.
    const XqTest::PythonResult stored = XqTest::RunPython(
        "import sys, msgpack\n"
        "r = msgpack.unpackb(open(sys.argv[1], 'rb').read(), raw=False, strict_map_key=False)\n"
        "print(sorted(k for k in r if k in ('targetCurve', 'vocalBalanceRange', 'loudnessPSRRange', 'correlationProfile')))\n",
        {s.File("Kick")});
    ASSERT_EQ(stored.exitCode, 0) << stored.err;
    // Two factory targets blend all three ranges.
    EXPECT_EQ(stored.out, "['correlationProfile', 'loudnessPSRRange', 'targetCurve', 'vocalBalanceRange']\n");

    // The secondary pop-up lists the new set and keeps its choice.
    EXPECT_EQ(model.GetSecondaryTargetChooser()->GetValueRange().max, 35u);
    // The chooser holds an index while the parameter holds the target, so after the list has grown
    // the two must still name the same entry.
    EXPECT_EQ(model.GetSecondaryTargetParam()->GetValue(),
              model.GetAllTargets()[model.GetSecondaryTargetChooser()->GetValue()]);
}

// The pane's discard and keep buttons: a target made from captured audio also tells the capture
// (looked up in the value tree when pressed), one made from a folder of files leaves it alone.
TEST(TargetPaneThreaded, PendingTargetButtonsTellTheCaptureOnlyForCapturedAudio)
{
    PaneScene s;
    std::vector<std::string> capture;
    std::function<void()> cancel = [&] { capture.push_back("cancel"); };
    std::function<void()> save = [&] { capture.push_back("save"); };
    // The map holds pointers to the two functions above, so they must outlive it. Their log is
    // cleared before each case.
    Controller::KeyValueCodingMap captureNode;
    captureNode.emplace("cancel", Controller::KVCAny(&cancel));
    captureNode.emplace("save", Controller::KVCAny(&save));
    // Stored as a pointer to the base type, which is the type that the lookup in the tree has to
    // ask for. The tree does not own the node.
    s.context->GetValueTree()->emplace("capture", Controller::KVCAny(static_cast<Controller::KVCObject*>(&captureNode)));
    // Makes a new record on each call, so no two cases share one.
    const auto record = [&] {
        Referencing::ReferenceData data;
        data.targetCurve = *s.Model().GetCurrentTargetParam()->GetValue();
        return Referencing::MakeSharedReferenceData(data);
    };
    struct Case {
        const char* what;
        bool captured;
        const char* button;
        std::vector<std::string> capture;
        bool saved;
    };
    const Case cases[] = {{"folder, discarded", false, "Cancel Button", {}, false},
                          {"captured, discarded", true, "Cancel Button", {"cancel"}, false},
                          {"folder, kept", false, "Save Button", {}, true},
                          {"captured, kept", true, "Save Button", {"save"}, true}};
    for (const Case& c : cases) {
        capture.clear();
        // Counted anew for each case, because a kept target stays in the collection: the last case
        // starts with the one kept before it.
        const std::size_t before = s.References().GetCollection()->GetValue().size();
        if (c.captured)
            s.References().SetPendingReference(Plumbline::PendingReference::CapturedAudio{record()});
        else
            s.References().SetPendingReference(Plumbline::PendingReference::AudioFilesFolder{record()});
        LayOut(s.scene->window->GetRootView());
        const auto pane = s.Find("PendingReferencePane");
        ASSERT_NE(pane, nullptr) << c.what;
        s.Click(*TargetPaneTests::Find(pane, c.button));
        EXPECT_EQ(capture, c.capture) << c.what;
        // Discarding and keeping both end with nothing pending; they differ in whether the
        // collection grows by one.
        EXPECT_TRUE(std::holds_alternative<std::monostate>(s.References().GetPendingReference()->GetValue())) << c.what;
        EXPECT_EQ(s.References().GetCollection()->GetValue().size(), before + (c.saved ? 1 : 0)) << c.what;
        EXPECT_EQ(s.Find("PendingReferencePane"), nullptr) << c.what;
    }
    // The node is a local of this test and dies before the scene does, so it must leave the
    // context's tree first.
    s.context->GetValueTree()->erase("capture");
}

TEST(TargetPaneThreaded, RenamingFollowsTheStoredNameAndTrashRemovesOnlyCustomTargets)
{
    PaneScene s;
    ASSERT_TRUE(s.AddCustom("Kick"));
    // Searches below the list alone, since the search field is an editable field too. It looks
    // again on each call because a rename may replace the row and its field.
    const auto renamable = [&]() -> Glass::Primitive::EditText& { return *FindType<Glass::Primitive::EditText>(
                                                                        FindType<RodedoUI::ListOfThingsPane>(s.pane)->shared_from_this()); };
    // Each step starts from the name the last one stored: a change of case counts as a rename, "/"
    // and ":" become "-", an empty name keeps the old one, and the same name again changes
    // nothing.
    const struct {
        std::string typed;
        std::string stored;
    } steps[] = {{"kick", "kick"}, {"a/b:c", "a-b-c"}, {"", "a-b-c"}, {"a-b-c", "a-b-c"}};
    for (const auto& step : steps) {
        s.Edit(renamable(), step.typed, 1);
        EXPECT_EQ(s.Model().GetPrimaryTargetParam()->GetValue(),
                  TargetMetadata(ReferenceTargetMetadata{step.stored, step.stored}))
            << step.typed;
        EXPECT_TRUE(fs::exists(s.File(step.stored))) << step.typed;
        // Exactly one entry may remain: a rename that left the old file behind would list two.
        EXPECT_EQ(s.References().GetCollection()->GetValue(), std::vector<std::string>{step.stored}) << step.typed;
    }
    // Taken by another target: the unique variant the collection chose is followed.
    ASSERT_TRUE(s.AddCustom("Snare"));
    // Adding a target selects it, so the one to be renamed has to be selected again.
    s.Model().SelectReferenceTarget("a-b-c");
    s.Edit(renamable(), "Snare", 1);
    EXPECT_EQ(s.Model().GetPrimaryTargetParam()->GetValue(),
              TargetMetadata(ReferenceTargetMetadata{"Snare 2", "Snare 2"}));

    // The trash button: nothing for a factory target, the file for a custom one.
    s.Model().GetPrimaryTargetParam()->SetValue(s.Model().GetAllTargets()[0]);
    // Shown by force so that the click reaches the button while a factory target is selected; this
    // checks that the action itself refuses, whatever the button's visibility.
    s.Find("delete_reference_button")->SetVisible(true);
    s.Click(*s.Find("delete_reference_button"));
    // "Snare" and "Snare 2" are both still stored.
    EXPECT_EQ(s.References().GetCollection()->GetValue().size(), 2u);
    s.Model().SelectReferenceTarget("Snare 2");
    s.Click(*s.Find("delete_reference_button"));
    EXPECT_FALSE(fs::exists(s.File("Snare 2")));
    EXPECT_EQ(s.References().GetCollection()->GetValue(), std::vector<std::string>{"Snare"});
}

TEST(TargetPaneThreaded, TheAddMenuOffersThreeWaysAtTheFrameOriginPlusTheOffsetAndEscapeRunsNothing)
{
    PaneScene s;
    int started = 0;
    s.References().LoadingStarted().Connect(*s.context, [&] { ++started; });
    s.Click(*s.Find("load_reference_button"));
    EXPECT_EQ(s.user->shownItems, (std::vector<std::string>{"Create target from audio file...",
                                                             "Create target from folder...",
                                                             "Import legacy targets from folder..."}));
    ASSERT_TRUE(s.user->shownAt);
    const UI::Point origin = UI::Native::PlatformSupport::GetFrameScreenOrigin(s.scene->frame);
    // The offset counts from the frame's origin on the screen, not from the button: a frame at
    // (100, 50) opens the menu at (310, 70).
    EXPECT_EQ(*s.user->shownAt, (UI::Point{origin.x + 210, origin.y + 20}));
    EXPECT_EQ(started, 0);
}

TEST(TargetPaneThreaded, TheFolderIsReadAgainEveryTwoSecondsOnlyWhileThePaneIsInAWindow)
{
    PaneScene s;
    ASSERT_TRUE(s.AddCustom("Kick"));
    // The folder the collection really uses, taken from a stored file's path, so that files can be
    // put there without the collection being told.
    const std::string folder = fs::path(s.File("Kick")).parent_path().string();
    // A copy with the same content, so its entry "Other" can come from nothing but the file name.
    fs::copy_file(s.File("Kick"), folder + "/Other.xqoref");
    // A truncated file is skipped; the rest is listed.
    {
        std::ifstream in(s.File("Kick"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The stream is a temporary, closed at the end of this statement, so the half file is on
        // disk before the timer runs.
        std::ofstream(folder + "/Broken.xqoref", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    // Time in the manual source moves through Advance alone, so the period can be tested to the
    // millisecond: nothing at 1999, the re-read at 2000.
    s.timers.Advance(1999);
    EXPECT_EQ(s.References().GetCollection()->GetValue(), std::vector<std::string>{"Kick"});
    s.timers.Advance(1);
    EXPECT_EQ(s.References().GetCollection()->GetValue(), (std::vector<std::string>{"Kick", "Other"}));
    // 35 factory targets with "Kick" and "Other"; the broken file adds no row.
    EXPECT_EQ(s.Rows().size(), 37u);

    // The scene still holds the pane, so its timer is alive. What must stop the re-read is leaving
    // the window, not being destroyed.
    s.pane->RemoveFromParent();
    fs::remove(folder + "/Other.xqoref");
    s.timers.Advance(4000);
    // Two more periods have passed and "Other" is gone from the disk, so its stale entry proves
    // that the folder was not read.
    EXPECT_EQ(s.References().GetCollection()->GetValue(), (std::vector<std::string>{"Kick", "Other"}));
}

// The pane at scale 1 and 2 (scripts/regen-glass-goldens writes them afresh): the "Custom"
// category with no custom target, a blend waiting for its name, and the blender shown.
TEST(TargetPaneThreaded, MatchesItsGoldensAtScaleOneAndTwo)
{
    const struct {
        const char* name;
        std::function<void(PaneScene&)> state;
    } states[] = {
        {"target-pane-custom-empty", [](PaneScene& s) { s.Model().GetCategoryParam()->SetValue(2); }},
        {"target-pane-pending",
         [](PaneScene& s) {
             s.References().SetPendingReference(Plumbline::PendingReference::BlendedCurve{
                 std::make_shared<Referencing::ReferenceData>()});
         }},
        {"target-pane-blender", [](PaneScene& s) { s.ShowBlender().SetValue(true); }},
    };
    for (const auto& state : states) {
        PaneScene s;
        // Applied after the pane is made and laid out, so the images show how it reacts to a
        // change and not how it starts.
        state.state(s);
        LayOut(s.scene->window->GetRootView());
        // The second pass catches views that the first one made need layout again after it had
        // already visited them.
        LayOut(s.scene->window->GetRootView());
        for (const float scale : {1.0f, 2.0f}) {
            UI::BaseMemoryDrawContext target{String("pane")};
            target.Resize({230, 420}, scale);
            // The bounds are inclusive, 230 - 1 and 420 - 1, and stay the same at both scales. The
            // fill gives a fixed colour to places where no view paints.
            target.FillRect({0, 229, 0, 419}, UI::DrawContext::DrawMode::Fill, 0xFF1E2127u, 255);
            UI::DrawWindow(target, s.scene->window->GetRootView()->GetBackingView());
            XqTest::CompareWithGolden(std::string(state.name) + (scale == 1.0f ? "@1x.png" : "@2x.png"), target, 24);
        }
    }
}

// Every property of the four layouts is one the views know, of the type it is written with, and
// reads without a note; each layout's views all arrive.
TEST(TargetPaneThreaded, ItsLayoutsReadWithoutANote)
{
    PaneScene s;
    const struct {
        const char* file;
        std::size_t views;
    } layouts[] = {{"Layout_TargetListMiddle", 6}, {"TargetListSearch", 3}, {"Layout_TargetBlender", 8},
                   {"PendingReferencePane", 5}};
    for (const auto& layout : layouts) {
        auto root = Glass::View::Make<Glass::Pane>(GlassTest::R(0, 0, 210, 400));
        s.scene->window->GetRootView()->AddChild(root);
        // Reads the layout from the source tree and not from the embedded archive, so an edited
        // file is checked as it stands.
        const std::string path = std::string(XqTest::TestDir()) + "/../../../resources/UI/Layout/" + layout.file + ".layout";
        UI::LayoutFile::Diagnostics notes;
        ASSERT_TRUE(UI::LayoutFile::ReadFile(path.c_str(), &s.scene->frame,
                                             root->GetBackingView()->GetDesignInterface(), &notes))
            << path;
        // The first note is put in the message; the inner test keeps front() from being called on
        // an empty list.
        EXPECT_TRUE(notes.empty()) << layout.file << ": " << (notes.empty() ? "" : notes.front().StdString());
        std::size_t views = 0;
        // Adds 1 for each view with an identifier and 0 for the others, so a view that did not
        // arrive shows as a lower count.
        Glass::VisitHierarchy(root, [&](const std::shared_ptr<Glass::View>& v) { views += !v->GetIdentifier().empty(); });
        EXPECT_EQ(views, layout.views) << layout.file;
        root->RemoveFromParent();
    }
}

// The first item's prompt over the canvas's dialogs: the file chooser (a stand-in portal on a
// private bus) answers with a WAV made here, the load starts, and the new target is stored.
TEST(TargetPaneThreaded, AnAudioFileChosenInThePlatformsDialogBecomesACustomTarget)
{
    PaneScene s;
    const std::string wav = s.folder.Join("Groove.wav");
    // Three seconds of 16-bit stereo: a 110 Hz tone with noise from a fixed seed, so each run
    // makes the same file. The peak is at most 8000 + 1500 = 9500, well below 32767, and "* 2"
    // repeats each sample for the second channel.
    const XqTest::PythonResult made = XqTest::RunPython(
        "import sys, wave, math, random\n"
        "random.seed(1)\n"
        "w = wave.open(sys.argv[1], 'wb'); w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)\n"
        "frames = bytearray()\n"
        "for i in range(44100 * 3):\n"
        "    v = int(8000 * math.sin(2 * math.pi * 110 * i / 44100) + 3000 * (random.random() - 0.5))\n"
        "    frames += v.to_bytes(2, 'little', signed=True) * 2\n"
        "w.writeframes(bytes(frames)); w.close()\n",
        {wav});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    PortalTest::PrivateBus bus(s.folder.Path());
    if (bus.Address().empty())
        GTEST_SKIP() << "dbus-daemon is not available or did not start; the file chooser is not answered";
    // Set once the bus is running and before the dialogs are used; being a local, it puts the
    // earlier address back when the test ends.
    const XqTest::EnvScope session("DBUS_SESSION_BUS_ADDRESS", bus.Address());
    PortalTest::FakePortal portal(bus.Address(), {0, {"file://" + wav}, ""});
    ASSERT_TRUE(portal.Ready());
    int started = 0;
    s.References().LoadingStarted().Connect(*s.context, [&] { ++started; });
    Plumbline::CanvasReferenceDialogs dialogs(s.scene->canvas);
    // Called directly, because the scripted user chooses nothing from the add menu.
    s.References().PromptOpenSingleFile(dialogs);
    EXPECT_EQ(portal.Calls().size(), 1u);
    EXPECT_EQ(started, 1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // The load needs the context's idle calls to finish, so the loop makes them. After 120 seconds
    // it gives up, and the expectation below fails with the controller's status message.
    while (s.References().GetCollection()->GetValue().empty() && std::chrono::steady_clock::now() < end) {
        s.context->OnIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The target takes its name from the file, "Groove.wav" without the extension.
    EXPECT_EQ(s.References().GetCollection()->GetValue(), std::vector<std::string>{"Groove"})
        << (s.References().GetStatusMessage() ? s.References().GetStatusMessage()->StdString() : "");
}

// ---- The pending reference pane on its own.

struct PendingScene {
    GlassTest::Scene scene{GlassTest::R(0, 0, 300, 200)};
    ScriptedUser* user = new ScriptedUser;
    UI::Native::PlatformSupportFactoryImpl* previousPlatform = user;
    // Announces every value it is given, also one equal to the last.
    struct Announcer : Controller::ValueReporter<Plumbline::PendingReference> {
        Announcer() : Controller::ValueReporter<Plumbline::PendingReference>(String("ValueReporter")) {}
        Connectable<const Plumbline::PendingReference&>& GetValueChangedSignal() override { return changed; }
        Plumbline::PendingReference GetValue() const override { return value; }
        // Stores the value before announcing it, so a listener that reads it back during the
        // signal gets the new one.
        void SetValue(Plumbline::PendingReference v)
        {
            value = std::move(v);
            changed.Emit(value);
        }
        Plumbline::PendingReference value;
        Signal<const Plumbline::PendingReference&> changed;
    } pending;
    Controller::Param<std::string> name{std::make_unique<Controller::ParamMemoryStorage<std::string>>("New Reference")};
    std::vector<std::string> log;
    std::shared_ptr<Glass::View> container;

    PendingScene()
    {
        UI::Native::SwapPlatformSupport(previousPlatform);
        Glass::RegisterControlsPropertyTypes();
        UI::LayoutFileLoader::Install();
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        scene.canvas.SetLayoutFolder(String("UI/Layout"));
        Glass::Private::GlobalPropertyData::RegisterAllTypes(scene.canvas.GetPropertySerializer());
        Glass::ViewFactory factory(&scene.canvas.GetWindowFactory());
    }
    ~PendingScene()
    {
        // The container goes first: it was made over the reporter and the name parameter, and its
        // actions capture this scene.
        container.reset();
        UI::Native::SwapPlatformSupport(previousPlatform);
        delete previousPlatform;
    }
    // Kept out of the constructor so that a test can set the pending value and the name before the
    // container exists.
    void Make()
    {
        // The name is read when the action runs, so the log shows whether an edit was committed
        // before the save or after it.
        container = Plumbline::CreatePendingReferencePane(
            &pending, &name, [this] { log.push_back("cancel " + name.GetValue()); },
            [this] { log.push_back("save " + name.GetValue()); });
        scene.window->GetRootView()->AddChild(container);
    }
    // Each call makes its own record, so two results count as different pending values.
    static Plumbline::PendingReference Blend()
    {
        return Plumbline::PendingReference::BlendedCurve{std::make_shared<Referencing::ReferenceData>()};
    }
    Glass::Primitive::EditText& Field() { return *FindType<Glass::Primitive::EditText>(container); }
    void Edit(const std::string& typed, unsigned end)
    {
        LayOut(scene.window->GetRootView());
        user->typed = typed;
        user->end = end;
        Field().BeginEdit();
    }
};

TEST(PendingReferencePane, ShowsWhilePendingAndEndsAnEditAsTheKeySays)
{
    PendingScene s;
    s.pending.SetValue(PendingScene::Blend());
    s.name.SetValue("Kick Blend");
    // This container joins no window, so it shows what is there straight after creation.
    s.container = Plumbline::CreatePendingReferencePane(&s.pending, &s.name, [] {}, [] {});
    // Pending before it was made: the pane is there at once, filled once it joins a window.
    ASSERT_EQ(s.container->GetChildren().size(), 1u);
    EXPECT_EQ(s.container->GetChildren()[0]->GetIdentifier(), "PendingReferencePane");
    s.container.reset();
    s.Make();
    EXPECT_EQ(s.Field().GetText(), "Kick Blend");

    // The cases run in order on one name: Tab commits without saving, Escape leaves the "Tabbed"
    // of the case before, and Return commits and then saves. The name is handed on as typed, even
    // "a/b:?" or empty; replacing characters is not this pane's work.
    const struct {
        unsigned end;
        const char* typed;
        std::vector<std::string> log;
        const char* name;
    } cases[] = {
        {2, "Tabbed", {}, "Tabbed"},
        {0, "Escaped", {}, "Tabbed"},
        {1, "Returned", {"save Returned"}, "Returned"},
        {1, "a/b:?", {"save a/b:?"}, "a/b:?"},
        {1, "", {"save "}, ""},
    };
    for (const auto& c : cases) {
        s.log.clear();
        s.Edit(c.typed, c.end);
        EXPECT_EQ(s.log, c.log) << c.typed;
        EXPECT_EQ(s.name.GetValue(), c.name) << c.typed;
        EXPECT_EQ(s.Field().GetText(), c.name) << c.typed;
    }

    // The buttons call their actions once each; the pane stays until nothing is pending.
    s.log.clear();
    LayOut(s.scene.window->GetRootView());
    for (const char* id : {"Cancel Button", "Save Button"}) {
        const auto button = Find(s.container, id);
        ASSERT_NE(button, nullptr) << id;
        const Glass::View::Point origin = button->GetOriginInWindow();
        const UI::Point at{static_cast<int>(origin.x + 5), static_cast<int>(origin.y + 5)};
        s.scene.frame.HandleMouseMessage(UI::LeftMouseDown, at, 0, 0.0f, 0.0f);
        s.scene.frame.HandleMouseMessage(UI::LeftMouseUp, at, 0, 0.0f, 0.0f);
    }
    // The last case left the name empty, hence the blank at the end of each entry.
    EXPECT_EQ(s.log, (std::vector<std::string>{"cancel ", "save "}));

    // Typing and then clicking save: the press outside the entry commits the typed name first (as
    // the platform's entry does), so the save keeps that name.
    s.log.clear();
    // This ending commits the text without a key, and the empty log shows that a commit alone does
    // not save.
    s.Edit("Typed Then Saved", UI::Native::TextEntryCommitted);
    EXPECT_TRUE(s.log.empty());
    {
        const auto button = Find(s.container, "Save Button");
        ASSERT_NE(button, nullptr);
        const Glass::View::Point origin = button->GetOriginInWindow();
        const UI::Point at{static_cast<int>(origin.x + 5), static_cast<int>(origin.y + 5)};
        s.scene.frame.HandleMouseMessage(UI::LeftMouseDown, at, 0, 0.0f, 0.0f);
        s.scene.frame.HandleMouseMessage(UI::LeftMouseUp, at, 0, 0.0f, 0.0f);
    }
    EXPECT_EQ(s.log, (std::vector<std::string>{"save Typed Then Saved"}));

    // The same value again keeps the pane; a new one replaces it; clearing removes every child.
    const auto shown = s.container->GetChildren()[0];
    // The reporter announces equal values too, so it is the pane that has to notice that nothing
    // has changed.
    s.pending.SetValue(s.pending.GetValue());
    EXPECT_EQ(s.container->GetChildren(), std::vector<std::shared_ptr<Glass::View>>{shown});
    s.pending.SetValue(PendingScene::Blend());
    ASSERT_EQ(s.container->GetChildren().size(), 1u);
    // The old pane is still held by "shown", so the new one cannot have been given the same
    // address and the comparison is sound.
    EXPECT_NE(s.container->GetChildren()[0], shown);
    // A child the pane did not add itself, to show that clearing empties the whole container.
    s.container->AddChild(Glass::View::Make<Glass::View>(GlassTest::R(0, 0, 5, 5)));
    s.pending.SetValue(Plumbline::PendingReference{});
    EXPECT_TRUE(s.container->GetChildren().empty());
}

} // namespace

} // namespace TargetPaneTests
