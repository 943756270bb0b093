/*
 * Drives the hierarchy browser with a directory tree kept in a map and a delegate that records
 * presses, then compares what the header and the list show. Helpers turn the child views back into
 * short texts, and buttons are pressed through their accessibility action or their stored
 * interaction. Navigation can rebuild the views, so tests fetch header buttons and rows again
 * after a step. The browser holds its provider as a plain pointer, so the property is cleared, or
 * pointed at a longer-lived provider, before a provider is destroyed. Tests about positions,
 * scrolling or pixels set a size and run the layout first.
 */
#include "editor/devtools/HierarchyBrowser.h"

#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/Window.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "controller/ParamMemoryStorage.h"
#include "glass/controls/Button.h"
#include "glass/controls/ButtonProperties.h"
#include "glass/controls/PrimitiveButton.h"
#include "glass/core/PropertyTypeData.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace HierarchyBrowserTests {

namespace {

// The plain colour an optional colour or gradient holds, if any.
std::optional<Glass::Color> Plain(const std::optional<Glass::ColorOrGradient>& value)
{
    // An empty optional and a gradient both come out as nothing, so comparing the result with a
    // colour fails cleanly in either case.
    const Glass::Color* colour = value ? std::get_if<Glass::Color>(&*value) : nullptr;
    return colour ? std::optional<Glass::Color>(*colour) : std::nullopt;
}

using GlassAudio::HierarchyBrowser;
using Glass::View;
using XqBase::Hierarchy::Directory;
using XqBase::Hierarchy::DirectoryPath;
using XqBase::Hierarchy::ItemList;
using XqBase::Hierarchy::Leaf;
using XqBase::Hierarchy::LeafPath;
namespace HBP = GlassAudio::HierarchyBrowserProperties;
namespace BP = Glass::ButtonProperties;
using Selection = std::optional<LeafPath>;

// Every name gets a slash in front: {"A", "B"} gives "/A/B" and the root's empty path gives "".
// Names must not contain a slash themselves, or {"A/B"} would get the same key as {"A", "B"}.
std::string Key(const DirectoryPath& path)
{
    std::string key;
    for (const std::string& name : path)
        key += "/" + name;
    return key;
}

// Directories by their "/"-joined path ("" the root); nothing for any other path.
class MapProvider : public XqBase::Hierarchy::Provider {
public:
    std::optional<ItemList> List(const DirectoryPath& path) override
    {
        ++lists;
        const auto found = directories.find(Key(path));
        if (found == directories.end())
            return std::nullopt;
        // The items are copied out, so a test can edit the map afterwards without touching what
        // the browser was given; it sees the edit when it lists the directory again.
        return found->second;
    }
    Signal<>& GetChangedSignal() override { return changed; }

    // Editing this map notifies nobody. A test emits the changed signal itself when the browser
    // has to look again.
    std::map<std::string, ItemList> directories;
    Signal<> changed;
    int lists = 0;
};

// Accepts every press: it notes the leaf and at once makes it the selection, which the browser
// follows through the reporter. A test can also set the selection directly, which acts as a change
// from elsewhere and leaves the list of presses alone.
class RecordingDelegate : public GlassAudio::HierarchySelectionDelegate {
public:
    Controller::ValueReporter<Selection>& GetSelection() override { return selection; }
    // Null until a test fills the optional, which stands for a delegate without a modified state.
    Controller::ValueReporter<bool>* GetModifiedReporter() override { return modified ? &*modified : nullptr; }
    void Select(const LeafPath& leaf) override
    {
        pressed.push_back(leaf);
        selection.SetValue(leaf);
    }

    Controller::Param<Selection> selection{Controller::MakeParamMemoryStorage<Selection>(Selection())};
    std::optional<Controller::Param<bool>> modified;
    std::vector<LeafPath> pressed;
};

// A trailing slash marks a directory and is cut off: "A/" becomes the directory "A", while "top"
// becomes a leaf. Names must not be empty, since back() on an empty string is undefined.
ItemList Items(std::initializer_list<std::string> names)
{
    ItemList items;
    for (const std::string& name : names) {
        if (name.back() == '/')
            items.emplace_back(Directory{name.substr(0, name.size() - 1)});
        else
            items.emplace_back(Leaf{name});
    }
    return items;
}

// Resources are loaded before the browser is made, and again for each further browser in the
// process.
std::shared_ptr<HierarchyBrowser> MakeBrowser(float width = 300, float height = 200)
{
    Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
    return View::Make<HierarchyBrowser>(View::Rect(0, 0, width, height));
}

// Goes from the top down, as a child's frame comes from the layout of its parent.
void LayOut(const std::shared_ptr<View>& view)
{
    view->LayoutIfNeeded();
    for (const auto& child : view->GetChildren())
        LayOut(child);
}

// The header as "back", "sep", a button's text, "*" after the current directory's (which has no
// action).
std::vector<std::string> Header(const HierarchyBrowser& browser)
{
    std::vector<std::string> out;
    for (const auto& child : browser.GetHeader()->GetChildren()) {
        // The two kinds of button are told apart by type: the back button is a Primitive::Button,
        // while the named ones are Glass::Button, which this cast does not match. Whatever is
        // neither counts as a separator.
        if (dynamic_cast<Glass::Primitive::Button*>(child.get()))
            out.push_back("back");
        else if (auto* button = dynamic_cast<Glass::Button*>(child.get()))
            out.push_back(button->GetPropertyValue<BP::Text>().value_or("?") +
                          (button->GetPropertyValue<BP::Interaction>() ? "" : "*"));
        else
            out.push_back("sep");
    }
    return out;
}

// A child of another type gives a null entry instead of being skipped, so an index here is also
// the index in the list's children. The pointers do not own the rows and go stale once the list is
// rebuilt.
std::vector<Glass::Primitive::Button*> Rows(const HierarchyBrowser& browser)
{
    std::vector<Glass::Primitive::Button*> rows;
    for (const auto& child : browser.GetList()->GetChildren())
        rows.push_back(dynamic_cast<Glass::Primitive::Button*>(child.get()));
    return rows;
}

// Rows as their text, "/" after a directory's.
std::vector<std::string> List(const HierarchyBrowser& browser)
{
    std::vector<std::string> out;
    // The image for the normal, inactive state is what marks a directory here, so a directory row
    // that lost its image would read as a leaf.
    for (Glass::Primitive::Button* row : Rows(browser))
        out.push_back(row->GetText().value_or("?") + (row->GetImage(Glass::Primitive::Button::Mode::Normal{},
                                                                      Glass::Primitive::Button::State::Inactive{})
                                                          ? "/"
                                                          : ""));
    return out;
}

// The index counts all children of the header, separators too: with back, Root, separator, A the
// buttons are at 0, 1 and 3.
void PushHeaderButton(const HierarchyBrowser& browser, std::size_t index)
{
    // This copy of the shared pointers keeps the pressed button alive while its action navigates
    // and the header is rebuilt.
    const auto children = browser.GetHeader()->GetChildren();
    ASSERT_LT(index, children.size());
    if (auto* back = dynamic_cast<Glass::Primitive::Button*>(children[index].get())) {
        back->PerformAccessibilityAction();
        return;
    }
    auto* button = dynamic_cast<Glass::Button*>(children[index].get());
    ASSERT_NE(button, nullptr);
    // Also a copy, so the action being run does not depend on the button that held it.
    const auto interaction = button->GetPropertyValue<BP::Interaction>();
    ASSERT_TRUE(interaction);
    std::get<3>(*interaction).action();
}

struct Fixture {
    Fixture()
    {
        // The directory C can be listed but is missing from the root's items, so it is reached by
        // its path and not by pressing a row.
        provider.directories = {{"", Items({"A/", "top"})},
                                {"/A", Items({"B/", "a1", "a2"})},
                                {"/A/B", Items({"b1"})},
                                {"/C", Items({"c1"})}};
        browser = MakeBrowser();
        // The map is filled first, because setting the provider makes the browser go to the root
        // and list it right away.
        Glass::SetProperty<HBP::HierarchyProvider>(*browser, &provider);
    }
    // Takes the plain pointer back while both the browser and the provider are still whole.
    ~Fixture() { Glass::SetProperty<HBP::HierarchyProvider>(*browser, nullptr); }
    // Declared before the browser and therefore destroyed after it.
    MapProvider provider;
    std::shared_ptr<HierarchyBrowser> browser;
};

TEST(HierarchyBrowser, ShowsNothingWithoutAProviderOrARootToList)
{
    auto browser = MakeBrowser();
    ASSERT_EQ(browser->GetChildren().size(), 2u);
    EXPECT_EQ(browser->GetChildren()[0], browser->GetHeader());
    EXPECT_EQ(browser->GetChildren()[1], browser->GetPane());
    EXPECT_TRUE(Header(*browser).empty());
    EXPECT_TRUE(List(*browser).empty());
    // Without a provider not even the root can be entered. The result stays nullopt, which is
    // different from the empty path that stands for the root.
    browser->SetCurrentDirectory(DirectoryPath());
    EXPECT_EQ(browser->GetCurrentDirectory(), std::nullopt);

    // Its map is empty, so even the root gives nullopt, and the browser must show as little as it
    // does with no provider.
    MapProvider unlistable;
    Glass::SetProperty<HBP::HierarchyProvider>(*browser, &unlistable);
    EXPECT_EQ(browser->GetCurrentDirectory(), std::nullopt);
    EXPECT_TRUE(Header(*browser).empty());
    EXPECT_TRUE(List(*browser).empty());
    // This provider was declared after the browser and is destroyed before it, so the browser has
    // to let go of it here.
    Glass::SetProperty<HBP::HierarchyProvider>(*browser, nullptr);
}

TEST(HierarchyBrowser, WalksDownAndUpThroughTheListAndTheHeader)
{
    Fixture f;
    HierarchyBrowser& b = *f.browser;
    EXPECT_EQ(b.GetCurrentDirectory(), DirectoryPath());
    // At the root the header is a single button with no back button. It has an interaction and so
    // no "*", unlike the current directory further down.
    EXPECT_EQ(Header(b), std::vector<std::string>{"Root"});
    EXPECT_EQ(List(b), (std::vector<std::string>{"A/", "top"}));
    auto* root = dynamic_cast<Glass::Button*>(b.GetHeader()->GetChildren()[0].get());
    EXPECT_EQ(root->GetPropertyValue<BP::Font>(), Glass::Typefaces::kHierarchyBrowserCurrentDirectoryHeaderFont);
    using Colour = BP::TextColor<Glass::Primitive::Button::Mode::Normal, Glass::Primitive::Button::State::Active>;
    EXPECT_EQ(root->GetPropertyValue<Colour>(), std::optional<Glass::Color>(Glass::Color{0, 0, 1, 1}));

    // The first press enters A and rebuilds the rows. Calling Rows again for the second press is
    // what makes index 0 mean B and not the old button.
    Rows(b)[0]->PerformAccessibilityAction();
    Rows(b)[0]->PerformAccessibilityAction();
    EXPECT_EQ(b.GetCurrentDirectory(), (DirectoryPath{"A", "B"}));
    EXPECT_EQ(Header(b), (std::vector<std::string>{"back", "Root", "sep", "A", "sep", "B*"}));
    EXPECT_EQ(List(b), std::vector<std::string>{"b1"});
    // Index 3 is A, after back, Root and a separator. It is an ancestor now, so it has the
    // ordinary header font and not the one for the current directory.
    auto* a = dynamic_cast<Glass::Button*>(b.GetHeader()->GetChildren()[3].get());
    EXPECT_EQ(a->GetPropertyValue<BP::Font>(), Glass::Typefaces::kHierarchyBrowserHeaderFont);

    // The back button goes up one level, from A/B to A.
    PushHeaderButton(b, 0);
    EXPECT_EQ(b.GetCurrentDirectory(), DirectoryPath{"A"});
    Rows(b)[0]->PerformAccessibilityAction();
    // From A/B once more, the button named A leads to the same place as back did. Index 1, used
    // below, is Root and skips both levels in one press.
    PushHeaderButton(b, 3);
    EXPECT_EQ(b.GetCurrentDirectory(), DirectoryPath{"A"});
    Rows(b)[0]->PerformAccessibilityAction();
    PushHeaderButton(b, 1);
    EXPECT_EQ(b.GetCurrentDirectory(), DirectoryPath());

    // A directory the provider cannot list falls back to the root.
    b.SetCurrentDirectory(DirectoryPath{"A", "missing"});
    // The result is the root and not A, the nearest parent that can be listed.
    EXPECT_EQ(b.GetCurrentDirectory(), DirectoryPath());
}

// B inside A: back, Root, arrow, A, arrow, B (scripts/regen-glass-goldens writes the images afresh).
TEST(HierarchyBrowser, TheHeaderOfADirectoryTwoDownMatchesItsGolden)
{
    Fixture f;
    f.browser->SetCurrentDirectory(DirectoryPath{"A", "B"});
    // Resized before the layout runs, so the picture is laid out for the same 240 by 90 points as
    // the target.
    f.browser->SetFrame(View::Rect(0, 0, 240, 90));
    LayOut(f.browser);
    for (const float scale : {1.0f, 2.0f}) {
        UI::BaseMemoryDrawContext target{XqCore::Private::String("browser")};
        target.Resize({240, 90}, scale);
        // The bounds are inclusive: 0 to 239 and 0 to 89 cover the whole target, so no pixel is
        // left undefined in the comparison.
        target.FillRect({0, 239, 0, 89}, UI::DrawContext::DrawMode::Fill, 0xFF1E2127u, 255);
        UI::DrawWindow(target, f.browser->GetBackingView());
        XqTest::CompareWithGolden(scale == 1.0f ? "browser-a-b@1x.png" : "browser-a-b@2x.png", target, 24);
    }
}

TEST(HierarchyBrowser, TheShownDirectoryAgainRebuildsNothingAndKeepsTheScroll)
{
    Fixture f;
    ItemList many;
    for (int i = 0; i < 30; ++i)
        many.emplace_back(Leaf{"item " + std::to_string(i)});
    // Replaces the single leaf from the fixture. The browser has not been to C yet, so it sees the
    // new items on its first visit and no signal is needed.
    f.provider.directories["/C"] = many;
    HierarchyBrowser& b = *f.browser;
    b.SetCurrentDirectory(DirectoryPath{"C"});
    ASSERT_EQ(Rows(b).size(), 30u);
    // Laid out first so that the list has its height: 30 rows of 18 make 540 points in a browser
    // 200 high, and a position of 100 is within reach.
    LayOut(f.browser);
    b.GetScrollView()->SetScrollPosition(100.0f);
    ASSERT_EQ(b.GetScrollView()->GetScrollPosition(), 100.0f);
    // The pointers serve as the rows' identity: finding the same ones later, in the same order,
    // means that the rows were kept.
    const std::vector<Glass::Primitive::Button*> before = Rows(b);
    b.SetCurrentDirectory(DirectoryPath{"C"});
    EXPECT_EQ(Rows(b), before);
    EXPECT_EQ(b.GetScrollView()->GetScrollPosition(), 100.0f);

    // A provider change that leaves the directory listable keeps it; one that removes it goes to the root.
    f.provider.changed.Emit();
    // The signal alone is no reason to rebuild: the items of C have not changed, so the rows stay.
    EXPECT_EQ(Rows(b), before);
    f.provider.directories.erase("/C");
    // Erasing the entry went unnoticed so far; this signal makes the browser find that C is gone.
    f.provider.changed.Emit();
    EXPECT_EQ(b.GetCurrentDirectory(), DirectoryPath());
    // The position of 100 belonged to C and is not carried over to the root.
    EXPECT_EQ(b.GetScrollView()->GetScrollPosition(), 0.0f);
}

TEST(HierarchyBrowser, FollowsTheDelegatesSelectionAndMarksAModifiedLeaf)
{
    Fixture f;
    HierarchyBrowser& b = *f.browser;
    auto delegate = std::make_shared<RecordingDelegate>();
    Glass::SetProperty<HBP::SelectionDelegate>(b, delegate);
    // This delegate has no modified reporter yet, which must count as not modified.
    EXPECT_FALSE(b.IsSelectionModified());

    // A selection elsewhere brings its directory into view, from its start.
    ItemList many = Items({"B/", "a1", "a2"});
    for (int i = 0; i < 30; ++i)
        many.emplace_back(Leaf{"x" + std::to_string(i)});
    // With the first three items this makes 33 rows, 594 points at 18 each, so there is something
    // to scroll.
    f.provider.directories["/A"] = many;
    b.SetCurrentDirectory(DirectoryPath{"A"});
    LayOut(f.browser);
    b.GetScrollView()->SetScrollPosition(80.0f);
    ASSERT_GT(b.GetScrollView()->GetScrollPosition(), 0.0f);
    // Set on the delegate directly and not by a press, so the browser has to follow the reporter,
    // and the list of presses stays empty.
    delegate->selection.SetValue(LeafPath{{}, "top"});
    EXPECT_EQ(b.GetCurrentDirectory(), DirectoryPath());
    EXPECT_EQ(b.GetScrollView()->GetScrollPosition(), 0.0f);
    // Row 1, since the directory A takes row 0.
    Glass::Primitive::Button* top = Rows(b)[1];
    EXPECT_EQ(Plain(top->GetBackgroundColor(Glass::Primitive::Button::Mode::Normal{},
                                            Glass::Primitive::Button::State::Inactive{})),
              (Glass::Color{0, 0, 1, 1}));
    // Pressing the selected leaf does nothing; pressing another selects it.
    top->PerformAccessibilityAction();
    EXPECT_TRUE(delegate->pressed.empty());

    // Modified: "*", the italic font, the modified colour, and a press selects again.
    delegate->modified.emplace(Controller::MakeParamMemoryStorage<bool>(false));
    // The same delegate as before, but it has a modified reporter now. Setting it again lets the
    // browser pick the reporter up.
    Glass::SetProperty<HBP::SelectionDelegate>(b, delegate);
    delegate->modified->SetValue(true);
    EXPECT_TRUE(b.IsSelectionModified());
    EXPECT_EQ(List(b), (std::vector<std::string>{"A/", "*top"}));
    // Fetched again, because the row may have been rebuilt for its new text.
    top = Rows(b)[1];
    EXPECT_EQ(top->GetFont(), Glass::Typefaces::kHierarchyMenuFontItalic);
    // Read in the hover mode: the modified colour, red by default, wins over the grey that
    // hovering gives other rows.
    EXPECT_EQ(Plain(top->GetBackgroundColor(Glass::Primitive::Button::Mode::Hover{},
                                            Glass::Primitive::Button::State::Inactive{})),
              (Glass::Color{1, 0, 0, 1}));
    top->PerformAccessibilityAction();
    EXPECT_EQ(delegate->pressed, std::vector<LeafPath>{(LeafPath{{}, "top"})});

    // Without a delegate nothing is highlighted.
    Glass::SetProperty<HBP::SelectionDelegate>(b, nullptr);
    // The delegate itself still has its selection and its modified state; the browser has merely
    // stopped following them, so the "*" goes as well.
    EXPECT_EQ(b.GetSelectedLeaf(), std::nullopt);
    EXPECT_FALSE(b.IsSelectionModified());
    EXPECT_EQ(List(b), (std::vector<std::string>{"A/", "top"}));
}

// A long directory name stops short of its chevron, at 1x and in a narrow browser alike.
TEST(HierarchyBrowser, ALongDirectoryNameEndsBeforeItsChevron)
{
    Fixture f;
    f.provider.directories[""] = Items({"A directory name far too long for the browser's width/", "top"});
    // Makes the browser list the root again; the edit of the map alone would leave the old rows in
    // place.
    f.provider.changed.Emit();
    for (const float width : {150.0f, 300.0f}) {
        f.browser->SetFrame(View::Rect(0, 0, width, 200));
        LayOut(f.browser);
        Glass::Primitive::Button* row = Rows(*f.browser)[0];
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(row->GetLabel());
        std::shared_ptr<View> chevron;
        // The row can hold two image views, the button's own and the chevron. Leaving out the
        // button's own leaves the chevron.
        for (const auto& child : row->GetChildren())
            if (child != row->GetImageView() && dynamic_cast<Glass::Primitive::ImageView*>(child.get()))
                chevron = child;
        ASSERT_TRUE(chevron);
        const View::Rect label = row->GetLabel()->GetFrame();
        EXPECT_LE(label.X() + label.Width(), chevron->GetFrame().X()) << "at " << width << " wide";
        // Keeps the check above from passing with a label squeezed to nothing.
        EXPECT_GT(label.Width(), 40.0f);
        const View::Rect mark = chevron->GetFrame();
        // The chevron ends 12 points short of the row's right edge and so moves with the width: in
        // a row 300 wide it would end at 288.
        EXPECT_FLOAT_EQ(mark.X() + mark.Width(), row->GetFrame().Width() - 12.0f) << "at " << width << " wide";
    }
}

// In a folder longer than the pane, a long leaf name stops short of the scroll handle (4 wide, 3
// from the edge).
TEST(HierarchyBrowser, ALongLeafNameEndsBeforeTheScrollHandle)
{
    Fixture f;
    // The long name and 30 more leaves make 31 rows, 558 points at 18 each, far more than the
    // browser's 200, so the list can scroll.
    ItemList many = Items({"A leaf name far too long for the browser's width"});
    for (int i = 0; i < 30; ++i)
        many.emplace_back(Leaf{"item " + std::to_string(i)});
    f.provider.directories[""] = many;
    f.provider.changed.Emit();
    f.browser->SetFrame(View::Rect(0, 0, 150, 200));
    LayOut(f.browser);
    Glass::Primitive::Button* row = Rows(*f.browser)[0];
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->GetLabel());
    const View::Rect label = row->GetLabel()->GetFrame();
    // The handle and its gap take 4 + 3 = 7 points: in a scroll view 150 wide the label may reach
    // 143 at most.
    EXPECT_LE(label.X() + label.Width(), f.browser->GetScrollView()->GetFrame().Width() - 4.0f - 3.0f);
    EXPECT_GT(label.Width(), 40.0f);
}

// A truncated name starts where the names above and below it start: drawn, each row's first lit
// column is the same (the names all begin with "A").
TEST(HierarchyBrowser, ATruncatedNameStartsInLineWithTheOthers)
{
    Fixture f;
    f.provider.directories[""] = Items({"A", "A leaf name far too long for the browser's width", "A"});
    f.provider.changed.Emit();
    f.browser->SetFrame(View::Rect(0, 0, 150, 200));
    LayOut(f.browser);
    UI::BaseMemoryDrawContext target{XqCore::Private::String("browser")};
    target.Resize({150, 200}, 1.0f);
    // On a black ground, whatever counts as lit was drawn by the browser.
    target.FillRect({0, 149, 0, 199}, UI::DrawContext::DrawMode::Fill, 0xFF000000u, 255);
    UI::DrawWindow(target, f.browser->GetBackingView());
    const auto& pixels = *target.GetBuffer();
    const auto lit = [&](int x, int y) {
        // Lines in the buffer are stride entries apart, which need not equal the width, so the row
        // offset uses the stride and not 150.
        const std::uint32_t p = pixels.bits[static_cast<std::size_t>(y) * pixels.stride + static_cast<std::size_t>(x)];
        // Only the lowest colour byte is looked at, and it has to be above half: 0x81 is lit, 0x80
        // is not. Faint edge pixels are left out this way.
        return (p & 0xFF) > 0x80;
    };
    // The list's first ink below the header, then one row every 18 points.
    int top = -1;
    // With the default sizes the header takes 11 + 15 + 7 = 33 points, so the scan begins just
    // below it. The columns at both sides are left out, which keeps the pane's border from being
    // taken for text.
    for (int y = 34; y < 200 && top < 0; ++y)
        for (int x = 2; x < 140 && top < 0; ++x)
            if (lit(x, y))
                top = y;
    ASSERT_GE(top, 0);
    std::vector<int> starts;
    for (int row = 0; row < 3; ++row) {
        int start = -1;
        // Columns are the outer loop, so the first hit is the leftmost lit column in the row's
        // band. With top at 40 the bands are 38 to 53, 56 to 71 and 74 to 89.
        for (int x = 2; x < 140 && start < 0; ++x)
            for (int y = top - 2 + 18 * row; y < top + 14 + 18 * row && start < 0; ++y)
                if (lit(x, y))
                    start = x;
        starts.push_back(start);
    }
    // The first band contains the pixel that gave top, so starts[0] is a real column and not -1. A
    // row with nothing lit would stay at -1 and fail here.
    EXPECT_EQ(starts[1], starts[0]);
    EXPECT_EQ(starts[2], starts[0]);
}

TEST(HierarchyBrowser, PathsDeeperThanFiveAndFoldersLargerThanTwentyWork)
{
    Fixture f;
    const DirectoryPath deep{"1", "2", "3", "4", "5", "6"};
    ItemList thirty;
    for (int i = 0; i < 30; ++i)
        thirty.emplace_back(Leaf{std::to_string(i)});
    DirectoryPath path;
    for (const std::string& name : deep) {
        // The key is taken before the name is added, so each directory lists the next one: the
        // root gains "1" beside the fixture's items, "/1" gets "2", and so on. The map's
        // operator[] creates the entries that do not exist yet.
        f.provider.directories[Key(path)].emplace_back(Directory{name});
        path.push_back(name);
    }
    f.provider.directories[Key(deep)] = thirty;
    auto delegate = std::make_shared<RecordingDelegate>();
    Glass::SetProperty<HBP::SelectionDelegate>(*f.browser, delegate);
    // No changed signal is emitted. Following the selection takes the browser to the deep
    // directory, and it lists the new entries on the way there.
    delegate->selection.SetValue(LeafPath{deep, "29"});
    EXPECT_EQ(f.browser->GetCurrentDirectory(), deep);
    // Back and Root make 2, and each of the six names adds a separator and a button: 2 + 12 = 14.
    EXPECT_EQ(Header(*f.browser).size(), 2u + 2u * deep.size());
    ASSERT_EQ(Rows(*f.browser).size(), 30u);
    // Leaf 28 and not 29, because 29 is already selected and pressing the selected leaf does
    // nothing.
    Rows(*f.browser)[28]->PerformAccessibilityAction();
    EXPECT_EQ(delegate->pressed, std::vector<LeafPath>{(LeafPath{deep, "28"})});
}

TEST(HierarchyBrowser, HasItsTwentyPropertiesWithTheirDefaults)
{
    auto browser = MakeBrowser();
    using Definitions = Glass::HasProperties<HierarchyBrowser, HBP::List>;
    const auto definitions = Definitions::MakeDefinitions(browser.get());
    std::vector<std::pair<std::string, std::string>> named;
    for (const auto& definition : definitions)
        named.emplace_back(definition->GetName(), definition->GetTypeName());
    // The vectors are compared element by element, so the order of the properties is fixed here
    // along with their names and types.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"ScrollBarColor", "Glass::Color"},
        {"HeaderBottomMargin", "Float"},
        {"HeaderTopMargin", "Float"},
        {"ItemHeight", "Float"},
        {"HeaderHeight", "Float"},
        {"HeaderButtonSelectedColor", "Glass::Color"},
        {"HeaderButtonHoverColor", "Glass::Color"},
        {"HeaderButtonUnselectedColor", "Glass::Color"},
        {"HierarchyButtonTextColor", "Optional: Glass::Color"},
        {"HierarchyButtonModifiedColor", "Optional: Glass::Color"},
        {"HierarchyButtonSelectedColor", "Optional: Glass::ColorOrGradient"},
        {"HierarchyButtonHoverColor", "Optional: Glass::ColorOrGradient"},
        {"PaneBorderColor", "Optional: Glass::Color"},
        {"HierarchyMenuFontItalic", "Glass::Font"},
        {"HierarchyMenuFont", "Glass::Font"},
        {"HierarchyBrowserCurrentDirectoryHeaderFont", "Glass::Font"},
        {"HierarchyBrowserHeaderFont", "Glass::Font"},
        {"RootFolderName", "std::string"},
        {"SelectionDelegate", "HierarchySelectionDelegate"},
        {"HierarchyProvider", "HierarchyProvider"},
    };
    EXPECT_EQ(named, expected);
    // The fonts are the only ones without a did-set.
    for (const auto& definition : definitions)
        EXPECT_EQ(definition->GetDidSet().has_value(), definition->GetTypeName() != "Glass::Font") << definition->GetName();

    const HierarchyBrowser& b = *browser;
    // Other tests rest on these sizes: 11 + 15 + 7 puts the list 33 points down, and the row
    // height of 18 sets the step from one row to the next.
    EXPECT_EQ(b.GetPropertyValue<HBP::HeaderHeight>(), 15.0f);
    EXPECT_EQ(b.GetPropertyValue<HBP::HeaderTopMargin>(), 11.0f);
    EXPECT_EQ(b.GetPropertyValue<HBP::HeaderBottomMargin>(), 7.0f);
    EXPECT_EQ(b.GetPropertyValue<HBP::ItemHeight>(), 18.0f);
    EXPECT_EQ(b.GetPropertyValue<HBP::RootFolderName>(), "Root");
    EXPECT_EQ(b.GetPropertyValue<HBP::HierarchyProvider>(), nullptr);
    EXPECT_EQ(b.GetPropertyValue<HBP::SelectionDelegate>(), nullptr);
    EXPECT_EQ(b.GetPropertyValue<HBP::ScrollBarColor>(), (Glass::Color{0.25f, 0.25f, 0.25f, 1}));
    EXPECT_EQ(b.GetPropertyValue<HBP::HeaderButtonUnselectedColor>(), (Glass::Color{0.75f, 0.75f, 0.75f, 1}));
    EXPECT_EQ(b.GetPropertyValue<HBP::HeaderButtonHoverColor>(), (Glass::Color{1, 1, 1, 1}));
    EXPECT_EQ(b.GetPropertyValue<HBP::HeaderButtonSelectedColor>(), (Glass::Color{0, 0, 1, 1}));
    EXPECT_EQ(b.GetPropertyValue<HBP::PaneBorderColor>(), std::optional<Glass::Color>(Glass::Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(b.GetPropertyValue<HBP::HierarchyButtonModifiedColor>(), std::optional<Glass::Color>(Glass::Color{1, 0, 0, 1}));
    EXPECT_EQ(b.GetPropertyValue<HBP::HierarchyButtonTextColor>(), std::optional<Glass::Color>(Glass::Color{1, 1, 1, 1}));
    // These two properties may also hold a gradient, so they go through Plain; a gradient would
    // come out as nothing and fail the comparison.
    EXPECT_EQ(Plain(b.GetPropertyValue<HBP::HierarchyButtonHoverColor>()), (Glass::Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(Plain(b.GetPropertyValue<HBP::HierarchyButtonSelectedColor>()), (Glass::Color{0, 0, 1, 1}));
    const Glass::Typeface header = b.GetPropertyValue<HBP::HierarchyBrowserHeaderFont>();
    EXPECT_EQ(header, Glass::Typefaces::kHierarchyBrowserHeaderFont);
    EXPECT_EQ(header.size, 10.0f);
    EXPECT_EQ(b.GetPropertyValue<HBP::HierarchyBrowserCurrentDirectoryHeaderFont>().weight, Glass::FontWeight::Bold);
    EXPECT_EQ(b.GetPropertyValue<HBP::HierarchyMenuFont>().size, 12.0f);
    EXPECT_EQ(b.GetPropertyValue<HBP::HierarchyMenuFontItalic>().style, Glass::FontStyle::Italic);
}

// The two object types have no text; a reporter of the right type drives them.
TEST(HierarchyBrowser, TheProviderAndDelegateTakeNoTextButFollowReportersOfTheirType)
{
    Fixture f;
    auto& table = Glass::Private::GlobalPropertyData::GetPropertyTypeDataMap();
    for (const char* type : {"HierarchyProvider", "HierarchySelectionDelegate"}) {
        // Checked before at(), which throws when the name is not in the table.
        ASSERT_TRUE(table.count(type)) << type;
        // The table holds functions that make the type data, hence the call on what at() returns.
        const auto info = table.at(type)();
        EXPECT_FALSE(info.fromTextFunction("anything", boost::any()));
        EXPECT_FALSE(info.toTextFunction(boost::any(static_cast<XqBase::Hierarchy::Provider*>(&f.provider)), boost::any()));
    }
    // It reports provider pointers, while the property it is offered to takes a delegate, so it
    // must be turned down.
    Controller::Param<XqBase::Hierarchy::Provider*> wrongType(
        Controller::MakeParamMemoryStorage<XqBase::Hierarchy::Provider*>(nullptr));
    const auto delegateInfo = table.at("HierarchySelectionDelegate")();
    EXPECT_FALSE(delegateInfo.acceptsValueReporter(Controller::KVCAny(static_cast<Controller::KVCObject*>(&wrongType))));

    // Declared after the fixture and so destroyed before its browser. By then the source has
    // switched the browser back to the fixture's own provider.
    MapProvider other;
    other.directories = {{"", Items({"only"})}};
    Controller::Param<XqBase::Hierarchy::Provider*> source(
        Controller::MakeParamMemoryStorage<XqBase::Hierarchy::Provider*>(&other));
    const auto providerInfo = table.at("HierarchyProvider")();
    const Controller::KVCAny value(static_cast<Controller::KVCObject*>(&source));
    ASSERT_TRUE(providerInfo.acceptsValueReporter(value));
    // Binds by property name on the browser's holder. The source's present value is applied at
    // once, so the list shows "only" before the source has changed.
    auto binding = providerInfo.connectValueReporter(value, *f.browser->GetPropertyHolder(), "HierarchyProvider");
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(List(*f.browser), std::vector<std::string>{"only"});
    // Nothing sets the property directly here; the new provider reaches the browser through the
    // binding, and the list is rebuilt from it.
    source.SetValue(&f.provider);
    EXPECT_EQ(List(*f.browser), (std::vector<std::string>{"A/", "top"}));
}

} // namespace

} // namespace HierarchyBrowserTests
