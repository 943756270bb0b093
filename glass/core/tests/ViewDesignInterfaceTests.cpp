/*
 * Checks the adaptor through which the canvas side, with its designer, layout writer and layout
 * reader, sees a Glass view. DI takes the adaptor from a view's backing view, and the tests hold
 * its answers against the state of the view behind it. What it says about placement depends on the
 * parent: a container with flex layout on or off, a plain canvas window, or none. Later tests
 * drive it from outside, by mouse messages to a live design and by a layout file written and read
 * back.
 */
#include "XqBase/common/ConfigFileImpl.h"
#include "canvas/core/Frame.h"
#include "canvas/design/Design.h"
#include "canvas/core/WindowFactory.h"
#include "canvas/layout/LayoutFile.h"
#include "controller/Properties/PropertySerializer.h"
#include "glass/core/HostingView.h"
#include "glass/core/Pane.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/ViewDesignInterface.h"
#include "tools/testsupport/IsolatedRegistry.h"
#include "tools/testsupport/TempFolder.h"

#include "GlassScene.h"
#include <gtest/gtest.h>

namespace {

using namespace GlassTest;
using Vuzizi::DesignInterface;

DesignInterface& DI(const Glass::View& view)
{
    return *view.GetBackingView()->GetDesignInterface();
}

// The defaulted comparison goes member by member, so one expectation covers seven answers. The
// braced values below rely on the member order, and a new member has to go into Read at the same
// place.
struct Flags {
    bool x, y, width, height;
    bool position, widthFixed, heightFixed;
    friend bool operator==(const Flags&, const Flags&) = default;
};

Flags Read(DesignInterface& d)
{
    return {d.ShouldSaveXPosition(), d.ShouldSaveYPosition(), d.ShouldSaveWidth(), d.ShouldSaveHeight(),
            d.IsPositionFixed(),     d.IsWidthFixed(),        d.IsHeightFixed()};
}

// Four parents, four answers. Under flex layout nothing is saved and everything is fixed; with
// flex off it is the other way round; a view without a parent answers as under flex; under a plain
// canvas window nothing is saved, yet nothing is fixed either.
TEST(ViewDesignInterface, SaveAndFixedFlagsFollowTheParentsKind)
{
    Scene scene;
    auto flexOn = Glass::View::Make<Glass::Pane>(R(0, 0, 100, 100));
    auto flexOff = Glass::View::Make<Glass::Pane>(R(0, 0, 100, 100));
    flexOff->SetFlexEnabled(false);
    auto inFlex = Glass::View::Make<Glass::Pane>(R(0, 0, 10, 10));
    auto placed = Glass::View::Make<Glass::Pane>(R(0, 0, 10, 10));
    auto root = Glass::View::Make<Glass::Pane>(R(0, 0, 10, 10));
    auto onCanvas = Glass::View::Make<Glass::Pane>(R(0, 0, 10, 10));
    flexOn->AddChild(inFlex);
    flexOff->AddChild(placed);
    // This window is declared after onCanvas and so destroyed before it. The parent is therefore
    // set back to null below, or the backing view could be left with a pointer to a dead window.
    Vuzizi::PlainWindow canvasParent(nullptr, nullptr, "plain");
    onCanvas->GetBackingView()->SetParent(&canvasParent);

    EXPECT_EQ(DI(*flexOn).GetChildLayoutMode(), 1u);
    EXPECT_EQ(DI(*flexOff).GetChildLayoutMode(), 0u);
    const Flags none{false, false, false, false, true, true, true};
    EXPECT_EQ(Read(DI(*inFlex)), none);
    EXPECT_EQ(Read(DI(*placed)), (Flags{true, true, true, true, false, false, false}));
    EXPECT_EQ(Read(DI(*root)), none);
    EXPECT_EQ(Read(DI(*onCanvas)), (Flags{false, false, false, false, false, false, false}));
    onCanvas->GetBackingView()->SetParent(nullptr);

    // The switch goes through the design interface too.
    DI(*flexOff).SetChildLayoutMode(1);
    EXPECT_TRUE(flexOff->IsFlexEnabled());
    EXPECT_EQ(Read(DI(*placed)), none);
}

// The save mode follows the state of the view: 4 without an identifier, 0 for the child once it is
// named, 2 once it has a layout key, which outranks the identifier. The named parent, which has a
// child and no parent itself, gives 3.
TEST(ViewDesignInterface, SaveModesIdentityAndDisplayNames)
{
    auto parent = Glass::View::Make<Glass::Pane>(R(0, 0, 100, 100));
    auto child = Glass::View::Make<Glass::Pane>(R(0, 0, 10, 10));
    parent->AddChild(child);
    EXPECT_EQ(DI(*child).GetDynamicLayout(), 4);
    child->SetIdentifier("Meter");
    EXPECT_EQ(DI(*child).GetDynamicLayout(), 0);
    parent->SetIdentifier("Footer");
    EXPECT_EQ(DI(*parent).GetDynamicLayout(), 3);
    DI(*child).SetLayoutKey("MeterLayout");
    EXPECT_EQ(child->GetBackingView()->GetLayoutKey(), XqCore::Private::String("MeterLayout"));
    EXPECT_EQ(DI(*child).GetDynamicLayout(), 2);
    // Glass views keep no save mode of their own.
    DI(*child).SetDynamicLayout(1);
    EXPECT_EQ(DI(*child).GetDynamicLayout(), 2);
    EXPECT_TRUE(DI(*child).IsSavedInLayout());

    EXPECT_EQ(DI(*child).GetIdentifier(), XqCore::Private::String("Meter"));
    EXPECT_EQ(DI(*child).GetObject(), child.get());
    EXPECT_EQ(DI(*child).GetObjectType(), typeid(Glass::Pane));
    EXPECT_EQ(DI(*child).GetPropertyHolder(), child->GetPropertyHolder());
    EXPECT_TRUE(DI(*child).ShouldSaveProperties());
    auto plain = Glass::View::Make<Glass::View>(R(0, 0, 1, 1));
    EXPECT_EQ(DI(*plain).GetPropertyHolder(), nullptr);
    EXPECT_FALSE(DI(*plain).ShouldSaveProperties());
    EXPECT_FALSE(DI(*child).IsAtomicControl());
    EXPECT_FALSE(DI(*child).IsExcludedFromLayout());

    // The class name is the fallback when both texts are empty. Both are set anew in each round,
    // so no row depends on the one before.
    const struct {
        const char *identifier, *name, *shown;
    } names[] = {{"", "", "Glass::Pane"},
                 {"Meter", "", "Meter"},
                 {"", "peak", "'peak'"},
                 {"Meter", "peak", "Meter 'peak'"}};
    for (const auto& n : names) {
        child->SetIdentifier(n.identifier);
        child->SetDebugName(n.name);
        EXPECT_EQ(DI(*child).GetDisplayName(), XqCore::Private::String(n.shown));
    }
}

TEST(ViewDesignInterface, GeometryPlacementAndRemoval)
{
    auto root = Glass::View::Make<Glass::Pane>(R(3, 4, 100, 100));
    root->SetFlexEnabled(false);
    auto box = Glass::View::Make<Glass::Pane>(R(10.5f, 20.4f, 30, 9.2f));
    box->SetFlexEnabled(false);
    auto inner = Glass::View::Make<Glass::Pane>(R(1.5f, -2.5f, 4, 4));
    root->AddChild(box);
    box->AddChild(inner);
    // Canvas rects run left, right, top, bottom, and right and bottom are the last pixels inside.
    // The box spans 10.5 to 40.5 across and 20.4 to 29.6 down, so it touches pixels 10 to 40 and
    // 20 to 29.
    EXPECT_EQ(DI(*box).GetRect(), (UI::Rect{10, 40, 20, 29}));
    // 12 and 17.9 from the root, the root's own origin not counted.
    EXPECT_EQ(DI(*inner).GetFramePosition(), (UI::Point{12, 18}));
    // The way back adds the last pixel again: 54 - 5 + 1 gives width 50 and 25 - 6 + 1 gives
    // height 20.
    DI(*box).SetRect({5, 54, 6, 25});
    EXPECT_EQ(box->GetFrame(), R(5, 6, 50, 20));
    // The root has no parent: nothing moves it.
    DI(*root).SetRect({0, 9, 0, 9});
    EXPECT_EQ(root->GetFrame(), R(3, 4, 100, 100));

    // Another Glass view's adaptor is appended; removal takes the view out of its parent.
    auto other = Glass::View::Make<Glass::Pane>(R(0, 0, 1, 1));
    DI(*box).AdoptChild(&DI(*other));
    EXPECT_EQ(box->GetChildren(), (std::vector<std::shared_ptr<Glass::View>>{inner, other}));
    // The test's own shared pointer keeps the view alive through this call, so it can still be
    // asked for its parent afterwards.
    DI(*other).DeleteObject();
    EXPECT_TRUE(other->GetParent().expired());
    EXPECT_EQ(DI(*box).GetChildren().size(), 1u);
    EXPECT_EQ(DI(*inner).GetParent(), &DI(*box));
}

// The live design mode moves a pane by a drag only inside a container with flex layout off; a pane
// that flexbox places stays where it is, until its container's flex layout is turned off.
TEST(ViewDesignInterface, LiveDesignMovesAPaneOnlyInAFlexOffContainer)
{
    XqTest::IsolatedRegistryRoots();
    XqCore::Private::ConfigFileImpl(XqCore::Private::String("SOFTWARE/Korvane"))
        .SetBool(XqCore::Private::String("RuntimeDesignEnable"), true);
    Scene scene;
    const std::shared_ptr<Glass::View> root = scene.window->GetRootView();
    // With flex off the root leaves both containers at the frames given below; otherwise the
    // layout pass would place them and the pointer positions used later could miss.
    root->SetFlexEnabled(false);
    auto flexOn = Glass::View::Make<Glass::Pane>(R(0, 0, 400, 400));
    auto flexOff = Glass::View::Make<Glass::Pane>(R(500, 0, 400, 400));
    flexOff->SetFlexEnabled(false);
    auto inFlex = Glass::View::Make<Glass::Pane>(R(0, 0, 10, 10));
    inFlex->GetFlex().SetWidth(200);
    inFlex->GetFlex().SetHeight(100);
    inFlex->GetFlex().SetMargin(Glass::FlexEdge::All, 50);
    auto placed = Glass::View::Make<Glass::Pane>(R(20, 30, 100, 50));
    flexOn->AddChild(inFlex);
    flexOff->AddChild(placed);
    root->AddChild(flexOn);
    root->AddChild(flexOff);
    scene.frame.LayoutGlassViewsIfNeeded();
    ASSERT_EQ(inFlex->GetFrame(), R(50, 50, 200, 100));

    auto* design = new UI::Design(&scene.frame, nullptr, XqCore::Private::String("Design"));
    scene.canvas.SetDesignSwitch(true);
    // This comes after the switch, and the ASSERT below guards the rest: with an inactive design,
    // the check that inFlex stays put would pass for the wrong reason.
    design->UpdateActive();
    ASSERT_TRUE(design->IsActive());
    // A click selects what is under the pointer; a drag from inside it (away from the resize
    // handles) moves the selection.
    const auto drag = [design](UI::Point from, UI::Point to) {
        // The first press and release only select. The second press at the same point starts the
        // drag, and the move carries the selection by the difference between to and from.
        design->handleMouseMessage(UI::LeftMouseDown, from, 0, 0);
        design->handleMouseMessage(UI::LeftMouseUp, from, 0, 0);
        design->handleMouseMessage(UI::LeftMouseDown, from, 0, 0);
        design->handleMouseMessage(UI::MouseMove, to, 0, 0);
        design->handleMouseMessage(UI::LeftMouseUp, to, 0, 0);
    };

    // The pane covers x 520 to 620 and y 30 to 80 in the frame, since its container begins at x
    // 500. The drag adds (30, 40), which takes its own frame from (20, 30) to (50, 70).
    drag({560, 50}, {590, 90});
    EXPECT_EQ(design->GetSelection(), (UI::Design::WindowList{&DI(*placed)}));
    EXPECT_EQ(placed->GetFrame(), R(50, 70, 100, 50));
    scene.frame.LayoutGlassViewsIfNeeded();
    EXPECT_EQ(placed->GetFrame(), R(50, 70, 100, 50));

    // The pane can be selected, but its frame is unchanged even before the next layout pass. So
    // the move itself is refused; it is not flexbox that puts the pane back.
    drag({150, 100}, {180, 140});
    EXPECT_EQ(design->GetSelection(), (UI::Design::WindowList{&DI(*inFlex)}));
    EXPECT_EQ(inFlex->GetFrame(), R(50, 50, 200, 100));
    scene.frame.LayoutGlassViewsIfNeeded();
    EXPECT_EQ(inFlex->GetFrame(), R(50, 50, 200, 100));

    flexOn->SetFlexEnabled(false);
    drag({150, 100}, {180, 140});
    EXPECT_EQ(inFlex->GetFrame(), R(80, 90, 200, 100));
}

// Two sources meet here: save mode, save switches and fixed flags are those of the window, but
// under a parent with flex layout on, the view reports its placement as fixed and unsaved whatever
// the window says.
TEST(ViewDesignInterface, AHostedWindowAnswersAsTheWindowExceptForPlacement)
{
    Scene scene;
    auto hosted = Vuzizi::MakeView<UI::Window>(&scene.canvas);
    DesignInterface& d = DI(*hosted);
    ASSERT_NE(dynamic_cast<Vuzizi::internal::ViewDesignInterface*>(&d), nullptr);
    UI::Window& window = hosted->GetHostedWindow();
    // Without an identifier the window's stored save mode.
    window.SetDynamicLayout(1);
    EXPECT_EQ(d.GetDynamicLayout(), 1);
    d.SetDynamicLayout(3);
    EXPECT_EQ(window.GetDynamicLayout(), 3);
    d.SetLayoutKey("Hosted");
    EXPECT_EQ(window.GetDynamicLayout(), 2);

    auto flexParent = Glass::View::Make<Glass::Pane>(R(0, 0, 100, 100));
    flexParent->AddChild(hosted);
    EXPECT_EQ(Read(d), (Flags{false, false, false, false, true, true, true}));
    flexParent->SetFlexEnabled(false);
    // The window's own save switches and fixed flags.
    window.SetFixedWidthFlag(true);
    EXPECT_FALSE(d.IsPositionFixed());
    EXPECT_TRUE(d.IsWidthFixed());
    EXPECT_FALSE(d.IsHeightFixed());
    // Both values are written, so the test does not depend on the switch's starting value, and a
    // constant answer would fail one of the rounds.
    for (const bool save : {true, false}) {
        window.Util::PropertyHolder::SetValue<bool>("SaveXPosition", save);
        EXPECT_EQ(d.ShouldSaveXPosition(), save);
    }
}

// The layout writer saves nested panes with their properties; the reader makes the same tree.
TEST(ViewDesignInterface, NestedPanesSurviveTheLayoutWriterAndReader)
{
    Scene scene;
    Glass::Private::GlobalPropertyData::RegisterAllTypes(scene.canvas.GetPropertySerializer());
    scene.canvas.GetWindowFactory().RegisterImpl(
        "Glass::Pane",
        [](UI::Frame*, DesignInterface* parent, const XqCore::Private::String& name) -> DesignInterface* {
            auto* glassParent = dynamic_cast<Glass::ViewDesignInterface*>(parent);
            if (!glassParent)
                return nullptr;
            auto pane = Glass::View::Make<Glass::Pane>(R(0, 0, 0, 0));
            pane->SetIdentifier(name.StdString());
            // After this the parent's child list shares ownership, so the adaptor returned as a
            // raw pointer stays valid when the local shared pointer goes.
            glassParent->GetView()->AddChild(pane);
            return &DI(*pane);
        },
        typeid(Glass::Pane));

    // Builds the saving and the loading root alike, so that their first lines in shape are equal.
    // Flex off matters: under a flex container the children's position and size would not be
    // saved.
    const auto makeRoot = [&scene] {
        auto root = Glass::View::Make<Glass::Pane>(R(0, 0, 300, 200));
        root->SetIdentifier("Root");
        root->SetFlexEnabled(false);
        scene.window->GetRootView()->AddChild(root);
        return root;
    };
    auto saved = makeRoot();
    // Values as a layout file or the design tools give them: from their text.
    const auto set = [&scene](Glass::Pane& pane, const char* name, const char* type, const char* text) {
        // A result equal to a default-made notification counts as a refused value. ASSERT leaves
        // only this lambda, so a failure is recorded while the test runs on.
        ASSERT_TRUE(scene.canvas.GetPropertySerializer().DeserializeProperty(*pane.GetPropertyHolder(), name,
                                                                             type, text) !=
                    Util::PropertySerializer::PendingChangeNotification())
            << name;
    };
    const auto child = [&set](Glass::View& parent, const char* name, bool flex) {
        auto pane = Glass::View::Make<Glass::Pane>(R(10, 20, 30, 40));
        pane->SetIdentifier(name);
        set(*pane, "FlexEnabled", "Bool", flex ? "true" : "false");
        DI(*pane).SetCreatedByLayout(true);
        parent.AddChild(pane);
        return pane;
    };
    auto card = child(*saved, "Card", false);
    auto bar = child(*card, "Bar", true);
    auto badge = child(*card, "Badge", true);
    set(*bar, "BackgroundColor", "Optional: Glass::ColorOrGradient", "FF0000");
    set(*badge, "BorderWidth", "Float", "3.5");
    set(*card, "AX Name", "Optional: std::string", "Card");
    ASSERT_FALSE(card->IsFlexEnabled());

    XqTest::TempFolder folder;
    ASSERT_TRUE(UI::LayoutFile::Save(FolderPath(folder.Path().c_str()), "panes.layout", &scene.frame,
                                     &DI(*saved), UI::LayoutSaveOptions{}));
    auto loaded = makeRoot();
    UI::LayoutFile::Diagnostics diagnostics;
    ASSERT_TRUE(UI::LayoutFile::ReadFile(folder.Join("panes.layout").c_str(), &scene.frame, &DI(*loaded),
                                         &diagnostics));
    EXPECT_TRUE(diagnostics.empty()) << diagnostics.front().StdString();

    // Same identifiers in the same order, the same properties.
    const auto shape = [](const std::shared_ptr<Glass::View>& top) {
        // One line per view, then one per property indented by two spaces, such as "Badge flex"
        // followed by "  BorderWidth Float=3.5". Frames are not part of it, which is why the
        // card's frame is checked on its own at the end.
        std::vector<std::string> seen;
        Glass::VisitHierarchy(top, [&seen](const std::shared_ptr<Glass::View>& v) {
            auto* pane = dynamic_cast<Glass::Pane*>(v.get());
            seen.push_back(v->GetIdentifier() + " " + (v->IsFlexEnabled() ? "flex" : "placed"));
            if (pane) {
                std::vector<Util::PropertySerializer::SerializedProperty> list;
                Util::PropertySerializer serializer;
                Glass::Private::GlobalPropertyData::RegisterAllTypes(serializer);
                serializer.SerializeProperties(*pane->GetPropertyHolder(), list);
                for (const auto& p : list)
                    seen.push_back("  " + std::get<0>(p).StdString() + " " + std::get<1>(p).StdString() +
                                   "=" + std::get<2>(p).StdString());
            }
        });
        return seen;
    };
    // Two trees that had both lost their properties would compare equal, so three known lines are
    // looked for in the saved tree first.
    const std::vector<std::string> written = shape(saved);
    for (const char* line :
         {"Card placed", "  BorderWidth Float=3.5", "  AX Name Optional: std::string=Card"})
        EXPECT_NE(std::find(written.begin(), written.end(), line), written.end()) << line;
    EXPECT_EQ(shape(loaded), written);
    // A view in a flex-off container keeps its written place.
    auto* loadedCard = Glass::FindDescendantWithIdentifier<Glass::Pane>(loaded, "Card");
    ASSERT_NE(loadedCard, nullptr);
    EXPECT_EQ(loadedCard->GetFrame(), R(10, 20, 30, 40));
}

} // namespace
