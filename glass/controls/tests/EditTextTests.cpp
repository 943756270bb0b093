/*
 * Drives an edit text with hand-made mouse events and checks when it opens the platform's text
 * entry, what it passes in and where the result goes. EditScene swaps in ScriptedEntry as platform
 * support, so opening the entry returns at once with a scripted answer and leaves a copy of the
 * request in its log. Press and Release call the view's handlers directly, and the tests then read
 * that log and the label's text.
 */
#include "canvas/native/NativeTextEntry.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "glass/controls/EditText.h"
#include "glass/core/Window.h"

#include "glass/core/tests/GlassScene.h"
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Glass;
using Primitive::EditText;
using GlassTest::R;

// Plays the user of the in-place entry: records what was asked and ends as scripted (0 cancel,
// 1 Return, 2 Tab), typing "typed" unless cancelled.
class ScriptedEntry : public UI::Native::PlatformSupportFactoryHeadless {
public:
    unsigned RunNativeTextEntry(UI::Native::NativeTextEntry& entry) override
    {
        // Copied before the text is overwritten, so the log keeps what the entry was opened with.
        asked.push_back(entry);
        if (result != 0)
            entry.text = "typed";
        return result;
    }
    unsigned result = 1;
    std::vector<UI::Native::NativeTextEntry> asked;
};

struct EditScene {
    ScriptedEntry* entry = new ScriptedEntry;
    // Starts as the new entry; after the swap in the constructor it holds the support that was
    // installed before.
    UI::Native::PlatformSupportFactoryImpl* previous = entry;
    std::unique_ptr<GlassTest::Scene> scene;
    std::shared_ptr<EditText> edit;

    EditScene()
    {
        UI::Native::SwapPlatformSupport(previous);
        scene = std::make_unique<GlassTest::Scene>(R(0, 0, 400, 300));
        // The label sits inside a holder, so its place in the window is the sum of both origins:
        // 30 + 10 across and 20 + 5 down.
        auto holder = View::Make<View>(R(30, 20, 200, 100));
        edit = View::Make<EditText>(R(10, 5, 40, 18));
        holder->AddChild(edit);
        scene->window->GetRootView()->AddChild(holder);
        edit->SetText("start");
    }
    ~EditScene()
    {
        // The views and the window go first, while the scripted support is still installed. The
        // second swap then puts the former support back and leaves the scripted one in previous,
        // to be deleted.
        edit.reset();
        scene.reset();
        UI::Native::SwapPlatformSupport(previous);
        delete previous;
    }
    void Press(int clicks)
    {
        // The event goes straight to the label without hit testing, so the click count is what
        // varies between presses.
        CompositeEvent<MouseEvent> down(MouseEvent{{0, 0}, 1, 0, clicks});
        edit->MouseDown(down);
    }
    void Release()
    {
        CompositeEvent<MouseEvent> up(MouseEvent{{0, 0}, 0, 0, 0});
        edit->MouseUp(up);
    }
};

TEST(EditText, OpensOnAQualifyingPressAndItsRelease)
{
    // Presses 1, 2, 1 open a single-click label twice, as the double press in the middle does not
    // qualify. A label set to double click opens once for 1, 2 and once for 2, 1.
    const struct {
        bool doubleClick;
        std::vector<int> presses; // each followed by a release
        std::size_t opened;
    } cases[] = {
        {false, {1}, 1}, {false, {2}, 0}, {false, {1, 2, 1}, 2}, {true, {1}, 0}, {true, {1, 2}, 1}, {true, {2, 1}, 1},
    };
    for (const auto& c : cases) {
        EditScene s;
        if (c.doubleClick)
            s.edit->SetEditsOnDoubleClick();
        for (int clicks : c.presses) {
            s.Press(clicks);
            s.Release();
        }
        EXPECT_EQ(s.entry->asked.size(), c.opened) << c.doubleClick << " " << c.presses.size();
    }
    EditScene s;
    s.Release(); // the press happened elsewhere
    EXPECT_TRUE(s.entry->asked.empty());
    s.Press(1);
    s.Press(2); // a press with the other count disarms
    s.Release();
    EXPECT_TRUE(s.entry->asked.empty());
}

TEST(EditText, EditorIsCentredOnTheViewAndWiderByTheFactor)
{
    EditScene s;
    s.edit->SetAlignment(Alignment::RIGHT);
    s.Press(1);
    s.Release();
    s.edit->SetEditWidthFactor(1.0f);
    // An odd width with factor 1 must come through unchanged as 41.
    s.edit->ModifyFrame([](View::Rect& r) { r.size.width = 41; });
    s.Press(1);
    s.Release();
    ASSERT_EQ(s.entry->asked.size(), 2u);
    // Without a reported screen origin the expected position counts from zero.
    const UI::Point origin = s.scene->frame.GetScreenOrigin().value_or(UI::Point{});
    const auto& first = s.entry->asked[0];
    // No factor was set before the first press, so the default applies: 40 wide times 1.5 gives
    // 60.
    EXPECT_EQ(first.width, 60);
    EXPECT_EQ(first.alignment, 2);
    EXPECT_EQ(first.text, XqCore::Private::String("start"));
    // The position is the label's centre on the screen: half of 40 is 20 and half of 18 is 9,
    // added to the origins of holder and label.
    EXPECT_EQ(first.position, (UI::Point{origin.x + 30 + 10 + 20, origin.y + 20 + 5 + 9}));
    EXPECT_EQ(s.entry->asked[1].width, 41);
    s.edit->SetEditWidthFactor(1.5f);
    // 33 times 1.5 is 49.5, a width at which truncating gives 49 and rounding up would give 50.
    s.edit->ModifyFrame([](View::Rect& r) { r.size.width = 33; });
    s.Press(1);
    s.Release();
    EXPECT_EQ(s.entry->asked[2].width, 49); // trunc(49.5)
}

TEST(EditText, CommitsGoToTheHandlersOrTheLabelAndCancelChangesNothing)
{
    {
        EditScene s;
        s.entry->result = 0;
        s.Press(1);
        s.Release();
        EXPECT_EQ(s.edit->GetText(), "start");
        s.entry->result = 1;
        s.Press(1);
        s.Release();
        EXPECT_EQ(s.edit->GetText(), "typed");
    }
    EditScene s;
    std::vector<std::string> log;
    EditText::Handlers handlers;
    handlers.textForEditing = [] { return std::optional<std::string>("-3.0 dB"); };
    // The wrapper passes the text together with an end code, which the log below shows as 0 for
    // Return and 1 for Tab.
    handlers.onEditFinished = EditText::Handlers::TextAndEndCode(
        [&](const std::string& text, std::int32_t code) { log.push_back(text + ":" + std::to_string(code)); });
    handlers.onEditCancelled = [&] { log.push_back("cancelled"); };
    s.edit->SetHandlers(handlers);
    for (const unsigned result : {1u, 2u, 0u}) {
        s.entry->result = result;
        s.Press(1);
        s.Release();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"typed:0", "typed:1", "cancelled"}));
    EXPECT_EQ(s.entry->asked[0].text, XqCore::Private::String("-3.0 dB"));
    // With handlers set, the committed text goes to them and the label is left alone.
    EXPECT_EQ(s.edit->GetText(), "start");

    // Default handlers: the label keeps its text, and a provider without text edits the label's.
    s.edit->SetHandlers(EditText::Handlers{});
    s.entry->result = 1;
    s.Press(1);
    s.Release();
    EXPECT_EQ(s.edit->GetText(), "start");
    EXPECT_EQ(s.entry->asked.back().text, XqCore::Private::String("start"));
}

TEST(EditText, AViewWithoutAWindowOpensNothing)
{
    EditScene s;
    int asked = 0;
    EditText::Handlers handlers;
    handlers.textForEditing = [&] {
        ++asked;
        return std::optional<std::string>("x");
    };
    // Never added to a parent, so it has no window, although the scene's scripted support is
    // installed and would record an entry.
    auto lone = View::Make<EditText>(R(0, 0, 40, 18));
    lone->SetHandlers(handlers);
    lone->BeginEdit();
    // The text is fetched once even so; the missing window stops the edit after that.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(s.entry->asked.empty());
}

} // namespace
