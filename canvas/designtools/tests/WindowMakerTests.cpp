/*
 * Drives the window maker on a headless canvas and checks what it lists, shows and creates.
 * MakerScene builds the surroundings, an edited frame in live design mode and the design aid, and
 * its Make() opens the tool in a host window. A test chooses a class, commits a name and presses
 * Create, which arms a placement that the next press in the edited frame completes. The aid links
 * the two frames: a selection in the edited frame reaches the tool as the parent, and the tool's
 * request reaches the edited frame's design mode.
 */
#include "canvas/controls/ComboBox.h"
#include "canvas/controls/ControlClasses.h"
#include "canvas/controls/SimplePushButton.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/WindowFactory.h"
#include "canvas/design/Design.h"
#include "canvas/designtools/DesignAid.h"
#include "canvas/designtools/ExampleWindowItem.h"
#include "canvas/designtools/WindowMaker.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/MouseCaptureWindow.h"
#include "canvas/widgets/ScrollView.h"
#include "canvas/widgets/SimpleEdit.h"
#include "canvas/widgets/StandardWidgets.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/audio/AudioWidgetClasses.h"
#include "canvas/widgets/tests/HeadlessPlatform.h"
#include "canvas/widgets/tests/WidgetFixture.h"
#include "tools/testsupport/IsolatedRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using UI::Point;
using UI::Rect;
using XqCore::Private::String;
using DI = Vuzizi::DesignInterface;

// Every class the canvas libraries register, so that a new canvas's factory holds them all.
const bool kEveryClassRegistered = [] {
    // Runs during static initialisation, ahead of the tests; the returned true just lets a
    // constant's initialiser carry these calls.
    UI::InstallStandardControls();
    UI::InstallStandardWidgets();
    UI::InstallAudioWidgets();
    UI::WindowFactory::GetMutableDefaults().Register<UI::MouseCaptureWindow>("MouseCaptureWindow");
    return true;
}();

// A window that gives itself a size, as a class's defaults would.
template <int W, int H> class Sized : public UI::Window {
public:
    // Width and height are template arguments, so two sizes are two distinct types; the placement
    // test relies on that when it compares typeid with Sized<40, 20>.
    Sized(UI::Frame* frame, UI::Window* parent, const String& name) : UI::Window(frame, parent, name)
    {
        SetGeometry(0, 0, W, H);
    }
};
// Registered with a creator that makes nothing.
class NeverMade : public UI::Window {};

// Live design switched on, nothing left of earlier tools' geometry, and design mode in every
// frame made from now on, with the canvas's design aid.
bool PrepareLiveDesign()
{
    XqTest::IsolatedRegistryRoots();
    const XqCore::Private::ConfigFileImpl store(String("SOFTWARE/Korvane"));
    store.SetBool(String("RuntimeDesignEnable"), true);
    store.SetBool(String("PreventRuntimeDesign"), false);
    // Removes stored values such as "HostWindowGeometry/Window Maker Host Window.Geometry"; a size
    // remembered from an earlier run could otherwise replace the 300 x 150 that the host window
    // test expects.
    for (const char* value : {"Geometry", "Maximized", "FullScreen"})
        store.DeleteValue(String("HostWindowGeometry/Window Maker Host Window.") + String(value));
    // After this a new frame gets its design observer by itself, so the scene can cast
    // target.GetDesignObserver() without making a Design.
    UI::Design::Install();
    UI::DesignAid::Install();
    return true;
}

// A canvas on headless services with recording fonts (12 pixels high), an edited frame 400 x 300
// in live design mode with a root window, and the canvas's design aid, which makes the window
// maker in its own host window on Make(), once the test has set up the factory.
struct MakerScene : WidgetTest::HeadlessServices {
    // Declared first because members are initialised in declaration order: the switches and
    // installs must be in place before the canvas and the target frame are constructed.
    bool prepared = PrepareLiveDesign();
    std::shared_ptr<WidgetTest::RecordingFont> font = std::make_shared<WidgetTest::RecordingFont>();
    UI::Canvas canvas;
    CanvasTest::FakeHost targetHost;
    UI::Frame target{&canvas};
    UI::Window* root = nullptr;
    UI::Design* design = nullptr;
    // One of two owning references; the canvas's design aid holder has the other, and DestroyAid()
    // lets go of both.
    std::shared_ptr<UI::DesignAid> aid;
    UI::Native::HostWindow* makerHost = nullptr;
    UI::Design* makerDesign = nullptr;
    UI::WindowMaker* maker = nullptr;

    MakerScene()
    {
        UI::Native::SetDpiScalingEnabled(false);
        platform->SetMonitors({{0, 0, 1600, 1200}});
        canvas.SetFont(0, font);
        canvas.SetDesignSwitch(true);
        // Rect lists left, right, top, bottom with both ends included, so {0, 399, 0, 299} is 400
        // wide and 300 high.
        CanvasTest::AttachFrame(target, targetHost, nullptr, {0, 399, 0, 299});
        root = new CanvasTest::TestWindow(&target, nullptr, "Root", Rect{0, 399, 0, 299}, 0xFF202020u);
        target.SetRootWindow(root);
        design = dynamic_cast<UI::Design*>(target.GetDesignObserver());
        design->UpdateActive();
        aid = UI::DesignAid::ForCanvas(&canvas);
    }
    // Runs before the members are destroyed, so the tools go while the canvas and the edited frame
    // still exist. After a test's own DestroyAid() this second pass finds empty pointers and
    // clears them again.
    ~MakerScene() { DestroyAid(); }

    // Shows the tool through the aid, then fetches its host, the tool window and the design
    // observer of the tool's frame. The rows are made as the tool is built, so classes have to be
    // registered before this call.
    void Make()
    {
        aid->ShowWindowMaker();
        makerHost = aid->GetToolHostWindow(UI::DesignAid::WindowMakerTool);
        maker = dynamic_cast<UI::WindowMaker*>(aid->GetToolWindow(UI::DesignAid::WindowMakerTool));
        makerDesign = dynamic_cast<UI::Design*>(makerHost->GetFrame()->GetDesignObserver());
    }
    // The aid and the tools it keeps.
    void DestroyAid()
    {
        aid.reset();
        canvas.SetDesignAidHolder(nullptr);
        maker = nullptr;
        makerHost = nullptr;
    }
    UI::Frame* MakerFrame() const { return makerHost->GetFrame(); }
    std::string Status() const { return aid->GetMessageText()->GetText().StdString(); }

    // Finds a control by its window name; a missing name or a control of another type gives null,
    // which Combo(), NameEdit(), CreateButton() and List() pass on.
    template <class T> T* Child(const char* name) const
    {
        return dynamic_cast<T*>(maker->FindChild(String(name)));
    }
    UI::ComboBox* Combo() const { return Child<UI::ComboBox>("Windows ComboBox"); }
    UI::SimpleEdit* NameEdit() const { return Child<UI::SimpleEdit>("Window Name Edit"); }
    UI::SimplePushButton* CreateButton() const { return Child<UI::SimplePushButton>("Create Button"); }
    std::string ParentText() const { return Child<UI::Text>("Parent Text")->GetText().StdString(); }
    UI::ScrollView* List() const { return Child<UI::ScrollView>("Window Scroll View"); }
    // Keeps one entry per list row, with null where a row is of another type, so indexes still
    // match the list's own.
    std::vector<UI::ExampleWindowItem*> Items() const
    {
        std::vector<UI::ExampleWindowItem*> items;
        for (const UI::ScrollView::Item& item : List()->GetItems())
            items.push_back(dynamic_cast<UI::ExampleWindowItem*>(item.window));
        return items;
    }
    UI::ExampleWindowItem* Item(const std::string& className) const
    {
        for (UI::ExampleWindowItem* item : Items())
            if (item && item->GetClassName().StdString() == className)
                return item;
        return nullptr;
    }
    std::string ComboText() const
    {
        const UI::ComboBox* box = Combo();
        return box->selection.valid ? box->items.at(box->selection.value).StdString() : std::string("<none>");
    }
    std::vector<std::string> SelectedItems() const
    {
        std::vector<std::string> names;
        for (UI::ExampleWindowItem* item : Items())
            if (item->IsSelected())
                names.push_back(item->GetClassName().StdString());
        return names;
    }
    // Commits a typed name as the platform's in-place entry does.
    void CommitName(const char* name) { NameEdit()->SetTextFromUser(String(name)); }
    void ClickInTarget(Point p)
    {
        target.HandleMouseMessage(UI::LeftMouseDown, p, 0, 0.0f, 0.0f);
        target.HandleMouseMessage(UI::LeftMouseUp, p, 0, 0.0f, 0.0f);
    }
    void ClickMakerWindow(UI::Window* w, Point local)
    {
        // Frame messages need frame coordinates, so the window's position is added: {50, 10} on a
        // button at (x, y) becomes (x + 50, y + 10).
        const Point at{w->GetFramePosition().x + local.x, w->GetFramePosition().y + local.y};
        MakerFrame()->HandleMouseMessage(UI::LeftMouseDown, at, 0, 0.0f, 0.0f);
        MakerFrame()->HandleMouseMessage(UI::LeftMouseUp, at, 0, 0.0f, 0.0f);
    }
    // The Create button is left out because without a committed name it is disabled even when no
    // placement is pending.
    bool Idle() const { return Combo()->IsEnabled() && NameEdit()->IsEnabled(); }
};

std::vector<std::string> Texts(const std::vector<String>& texts)
{
    std::vector<std::string> out;
    for (const String& t : texts)
        out.push_back(t.StdString());
    return out;
}

TEST(WindowMaker, ListsTheClassesInByteOrderAndStartsOnTheFirst)
{
    MakerScene s;
    UI::WindowFactory& factory = s.canvas.GetWindowFactory();
    factory = UI::WindowFactory();
    factory.Register<Sized<30, 10>>(String("Window"));
    factory.Register<Sized<31, 10>>(String("Box"));
    factory.Register<Sized<32, 10>>(String("Text"));
    factory.Register<Sized<33, 10>>(String("PushButton"));
    factory.Register<Sized<34, 10>>(String("bevel"));
    factory.Register<Sized<35, 10>>(String("Zone"));
    s.Make();

    // Byte order puts capitals before small letters: Z is 0x5A and b is 0x62, so bevel comes after
    // Zone.
    const std::vector<std::string> expected{"Box", "PushButton", "Text", "Window", "Zone", "bevel"};
    EXPECT_EQ(Texts(s.Combo()->items), expected);
    std::vector<std::string> listed, names;
    for (UI::ExampleWindowItem* item : s.Items()) {
        ASSERT_NE(item, nullptr);
        listed.push_back(item->GetClassName().StdString());
        names.push_back(item->GetName().StdString());
    }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(names.front(), "Example Item Box");
    EXPECT_EQ(s.ComboText(), "Box");
    EXPECT_EQ(s.SelectedItems(), std::vector<std::string>{"Box"});
    EXPECT_EQ(s.List()->GetScrollPosition().y, 0);
}

// The whole registry: one row per class, each example made as a child of its row and cut to
// 100 x 25, the same size a fresh window of the class has, and everything destroyed with the tool.
TEST(WindowMaker, MakesALiveExampleOfEveryRegisteredClass)
{
    MakerScene s;
    const std::vector<String> classes = s.canvas.GetWindowFactory().GetTypeNames();
    // Guards the loop below, which would pass without checking anything on an empty registry.
    ASSERT_GT(classes.size(), 20u);
    s.Make();

    const std::vector<UI::ExampleWindowItem*> items = s.Items();
    ASSERT_EQ(items.size(), classes.size());
    CanvasTest::FakeHost scratchHost;
    // A frame apart from the tool, in which a fresh window of the same class is made; its size is
    // what the example should have before cutting.
    UI::Frame scratch(&s.canvas);
    CanvasTest::AttachFrame(scratch, scratchHost);
    auto* holder = new CanvasTest::TestWindow(&scratch, nullptr, "Holder");
    for (std::size_t i = 0; i < classes.size(); ++i) {
        SCOPED_TRACE(classes[i].StdString());
        UI::ExampleWindowItem* item = items[i];
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetClassName(), classes[i]);
        UI::Window* fresh =
            s.canvas.GetWindowFactory().CreateWindow(classes[i], &scratch, holder, String("Fresh"));
        UI::Window* example = item->GetExampleWindow();
        // A class whose creator yields nothing must give a row without an example, so the two have
        // to be null together.
        ASSERT_EQ(example != nullptr, fresh != nullptr);
        if (!example) {
            EXPECT_EQ(item->Height(), 20);
            continue;
        }
        EXPECT_EQ(example->GetParent(), item);
        EXPECT_EQ(example->GetName().StdString(), "Example Window");
        EXPECT_EQ(example->Width(), std::min(fresh->Width(), 100));
        EXPECT_EQ(example->Height(), std::min(fresh->Height(), 25));
        // Five pixels above and five below the example, but at least 20: a height of 25 gives 35,
        // a height of 6 gives 16 and so 20.
        EXPECT_EQ(item->Height(), std::max(20, example->Height() + 10));
        EXPECT_TRUE(example->GetDesignInterface()->IsCreatedByLayout());
    }
    s.DestroyAid();
    delete holder;
}

TEST(WindowMaker, CutsExamplesAndPlacesThemAtTheRowsRightEdge)
{
    struct Case {
        const char* className;
        int width, height, itemHeight;
    };
    // Tall is made 40 x 300 and loses height: 25 + 10 gives a row of 35. Wide is made 150 x 10 and
    // loses width, and its 10 + 10 is exactly 20. Small stays 12 x 6, and its 6 + 10 = 16 is
    // raised to 20.
    const Case cases[] = {
        {"Tall", 40, 25, 35},
        {"Wide", 100, 10, 20},
        {"Small", 12, 6, 20},
    };
    MakerScene s;
    UI::WindowFactory& factory = s.canvas.GetWindowFactory();
    factory = UI::WindowFactory();
    factory.Register<Sized<40, 300>>(String("Tall"));
    factory.Register<Sized<150, 10>>(String("Wide"));
    factory.Register<Sized<12, 6>>(String("Small"));
    // The explicit creator returns null, so the class is listed although no window of it can come
    // out of this factory.
    factory.Register<NeverMade>(
        String("Nothing"), [](UI::Frame*, UI::Window*, const String&) -> UI::Window* { return nullptr; });
    s.Make();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        UI::ExampleWindowItem* item = s.Item(c.className);
        ASSERT_NE(item, nullptr);
        UI::Window* example = item->GetExampleWindow();
        ASSERT_NE(example, nullptr);
        EXPECT_EQ(example->Width(), c.width);
        EXPECT_EQ(example->Height(), c.height);
        EXPECT_EQ(item->Height(), c.itemHeight);
        auto* label = dynamic_cast<UI::Text*>(item->FindChild(String("Window Type Text")));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetText().StdString(), c.className);
        EXPECT_EQ(label->GetRect().left, 5);
        // The label is 12 pixels high with the recording font and sits centred: (35 - 12) / 2 = 11
        // for Tall, (20 - 12) / 2 = 4 for the other two.
        EXPECT_EQ(label->GetRect().top, (c.itemHeight - 12) / 2);
        // A row of known width shows the placement at the right with its 5 pixel margin: left is
        // 155 for Tall, 95 for Wide and 183 for Small.
        item->SetGeometry(0, 0, 200, item->Height());
        EXPECT_EQ(example->GetRect().left, 200 - c.width - 5);
        EXPECT_EQ(example->GetRect().top, 5);
    }
    UI::ExampleWindowItem* nothing = s.Item("Nothing");
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(nothing->GetExampleWindow(), nullptr);
    EXPECT_EQ(nothing->Height(), 20);
}

TEST(WindowMaker, OpensItsHostWindowAndKeepsItsFrameOutOfDesignMode)
{
    MakerScene s;
    s.Make();
    UI::Frame* frame = s.MakerFrame();
    EXPECT_EQ(frame->GetRootWindow(), s.maker);
    EXPECT_EQ(s.makerHost->GetTitle().StdString(), "Window Maker");
    EXPECT_EQ(s.makerHost->GetMinimumWidth(), 300);
    EXPECT_EQ(s.makerHost->GetMinimumHeight(), 150);
    EXPECT_EQ(s.makerHost->GetClientRect().Width(), 300);
    EXPECT_EQ(s.makerHost->GetClientRect().Height(), 150);
    EXPECT_TRUE(s.makerHost->GetStyle().toolWindow);
    EXPECT_FALSE(s.makerHost->GetStyle().minimizeBox);
    EXPECT_FALSE(s.makerHost->GetStyle().maximizeBox);
    EXPECT_EQ(s.maker->Width(), 300);
    EXPECT_EQ(s.maker->Height(), 150);
    // Ten pixels of margin remain left, right and below: 300 - 20 = 280 wide, and 150 - 105 - 10 =
    // 35 high.
    const Rect list = s.List()->GetRect();
    EXPECT_EQ(list.left, 10);
    EXPECT_EQ(list.top, 105);
    EXPECT_EQ(list.Width(), 280);
    EXPECT_EQ(list.Height(), 35);

    // The switches that put the edited frame into design mode leave this one out.
    EXPECT_TRUE(s.design->IsActive());
    // Reading the switches again and updating gives this frame the same chance to become active as
    // the edited one, so its staying inactive is not just a missed update.
    s.makerDesign->ReadDesignSwitches();
    s.makerDesign->UpdateActive();
    EXPECT_FALSE(s.makerDesign->IsActive());

    const std::vector<UI::Window*> order{s.Combo(), s.NameEdit(), s.CreateButton()};
    EXPECT_EQ(frame->GetTabOrder(), order);
    EXPECT_FALSE(s.CreateButton()->IsEnabled());
}

TEST(WindowMaker, RowsAndComboBoxChooseTheSameClass)
{
    MakerScene s;
    UI::WindowFactory& factory = s.canvas.GetWindowFactory();
    factory = UI::WindowFactory();
    factory.Register<Sized<20, 10>>(String("Box"));
    factory.Register<Sized<21, 10>>(String("PushButton"));
    factory.Register<Sized<22, 10>>(String("Text"));
    factory.Register<Sized<23, 10>>(String("Window"));
    s.Make();
    // At the opening size the list is just 35 pixels high; a height of 300 makes it 300 - 105 - 10
    // = 185, enough for four rows of 20, so the rows clicked and sampled are in view.
    s.makerHost->SetClientSize({300, 300});
    ASSERT_EQ(s.List()->Height(), 185);

    s.ClickMakerWindow(s.Item("Text"), {2, 2});
    EXPECT_EQ(s.ComboText(), "Text");
    EXPECT_EQ(s.SelectedItems(), std::vector<std::string>{"Text"});

    // Indexes count from zero in the sorted list Box, PushButton, Text, Window, so 3 is Window.
    s.Combo()->ChooseItem(3);
    EXPECT_EQ(s.SelectedItems(), std::vector<std::string>{"Window"});

    // The chosen row is drawn grey, the others white.
    auto dc = WidgetTest::DrawInto(s.maker, {300, 300});
    const auto colourAt = [&](UI::Window* w) {
        // One pixel in from the row's corner is clear of the label, which starts 5 pixels in, and
        // of the example at the right.
        const Point p{w->GetFramePosition().x + 1, w->GetFramePosition().y + 1};
        // The buffer is addressed by stride, not width, and the top byte is forced on so that just
        // the colour is compared.
        return dc->GetBuffer()->bits[p.y * dc->GetBuffer()->stride + p.x] | 0xFF000000u;
    };
    EXPECT_EQ(colourAt(s.Item("Window")), 0xFFBBBBBBu);
    EXPECT_EQ(colourAt(s.Item("Box")), 0xFFFFFFFFu);
}

TEST(WindowMaker, CreateIsEnabledOnlyByACommittedName)
{
    MakerScene s;
    s.Make();
    // Setting the text from code is no commit, so the button must not react; CommitName() takes
    // the route of a user's entry.
    s.NameEdit()->SetText(String("Typed by code"));
    EXPECT_FALSE(s.CreateButton()->IsEnabled());
    s.CommitName("Knob");
    EXPECT_TRUE(s.CreateButton()->IsEnabled());
    s.CommitName("");
    EXPECT_FALSE(s.CreateButton()->IsEnabled());
}

TEST(WindowMaker, ParentTextFollowsTheDesignAidSelection)
{
    MakerScene s;
    auto* a = new CanvasTest::TestWindow(&s.target, s.root, "Alpha");
    auto* b = new CanvasTest::TestWindow(&s.target, s.root, "Beta");
    s.Make();
    // The wording tells no selection from too many: both leave the new window without a parent,
    // but the hint in brackets differs.
    EXPECT_EQ(s.ParentText(), "No parent (select a window to use it as a parent)");
    s.aid->SetSelection({a->GetDesignInterface()});
    EXPECT_EQ(s.ParentText(), "Parent: Alpha");
    s.aid->SetSelection({a->GetDesignInterface(), b->GetDesignInterface()});
    EXPECT_EQ(s.ParentText(), "No parent (select one window to use it as a parent)");
    s.aid->SetSelection({});
    EXPECT_EQ(s.ParentText(), "No parent (select a window to use it as a parent)");
}

// Create arms the edited frame's design mode; the next click there makes the window at the press
// point, under the one selected window or, with two selected, at the top of the frame.
TEST(WindowMaker, PlacesTheNewWindowAtTheNextClickInTheEditedFrame)
{
    struct Case {
        bool twoSelected;
        Point press;
        Point expectedAt;
    };
    // The same press gives two positions: under Panel, whose corner is at (100, 60), (130, 80)
    // becomes (30, 20); with two selected there is no parent and the point stays in frame
    // coordinates.
    for (const Case c : {Case{false, {130, 80}, {30, 20}}, Case{true, {130, 80}, {130, 80}}}) {
        SCOPED_TRACE(c.twoSelected ? "two selected" : "one selected");
        MakerScene s;
        s.canvas.GetWindowFactory().Register<Sized<40, 20>>(String("Widget"));
        auto* parent =
            new CanvasTest::TestWindow(&s.target, s.root, "Panel", Rect{100, 299, 60, 199}, 0xFF404040u);
        auto* other = new CanvasTest::TestWindow(&s.target, s.root, "Other", Rect{0, 9, 0, 9}, 0xFF404040u);
        s.Make();
        // Selected in design mode rather than in the aid; the assertion after it checks that the
        // selection has arrived there, since the tool takes its parent from the aid.
        s.design->SetSelection(
            c.twoSelected ? UI::Design::WindowList{parent->GetDesignInterface(), other->GetDesignInterface()}
                          : UI::Design::WindowList{parent->GetDesignInterface()});
        ASSERT_EQ(s.aid->GetSelection().size(), c.twoSelected ? 2u : 1u);
        ASSERT_TRUE(s.Combo()->SelectItemByText(String("Widget")));
        s.CommitName("Fresh");
        s.ClickMakerWindow(s.CreateButton(), {50, 10});

        EXPECT_EQ(s.ParentText(), "Click to place the new Widget 'Fresh'");
        EXPECT_EQ(s.Status(), "Click to place the new Widget 'Fresh'");
        // The controls are locked while the placement is armed, so class and name cannot change
        // between the press on Create and the click that places the window.
        EXPECT_FALSE(s.Combo()->IsEnabled());
        EXPECT_FALSE(s.NameEdit()->IsEnabled());
        EXPECT_FALSE(s.CreateButton()->IsEnabled());

        s.ClickInTarget(c.press);
        // Where the window is found tells its parent: under Panel in one case, at the top of the
        // frame in the other.
        UI::Window* made =
            c.twoSelected ? s.target.FindTopLevelWindow(String("Fresh")) : parent->FindChild(String("Fresh"));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(typeid(*made), typeid(Sized<40, 20>));
        EXPECT_EQ(made->GetRect().left, c.expectedAt.x);
        EXPECT_EQ(made->GetRect().top, c.expectedAt.y);
        // The new window becomes the selection, which is why the tool then offers it as the next
        // parent.
        EXPECT_EQ(s.aid->GetSelection(), (UI::DesignAid::Selection{made->GetDesignInterface()}));

        EXPECT_TRUE(s.Idle());
        EXPECT_TRUE(s.NameEdit()->GetText().IsEmpty());
        EXPECT_FALSE(s.CreateButton()->IsEnabled());
        EXPECT_EQ(s.ParentText(), "Parent: Fresh");
        EXPECT_FALSE(s.design->IsPromptActive());
    }
}

TEST(WindowMaker, CancellingInTheEditedFrameAbandonsTheRequest)
{
    MakerScene s;
    s.canvas.GetWindowFactory().Register<Sized<40, 20>>(String("Widget"));
    s.Make();
    s.aid->SetLiveDesignFrame(&s.target);
    s.CommitName("Fresh");
    s.ClickMakerWindow(s.CreateButton(), {50, 10});
    ASSERT_FALSE(s.Idle());
    const std::size_t before = s.root->GetChildren().size();
    const std::size_t topBefore = s.target.GetTopLevelWindows().size();

    // A right press cancels; the left click after it shows that design mode has dropped the
    // placement too, not just the tool.
    s.target.HandleMouseMessage(UI::RightMouseDown, {50, 50}, 0, 0.0f, 0.0f);
    EXPECT_TRUE(s.Idle());
    EXPECT_TRUE(s.NameEdit()->GetText().IsEmpty());
    EXPECT_FALSE(s.CreateButton()->IsEnabled());
    s.ClickInTarget({50, 50});
    EXPECT_EQ(s.root->GetChildren().size(), before);
    EXPECT_EQ(s.target.GetTopLevelWindows().size(), topBefore);
}

// The edited frame closes while one of its windows is the parent and a placement is armed: the
// tool forgets that parent, returns to idle and places into the next edited frame.
TEST(WindowMaker, AnEditedFrameThatClosesTakesTheParentAndTheRequestAlong)
{
    MakerScene s;
    s.canvas.GetWindowFactory().Register<Sized<40, 20>>(String("Widget"));
    s.Make();
    CanvasTest::FakeHost closingHost;
    auto closing = std::make_unique<UI::Frame>(&s.canvas);
    CanvasTest::AttachFrame(*closing, closingHost);
    // Design mode is made with the frame, so it goes first too.
    auto* closingDesign = dynamic_cast<UI::Design*>(closing->GetDesignObserver());
    ASSERT_NE(closingDesign, nullptr);
    closingDesign->UpdateActive();
    auto* panel =
        new CanvasTest::TestWindow(closing.get(), nullptr, "Doomed", Rect{0, 99, 0, 99}, 0xFF404040u);
    // The newly active frame has become the aid's target, so the request goes there and not to the
    // scene's own frame.
    ASSERT_EQ(s.aid->GetTargetFrame(), closing.get());
    closingDesign->SetSelection({panel->GetDesignInterface()});
    ASSERT_EQ(s.ParentText(), "Parent: Doomed");
    ASSERT_TRUE(s.Combo()->SelectItemByText(String("Widget")));
    s.CommitName("Fresh");
    s.ClickMakerWindow(s.CreateButton(), {50, 10});
    ASSERT_FALSE(s.Idle());

    // From here closingDesign and panel point to destroyed objects, so the checks that follow read
    // the tool alone.
    closing.reset();
    EXPECT_TRUE(s.Idle());
    EXPECT_EQ(s.ParentText(), "No parent (select a window to use it as a parent)");

    s.aid->SetLiveDesignFrame(&s.target);
    s.CommitName("Fresh");
    s.ClickMakerWindow(s.CreateButton(), {50, 10});
    // With nothing selected the window goes to the top of the frame, so its position equals the
    // click.
    s.ClickInTarget({70, 40});
    UI::Window* made = s.target.FindTopLevelWindow(String("Fresh"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRect().left, 70);
    EXPECT_EQ(made->GetRect().top, 40);
}

TEST(WindowMaker, CreateWithoutAnEditedFrameChangesNothing)
{
    MakerScene s;
    s.Make();
    // Takes the target away after the tool is open; Create then has nowhere to place a window, and
    // the committed name stays, which keeps the button enabled.
    s.aid->SetLiveDesignFrame(nullptr);
    s.CommitName("Fresh");
    const std::string before = s.ParentText();
    s.ClickMakerWindow(s.CreateButton(), {50, 10});
    EXPECT_EQ(s.ParentText(), before);
    EXPECT_TRUE(s.Idle());
    EXPECT_TRUE(s.CreateButton()->IsEnabled());
    EXPECT_FALSE(s.design->IsPromptActive());
}

TEST(WindowMaker, SaysSoWhenNoClassIsRegistered)
{
    MakerScene s;
    s.canvas.GetWindowFactory() = UI::WindowFactory();
    s.Make();
    EXPECT_TRUE(s.Combo()->items.empty());
    EXPECT_FALSE(s.Combo()->selection.valid);
    EXPECT_TRUE(s.Items().empty());
    EXPECT_EQ(s.ParentText(), "No window factory classes have been registered.");
    EXPECT_EQ(s.Child<UI::Text>("Parent Text")->GetValue<String>(String("ToolTip")).value.StdString(),
              "To create windows dynamically, you must register their classes with the window factory.\n"
              "See Canvas/UI/WindowFactoryRegistration for an example of how to do this.");
    EXPECT_FALSE(s.NameEdit()->IsEnabled());
    EXPECT_FALSE(s.CreateButton()->IsEnabled());
}

} // namespace
