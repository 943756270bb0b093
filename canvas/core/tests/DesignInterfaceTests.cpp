/*
 * Tests the design interface through which layout code inspects and edits a window. Calls on the
 * interface are checked against the window behind it, and the other way round, as both share one
 * state. The last test follows a layout reload, which first deletes the windows made by a layout
 * and then loads again if the window has a layout key.
 */
#include "canvas/core/tests/FakeLayoutLoader.h"
#include "canvas/core/tests/WindowFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace CanvasTest;
using UI::Frame;
using UI::Window;
using XqCore::Private::String;

// Inheriting the marker type is all it takes to be reported as an atomic control.
struct Knob : TestWindow, UI::AtomicControl {
    using TestWindow::TestWindow;
};
// Gets the marker only through its base, so the check has to work for indirect inheritance too.
struct DerivedKnob : Knob {
    using Knob::Knob;
};
struct Dialog : TestWindow, UI::ExcludedFromLayout {
    using TestWindow::TestWindow;
};

TEST(DesignInterface, SpeaksForItsWindow)
{
    Scene s;
    auto* root = new TestWindow(&s.frame, nullptr, "root");
    auto* w = new TestWindow(&s.frame, root, "Gain");
    Vuzizi::DesignInterface& d = *w->GetDesignInterface();

    EXPECT_EQ(d.GetPropertyHolder(), static_cast<Util::PropertyHolder*>(w));
    EXPECT_EQ(d.GetObject(), static_cast<void*>(w));
    EXPECT_EQ(d.GetObjectType(), typeid(TestWindow));
    EXPECT_EQ(d.GetDisplayName().StdString(), "Gain");
    EXPECT_EQ(d.GetIdentifier().StdString(), "Gain");
    EXPECT_EQ(d.GetParent(), root->GetDesignInterface());
    EXPECT_EQ(root->GetDesignInterface()->GetChildren(), std::vector<Vuzizi::DesignInterface*>{&d});
    EXPECT_EQ(d.GetFrame(), &s.frame);
    EXPECT_EQ(d.GetChildLayoutMode(), 2u);
    EXPECT_FALSE(d.IsPositionFixed());

    EXPECT_TRUE(d.ShouldSaveWidth());
    w->Util::PropertyHolder::SetValue<bool>("SaveHeight", false);
    EXPECT_FALSE(d.ShouldSaveHeight());
    // A non-bool value where a bool is expected reads as false.
    auto* odd = new TestWindow(&s.frame, root, "odd");
    // Writes straight into the stored value to put a string where a bool belongs.
    odd->FindProperty("SaveWidth")->second.value = boost::any(String("yes"));
    EXPECT_FALSE(odd->GetDesignInterface()->ShouldSaveWidth());

    d.SetRect({10, 29, 5, 14});
    EXPECT_EQ(w->GetRect(), (Rect{10, 29, 5, 14}));
    EXPECT_EQ(d.GetFramePosition(), (Point{10, 5}));
    d.SetLayoutRect({0, 7, 0, 3});
    w->RestoreLayoutSize();
    // Only the size comes from the layout rectangle, 8 by 4; the position stays, giving 10 to 17
    // and 5 to 8.
    EXPECT_EQ(w->GetRect(), (Rect{10, 17, 5, 8}));
    w->SetFixedWidth(8);
    EXPECT_TRUE(d.IsWidthFixed());
    EXPECT_FALSE(d.IsHeightFixed());

    d.SetVisible(false);
    EXPECT_FALSE(w->IsVisible());
    root->Hide();
    d.SetVisible(true);
    // The root is hidden at this point, so this reports the window's own setting, not whether it
    // can be seen on screen.
    EXPECT_TRUE(d.IsVisible());
    d.SetHiddenInLayout(true);
    EXPECT_TRUE(d.IsHiddenInLayout());
    EXPECT_TRUE(d.IsVisible());

    d.SetDynamicLayout(4);
    EXPECT_EQ(w->GetDynamicLayout(), 4);
    EXPECT_EQ(d.GetLayoutKey(), std::nullopt);
    d.SetLayoutKey("band");
    EXPECT_EQ(d.GetLayoutKey()->StdString(), "band");
}

TEST(DesignInterface, KindsOfWindows)
{
    Scene s;
    auto* plain = new TestWindow(&s.frame, nullptr, "plain");
    auto* knob = new DerivedKnob(&s.frame, nullptr, "knob");
    auto* dialog = new Dialog(&s.frame, nullptr, "dialog");
    EXPECT_FALSE(plain->GetDesignInterface()->IsAtomicControl());
    EXPECT_TRUE(knob->GetDesignInterface()->IsAtomicControl());
    EXPECT_FALSE(plain->GetDesignInterface()->IsExcludedFromLayout());
    EXPECT_TRUE(dialog->GetDesignInterface()->IsExcludedFromLayout());
}

TEST(DesignInterface, AdoptReloadSaveAndDelete)
{
    Scene s;
    // Records the load requests in its calls list, so the test can tell a reload that loads from
    // one that only deletes.
    FakeLayoutLoader layouts;
    auto* root = new TestWindow(&s.frame, nullptr, "root");
    auto* other = new TestWindow(&s.frame, nullptr, "other");
    Vuzizi::DesignInterface& d = *root->GetDesignInterface();

    d.AdoptChild(other->GetDesignInterface());
    EXPECT_EQ(other->GetParent(), root);
    // An interface with no window behind it. Adopting it must leave the child list unchanged.
    struct Foreign : UI::WindowDesignInterface {
        Foreign() : UI::WindowDesignInterface(nullptr) {}
        bool IsPositionFixed() override { return true; }
    } foreign;
    d.AdoptChild(&foreign);
    EXPECT_EQ(root->GetChildren().size(), 1u);

    // Layout-created windows go at any depth; code-made ones stay with their own children.
    auto* fromLayout = new TestWindow(&s.frame, root, "fromLayout");
    new TestWindow(&s.frame, fromLayout, "inside");
    auto* deep = new TestWindow(&s.frame, other, "deep");
    deep->GetDesignInterface()->SetCreatedByLayout(true);
    fromLayout->SetCreatedByLayout(true);
    auto* kept = new TestWindow(&s.frame, other, "kept");
    d.ReloadLayout();
    // "fromLayout" goes and takes the unmarked "inside" with it. "deep" goes although its parent
    // "other" was made by code, while "kept" stays.
    EXPECT_EQ(root->GetChildren(), std::vector<Window*>{other});
    EXPECT_EQ(other->GetChildren(), std::vector<Window*>{kept});
    // Without a layout key the reload stops after deleting.
    EXPECT_TRUE(layouts.calls.empty());
    d.SetLayoutKey("main");
    d.ReloadLayout();
    // The key "main" becomes the file name within the layout path.
    EXPECT_EQ(layouts.calls, std::vector<std::string>{"general |UI/Layout/main.layout"});

    // Destroys the window itself, so neither "kept" nor its interface may be used afterwards.
    kept->GetDesignInterface()->DeleteObject();
    EXPECT_TRUE(other->GetChildren().empty());
}

} // namespace
