/*
 * Exercises the tabbed options dialog at three levels: a small dialog with hand-made pages over an
 * in-memory store, the Plumb Line page in a dialog of its own, and the complete OptionsDialog in
 * headless and X11 windows. A scene or fixture prepares canvas services, resources and key paths
 * before a dialog is built, because building it already creates pages, buttons and bound controls.
 * The tests then open the dialog, change parameters or send clicks and keys, and read the result
 * back from the parameters, the store, signals and window state. Platform support is process-wide,
 * so the X11 fixtures put headless support back when they finish.
 */
#include "editor/OptionBase.h"

#include "XqBase/Util/ResourceManager.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "canvas/controls/MultiText.h"
#include "canvas/controls/PushButton.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/FontFace.h"
#include "canvas/widgets/ParamView.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/audio/WindowStack.h"
#include "controller/ParamMemory.h"
#include "editor/CanvasServices.h"
#include "editor/MainPluginWindow.h"
#include "editor/PlumblineTab.h"
#include "editor/OptionsDialog.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/native/HostWindowGeometry.h"
#include "canvas/core/CommandManager.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "editor/screens/BramblecapCombobox.h"
#include "editor/screens/BramblecapComboboxPopup.h"
#include "editor/screens/BramblecapWindowClasses.h"
#include "glass/draw/Font.h"
#include "PluginCore/Context/PlumblineUIState.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "canvas/x11/tests/X11OwnerFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace OptionBaseTests {

namespace {

using UI::Frame;
using UI::Window;
using XqCore::Private::String;
namespace OptionTab = UI::Dialog::OptionTab;

// A settings store that keeps its integers in memory and counts the writes.
class MemoryStore : public XqCore::Private::ConfigFileImpl {
public:
    MemoryStore() : ConfigFileImpl(String("SOFTWARE/OptionBaseTests")) {}
    std::int32_t GetInt(const String& key, std::int32_t fallback) const override
    {
        // Looks up with find instead of the subscript operator, which would insert a zero for a
        // missing key. A store that was never written therefore answers with the caller's
        // fallback, and later count() checks still see the key as absent.
        const auto found = values.find(key.StdString());
        return found == values.end() ? fallback : found->second;
    }
    bool SetInt(const String& key, std::int32_t value) const override
    {
        values[key.StdString()] = value;
        // Counts calls, not changes of value: storing the same page twice adds two. An expectation
        // of zero writes therefore proves that nothing called SetInt at all.
        ++writes;
        return true;
    }
    // Window geometry: kept apart and not counted.
    String GetString(const String& key, const String& fallback) const override
    {
        const auto found = texts.find(key.StdString());
        return found == texts.end() ? fallback : String(found->second);
    }
    bool SetString(const String& key, const String& value) const override
    {
        texts[key.StdString()] = value.StdString();
        return true;
    }
    // Booleans are not kept. A read gives back the fallback and a write reports success without
    // leaving a trace in the maps or in the counter, so a test has to check a bool at its
    // parameter, not here.
    bool GetBool(const String&, bool fallback) const override { return fallback; }
    bool SetBool(const String&, bool) const override { return true; }
    // Mutable because the setters are const in the base class's interface. The maps are public so
    // that a test can plant a stored value directly, without raising the write counter.
    mutable std::map<std::string, std::int32_t> values;
    mutable std::map<std::string, std::string> texts;
    mutable int writes = 0;
};

// Joins the two halves a bound control needs: the Window half gives it a place in the tree under
// its parent, and the ParamView half ties it to a parameter. The parameter is passed as a pointer
// and belongs to the page, not to the view.
template <class T> class View : public Window, public UI::ParamView<T> {
public:
    View(Frame* frame, Window* parent, const char* name, typename UI::ParamView<T>::P* param)
        : Window(frame, parent, String(name)), UI::ParamView<T>(this, param)
    {
    }
};

// A page with a float, an unsigned and a bool view (the bool one inside a plain box), and a float
// view nested in the unsigned one, which must not be collected.
class Page : public OptionTab::Base {
public:
    Page(Frame* frame, const char* name, std::uint32_t help)
        : Base(frame, nullptr, String(name), help), gain(1.0f, {0.0f, 10.0f}), mode(2u, value_range<unsigned int>{0u, 5u}, std::vector<String>{}), on(true),
          hidden(3.0f, {0.0f, 10.0f})
    {
        // The defaults differ from the starting values (1 becomes 5, 2 becomes 1, true becomes
        // false), so a Reset can be told apart both from a Cancel and from no action. The nested
        // view's parameter gets no default here.
        gain.SetDefaultValue(5.0f);
        mode.SetDefaultValue(1u);
        on.SetDefaultValue(false);
        // The order of creation matters: the snapshot test reads gain, mode and on from fixed byte
        // offsets in this order.
        gainView = new View<float>(frame, this, "Gain", &gain);
        auto* modeView = new View<unsigned int>(frame, this, "Mode", &mode);
        new View<float>(frame, modeView, "Nested", &hidden);
        // The box is a window without a parameter, so the collection has to look through it to
        // reach the bool view. The nested float above sits behind a view that has a parameter,
        // where the search is expected to stop.
        auto* box = new CanvasTest::TestWindow(frame, this, "Box");
        new View<bool>(frame, box, "On", &on);
    }
    // Adds exactly one window, which is the middle term of the 3 + 1 + 4 count in the focus order
    // test.
    void AppendFocusOrder(std::vector<Window*>& windows) override { windows.push_back(gainView); }
    // Lets a test see that the reset hook ran once, apart from the parameters going to their
    // defaults.
    void OnReset() override { ++resets; }

    Controller::FloatParamMemory gain;
    Controller::EnumParamMemory mode;
    Controller::BoolParamMemory on;
    Controller::FloatParamMemory hidden;
    // Kept only for comparing with the focus order; the window hangs in the page's tree and is not
    // deleted through this pointer.
    Window* gainView;
    int resets = 0;
};

// Builds one Page per name, three in most tests and none in one of them, and supplies the buttons
// and version text that the base asks its derived classes for. After construction the pages vector
// holds the pages in tab order, so pages[i] goes with GetTabButtons()[i].
class Dialog : public UI::Dialog::OptionBase {
public:
    Dialog(Frame* frame, MemoryStore* store, std::vector<const char*> names) : OptionBase(frame, nullptr, store),
                                                                               m_names(std::move(names))
    {
        // Has to run here and not in the base constructor: virtual calls made there would not
        // reach the overrides below, and AddTabs needs m_names, which is set just before this body
        // starts.
        init();
    }
    std::vector<Page*> pages;

protected:
    void AddTabs() override
    {
        for (std::size_t i = 0; i < m_names.size(); ++i) {
            // Help topics are 100 plus the index, so the page at index 1 asks for topic 101, the
            // number the help test expects.
            pages.push_back(new Page(GetFrame(), m_names[i], 100 + static_cast<std::uint32_t>(i)));
            // The second page passes its own size of 300 x 200. The others pass nothing and end up
            // at the base's size, which the layout test finds to be 585 x 300.
            AddTab(pages.back(), i == 1 ? std::optional<UI::Size>(UI::Size{300, 200}) : std::nullopt);
        }
    }
    UI::Button* CreateButton(Frame* frame, Window* parent, const String& name, const String& caption) override
    {
        return new UI::PushButton(frame, parent, name, caption);
    }
    // The return type promises no more than a Window, but the tests cast tab buttons to UI::Button
    // to click them and read their pressed state. That static cast holds because a PushButton is
    // returned here.
    Window* CreateTabButton(Frame* frame, Window* parent, const String& name, const String& caption) override
    {
        return new UI::PushButton(frame, parent, name, caption);
    }
    String GetVersionText() override { return String("v3.0.0.886.LINUX64"); }
    // The base sizes the tab buttons; placing them is the derived dialog's business.
    void OnInitialised() override
    {
        // Lays the buttons in a row from x = 10 with a gap of 4: a button 50 wide at 10 is
        // followed by one at 64. Each width is handed back unchanged, since the base worked it out
        // from the caption and a later test checks it.
        int x = 10;
        for (Window* button : GetTabButtons()) {
            button->SetGeometry(x, 20, button->Width(), 24);
            x += button->Width() + 4;
        }
    }

private:
    std::vector<const char*> m_names;
};

// Adds a store, a root window and a dialog factory to the canvas and frame of the base scene.
// Tests declare the scene before the dialog, so the dialog goes first on leaving the test, while
// the frame and store it points to still exist.
struct Scene : CanvasTest::Scene {
    MemoryStore store;
    // Rectangles are written left, right, top, bottom, with the last pixel included: 0 to 799 and
    // 0 to 599 make a window of 800 x 600.
    CanvasTest::TestWindow* root = new CanvasTest::TestWindow(&frame, nullptr, "Root", UI::Rect{0, 799, 0, 599}, 0);
    Scene()
    {
        // Each scene repeats these calls, and some tests make a scene per case, so installing the
        // services and loading the resources must bear being done many times in one process. Both
        // come before Make can build a dialog.
        UI::InstallCanvasServices();
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        frame.SetRootWindow(root);
    }
    // Returns the dialog built but not yet open, so a test can connect signals or change
    // parameters before Open takes its snapshot.
    std::unique_ptr<Dialog> Make(std::vector<const char*> names = {"Levels", "Meters", "Display"})
    {
        return std::make_unique<Dialog>(&frame, &store, std::move(names));
    }
    // Hands a key press straight to the frame, without a native window. The result tells whether
    // anything handled it, and the tests check both answers.
    bool Key(unsigned key, unsigned modifiers = 0)
    {
        return frame.handleKeyboardMessage(UI::KeyDown, key, {}, modifiers, false);
    }
};

// Gives one flag per page in tab order. Comparing the whole list also catches a second page left
// visible, which a look at the current page alone would miss.
std::vector<bool> Shown(const Dialog& dialog)
{
    std::vector<bool> shown;
    for (Page* page : dialog.pages)
        shown.push_back(page->IsVisible());
    return shown;
}

// The same for the tab buttons, so that the pressed button and the visible page can be held
// against one expected list.
std::vector<bool> Pressed(const Dialog& dialog)
{
    std::vector<bool> pressed;
    for (Window* button : dialog.GetTabButtons())
        pressed.push_back(static_cast<UI::Button*>(button)->IsPressed());
    return pressed;
}

// Each case plants an optional stored page, opens the dialog, presses its keys with Ctrl and then
// compares the current tab, visible page, pressed button and store. With three pages, Page Down
// from page 2 wraps to 0, and Page Up from page 0 wraps to 2.
TEST(OptionBase, TheLastPageShownIsKeptAndPageKeysWrap)
{
    struct Case {
        const char* what;
        // No value leaves the key out of the store, which differs from a stored 0.
        std::optional<std::int32_t> stored;
        std::vector<unsigned> keys; // Ctrl + the key
        std::uint32_t page;
        // No value means that the store must not be written at all, not even with the page it
        // already holds.
        std::optional<std::int32_t> written;
    };
    // The stored values 7 and -1 both lie outside pages 0 to 2 and open page 0. The bad value is
    // not corrected in the store, as the missing written value demands.
    const Case cases[] = {
        {"a fresh store", std::nullopt, {}, 0, std::nullopt},
        {"a stored page", 2, {}, 2, std::nullopt},
        {"a stored page out of range", 7, {}, 0, std::nullopt},
        {"a negative stored page", -1, {}, 0, std::nullopt},
        {"Page Up on the first page", std::nullopt, {0x21}, 2, 2},
        {"Page Down on the last page", 2, {0x22}, 0, 0},
        {"Page Down twice", std::nullopt, {0x22, 0x22}, 2, 2},
    };
    for (const Case& c : cases) {
        // A fresh scene for each case, so the write counter starts at zero and no page is carried
        // over from the case before.
        Scene s;
        if (c.stored)
            s.store.values["LastOptionTab"] = *c.stored;
        auto dialog = s.Make();
        dialog->Open();
        for (unsigned key : c.keys)
            EXPECT_TRUE(s.Key(key, UI::ControlModifier)) << c.what;
        EXPECT_EQ(dialog->GetCurrentTab(), c.page) << c.what;
        std::vector<bool> expected(3, false);
        expected[c.page] = true;
        EXPECT_EQ(Shown(*dialog), expected) << c.what;
        EXPECT_EQ(Pressed(*dialog), expected) << c.what;
        if (c.written) {
            EXPECT_EQ(s.store.values["LastOptionTab"], *c.written) << c.what;
            // One write per key press, not one per dialog: Page Down twice goes from 0 to 1 to 2
            // and counts two writes, with 2 as the value left.
            EXPECT_EQ(s.store.writes, static_cast<int>(c.keys.size())) << c.what;
        } else {
            EXPECT_EQ(s.store.writes, 0) << c.what;
        }
    }
}

// Follows the write counter through a click on the tab already shown, a click on another tab and a
// request for a tab that does not exist. It then checks the focus order, and ends with a dialog
// that has no pages.
TEST(OptionBase, TabButtonsSelectTheirPageAndTheCurrentOneStoresNothing)
{
    Scene s;
    auto dialog = s.Make();
    dialog->Open();
    static_cast<UI::Button*>(dialog->GetTabButtons()[0])->Click();
    EXPECT_EQ(s.store.writes, 0);
    static_cast<UI::Button*>(dialog->GetTabButtons()[1])->Click();
    EXPECT_EQ(dialog->GetCurrentTab(), 1u);
    EXPECT_EQ(s.store.values["LastOptionTab"], 1);
    // Valid indexes are 0 to 2, so 3 is ignored: the current tab stays at 1 and the counter stays
    // at the one write made by the click.
    dialog->SelectTab(3);
    EXPECT_EQ(dialog->GetCurrentTab(), 1u);
    EXPECT_EQ(s.store.writes, 1);

    // The focus order follows the page shown.
    const std::vector<Window*> order(s.frame.GetTabOrder());
    // Three tab buttons, the one window the current page adds, then the four dialog buttons. The
    // page's window is therefore at index 3, right after the tabs at 0 to 2.
    ASSERT_EQ(order.size(), 3u + 1u + 4u);
    EXPECT_EQ(order[3], dialog->pages[1]->gainView);
    EXPECT_EQ(order[4], dialog->GetHelpButton());
    EXPECT_EQ(order[5], dialog->GetResetButton());
    EXPECT_EQ(order[6], dialog->GetCancelButton());
    EXPECT_EQ(order[7], dialog->GetOKButton());

    // Without pages the keys, Reset and Help do nothing, and the order is empty.
    Scene empty;
    // The key must come back unhandled here, so that a frame without pages to turn does not
    // swallow it.
    auto none = empty.Make({});
    none->Open();
    EXPECT_FALSE(empty.Key(0x21, UI::ControlModifier));
    std::vector<Window*> windows;
    none->GetFocusWindows(windows);
    EXPECT_TRUE(windows.empty());
    int helps = 0;
    none->HelpSignal().Connect(*none, [&helps](std::uint32_t) { ++helps; });
    none->ShowHelp();
    none->ResetCurrentTab();
    EXPECT_EQ(helps, 0);
}

// Parameters are set directly, without going through their views, while the dialog is open. Cancel
// has to put them back from the snapshot, and OK has to announce a change only when there is one.
TEST(OptionBase, CancelPutsBackWhatTheOpeningSawAndOkAnnouncesAChangeOnce)
{
    Scene s;
    auto dialog = s.Make();
    int applied = 0;
    dialog->Applied.Connect(*dialog, [&applied] { ++applied; });
    Page& page = *dialog->pages[0];
    Page& other = *dialog->pages[2];

    dialog->Open();
    page.gain.SetValue(7.5f);
    page.mode.SetValue(4u);
    page.on.SetValue(false);
    // Changed on a page that is not showing. Its return to 1 after Cancel shows that opening takes
    // a snapshot of the other pages as well as the current one.
    other.gain.SetValue(2.0f);
    page.hidden.SetValue(9.0f);
    dialog->GetCancelButton()->Click();
    EXPECT_FALSE(dialog->IsOpen());
    EXPECT_EQ(page.gain.GetValue(), 1.0f);
    EXPECT_EQ(page.mode.GetValue(), 2u);
    EXPECT_TRUE(page.on.GetValue());
    EXPECT_EQ(other.gain.GetValue(), 1.0f);
    EXPECT_EQ(page.hidden.GetValue(), 9.0f) << "a view inside a view is not collected";
    EXPECT_FALSE(dialog->IsModified());
    // Cancel does not announce anything, even though values were changed and then put back.
    EXPECT_EQ(applied, 0);

    dialog->Open();
    page.gain.SetValue(3.0f);
    dialog->GetOKButton()->Click();
    EXPECT_EQ(page.gain.GetValue(), 3.0f);
    EXPECT_EQ(applied, 1);
    // Opens and confirms without a change, so the count must stay at the one announcement from
    // before.
    dialog->Open();
    dialog->GetOKButton()->Click();
    EXPECT_EQ(applied, 1);

    // The next opening's snapshot holds the values OK kept.
    dialog->Open();
    // Key 27 acts as Cancel. The value goes back to 3, which OK kept, and not to the 1 from the
    // first opening, so each opening must take a new snapshot.
    page.gain.SetValue(8.0f);
    EXPECT_TRUE(s.Key(27));
    EXPECT_FALSE(dialog->IsOpen());
    EXPECT_EQ(page.gain.GetValue(), 3.0f);
}

// Pins the byte layout of a snapshot: gain in bytes 0 to 3, mode in 4 to 7 and the bool in byte 8,
// with nothing in front and no padding.
TEST(OptionBase, TheSnapshotHoldsEachCollectedValueInOrderWithoutAHeader)
{
    Scene s;
    auto dialog = s.Make();
    Page& page = *dialog->pages[0];
    // Set before Open, since the snapshot is taken then; a later change would not be in it.
    page.gain.SetValue(0.25f);
    dialog->Open();
    const Util::ByteStream* snapshot = page.GetSnapshot();
    ASSERT_NE(snapshot, nullptr);
    const std::vector<char>& bytes = snapshot->GetBuffer();
    // Nine bytes in all. If the nested float were collected too there would be 13, so the size
    // also checks that it was left out.
    ASSERT_EQ(bytes.size(), 4u + 4u + 1u);
    float gain = 0;
    std::uint32_t mode = 0;
    // Copied out with memcpy because the buffer is made of chars; a float or integer must not be
    // read through a cast pointer into it.
    std::memcpy(&gain, bytes.data(), 4);
    std::memcpy(&mode, bytes.data() + 4, 4);
    EXPECT_EQ(gain, 0.25f);
    EXPECT_EQ(mode, 2u);
    EXPECT_EQ(bytes[8], 1);
}

// Opens on the second page, so that an action sent to the first page by mistake shows up.
TEST(OptionBase, ResetHelpAndEscapeActOnTheCurrentPage)
{
    Scene s;
    auto dialog = s.Make();
    std::vector<std::uint32_t> topics;
    dialog->HelpSignal().Connect(*dialog, [&topics](std::uint32_t topic) { topics.push_back(topic); });
    dialog->Open(1);
    Page& page = *dialog->pages[1];
    dialog->GetResetButton()->Click();
    EXPECT_EQ(page.gain.GetValue(), 5.0f);
    EXPECT_EQ(page.mode.GetValue(), 1u);
    EXPECT_FALSE(page.on.GetValue());
    EXPECT_EQ(page.resets, 1);
    // The first page still has its starting value of 1 and not its default of 5, so Reset stayed
    // on the page shown.
    EXPECT_EQ(dialog->pages[0]->gain.GetValue(), 1.0f);
    dialog->GetHelpButton()->Click();
    // A page can also ask for help on its own with any topic. The dialog passes 42 on through the
    // same signal that the Help button used for 101.
    page.HelpRequestedSignal().Emit(42u);
    EXPECT_EQ(topics, (std::vector<std::uint32_t>{101u, 42u}));

    // A focused window that takes Escape keeps the dialog open.
    struct Field : CanvasTest::TestWindow, Vuzizi::CanFocus {
        using TestWindow::TestWindow;
        // Claims key 27 alone, so other keys would still be left to the dialog.
        bool WantsDialogKey(int key) override { return key == 27; }
    };
    auto* field = new Field(&s.frame, &page, "Field");
    field->SetGeometry(0, 0, 10, 10);
    s.frame.SetFocusWindow(field, 0);
    (void)s.Key(27);
    // The result of the key press is thrown away on purpose; what counts is that the dialog is
    // still open.
    EXPECT_TRUE(dialog->IsOpen());
    // With the focus cleared the same key closes the dialog, which shows that the field, and
    // nothing else, held it back.
    s.frame.SetFocusWindow(nullptr, 1);
    EXPECT_TRUE(s.Key(27));
    EXPECT_FALSE(dialog->IsOpen());
}

// Pins the names, positions and colours that the base dialog gives its own windows. A change to
// the layout has to be matched by the numbers here.
TEST(OptionBase, TheLayoutPlacesTheDialogsWindowsByName)
{
    Scene s;
    auto dialog = s.Make();
    EXPECT_EQ(dialog->GetName(), String("Dialog Option"));
    EXPECT_EQ(dialog->GetLayoutKey(), String("Layout_OptionDialog"));
    EXPECT_EQ(dialog->Width(), 360);
    EXPECT_EQ(dialog->Height(), 520);
    struct Placed {
        Window* window;
        int x, y, w, h;
    };
    const Placed placed[] = {
        {dialog->GetTabParent(), 0, 52, 360, 66},     {dialog->GetTabStack(), 0, 0, 360, 520},
        {dialog->GetOKButton(), 280, 480, 70, 30},    {dialog->GetCancelButton(), 201, 480, 70, 30},
        {dialog->GetResetButton(), 50, 480, 70, 30},  {dialog->GetHelpButton(), 10, 480, 30, 30},
    };
    // Rectangles are compared as position and size instead of by their edges, so a failure prints
    // the four numbers in the same form as the table, followed by the window's name.
    for (const Placed& p : placed) {
        ASSERT_NE(p.window, nullptr);
        const UI::Rect& r = p.window->GetRect();
        EXPECT_EQ((std::vector<int>{r.left, r.top, r.Width(), r.Height()}), (std::vector<int>{p.x, p.y, p.w, p.h}))
            << p.window->GetName().StdString();
    }
    // The tab bar starts hidden even with three tabs. The X11 test that uses this dialog shows it
    // by hand.
    EXPECT_FALSE(dialog->GetTabParent()->IsVisible());
    EXPECT_EQ(dialog->GetVersionLabel()->GetText(), String("v3.0.0.886.LINUX64"));
    EXPECT_EQ(dialog->GetVersionLabel()->GetRect().left, 127);
    EXPECT_EQ(dialog->GetVersionLabel()->GetRect().top, 20);
    // The mask drops the top byte, so only the colour is compared and not its alpha.
    EXPECT_EQ(dialog->GetVersionLabel()->GetStoredColor() & 0xFFFFFFu, 0x74828Cu);
    // The cast gives null both when no child has the name and when the child is of another class,
    // so the check below covers both.
    auto* label = dynamic_cast<UI::Text*>(dialog->FindChild(String("Options Label")));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), String("Options"));
    EXPECT_EQ(label->GetRect().left, 11);
    EXPECT_EQ(label->GetRect().top, 14);
    // Cancel, Reset and Help are drawn last, over the layout's windows.
    const std::vector<Window*>& children = dialog->GetChildren();
    // Must come before the indexing: with fewer than three children the unsigned subtraction would
    // wrap to a huge index.
    ASSERT_GE(children.size(), 3u);
    EXPECT_EQ(children[children.size() - 3], dialog->GetCancelButton());
    EXPECT_EQ(children[children.size() - 2], dialog->GetResetButton());
    EXPECT_EQ(children[children.size() - 1], dialog->GetHelpButton());

    // Pages: their names, sizes and tab buttons.
    EXPECT_EQ(dialog->pages[0]->GetName(), String("Option Tab Levels"));
    // The name given to the constructor, here Levels, stays the tab name, while the page's window
    // name gets a prefix and the button's name a suffix.
    EXPECT_EQ(dialog->pages[0]->GetTabName(), String("Levels"));
    EXPECT_EQ(dialog->GetTabButtons()[0]->GetName(), String("Levels Tab"));
    EXPECT_EQ(dialog->GetTabButtons()[0]->GetParent(), dialog->GetTabParent());
    EXPECT_EQ(dialog->pages[0]->Width(), 585);
    EXPECT_EQ(dialog->pages[0]->Height(), 300);
    EXPECT_EQ(dialog->pages[1]->Width(), 300);
    EXPECT_EQ(dialog->pages[1]->Height(), 200);
    struct Plain : OptionTab::Base {
        using Base::Base;
        void AppendFocusOrder(std::vector<Window*>&) override {}
    } plain(&s.frame, dialog.get(), String("Plain"));
    // Made through the constructor without a help topic and not added as a tab: the name stays
    // without a prefix and the topic is 0.
    EXPECT_EQ(plain.GetName(), String("Plain"));
    EXPECT_EQ(plain.GetHelpTopic(), 0u);
}

// The units per em from the file's "head" table (a single face, not a collection).
std::optional<unsigned> UnitsPerEm(const std::string& file)
{
    // A file that cannot be opened leaves the buffer empty, and the size check below then returns
    // no value.
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Font files store numbers with the high byte first: bytes 0x08 and 0x00 give 2048. Neither
    // reader checks the range, so callers must make sure the bytes exist first.
    auto be16 = [&data](std::size_t at) { return static_cast<unsigned>(data[at] << 8 | data[at + 1]); };
    auto be32 = [&](std::size_t at) { return be16(at) << 16 | be16(at + 2); };
    // The header takes 12 bytes, and the table count is read from within it at offset 4.
    if (data.size() < 12)
        return std::nullopt;
    const unsigned tables = be16(4);
    // Table records of 16 bytes follow the header. The second condition stops the walk before a
    // record that would run past the end, even if the count promises more.
    for (unsigned i = 0; i < tables && 12 + 16 * i + 16 <= data.size(); ++i)
        if (std::memcmp(&data[12 + 16 * i], "head", 4) == 0) {
            // Within a record the tag comes first and the table's position in the file is at
            // offset 8.
            const std::size_t head = be32(12 + 16 * i + 8);
            // The units per em are two bytes at offset 18 of the table, so 20 bytes of it must be
            // present before they are read.
            return head + 20 <= data.size() ? std::optional<unsigned>(be16(head + 18)) : std::nullopt;
        }
    return std::nullopt;
}

// The caption's advance in pixels at `size`, from HarfBuzz's own shaper on the file the canvas
// font realised.
std::optional<double> ShapedAdvance(const std::string& file, float size, const char* text)
{
    // Also needed for the scaling at the end, so a file whose value cannot be found gives no
    // result and the shaper is not started.
    const std::optional<unsigned> upem = UnitsPerEm(file);
    // Shaping at the font's own unit size gives advances in whole font units, which are scaled
    // only after summing. Path and text stand in single quotes for the shell, so neither may
    // contain one. Error output is dropped, as a missing program is an expected case.
    const std::string command = "hb-shape --font-size=upem --output-format=json --no-glyph-names '" + file +
                                "' --text='" + text + "' 2>/dev/null";
    FILE* pipe = upem ? popen(command.c_str(), "r") : nullptr;
    if (!pipe)
        return std::nullopt;
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    // The shell ends with a non-zero status when it cannot find the program, so a machine without
    // it arrives here and the test is skipped instead of failing.
    if (pclose(pipe) != 0 || out.empty())
        return std::nullopt;
    long total = 0;
    // Adds up every "ax" field of the output, one per glyph. The 5 steps over the key and its
    // colon, and strtol stops at the first character that is not a digit.
    for (std::size_t at = out.find("\"ax\":"); at != std::string::npos; at = out.find("\"ax\":", at + 1))
        total += std::strtol(out.c_str() + at + 5, nullptr, 10);
    // For example, advances of 1000 and 500 in a font with 2048 units per em make 1500 * 13 /
    // 2048, or about 9.52 pixels at size 13.
    return static_cast<double>(total) * size / *upem;
}

// Compares the button's width with a measurement made outside the canvas code, so an error in the
// canvas's own text measuring cannot hide by appearing on both sides.
TEST(OptionBase, ATabButtonIsItsCaptionsAdvancePlusTheBorderWidthRoundedHalfAway)
{
    Scene s;
    auto font = std::make_shared<UI::Font>(&s.canvas, UI::FontDescription{String("Arial"), 13.0f});
    const std::optional<UI::FontFace::FamilyFile> file = UI::FontFace::MatchFamilyFile(String("Arial"), 0);
    // Face index 0 is required because the units are read as if the file held a single face.
    if (!font->IsRealised() || !file || file->index != 0)
        GTEST_SKIP() << "no face for Arial (scripts/setup installs Liberation Sans)";
    // Set before the dialog is made, because the tab buttons are measured while it is being built.
    s.canvas.SetFont(0, font);
    auto dialog = s.Make();
    const std::optional<double> advance = ShapedAdvance(file->file, 13.0f, "Levels");
    if (!advance)
        GTEST_SKIP() << "hb-shape is not installed";
    // The caption's width is rounded up to a whole pixel before the border is added, so the two
    // roundings must not be merged into one.
    const int measured = static_cast<int>(std::ceil(*advance));
    EXPECT_EQ(dialog->GetTabBorderWidth(), 30.0f);
    EXPECT_EQ(dialog->GetTabButtons()[0]->Width(), measured + 30);
    // Setting the value resizes the buttons at once, without rebuilding the dialog. A caption of
    // 38 gives 48.5, which must become 49; rounding halves to the even number would give 48.
    dialog->SetValue<float>(String("Tab Border Width"), 10.5f);
    EXPECT_EQ(dialog->GetTabButtons()[0]->Width(), static_cast<int>(std::round(measured + 10.5)));
    EXPECT_EQ(dialog->GetTabButtons()[0]->Width(), measured + 11);
}

// The "Plumb Line" page in a dialog of its own, over the instance's UI state, the analytics
// switch and (when asked for) the alt-solo module's Q.
class TabDialog : public UI::Dialog::OptionBase {
public:
    TabDialog(Frame* frame, MemoryStore* store, bool altSolo) : OptionBase(frame, nullptr, store), m_altSolo(altSolo)
    {
        // Called once m_altSolo is set, since init leads to AddTabs, which reads it to decide how
        // the page is made.
        init();
    }
    // Filled in by AddTabs during construction, so tests can use it as soon as the dialog exists.
    UI::PlumblineTab* tab = nullptr;

protected:
    void AddTabs() override
    {
        tab = new UI::PlumblineTab(GetFrame(), this, String("Plumb Line"), m_altSolo);
        AddTab(tab);
    }
    UI::Button* CreateButton(Frame* frame, Window* parent, const String& name, const String& caption) override
    {
        return new UI::PushButton(frame, parent, name, caption);
    }
    Window* CreateTabButton(Frame* frame, Window* parent, const String& name, const String& caption) override
    {
        return new UI::PushButton(frame, parent, name, caption);
    }
    String GetVersionText() override { return String(); }

private:
    bool m_altSolo;
};

// Adds the settings that the page's controls are bound to and publishes them under keys of the
// frame. A path is followed map by map: dsp leads to Alt Solo, which leads to Alt Solo Q and so to
// q.
struct TabScene : Scene {
    // Built over the store of the base scene, which already exists when this member is
    // constructed.
    UI::PlumblineUIState state{String("Plumb Line UI"), &store};
    Controller::BoolParamMemory analytics{false};
    Controller::KeyValueCodingMap options;
    Controller::FloatParamMemory q{3.0f, {0.2f, 12.0f}};
    Controller::KeyValueCodingMap altSolo;
    Controller::KeyValueCodingMap dsp;
    TabScene()
    {
        // The factory must know these classes before a page is made, since the tests expect its
        // combo boxes to be of one of them.
        UI::Bramblecap::RegisterWindowClasses(canvas.GetWindowFactory());
        // The cast decides which pointer type the map entry holds. Memories and maps go in as
        // KVCObject, the UI state as KeyValueCoding.
        options[String("analyticsEnabled")] = Controller::KVCAny(static_cast<Controller::KVCObject*>(&analytics));
        q.SetDefaultValue(3.0f);
        altSolo[String("Alt Solo Q")] = Controller::KVCAny(static_cast<Controller::KVCObject*>(&q));
        dsp[String("Alt Solo")] = Controller::KVCAny(static_cast<Controller::KVCObject*>(&altSolo));
        frame[String("Plumb Line UI")] = Controller::KVCAny(static_cast<Controller::KeyValueCoding*>(&state));
        frame[String("options")] = Controller::KVCAny(static_cast<Controller::KVCObject*>(&options));
        frame[String("dsp")] = Controller::KVCAny(static_cast<Controller::KVCObject*>(&dsp));
    }
    // Finds a parameter of the UI state by name. The cast gives null when the parameter is not of
    // the wanted type, which callers can check with an assertion.
    template <class P> P* Param(const char* name)
    {
        return dynamic_cast<P*>(Controller::GetParam<P>(state, String(name)));
    }
};

// Checks what each control is bound to by comparing addresses: a view on another parameter that
// happens to hold the same value would fail.
TEST(PlumblineTab, TheLayoutBindsEachControlToItsSetting)
{
    TabScene s;
    TabDialog dialog(&s.frame, &s.store, true);
    UI::PlumblineTab& tab = *dialog.tab;
    EXPECT_EQ(tab.GetName(), String("Plumb Line"));
    auto* scale = dynamic_cast<UI::BramblecapCombobox*>(tab.FindChild(String("Frequency Scale CB")));
    auto* average = dynamic_cast<UI::BramblecapCombobox*>(tab.FindChild(String("Average Time CB")));
    auto* tips = dynamic_cast<UI::ParamView<bool>*>(tab.FindChild(String("Enable Tooltips Button")));
    auto* analytics = dynamic_cast<UI::ParamView<bool>*>(tab.FindChild(String("Enable Analytics CheckBox")));
    auto* slider = dynamic_cast<UI::ParamView<float>*>(tab.FindChild(String("Alt Solo Slider")));
    // One check for five lookups: a missing child and a child of the wrong class both end the test
    // before a pointer is used.
    ASSERT_TRUE(scale && average && tips && analytics && slider);
    // Left 25 to right 175 and top 192 to bottom 211, so the box is 151 wide and 20 high.
    EXPECT_EQ(scale->GetRect(), (UI::Rect{25, 175, 192, 211}));
    EXPECT_EQ(scale->GetController(), s.Param<Controller::EnumParam>("Spectrum Freq Scale Type"));
    EXPECT_EQ(scale->items, (std::vector<String>{String("Ext Log"), String("Flat Log"), String("Piano Roll")}));
    EXPECT_EQ(average->GetController(), s.Param<Controller::EnumParam>("Spectrum Average Window Size"));
    EXPECT_EQ(tips->GetController(), s.Param<Controller::BoolParam>("Tooltips Enabled"));
    EXPECT_EQ(analytics->GetController(), &s.analytics);
    EXPECT_EQ(slider->GetController(), &s.q);
    EXPECT_EQ(scale->GetValue<unsigned int>(String("Background Color")).value, 0xFF13161Au);
    EXPECT_EQ(scale->GetSkinnedPopup()->GetFillColor(), 0xFF313A42u);
}

// Runs once with the slider and once without. The parameters start at 3, 3, true and 3.0, and each
// is moved away from that before Cancel.
TEST(PlumblineTab, CancelRestoresResetSetsTheDefaultsAndTheFocusOrderSkipsAMissingSlider)
{
    for (bool altSolo : {true, false}) {
        TabScene s;
        TabDialog dialog(&s.frame, &s.store, altSolo);
        auto* average = s.Param<Controller::EnumParam>("Spectrum Average Window Size");
        auto* scale = s.Param<Controller::EnumParam>("Spectrum Freq Scale Type");
        auto* tips = s.Param<Controller::BoolParam>("Tooltips Enabled");
        dialog.Open();
        average->SetValue(0);
        scale->SetValue(5);
        tips->SetValue(false);
        s.q.SetValue(8.0f);
        dialog.GetCancelButton()->Click();
        EXPECT_EQ(average->GetValue(), 3u) << altSolo;
        EXPECT_EQ(scale->GetValue(), 3u) << altSolo;
        EXPECT_TRUE(tips->GetValue()) << altSolo;
        // Without the slider no view holds Q, so the dialog does not collect it and Cancel leaves
        // the 8. With the slider it goes back to 3.
        EXPECT_EQ(s.q.GetValue(), altSolo ? 3.0f : 8.0f) << altSolo;

        dialog.Open();
        average->SetValue(1);
        scale->SetValue(4);
        s.analytics.SetValue(true);
        dialog.GetResetButton()->Click();
        // Compared by its display name, which does not tie the test to the position of that choice
        // in the list.
        EXPECT_EQ(s.Param<Controller::EnumParam>("Spectrum Average Window Size")->GetValueName(average->GetValue()),
                  String("5 secs"));
        EXPECT_EQ(scale->GetValueName(scale->GetValue()), String("Ext Log"));
        EXPECT_FALSE(s.analytics.GetValue());

        std::vector<std::string> order;
        for (Window* w : s.frame.GetTabOrder())
            order.push_back(w->GetName().StdString());
        // The order is the page's tab, the page's controls and then the dialog's buttons. The
        // slider comes last among the controls, so leaving it out does not move the others.
        std::vector<std::string> expected{"Plumb Line Tab", "Enable Tooltips Button", "Enable Analytics CheckBox",
                                          "Analytics Info", "Frequency Scale CB", "Average Time CB"};
        if (altSolo)
            expected.push_back("Alt Solo Slider Slider"); // the group's focus delegate
        for (const char* button : {"Help Button", "Reset Button", "Cancel Button", "OK Button"})
            expected.push_back(button);
        EXPECT_EQ(order, expected) << altSolo;
    }
}

// Sets the address and the opening function directly on the page, then clicks the button and
// counts what would have been opened.
TEST(PlumblineTab, AnalyticsInfoOpensOnlyAWebAddressAndChangesNoSetting)
{
    TabScene s;
    TabDialog dialog(&s.frame, &s.store, false);
    std::vector<std::string> opened;
    // Takes the place of the function that opens a browser: it notes the address and reports
    // success, so the test starts no other program.
    auto record = [&opened](const String& address) {
        opened.push_back(address.StdString());
        return true;
    };
    auto* info = dynamic_cast<UI::Button*>(dialog.tab->FindChild(String("Analytics Info")));
    ASSERT_NE(info, nullptr);
    struct Case {
        const char* address;
        bool opens;
    };
    for (const Case& c : {Case{"https://example.org/analytics", true}, Case{"HTTP://example.org/a", true},
                          Case{"file:///etc/passwd", false}, Case{"example.org", false}, Case{"", false}}) {
        // One list serves all cases, so it is emptied before each click.
        opened.clear();
        dialog.tab->SetAnalyticsInfo(String(c.address), record);
        info->Click();
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.address;
    }
    // The button sits next to the analytics switch; clicking it must leave the switch off and
    // write no integer to the store.
    EXPECT_FALSE(s.analytics.GetValue());
    EXPECT_EQ(s.store.writes, 0);
}

// The host's name has to contain reaper somewhere, in upper or lower case: my-REAPER64 matches,
// while reape lacks the last letter and does not.
TEST(OptionsDialog, KeysThatTheDialogLeavesArePostedOnlyInAReaperHost)
{
    struct Case {
        const char* program;
        bool posts;
    };
    for (const Case& c : {Case{"reaper", true}, Case{"ReApEr", true}, Case{"my-REAPER64", true}, Case{"Ardour", false},
                          Case{"reape", false}, Case{"", false}})
        EXPECT_EQ(UI::Dialog::OptionsDialog::PostsKeysFor(String(c.program)), c.posts) << c.program;
}

// The dialog in a headless window of its own, over a headless editor window.
struct OptionsScene : TabScene {
    std::unique_ptr<UI::Native::HostWindow> editor;
    std::unique_ptr<UI::Native::HostWindow> host;
    std::unique_ptr<UI::Dialog::OptionsDialog> dialog;
    // Without withHost the dialog still lives in the host's frame but gets null for its window,
    // which makes the launch command go unhandled.
    explicit OptionsScene(bool withHost = true, bool editorFonts = false)
    {
        // Fonts before the windows, which size their texts when they are made: the editor's,
        // drawn as Glass canvas fonts whatever font maker the process has installed.
        if (editorFonts) {
            canvas.SetFontFactory(
                [this](const UI::FontDescription& d) { return std::make_shared<Vuzizi::Font>(&canvas, d); });
            UI::MainPluginWindow::SetupEditorFonts(canvas);
        }
        // Installed before the first CreateHostWindow call, because the installed support decides
        // what kind of window that call makes.
        UI::Native::SetPlatformSupport(std::make_unique<UI::Native::PlatformSupportFactoryHeadless>());
        editor = UI::Native::PlatformSupport::CreateHostWindow(&canvas, String("Editor"), nullptr, nullptr);
        UI::Native::HostWindowStyle style;
        style.borderless = true;
        // Only the editor's native window is created here. The options window is left for Launch
        // to create, and a test checks its handle after that.
        editor->Create(nullptr, nullptr, String("Editor"), {0, 399, 0, 299}, true, style, false);
        host = UI::Native::PlatformSupport::CreateHostWindow(&canvas, String("Options"), nullptr, &store);
        // Key paths of the dialog's frame reach the canvas's children.
        canvas.AddChild("Plumb Line UI", Controller::KVCAny(static_cast<Controller::KeyValueCoding*>(&state)));
        canvas.AddChild("options", Controller::KVCAny(static_cast<Controller::KVCObject*>(&options)));
        canvas.AddChild("dsp", Controller::KVCAny(static_cast<Controller::KVCObject*>(&dsp)));
        // The dialog draws in the host's frame, while the editor's frame tells it which window to
        // open over and to forward keys to.
        dialog = std::make_unique<UI::Dialog::OptionsDialog>(host->GetFrame(), nullptr, String("Options"),
                                                             withHost ? host.get() : nullptr, editor->GetFrame(),
                                                             String("v3.0.0.886.LINUX64"), &store, false);
    }
    // The order matters: the dialog lives in the host's frame, so it goes before the host.
    ~OptionsScene()
    {
        dialog.reset();
        host.reset();
        editor.reset();
        // The canvas belongs to a base scene and outlives the state and the maps, so its pointers
        // to them are removed while they still exist.
        for (const char* key : {"Plumb Line UI", "options", "dsp"})
            canvas.RemoveChild(String(key));
    }
};

// The launch command acts as a switch: the first opens the dialog and creates its window, the
// second closes it.
TEST(OptionsDialog, TheLaunchCommandTogglesTheDialogWithAHostWindowOnly)
{
    OptionsScene s;
    std::vector<bool> shown;
    s.dialog->VisibilityChangedSignal().Connect(*s.dialog, [&shown](bool on) { shown.push_back(on); });
    Command::CommandManager& commands = *s.canvas.GetCommandManager();
    // The name alone is not enough. A plain invocation with the same name is refused, while the
    // LaunchOptionsCommand type below is accepted.
    EXPECT_FALSE(commands.HandleCommand(Command::CommandInvocation(String("Launch Options Dialog"), nullptr)));
    EXPECT_TRUE(commands.HandleCommand(Command::LaunchOptionsCommand(String("Launch Options Dialog"), nullptr)));
    EXPECT_TRUE(s.dialog->IsOpen());
    ASSERT_NE(s.host->GetHandle(), nullptr);
    EXPECT_EQ(s.host->GetClientRect().Width(), 360);
    EXPECT_EQ(s.host->GetClientRect().Height(), 520);
    EXPECT_TRUE(s.host->GetStyle().toolWindow);
    EXPECT_FALSE(s.host->GetStyle().resizable);
    // Keys the dialog does not use go to the editor's window, and in this process they are sent
    // instead of posted.
    EXPECT_EQ(s.host->GetKeyForwardingTarget(), s.editor->GetHandle());
    EXPECT_FALSE(s.host->PostsForwardedKeys());
    EXPECT_TRUE(commands.HandleCommand(Command::LaunchOptionsCommand(String("Launch Options Dialog"), nullptr)));
    EXPECT_FALSE(s.dialog->IsOpen());
    // Exactly one signal per change, so neither opening nor closing may announce itself twice.
    EXPECT_EQ(shown, (std::vector<bool>{true, false}));
}

// The dialog opens over the middle of its editor, wherever the editor is on the screen.
TEST(OptionsDialog, TheDialogOpensOverTheMiddleOfItsEditor)
{
    OptionsScene s;
    // Moves the editor away from its first place, so a dialog centred on a fixed position would be
    // found out.
    s.editor->SetWindowRect(700, 300, 800, 600);
    const std::optional<UI::Point> editor = s.editor->GetFrame()->GetScreenOrigin();
    ASSERT_TRUE(editor);
    const UI::Size size = s.editor->GetFrame()->GetSize();
    s.dialog->Launch();
    const std::optional<UI::Point> dialog = s.host->GetFrame()->GetScreenOrigin();
    ASSERT_TRUE(dialog);
    // Half the difference in size is added to the editor's corner. For a frame of 800 x 600 the
    // dialog starts 220 to the right of it and 40 below.
    EXPECT_EQ(dialog->x, editor->x + (size.width - 360) / 2);
    EXPECT_EQ(dialog->y, editor->y + (size.height - 520) / 2);
    // Guards the test itself: if the move had no effect, the checks above could pass without
    // showing that the dialog follows the editor.
    EXPECT_GT(editor->x, 300) << "the editor is not where it was put";
}

// With one page the page keys change nothing; Tab and Shift+Tab walk the focus order.
TEST(OptionsDialog, TabWalksTheFocusOrderAndPageKeysStayOnTheOnePage)
{
    OptionsScene s;
    s.dialog->Launch();
    UI::Frame* frame = s.host->GetFrame();
    auto key = [frame](unsigned k, unsigned modifiers = 0) {
        return frame->handleKeyboardMessage(UI::KeyDown, k, {}, modifiers, false);
    };
    (void)key(0x22, UI::ControlModifier);
    EXPECT_EQ(s.dialog->GetCurrentTab(), 0u);
    EXPECT_TRUE(s.dialog->IsOpen());
    // Asked with count, because the subscript operator would create the very entry whose absence
    // is being checked.
    EXPECT_EQ(s.store.values.count("LastOptionTab"), 0u);
    const std::vector<Window*> order = frame->GetTabOrder();
    // Indexes 1 and 2 are used below, so three entries are needed.
    ASSERT_GE(order.size(), 3u);
    frame->SetFocusWindowFromKeyboard(order[1]);
    (void)key(9);
    EXPECT_EQ(frame->GetFocusWindow(), order[2]);
    // Shift is read from the keyboard as it is held.
    auto* headless = dynamic_cast<UI::Native::PlatformSupportFactoryHeadless*>(UI::Native::GetPlatformSupport());
    ASSERT_NE(headless, nullptr);
    UI::Native::PlatformSupportFactoryHeadless::Keys held;
    // The modifier passed with the key event is not enough, so the headless keyboard must report
    // Shift as held as well. It is released right after the key.
    held.shift = true;
    headless->SetKeys(held);
    (void)key(9, UI::ShiftModifier);
    headless->SetKeys({});
    EXPECT_EQ(frame->GetFocusWindow(), order[1]);
}

// The open dialog over its background, with the editor's fonts, against images kept beside the tests
// (scripts/regen-canvas-goldens).
TEST(OptionsDialog, TheOpenDialogMatchesTheGoldenImage)
{
    // Without the font the text would be drawn differently or not at all, so the comparison is
    // skipped instead of failing.
    if (!UI::Font(nullptr, UI::FontDescription{String("Arial"), 13.0f}).IsRealised())
        GTEST_SKIP() << "no face for Arial (scripts/setup installs Liberation Sans)";
    OptionsScene s(true, true);
    s.dialog->Launch();
    // The size stays 360 x 520 in dialog units and the scale changes the resolution; each scale
    // has an image of its own.
    for (const float scale : {1.0f, 2.0f}) {
        UI::OffscreenMemoryDrawContext dc{"dialog"};
        dc.Resize({360, 520}, scale);
        // Starts from opaque black, so see-through parts of the dialog blend with a known colour
        // in every run.
        dc.FillRect({0, 359, 0, 519}, UI::DrawContext::DrawMode::Fill, 0xFF000000u, 255);
        // The background is drawn first because the dialog is painted over it.
        UI::DrawWindow(dc, s.dialog->GetBackground());
        UI::DrawWindow(dc, s.dialog.get());
        XqTest::CompareWithGolden(scale == 1.0f ? "options-dialog.png" : "options-dialog@2x.png", dc, 24);
    }
}

// With the editor's fonts each check box shows its whole label on its one line.
TEST(OptionsDialog, TheCheckBoxLabelsFitOnOneLineInTheEditorsFonts)
{
    if (!UI::Font(nullptr, UI::FontDescription{String("Arial"), 13.0f}).IsRealised())
        GTEST_SKIP() << "no face for Arial (scripts/setup installs Liberation Sans)";
    OptionsScene s(true, true);
    for (const char* name : {"Enable Tooltips Button", "Enable Analytics CheckBox"}) {
        Window* button = s.dialog->GetPlumblineTab()->FindChild(String(name));
        ASSERT_NE(button, nullptr) << name;
        // The label is found by the control's name with a suffix, a convention the test shares
        // with the check box.
        auto* label = dynamic_cast<UI::MultiText*>(button->FindChild(String(name) + String(" Label")));
        ASSERT_NE(label, nullptr) << name;
        ASSERT_EQ(label->GetLines().size(), 1u) << name;
        // A single line could also be a shortened one, so its text is compared with the full
        // label.
        EXPECT_EQ(label->GetLines()[0]->GetText(), label->GetText()) << name;
        // The line inside its button, which clips it.
        EXPECT_LE(label->GetRect().left + label->GetLines()[0]->Width(), button->Width()) << name;
    }
}

// The editor's tool tips follow the tab's switch while the dialog is open, and Cancel brings them back.
TEST(OptionsDialog, TheTooltipSwitchTurnsTheEditorsToolTipsOffAtOnce)
{
    OptionsScene s;
    // Declared after the scene, so it is destroyed first, while the canvas it was connected to
    // still exists.
    Trackable editor;
    ASSERT_TRUE(UI::MainPluginWindow::FollowToolTipSwitch(s.canvas, editor));
    s.dialog->Launch();
    auto* button = dynamic_cast<UI::Button*>(s.dialog->GetPlumblineTab()->FindChild(String("Enable Tooltips Button")));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(s.canvas.AreToolTipsEnabled());
    button->Click();
    EXPECT_FALSE(s.canvas.AreToolTipsEnabled());
    EXPECT_TRUE(s.dialog->IsOpen());
    button->Click();
    EXPECT_TRUE(s.canvas.AreToolTipsEnabled());
    // Leaves the tips off, so that Cancel has something to bring back. After the second click they
    // were on, and Cancel could not have shown anything.
    button->Click();
    s.dialog->GetCancelButton()->Click();
    EXPECT_TRUE(s.canvas.AreToolTipsEnabled());
}

// "Analytics Info" opens the address the product's settings hold when the dialog opens, a web address only.
TEST(OptionsDialog, AnalyticsInfoOpensTheConfiguredWebAddress)
{
    struct Case {
        const char* configured;
        const char* opens;
    };
    // An empty second string means that nothing may open. The last case has the right scheme but
    // lacks the two slashes, so it does not count as a web address.
    for (const Case& c : {Case{"https://example.org/privacy", "https://example.org/privacy"}, Case{"", ""},
                          Case{"file:///etc/passwd", ""}, Case{"javascript:alert(1)", ""}, Case{"http:example.org", ""}}) {
        OptionsScene s;
        std::vector<String> opened;
        // Sets the recording function together with an old address. Launch has to replace the
        // address with the stored one but keep the function, or nothing would be recorded.
        s.dialog->GetPlumblineTab()->SetAnalyticsInfo(String("https://stale.example.org/"),
                                                      [&opened](const String& address) {
                                                          opened.push_back(address);
                                                          return true;
                                                      });
        // Written after the dialog was built and before it is launched, so the test passes only if
        // the address is read at launch.
        s.store.texts[UI::PlumblineTab::kAnalyticsInfoValue] = c.configured;
        s.dialog->Launch();
        auto* info = dynamic_cast<UI::Button*>(s.dialog->GetPlumblineTab()->FindChild(String("Analytics Info")));
        ASSERT_NE(info, nullptr);
        info->Click();
        EXPECT_EQ(opened, *c.opens ? std::vector<String>{String(c.opens)} : std::vector<String>{}) << c.configured;
    }
}

TEST(OptionsDialog, WithoutAHostWindowTheLaunchCommandIsNotHandled)
{
    OptionsScene s(false);
    EXPECT_FALSE(s.canvas.GetCommandManager()->HandleCommand(
        Command::LaunchOptionsCommand(String("Launch Options Dialog"), nullptr)));
}

// Goes through Cancel, then OK, and ends with the disabled state, where it compares pixels drawn
// with and without the overlay.
TEST(OptionsDialog, CancelRestoresOkKeepsAndADisabledDialogIsCoveredByTheOverlay)
{
    OptionsScene s;
    auto* average = s.Param<Controller::EnumParam>("Spectrum Average Window Size");
    s.dialog->Launch();
    average->SetValue(5);
    s.dialog->GetCancelButton()->Click();
    EXPECT_EQ(average->GetValue(), 3u);
    EXPECT_FALSE(s.dialog->IsOpen());
    s.dialog->Launch();
    average->SetValue(1);
    s.dialog->GetOKButton()->Click();
    EXPECT_EQ(average->GetValue(), 1u);

    s.dialog->Launch();
    UI::Window* overlay = s.dialog->GetDisableOverlay();
    EXPECT_FALSE(overlay->IsVisible());
    s.dialog->SetEnabled(false);
    EXPECT_TRUE(overlay->IsVisible());
    EXPECT_EQ(overlay->GetRect(), (UI::Rect{0, 359, 0, 519}));
    EXPECT_EQ(overlay->GetStoredColor() & 0xFFFFFFu, 0x13161Au);
    EXPECT_EQ(overlay->GetOwnAlpha(), 220);
    // The last child is drawn on top, so the overlay has to be there to cover the buttons too.
    EXPECT_EQ(s.dialog->GetChildren().back(), overlay);
    // Two buffers filled with the same grey: one receives the disabled dialog, the other the
    // enabled one, so they differ by the overlay alone.
    UI::OffscreenMemoryDrawContext covered{"covered"}, plain{"plain"};
    for (auto* dc : {&covered, &plain}) {
        dc->Resize({360, 520}, 1.0f);
        dc->FillRect({0, 359, 0, 519}, UI::DrawContext::DrawMode::Fill, 0xFF808080u, 255);
    }
    UI::DrawWindow(covered, s.dialog.get());
    s.dialog->SetEnabled(true);
    EXPECT_FALSE(overlay->IsVisible());
    UI::DrawWindow(plain, s.dialog.get());
    // At (180, 400): the overlay over what the enabled dialog shows there.
    const std::uint32_t under = plain.GetBuffer()->bits[400 * plain.GetBuffer()->stride + 180];
    // The buffer holds one 32-bit value per pixel and the stride counts pixels, so row times
    // stride plus column finds the point.
    const std::uint32_t over = covered.GetBuffer()->bits[400 * covered.GetBuffer()->stride + 180];
    for (int shift : {0, 8, 16}) {
        const int u = static_cast<int>((under >> shift) & 0xFF);
        const int o = static_cast<int>((0x13161Au >> shift) & 0xFF);
        // Normal blending with an opacity of 220 out of 255, the other 35 coming from below. In
        // the low byte the overlay has 26; over 128 this gives (26 * 220 + 128 * 35) / 255 = 40.
        // The margin of 1.5 allows for rounding in the drawing code.
        EXPECT_NEAR(static_cast<int>((over >> shift) & 0xFF), (o * 220 + u * 35) / 255.0, 1.5) << shift;
    }
}

// The dialog in a real X11 window of its own, driven with the real pointer and keyboard.
class OptionBaseX11Threaded : public X11Test::OwnerWindowTest {
protected:
    // As large as the dialog, which is placed at 0, 0 and fills the window.
    UI::Rect OwnerRect() const override { return {0, 359, 0, 519}; }
    // The suites after this one make host windows on headless services.
    void TearDown() override
    {
        OwnerWindowTest::TearDown();
        UI::Native::SetPlatformSupport(std::make_unique<UI::Native::PlatformSupportFactoryHeadless>());
    }
    // Does for the real window what Scene does for the headless one: services and resources first,
    // then the font and a root window.
    void PopulateOwner(Frame* frame) override
    {
        UI::InstallCanvasServices();
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        auto font = std::make_shared<UI::Font>(&canvas, UI::FontDescription{String("Arial"), 13.0f});
        if (font->IsRealised())
            canvas.SetFont(0, font);
        frame->SetRootWindow(new CanvasTest::TestWindow(frame, nullptr, "Root", UI::Rect{0, 359, 0, 519}, 0xFF1E2127u));
    }
    // A point of the frame on the screen, as xdotool takes it.
    std::string ScreenPoint(const UI::Rect& inFrame) const
    {
        // Aims at the middle of the rectangle: in a frame whose origin is at 100, a button at 201
        // with a width of 70 is clicked at 100 + 201 + 35 = 336.
        const UI::Point origin = UI::Native::PlatformSupport::GetFrameScreenOrigin(*owner->GetFrame());
        return std::to_string(origin.x + inFrame.left + inFrame.Width() / 2) + " " +
               std::to_string(origin.y + inFrame.top + inFrame.Height() / 2);
    }
};

TEST_F(OptionBaseX11Threaded, ClicksAndPageKeysReachTheDialogInItsWindow)
{
    MemoryStore store;
    Dialog dialog(owner->GetFrame(), &store, {"Levels", "Meters", "Display"});
    dialog.SetGeometry(0, 0, 360, 520);
    // The layout hides the tab bar, so it is shown here to appear in the screenshot.
    dialog.GetTabParent()->Show();
    dialog.Open();
    Page& page = *dialog.pages[0];
    page.gain.SetValue(9.0f);
    // Gives the window a few rounds of events to appear and paint before the picture is taken.
    for (int i = 0; i < 10; ++i)
        platform->WaitAndDispatch(10);
    // The picture is for people to look at. Nothing is expected of it, so a machine that cannot
    // take one still passes.
    const std::string shot = Screenshot("option-dialog-x11.png", {360, 520});
    std::cout << "screenshot: " << (shot.empty() ? std::string("(none: Pillow could not grab)") : shot) << "\n";

    // Ctrl+Page Down with the real keyboard, then a real click on Cancel.
    EXPECT_TRUE(DriveUntil("key ctrl+Next", [&] { return dialog.GetCurrentTab() == 1u; }));
    EXPECT_EQ(store.values["LastOptionTab"], 1);
    EXPECT_TRUE(DriveUntil("mousemove " + ScreenPoint(dialog.GetCancelButton()->GetFrameRect()) + " click 1",
                           [&] { return !dialog.IsOpen(); }));
    // The 9 was set after opening, so the click on Cancel must bring back the 1.
    EXPECT_EQ(page.gain.GetValue(), 1.0f);
}

// The options dialog's own X11 window over an editor window: one tool window, transient for the
// editor's, fixed at 360 x 520 at its stored position, unmapped when dismissed.
class OptionsDialogX11Threaded : public X11Test::OwnerWindowTest {
protected:
    UI::Rect OwnerRect() const override { return {0, 399, 0, 299}; }
    void PopulateOwner(Frame*) override
    {
        UI::InstallCanvasServices();
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        UI::Bramblecap::RegisterWindowClasses(canvas.GetWindowFactory());
        // Fonts are set before a dialog exists, since its windows size their texts when they are
        // made.
        UI::MainPluginWindow::SetupEditorFonts(canvas);
    }
    void TearDown() override
    {
        OwnerWindowTest::TearDown();
        UI::Native::SetPlatformSupport(std::make_unique<UI::Native::PlatformSupportFactoryHeadless>());
    }
    // Reads one 32-bit property of a window over the given connection. It returns 0 when there is
    // no reply or when the value is not exactly four bytes long, and frees the reply, which xcb
    // leaves to the caller.
    std::uint32_t Property(xcb_connection_t* peer, std::uint32_t window, std::uint32_t atom, std::uint32_t type)
    {
        std::uint32_t value = 0;
        if (xcb_get_property_reply_t* r =
                xcb_get_property_reply(peer, xcb_get_property(peer, 0, window, atom, type, 0, 1), nullptr)) {
            if (xcb_get_property_value_length(r) == 4)
                value = *static_cast<const std::uint32_t*>(xcb_get_property_value(r));
            std::free(r);
        }
        return value;
    }
    // Turns a name into the server's number for it, or 0 if the request fails. The name is sent
    // with its length and without the closing zero.
    std::uint32_t Atom(xcb_connection_t* peer, const char* name)
    {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(peer, xcb_intern_atom(peer, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const std::uint32_t atom = r ? r->atom : 0;
        std::free(r);
        return atom;
    }
    // True when the window and all its ancestors are mapped. A window that no longer exists gives
    // no reply and so counts as not viewable.
    bool Viewable(xcb_connection_t* peer, std::uint32_t window)
    {
        xcb_get_window_attributes_reply_t* r =
            xcb_get_window_attributes_reply(peer, xcb_get_window_attributes(peer, window), nullptr);
        const bool viewable = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(r);
        return viewable;
    }
};

// Looks at the dialog's window through a second connection, so the checks rest on what the X
// server reports and not on the dialog's own records.
TEST_F(OptionsDialogX11Threaded, OneToolWindowTransientForTheEditorFixedAtItsStoredPosition)
{
    MemoryStore store;
    UI::PlumblineUIState state{String("Plumb Line UI"), &store};
    canvas.AddChild("Plumb Line UI", Controller::KVCAny(static_cast<Controller::KeyValueCoding*>(&state)));
    using Saved = UI::Native::HostWindowGeometry;
    // The stored rectangle is 400 x 300 at (50, 60). The dialog has to take the position from it
    // but keep its own size of 360 x 520.
    store.texts[Saved::ValueName(String("Options"), "Geometry").StdString()] =
        Saved::Format({50, 449, 60, 359}).StdString();
    std::unique_ptr<UI::Native::HostWindow> host = platform->CreateHostWindow(&canvas, String("Options"), nullptr, &store);
    {
        UI::Dialog::OptionsDialog dialog(host->GetFrame(), nullptr, String("Options"), host.get(), owner->GetFrame(),
                                         String("v3.0.0.886.LINUX64"), &store, false);
        dialog.Launch();
        void* first = host->GetHandle();
        // Launching an open dialog must keep its window; unlike the command, Launch does not
        // toggle.
        dialog.Launch();
        EXPECT_EQ(host->GetHandle(), first);
        xcb_connection_t* peer = xcb_connect(server->Display().c_str(), nullptr);
        // The native handle carries the X window number in a pointer, so it is turned back into a
        // 32-bit number.
        const auto id = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(host->GetHandle()));
        // Mapping a window takes a while to pass through the server, so events are dispatched
        // until it shows.
        EXPECT_TRUE(DispatchUntil([&] { return Viewable(peer, id); }));
        const UI::Rect placed = Geometry(peer, id);
        EXPECT_EQ(placed.Width(), 360);
        EXPECT_EQ(placed.Height(), 520);
        EXPECT_EQ(placed.left, 50);
        EXPECT_EQ(placed.top, 60);
        EXPECT_EQ(Property(peer, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW), owner->GetWindowId());
        EXPECT_EQ(Property(peer, id, Atom(peer, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM),
                  Atom(peer, "_NET_WM_WINDOW_TYPE_UTILITY"));
        for (int i = 0; i < 10; ++i)
            platform->WaitAndDispatch(10);
        const std::string shot = Screenshot("options-dialog-x11.png", {450, 600});
        std::cout << "screenshot: " << (shot.empty() ? std::string("(none)") : shot) << "\n";
        dialog.Dismiss();
        EXPECT_TRUE(DispatchUntil([&] { return !Viewable(peer, id); }));
        xcb_disconnect(peer);
    }
    // The dialog was destroyed at the end of the block above, so the host whose frame it used can
    // now go. The key is removed last, because the canvas belongs to the fixture and the state to
    // this test.
    host.reset();
    canvas.RemoveChild(String("Plumb Line UI"));
}

// The whole dialog driven with the real pointer and keyboard: opened by its command, its one tab
// clicked and paged, a setting toggled, a scale chosen from the list, Reset, Cancel putting back
// what the opening saw, OK keeping. Screenshots of each step go beside the test program.
TEST_F(OptionsDialogX11Threaded, AClickThroughTogglesResetsCancelsAndKeeps)
{
    MemoryStore store;
    UI::PlumblineUIState state{String("Plumb Line UI"), &store};
    canvas.AddChild("Plumb Line UI", Controller::KVCAny(static_cast<Controller::KeyValueCoding*>(&state)));
    Trackable editor;
    ASSERT_TRUE(UI::MainPluginWindow::FollowToolTipSwitch(canvas, editor));
    using Saved = UI::Native::HostWindowGeometry;
    // Spans 420 to 779 and 40 to 559, exactly 360 x 520. It begins beyond the editor's width of
    // 400.
    store.texts[Saved::ValueName(String("Options"), "Geometry").StdString()] =
        Saved::Format({420, 779, 40, 559}).StdString();
    auto* average = dynamic_cast<Controller::EnumParam*>(
        Controller::GetParam<Controller::EnumParam>(state, String("Spectrum Average Window Size")));
    auto* scale = dynamic_cast<Controller::EnumParam*>(
        Controller::GetParam<Controller::EnumParam>(state, String("Spectrum Freq Scale Type")));
    auto* tips = dynamic_cast<Controller::BoolParam*>(
        Controller::GetParam<Controller::BoolParam>(state, String("Tooltips Enabled")));
    ASSERT_TRUE(average && scale && tips);
    auto named = [](Controller::EnumParam* p) { return p->GetValueName(p->GetValue()).StdString(); };
    // Away from the defaults, so that Reset and Cancel each have something to do.
    average->SetValue(1);
    scale->SetValue(5);
    tips->SetValue(false);
    const std::string average0 = named(average), scale0 = named(scale);
    EXPECT_FALSE(canvas.AreToolTipsEnabled());
    // Without these two checks a starting value equal to the default would let the Reset step pass
    // without doing anything.
    ASSERT_NE(average0, "5 secs");
    ASSERT_NE(scale0, "Ext Log");

    std::unique_ptr<UI::Native::HostWindow> host =
        platform->CreateHostWindow(&canvas, String("Options"), nullptr, &store);
    // The X11 class is needed for HasFocus; keys sent before the window has the focus would be
    // lost.
    auto* x11 = dynamic_cast<UI::Native::HostWindowX11*>(host.get());
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* peer = xcb_connect(server->Display().c_str(), nullptr);
    {
        UI::Dialog::OptionsDialog dialog(host->GetFrame(), nullptr, String("Options"), host.get(),
                                         owner->GetFrame(), String("v3.0.0.886.LINUX64"), &store, false);
        UI::PlumblineTab& tab = *dialog.GetPlumblineTab();
        auto* box = dynamic_cast<UI::BramblecapCombobox*>(tab.FindChild(String("Frequency Scale CB")));
        Window* tipsButton = tab.FindChild(String("Enable Tooltips Button"));
        ASSERT_TRUE(box && tipsButton);
        Frame* frame = host->GetFrame();
        auto onScreen = [](Frame* in, const UI::Rect& r) {
            const UI::Point origin = UI::Native::PlatformSupport::GetFrameScreenOrigin(*in);
            return std::to_string(origin.x + r.left + r.Width() / 2) + " " +
                   std::to_string(origin.y + r.top + r.Height() / 2);
        };
        auto click = [&](Window* w) {
            return "mousemove " + onScreen(frame, w->GetFrameRect()) + " click 1";
        };
        // Read anew at each call instead of stored once, since the dialog is closed and launched
        // again during the test.
        auto id = [&] {
            return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(host->GetHandle()));
        };
        // What a frame drew is on the screen once nothing is left to paint and the server has
        // answered after the last drawing.
        auto drawn = [&](UI::Native::HostWindow& window) {
            return DispatchUntil([&] {
                std::free(xcb_get_input_focus_reply(platform->GetConnection(),
                                                    xcb_get_input_focus(platform->GetConnection()), nullptr));
                platform->WaitAndDispatch(0);
                return window.GetFrame()->GetDirtyRects().empty();
            });
        };
        auto shot = [&](const char* name) {
            const std::string path = Screenshot(name, {800, 600});
            std::cout << "screenshot: " << (path.empty() ? std::string("(none)") : path) << "\n";
        };

        Command::CommandManager& commands = *canvas.GetCommandManager();
        ASSERT_TRUE(
            commands.HandleCommand(Command::LaunchOptionsCommand(String("Launch Options Dialog"), nullptr)));
        ASSERT_TRUE(DispatchUntil([&] { return Viewable(peer, id()) && x11->HasFocus(); }));
        EXPECT_EQ(Geometry(peer, id()), (UI::Rect{420, 779, 40, 559}));
        ASSERT_TRUE(drawn(*host));
        shot("options-drive-open.png");

        // One page: a click on its tab and Ctrl+Page Down keep it. The Tab key after them moves
        // the focus from the tab to the next control, so both were handled once it has moved.
        ASSERT_EQ(dialog.GetTabButtons().size(), 1u);
        Window* tabButton = dialog.GetTabButtons()[0];
        EXPECT_TRUE(DriveUntil(click(tabButton) + " key ctrl+Next Tab",
                               [&] { return frame->GetFocusWindow() == tipsButton; }));
        EXPECT_EQ(dialog.GetCurrentTab(), 0u);
        EXPECT_TRUE(dialog.IsOpen());
        EXPECT_EQ(store.values.count("LastOptionTab"), 0u);

        // A setting toggled: the editor's tool tips follow at once, with the dialog still open.
        EXPECT_TRUE(DriveUntil(click(tipsButton), [&] { return tips->GetValue(); }));
        EXPECT_TRUE(canvas.AreToolTipsEnabled());
        // A scale chosen from the list with the pointer: its second row.
        auto chooseFlatLog = [&](const char* screenshot) {
            // The list counts as open once its popup exists and is shown. Its window must also
            // have finished drawing before a row is clicked. The null check comes first because
            // the popup may not have been made yet.
            if (!DriveUntil(click(box), [&] { return box->popup && box->popup->IsShown.GetValue(); }) ||
                !drawn(*box->popupHostWindow))
                return false;
            if (screenshot)
                shot(screenshot);
            // The list has a window of its own, so the position comes from that window and not
            // from the dialog. With rows 20 high the click lands 30 below the top, in the middle
            // of the second row.
            const UI::Rect list = box->popupHostWindow->GetWindowRect();
            const int row = static_cast<int>(box->popup->GetItemHeight());
            return DriveUntil("mousemove " + std::to_string(list.left + list.Width() / 2) + " " +
                                  std::to_string(list.top + row + row / 2) + " click 1",
                              [&] { return named(scale) == "Flat Log" && !box->popup->IsShown.GetValue(); });
        };
        EXPECT_TRUE(chooseFlatLog("options-drive-list.png"));
        ASSERT_TRUE(drawn(*host));
        shot("options-drive-changed.png");

        // Reset: the page's defaults.
        EXPECT_TRUE(DriveUntil(click(dialog.GetResetButton()),
                               [&] { return named(average) == "5 secs" && named(scale) == "Ext Log"; }));
        EXPECT_TRUE(tips->GetValue());
        ASSERT_TRUE(drawn(*host));
        shot("options-drive-reset.png");

        // Cancel: what the opening saw, the editor's tool tips with it, and the window unmapped.
        EXPECT_TRUE(DriveUntil(click(dialog.GetCancelButton()), [&] { return !Viewable(peer, id()); }));
        EXPECT_FALSE(dialog.IsOpen());
        EXPECT_EQ(named(average), average0);
        EXPECT_EQ(named(scale), scale0);
        // Back to the false from before the opening, although both the click and Reset had turned
        // it on. The editor's tool tips must follow that as well.
        EXPECT_FALSE(tips->GetValue());
        EXPECT_FALSE(canvas.AreToolTipsEnabled());

        // OK keeps what was changed.
        ASSERT_TRUE(
            commands.HandleCommand(Command::LaunchOptionsCommand(String("Launch Options Dialog"), nullptr)));
        ASSERT_TRUE(DispatchUntil([&] { return Viewable(peer, id()) && x11->HasFocus(); }));
        ASSERT_TRUE(drawn(*host));
        EXPECT_TRUE(DriveUntil(click(tipsButton), [&] { return tips->GetValue(); }));
        EXPECT_TRUE(chooseFlatLog(nullptr));
        EXPECT_TRUE(DriveUntil(click(dialog.GetOKButton()), [&] { return !Viewable(peer, id()); }));
        EXPECT_FALSE(dialog.IsOpen());
        EXPECT_EQ(named(scale), "Flat Log");
        // The average was not touched in this second session, so it still has the value Cancel put
        // back.
        EXPECT_EQ(named(average), average0);
        EXPECT_TRUE(tips->GetValue());
        EXPECT_TRUE(canvas.AreToolTipsEnabled());
    }
    xcb_disconnect(peer);
    host.reset();
    canvas.RemoveChild(String("Plumb Line UI"));
}

// Logs the keys the editor's window takes, beside what the test logs around them.
struct KeyProbe : CanvasTest::TestWindow {
    // Points to the test's own list, so the probe's entries and the dialog's are kept in one
    // order.
    std::vector<std::string>* log;
    KeyProbe(Frame* frame, std::vector<std::string>* into)
        : TestWindow(frame, nullptr, "Probe", UI::Rect{0, 399, 0, 299}, 0xFF1E2127u), log(into)
    {
    }
    // Reports the key as handled, so it ends here.
    bool OnKeyDown(int, int, bool) override
    {
        log->push_back("editor");
        return true;
    }
};

// A key the dialog leaves reaches the editor during the dialog's handling when sent, and only
// after that handling has returned when posted (the order a host that posts keys relies on).
TEST_F(OptionsDialogX11Threaded, AKeyTheDialogLeavesReachesTheEditorSentDuringOrPostedAfterItsHandling)
{
    MemoryStore store;
    UI::PlumblineUIState state{String("Plumb Line UI"), &store};
    canvas.AddChild("Plumb Line UI", Controller::KVCAny(static_cast<Controller::KeyValueCoding*>(&state)));
    std::vector<std::string> log;
    // Replaces the editor's root window, so keys that arrive at the editor are logged.
    owner->GetFrame()->SetRootWindow(new KeyProbe(owner->GetFrame(), &log));
    std::unique_ptr<UI::Native::HostWindow> host = platform->CreateHostWindow(&canvas, String("Options"), nullptr, &store);
    auto* x11 = dynamic_cast<UI::Native::HostWindowX11*>(host.get());
    ASSERT_NE(x11, nullptr);
    // Typed text is announced after the window's key handling has returned.
    x11->TextInputSignal.Connect(*x11, [&log](const String&) { log.push_back("dialog returned"); });
    {
        UI::Dialog::OptionsDialog dialog(host->GetFrame(), nullptr, String("Options"), host.get(), owner->GetFrame(),
                                         String("v3.0.0.886.LINUX64"), &store, false);
        // Both ways run in one dialog: first sent, where the editor's entry must come before the
        // dialog's, then posted, where it must come after.
        for (const bool posts : {false, true}) {
            dialog.Launch();
            // Has to follow Launch, which sets the forwarding target itself and would undo this
            // choice.
            host->SetKeyForwardingTarget(owner->GetHandle(), posts);
            xcb_connection_t* peer = xcb_connect(server->Display().c_str(), nullptr);
            const auto id = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(host->GetHandle()));
            ASSERT_TRUE(DispatchUntil([&] { return Viewable(peer, id); }));
            xcb_disconnect(peer);
            // Drops the entries of the pass before, so that the wait for two entries counts only
            // this key.
            log.clear();
            // Aims the key at the dialog's window by its number. Waiting for both entries, and not
            // just the first, makes their order readable in the comparison below.
            EXPECT_TRUE(DriveUntil("key --window " + std::to_string(id) + " a",
                                   [&] { return log.size() >= 2; }))
                << posts;
            const std::vector<std::string> expected =
                posts ? std::vector<std::string>{"dialog returned", "editor"}
                      : std::vector<std::string>{"editor", "dialog returned"};
            EXPECT_EQ(log, expected) << posts;
        }
        dialog.Dismiss();
    }
    host.reset();
    canvas.RemoveChild(String("Plumb Line UI"));
}

} // namespace

} // namespace OptionBaseTests
