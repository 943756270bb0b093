/*
 * Drives the generic target list through a real window on a virtual X server, with pointer and
 * keyboard input sent by xdotool. SetUp builds three boxed targets, a definition whose callbacks
 * write into the fixture, and the window that hosts the panel. The test then clicks, pumps the
 * platform's events until the selection parameter changes, renames the row and reads back what
 * onRename collected. Input reaches the panel only while events are dispatched, so every wait has
 * to pump them.
 */
#include "editor/targetlist/TargetListBuilder.h"

#include "XqBase/Util/ResourceManager.h"
#include "canvas/x11/HostWindowX11.h"
#include "controller/ParamMemoryStorage.h"
#include "controller/SettableValueReporter.h"
#include "glass/controls/EditText.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/core/Window.h"
#include "glass/core/tests/GlassOnX11.h"
#include "targets/TargetMetadata.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace TargetListX11Tests {

namespace {

using namespace RodedoUI::TargetList;
using Box = Daraz::AnyEqualityComparable;
using Controller::ValueReporter_detail::SettableValueReporter;

// Boxes one target of either kind. A custom one carries the same string in both of its fields and
// is the second alternative of the variant, which the fixture's getter tests with index() == 1.
Box Target(bool custom, const std::string& name)
{
    if (custom)
        return Box(Plumbline::TargetMetadata(Plumbline::ReferenceTargetMetadata{name, name}));
    return Box(Plumbline::TargetMetadata(Plumbline::FactoryTargetMetadata{0, name}));
}

// The panel in a window of a virtual X server: a user clicks the third row with the pointer, then
// the row's name, types a new one into the platform's in-place entry and presses Return.
class TargetListOnX11Threaded : public GlassTest::GlassOnX11 {
protected:
    void SetUp() override
    {
        GlassOnX11::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked before server is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // A harmless command that probes for the tool, so a machine without xdotool skips the test
        // instead of failing it.
        if (!server->Xdotool("getmouselocation"))
            GTEST_SKIP() << "xdotool is not available";
        Glass::RegisterControlsPropertyTypes();
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        // Only the third target is custom, so it is the only row the getter below marks as
        // renamable and deletable.
        ids = {Target(false, "Rock"), Target(false, "Pop"), Target(true, "Mix")};
        items = std::make_shared<SettableValueReporter<IdentifierList>>(
            std::make_shared<const std::vector<Box>>(ids));
        TargetListDefinition d;
        d.selection = selection;
        d.isLoading = std::make_shared<SettableValueReporter<bool>>(false);
        d.title = std::make_shared<SettableValueReporter<std::string>>("Target");
        d.items = items;
        d.itemDefinitionGetter = [](const Box& id) {
            TargetListItemDefinition item;
            const auto* target = id.Get<Plumbline::TargetMetadata>();
            item.name = target ? Plumbline::GetDisplayName(*target) : "";
            item.isRenamable = target && target->index() == 1;
            item.canDelete = std::make_shared<SettableValueReporter<bool>>(item.isRenamable);
            return item;
        };
        d.onDelete = [] {};
        d.onRename = [this](std::string name) { renames.push_back(std::move(name)); };
        window = std::make_shared<Glass::Window>(Glass::View::Rect(40, 30, 300, 240), canvas, nullptr,
                                                 Glass::Window::Options{});
        // The panel gets its frame by hand below, so that the test can compute row positions from
        // fixed numbers.
        window->GetRootView()->SetFlexEnabled(false);
        panel = CreateTargetList(*canvas, std::move(d));
        window->GetRootView()->AddChild(panel);
        panel->SetFrame(Glass::View::Rect(0, 0, 300, 240));
        window->Show();
        host = static_cast<UI::Native::HostWindowX11*>(window->GetHostWindow());
        // The typed keys go to the focused window, so no test body starts before the host window
        // has the focus.
        ASSERT_TRUE(DispatchUntil([&] { return host->HasFocus(); }));
    }
    void TearDown() override
    {
        // The panel's callbacks capture the fixture, so the fixture gives up its reference before
        // the base class takes the environment down.
        panel.reset();
        GlassOnX11::TearDown();
    }
    // The coordinates are relative to the window, so its position on the screen, 40 and 30, does
    // not enter into them.
    bool ClickAt(int x, int y)
    {
        return server->Xdotool("mousemove --window " + std::to_string(host->GetWindowId()) + " " + std::to_string(x) +
                               " " + std::to_string(y) + " click 1");
    }
    // Starts with an empty box, which holds no target, so the selection the test waits for has to
    // come from the click.
    std::shared_ptr<Controller::Param<Box>> selection = std::make_shared<Controller::Param<Box>>(
        std::make_unique<Controller::ParamMemoryStorage<Box>>(Box()));
    std::vector<Box> ids;
    std::shared_ptr<SettableValueReporter<IdentifierList>> items;
    std::vector<std::string> renames;
    std::shared_ptr<Glass::Pane> panel;
    UI::Native::HostWindowX11* host = nullptr;
};

TEST_F(TargetListOnX11Threaded, AClickSelectsTheThirdRowAndATypedNameArrives)
{
    // Below the 40-point header, rows of 43: the third row's middle is at 40 + 86 + 21.
    ASSERT_TRUE(ClickAt(60, 147));
    ASSERT_TRUE(DispatchUntil([&] { return selection->GetValue() == ids[2]; }));
    // Until the repaint has reached the server.
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    // Dispatches in slices of at most 20 ms instead of sleeping, since the repaint itself runs
    // from the event loop.
    while (std::chrono::steady_clock::now() < settle)
        platform->WaitAndDispatch(20);
    SaveForReview(Screenshot(host->GetWindowId(), 300, 240), 300, 240, 1, "target-list-selected");
    // Away from the first click, so that the second one is not taken for a double click.
    ASSERT_TRUE(ClickAndType(host->GetWindowId(), 160, 147, {"key ctrl+a BackSpace", "type Renamed", "key Return"}));
    // Comparing the whole vector also fails the test if the name is reported twice.
    EXPECT_EQ(renames, std::vector<std::string>{"Renamed"});
}

} // namespace

} // namespace TargetListX11Tests
