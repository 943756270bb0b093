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
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace TargetListX11Tests {

namespace {

using namespace RodedoUI::TargetList;
using Box = Daraz::AnyEqualityComparable;
using Controller::ValueReporter_detail::SettableValueReporter;

Box Target(bool custom, const std::string& name)
{
    if (custom)
        return Box(Plumbline::TargetMetadata(Plumbline::ReferenceTargetMetadata{name, name}));
    return Box(Plumbline::TargetMetadata(Plumbline::FactoryTargetMetadata{0, name}));
}

std::uint32_t FocusedWindow(xcb_connection_t* peer)
{
    xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr);
    const std::uint32_t focus = r ? r->focus : 0;
    std::free(r);
    return focus;
}

// The panel in a window of a virtual X server: a user clicks the third row with the pointer, then
// the row's name, types a new one into the platform's in-place entry and presses Return.
class TargetListOnX11 : public GlassTest::GlassOnX11 {
protected:
    void SetUp() override
    {
        GlassOnX11::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!server->Xdotool("getmouselocation"))
            GTEST_SKIP() << "xdotool is not available";
        Glass::RegisterControlsPropertyTypes();
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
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
        window->GetRootView()->SetFlexEnabled(false);
        panel = CreateTargetList(*canvas, std::move(d));
        window->GetRootView()->AddChild(panel);
        panel->SetFrame(Glass::View::Rect(0, 0, 300, 240));
        window->Show();
        host = static_cast<UI::Native::HostWindowX11*>(window->GetHostWindow());
        ASSERT_TRUE(DispatchUntil([&] { return host->HasFocus(); }));
    }
    void TearDown() override
    {
        panel.reset();
        GlassOnX11::TearDown();
    }
    bool ClickAt(int x, int y)
    {
        return server->Xdotool("mousemove --window " + std::to_string(host->GetWindowId()) + " " + std::to_string(x) +
                               " " + std::to_string(y) + " click 1");
    }
    // Clicks, and once the platform's entry holds the keyboard types from a thread of its own
    // (the entry's loop runs on this one).
    bool ClickAndType(int x, int y, const std::vector<std::string>& keys)
    {
        const std::uint32_t owner = host->GetWindowId();
        std::atomic<bool> typed{false};
        std::thread user([&] {
            xcb_connection_t* own = xcb_connect(server->Display().c_str(), nullptr);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (std::chrono::steady_clock::now() < end) {
                const std::uint32_t focus = FocusedWindow(own);
                if (focus > 1 && focus != owner)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            for (const std::string& k : keys)
                server->Xdotool(k);
            xcb_disconnect(own);
            typed = true;
        });
        const bool clicked = ClickAt(x, y);
        const bool done = DispatchUntil([&] { return typed.load(); });
        user.join();
        DispatchUntil([&] { return true; });
        return clicked && done;
    }

    std::shared_ptr<Controller::Param<Box>> selection = std::make_shared<Controller::Param<Box>>(
        std::make_unique<Controller::ParamMemoryStorage<Box>>(Box()));
    std::vector<Box> ids;
    std::shared_ptr<SettableValueReporter<IdentifierList>> items;
    std::vector<std::string> renames;
    std::shared_ptr<Glass::Pane> panel;
    UI::Native::HostWindowX11* host = nullptr;
};

TEST_F(TargetListOnX11, AClickSelectsTheThirdRowAndATypedNameArrives)
{
    // Below the 40-point header, rows of 43: the third row's middle is at 40 + 86 + 21.
    ASSERT_TRUE(ClickAt(60, 147));
    ASSERT_TRUE(DispatchUntil([&] { return selection->GetValue() == ids[2]; }));
    // Until the repaint has reached the server.
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < settle)
        platform->WaitAndDispatch(20);
    SaveForReview(Screenshot(host->GetWindowId(), 300, 240), 300, 240, 1, "target-list-selected");
    // Away from the first click, so that the second one is not taken for a double click.
    ASSERT_TRUE(ClickAndType(160, 147, {"key ctrl+a BackSpace", "type Renamed", "key Return"}));
    EXPECT_EQ(renames, std::vector<std::string>{"Renamed"});
}

} // namespace

} // namespace TargetListX11Tests
