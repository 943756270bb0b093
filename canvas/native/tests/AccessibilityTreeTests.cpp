#include "canvas/native/tests/AccessibilityFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace NativeTest;
using UI::Native::AccessibilityServer;
using Kind = AccessibleWidgetKind;

namespace {

// The tree as text: each server's window name with its children in brackets.
std::string Shape(AccessibilityServer* s)
{
    std::string out = !s->IsConnected() ? "gone" : s->GetWindow() ? s->GetWindow()->GetName().StdString() : "root";
    if (!s->GetChildServers().empty()) {
        out += "[";
        for (const auto& c : s->GetChildServers())
            out += Shape(c.get()) + (&c == &s->GetChildServers().back() ? "" : " ");
        out += "]";
    }
    return out;
}

} // namespace

TEST_F(AccessibilityTest, TreeHoldsControlsAndTheContainersOnTheirWay)
{
    auto* panel = new Pane(frame, nullptr, "panel");
    new Widget(frame, panel, "Ok Button", Kind::PushButton);
    auto* group = new Pane(frame, panel, "group");
    new Widget(frame, group, "Level Label", Kind::Text);
    auto* empty = new Pane(frame, panel, "empty");
    new Pane(frame, empty, "nested");
    // A control's children stay out of the tree, controls or not.
    auto* combo = new Widget(frame, nullptr, "Mode ComboBox", Kind::ComboBox);
    new Widget(frame, combo, "inner", Kind::PushButton);
    auto* bridgePane = new Bridge(frame, nullptr, "bridge pane");
    bridgePane->role = UI::AccessibilityRole::Pane;
    new Widget(frame, bridgePane, "inside", Kind::Edit);

    auto* root = Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Shape(root), "root[panel[Ok Button group[Level Label]] Mode ComboBox bridge pane[inside]]");

    // Unique ids: negative, distinct, clear of the reserved ones; the root is 0.
    std::set<std::int32_t> ids;
    std::function<void(AccessibilityServer*)> walk = [&](AccessibilityServer* s) {
        for (const auto& c : s->GetChildServers()) {
            const std::int32_t id = root->GetChildId(c->GetWindow());
            EXPECT_LT(id, 0);
            EXPECT_TRUE(id > -13 || id < -16) << id;
            EXPECT_EQ(root->FindServerByChildId(AccessibleVariant::Id(id)), c.get());
            ids.insert(id);
            walk(c.get());
        }
    };
    walk(root);
    EXPECT_EQ(ids.size(), 7u);
    EXPECT_EQ(root->GetChildId(nullptr), 0);
    EXPECT_EQ(root->FindServerByChildId(AccessibleVariant::Id(0)), nullptr);
    EXPECT_EQ(root->FindServerByChildId(AccessibleVariant::OtherType()), nullptr);
}

TEST_F(AccessibilityTest, AddedWindowsArriveWithOneMessagePerInterval)
{
    const auto Announced = [this] { return platform->PostedMessageCount(UI::Native::AccessibilityNodeAddedMessage); };
    auto* panel = new Pane(frame, nullptr, "panel");
    new Widget(frame, panel, "a", Kind::Edit);
    auto* root = Root();
    EXPECT_EQ(Announced(), 0u);

    new Widget(frame, panel, "b", Kind::Edit);
    EXPECT_EQ(Announced(), 1u);
    // Inside the interval: queued, no message.
    platform->SetTickCount(12'999);
    new Widget(frame, panel, "c", Kind::Edit);
    EXPECT_EQ(Announced(), 1u);
    EXPECT_EQ(root->GetAddedWindows().size(), 2u);
    platform->DispatchPostedMessages();
    EXPECT_EQ(Shape(root), "root[panel[a b c]]");
    EXPECT_TRUE(root->GetAddedWindows().empty());

    // Containers alone lead to no build: a window that became a control unannounced stays out.
    auto* late = new Widget(frame, panel, "late", Kind::Edit);
    late->container = true;
    root->ProcessAddedWindows();
    late->container = false;
    platform->SetTickCount(13'000);
    auto* box = new Pane(frame, panel, "box");
    EXPECT_EQ(Announced(), 1u);
    platform->DispatchPostedMessages();
    EXPECT_EQ(Shape(root), "root[panel[a b c]]");
    EXPECT_TRUE(root->GetAddedWindows().empty());
    platform->SetTickCount(16'000);
    new Widget(frame, panel, "d", Kind::Edit);
    platform->DispatchPostedMessages();
    EXPECT_EQ(Shape(root), "root[panel[a b c late d]]");
    // A window that leaves before the message is forgotten.
    platform->SetTickCount(20'000);
    delete new Widget(frame, box, "brief", Kind::Edit);
    EXPECT_TRUE(root->GetAddedWindows().empty());
}

TEST_F(AccessibilityTest, RemovedWindowsFailUntilTheNextBuildPrunesThem)
{
    auto* panel = new Pane(frame, nullptr, "panel");
    auto* a = new Widget(frame, panel, "a", Kind::Edit);
    new Widget(frame, panel, "b", Kind::Edit);
    auto* root = Root();
    UI::Native::AccessibleRef held(ServerOf(a));
    const std::int32_t id = root->GetChildId(a);
    delete a;

    AccessibleText name;
    EXPECT_EQ(held->get_accName(Self(), name), AccessibleResult::Fail);
    AccessibleVariant state;
    EXPECT_EQ(held->get_accState(Self(), state), AccessibleResult::Fail);
    EXPECT_EQ(root->FindServerByChildId(AccessibleVariant::Id(id)), nullptr);
    EXPECT_EQ(Shape(root), "root[panel[gone b]]");
    std::int32_t count = 0;
    EXPECT_EQ(root->GetChildServers()[0]->get_accChildCount(count), AccessibleResult::Ok);
    EXPECT_EQ(count, 2);
    root->Rebuild();
    EXPECT_EQ(Shape(root), "root[panel[b]]");
    // The client's reference keeps the inert server alive.
    EXPECT_EQ(held->GetReferenceCount(), 1);
    EXPECT_EQ(held->get_accHelp(Self(), name), AccessibleResult::False);
}

TEST_F(AccessibilityTest, FrameEndDisconnectsTheTreeWhileClientsHoldIt)
{
    new Widget(frame, nullptr, "a", Kind::Edit);
    UI::Native::AccessibleRef root(Root());
    host.reset();
    std::int32_t count = 0;
    EXPECT_EQ(root->get_accChildCount(count), AccessibleResult::Fail);
    EXPECT_TRUE(root->GetChildServers().empty());

    // Without accessibility a frame never makes a tree.
    UI::Canvas plain;
    UI::Frame other(&plain);
    EXPECT_EQ(other.GetAccessibilityRoot(), nullptr);
}

TEST_F(AccessibilityTest, FocusAndValueEventsNameTheReportedWindow)
{
    auto* group = new Widget(frame, nullptr, "Gain SliderGroup", Kind::SliderGroup);
    auto* slider = new Widget(frame, group, "Gain Slider", Kind::Slider);
    auto* edit = new Widget(frame, nullptr, "Name Edit", Kind::Edit);
    auto* root = Root();
    platform->TakeAccessibleEvents();

    frame->SetFocusWindow(slider, 1);
    frame->SetFocusWindow(edit, 1);
    group->AccessibleValueChangedSignal.Emit();
    // An edit's changes are not followed.
    edit->AccessibleValueChangedSignal.Emit();
    using Event = UI::Native::PlatformSupportFactoryHeadless::AccessibleEventRecord;
    const std::vector<Event> expected{
        {UI::Native::EventObjectFocus, host->GetHandle(), -4, root->GetChildId(group)},
        {UI::Native::EventObjectFocus, host->GetHandle(), -4, root->GetChildId(edit)},
        {UI::Native::EventObjectValueChange, host->GetHandle(), -4, root->GetChildId(group)},
    };
    EXPECT_EQ(platform->TakeAccessibleEvents(), expected);
    EXPECT_NE(root->GetChildId(group), root->GetChildId(edit));
}
