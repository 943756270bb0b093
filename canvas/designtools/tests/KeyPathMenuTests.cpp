/*
 * Builds key-path menus over small key-value trees and compares them, line by line, with what the
 * trees should yield. A tree made from dotted paths remembers its leaves, the filter under test
 * decides which leaves a menu keeps, and the menu is flattened to indented text. An independent
 * calculation turns the accepted paths into the same kind of text, so ordering, nesting and
 * filtering are checked together. A scene ties this to a canvas, a selection and a headless
 * platform that records each pop-up and answers it with a title path. The answer has to be set
 * before the menu is shown, and the selection before a filter that copies it is made.
 */
#include "canvas/designtools/KeyPathMenu.h"

#include "canvas/core/DesignInterface.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/designtools/DesignAid.h"
#include "canvas/native/NativeMenu.h"
#include "canvas/widgets/tests/HeadlessPlatform.h"
#include "controller/ConstantValueReporter.h"
#include "controller/ParamMemory.h"
#include "controller/Properties/PropertySerializer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace KeyPathMenuTests {

namespace {

using CanvasTest::TestWindow;
using String = XqCore::Private::String;
using UI::Native::PopupMenu;
namespace Menus = UI::KeyPathMenu;

// The order is shared with kLeafNames, which is indexed by the enum value, and with Generate,
// which casts 0 to 8 to a kind. A new kind needs a name, a case in Make and a larger modulus
// there.
enum class Leaf { Bool, Float, FloatConstant, Enum, Text, Int, Plain, Empty, Object };
const char* const kLeafNames[] = {"Bool", "Float", "FloatConstant", "Enum", "Text", "Int", "Plain", "Empty", "Object"};

// An object leaf with no value interface at all, so a filter that merely checks for an object
// pointer would wrongly let it through.
struct NotAReporter : Controller::KVCObject {};

// A key-value tree made from dotted paths: nodes and leaves owned here, hung below the canvas.
class Tree {
public:
    // With a null root, or one that is not a canvas, top-level keys go into `top` instead.
    explicit Tree(Controller::KeyValueCoding* root = nullptr) : m_root(root) {}

    // Returns the node at a dotted path, making it on first use. Missing parents come from mutual
    // recursion with Put: Node("Empty.Deeper") puts "Deeper" into Node("Empty"), which puts
    // "Empty" at the top level.
    Controller::KeyValueCodingMap& Node(const std::string& path)
    {
        auto it = m_nodes.find(path);
        if (it != m_nodes.end())
            return *it->second;
        auto node = std::make_unique<Controller::KeyValueCodingMap>();
        Controller::KeyValueCodingMap& made = *node;
        // Stored before the size is tested below, so the first node made counts as 1 and is held
        // as a KVCObject, the second as a KeyValueCoding. The reference `made` stays good when Put
        // adds parents to the map, because the node itself lives on the heap.
        m_nodes.emplace(path, std::move(node));
        const auto dot = path.rfind('.');
        const std::string key = dot == std::string::npos ? path : path.substr(dot + 1);
        // Both forms a node may be held in.
        Controller::KVCAny held = m_nodes.size() % 2 ? Controller::KVCAny(static_cast<Controller::KVCObject*>(&made))
                                                     : Controller::KVCAny(static_cast<Controller::KeyValueCoding*>(&made));
        Put(dot == std::string::npos ? std::string() : path.substr(0, dot), key, std::move(held));
        return made;
    }

    // Only leaves are recorded, not nodes, so a node without leaves never enters the expected
    // lines.
    void Add(const std::string& path, Leaf kind)
    {
        const auto dot = path.rfind('.');
        Put(dot == std::string::npos ? std::string() : path.substr(0, dot),
            dot == std::string::npos ? path : path.substr(dot + 1), Make(kind));
        leaves.emplace_back(path, kind);
    }

    // A random tree of leaves up to three deep; no path is both a leaf and a node.
    void Generate(unsigned seed, int count)
    {
        // The standard fixes the output of mt19937 for a given seed. Taking remainders directly,
        // rather than using a library distribution, keeps the tree the same on every standard
        // library.
        std::mt19937 random(seed);
        // Chosen to strain ordering and matching: "EQ" and "eq" differ only in case, and "Band 1"
        // is a prefix of "Band 10".
        const std::vector<std::string> keys{"Alpha", "beta", "Gamma", "EQ", "eq", "Band 1", "Band 10", "b_2", "Z"};
        std::set<std::string> nodes, taken;
        for (int i = 0; i < count; ++i) {
            const int depth = 1 + static_cast<int>(random() % 3);
            std::string path;
            bool clash = false;
            for (int d = 0; d < depth; ++d) {
                path += (d ? "." : "") + keys[random() % keys.size()];
                // A proper prefix that is already a leaf cannot also become a node. The full path
                // is tested after the loop, against leaves and nodes alike.
                if (d + 1 < depth && taken.count(path))
                    clash = true;
            }
            // A clashing path is dropped, not redrawn, so `count` is the number of attempts and
            // the tree usually ends up smaller.
            if (clash || taken.count(path) || nodes.count(path))
                continue;
            // Marks each proper prefix as a node: "Alpha.EQ.Z" adds "Alpha" and "Alpha.EQ", so
            // neither can later be drawn as a leaf.
            for (auto dot = path.find('.'); dot != std::string::npos; dot = path.find('.', dot + 1))
                nodes.insert(path.substr(0, dot));
            taken.insert(path);
            Add(path, static_cast<Leaf>(random() % 9));
        }
    }

    std::vector<std::pair<std::string, Leaf>> leaves;
    // The top node when the tree does not hang below a canvas.
    Controller::KeyValueCodingMap top;

private:
    // An empty parent means the top level; otherwise Node supplies the parent, making it if
    // needed. An existing key in a map is overwritten.
    void Put(const std::string& parent, const std::string& key, Controller::KVCAny value)
    {
        if (parent.empty()) {
            // The cast gives null for a null root too, so one test covers both cases that fall
            // back to `top`.
            if (auto* canvas = dynamic_cast<UI::Canvas*>(m_root))
                canvas->AddChild(key, std::move(value));
            else
                top[String(key)] = std::move(value);
            return;
        }
        Node(parent)[String(key)] = std::move(value);
    }

    Controller::KVCAny Make(Leaf kind)
    {
        // Hands ownership to m_owned and returns a value that refers to the object as a KVCObject.
        // The raw pointer must be read before the move empties `owned`. A shared_ptr<void> keeps
        // the deleter of the original type, so one vector can own unrelated classes.
        auto object = [this](auto owned) {
            auto* raw = owned.get();
            m_owned.push_back(std::shared_ptr<void>(std::move(owned)));
            return Controller::KVCAny(static_cast<Controller::KVCObject*>(raw));
        };
        using Controller::ValueReporter_detail::ConstantValueReporter;
        switch (kind) {
        case Leaf::Bool: return object(std::make_unique<Controller::BoolParamMemory>(true));
        case Leaf::Float: return object(std::make_unique<Controller::FloatParamMemory>(0.5f, value_range<float>{0, 1}));
        case Leaf::FloatConstant: return object(std::make_unique<ConstantValueReporter<float>>(2.0f));
        case Leaf::Enum:
            return object(std::make_unique<Controller::EnumParamMemory>(value_range<unsigned int>{0, 3}));
        case Leaf::Text: return object(std::make_unique<ConstantValueReporter<String>>(String("text")));
        case Leaf::Int: return object(std::make_unique<ConstantValueReporter<int>>(7));
        // Plain and Empty carry no object: a bare int and a value holding nothing. They check that
        // filters cope with leaves that have no reporter behind them.
        case Leaf::Plain: return Controller::KVCAny(5);
        case Leaf::Empty: return Controller::KVCAny();
        case Leaf::Object: return object(std::make_unique<NotAReporter>());
        }
        return {};
    }

    Controller::KeyValueCoding* m_root;
    // Keyed by full dotted path, so equal keys under different parents stay separate nodes.
    std::map<std::string, std::unique_ptr<Controller::KeyValueCodingMap>> m_nodes;
    std::vector<std::shared_ptr<void>> m_owned;
};

// The menu as lines: "title" for a leaf, "title>" for a sub-menu, indented two blanks a level.
void Describe(const PopupMenu& menu, std::vector<std::string>& lines, const std::string& indent = "")
{
    for (const PopupMenu::Item& item : menu.GetItems()) {
        // A sub-menu prints its own line even when it has no items, so a branch that should have
        // been dropped shows up in the comparison.
        lines.push_back(indent + item.text.StdString() + (item.subMenu ? ">" : ""));
        if (item.subMenu)
            Describe(*item.subMenu, lines, indent + "  ");
    }
}

// The same lines worked out from the listed paths: sorted by their dotted parts, each part once.
std::vector<std::string> Expected(std::vector<std::string> paths)
{
    // Paths must not be empty: the code below takes the last part and subtracts one from the
    // number of parts.
    auto parts = [](const std::string& path) {
        std::vector<std::string> out;
        std::stringstream in(path);
        for (std::string part; std::getline(in, part, '.');)
            out.push_back(part);
        return out;
    };
    // Comparing part by part differs from comparing whole strings: "A.x" comes before "A b" here,
    // since "A" is less than "A b", while as plain text the blank would sort before the dot.
    std::sort(paths.begin(), paths.end(), [&](const std::string& a, const std::string& b) { return parts(a) < parts(b); });
    std::vector<std::string> lines;
    // The titles of the sub-menus open at the current line, outermost first.
    std::vector<std::string> open;
    for (const std::string& path : paths) {
        const std::vector<std::string> p = parts(path);
        std::size_t same = 0;
        // Counts the open sub-menus the next path shares, stopping short of its last part, which
        // is a leaf. After "Main.Band 1.Gain" the open titles are "Main" and "Band 1"; for
        // "Main.Level" one is shared, "Band 1" is closed and "Level" is written two blanks in.
        while (same < open.size() && same + 1 < p.size() && open[same] == p[same])
            ++same;
        open.resize(same);
        for (std::size_t d = same; d + 1 < p.size(); ++d) {
            lines.push_back(std::string(2 * d, ' ') + p[d] + ">");
            open.push_back(p[d]);
        }
        lines.push_back(std::string(2 * (p.size() - 1), ' ') + p.back());
    }
    return lines;
}

// Finds the command identifier of the entry at a dotted path of titles in a numbered menu.
std::optional<std::uint32_t> IdOf(const PopupMenu& menu, const std::string& path)
{
    const auto dot = path.find('.');
    // Without a dot, substr gets npos as its length and the head is the whole path.
    const std::string head = path.substr(0, dot);
    for (const PopupMenu::Item& item : menu.GetItems()) {
        if (item.text.StdString() != head)
            continue;
        // Comes before the sub-menu test so that a path may end on a sub-menu and yield that
        // entry's own identifier.
        if (dot == std::string::npos)
            return static_cast<std::uint32_t>(item.id);
        // The first sub-menu with a matching title decides the result; a matching entry without
        // one is passed over when more path remains.
        if (item.subMenu)
            return IdOf(*item.subMenu, path.substr(dot + 1));
    }
    return std::nullopt;
}

// The headless services are a base class so that they exist before the canvas, frames and hosts
// are constructed. Editor and target windows sit in separate frames over one canvas.
struct MenuScene : WidgetTest::HeadlessServices {
    // Declared ahead of the serializer reference, the frames and the tree, because all of them are
    // initialised from it.
    UI::Canvas canvas;
    Util::PropertySerializer& serializer = canvas.GetPropertySerializer();
    CanvasTest::FakeHost aidHost;
    UI::Frame aidFrame{&canvas};
    CanvasTest::FakeHost targetHost;
    UI::Frame targetFrame{&canvas};
    CanvasTest::FakeHost editorHost;
    UI::Frame editorFrame{&canvas};
    UI::DesignAid* aid = nullptr;
    TestWindow* editor = nullptr;
    Tree tree{&canvas};

    // What the pop-up showed and the point it was shown at; `choose` is the dotted title path
    // to pick.
    std::vector<std::vector<std::string>> shown;
    std::vector<UI::Point> points;
    // Empty means the menu is closed without a choice. A path that matches no entry has the same
    // effect, as IdOf then returns no value.
    std::string choose;
    std::vector<std::string> applied;

    MenuScene()
    {
        CanvasTest::AttachFrame(aidFrame, aidHost);
        CanvasTest::AttachFrame(targetFrame, targetHost);
        // The editor's host alone gets a native window; the pointer test changes that window's
        // origin and dpi through this handle.
        editorHost.handle = platform->CreateNativeWindow();
        CanvasTest::AttachFrame(editorFrame, editorHost);
        aid = new UI::DesignAid(&aidFrame);
        editor = new TestWindow(&editorFrame, nullptr, "PropertyEditor");
        // Reads `choose` at the time of each pop-up, so a test can change the answer between two
        // menus of one scene. The menu is recorded before it is answered, so dismissed menus are
        // in `shown` too.
        platform->SetPopupMenuAnswerer([this](const PopupMenu& menu, UI::Point point) {
            std::vector<std::string> lines;
            Describe(menu, lines);
            shown.push_back(lines);
            points.push_back(point);
            return choose.empty() ? std::nullopt : IdOf(menu, choose);
        });
    }

    TestWindow* Target(const char* name)
    {
        return new TestWindow(&targetFrame, nullptr, name);
    }
    // Replaces the whole selection; an empty list leaves nothing selected.
    void Select(std::vector<UI::Window*> windows)
    {
        UI::DesignAid::Selection selection;
        for (UI::Window* window : windows)
            selection.push_back(window->GetDesignInterface());
        aid->SetSelection(selection);
    }
    // The callback refers to the scene, so it must not run after the scene is gone.
    Menus::ApplyText Recorder()
    {
        return [this](const String& text) { applied.push_back(text.StdString()); };
    }
    // A null menu and a menu without items both come back as no lines, so tests that care about
    // the difference call buildKeyPathMenu themselves.
    std::vector<std::string> Lines(const Menus::Filter& filter)
    {
        std::shared_ptr<PopupMenu> menu = Menus::buildKeyPathMenu(&canvas, String(), filter, Menus::KeyPathText, Recorder());
        std::vector<std::string> lines;
        if (menu)
            Describe(*menu, lines);
        return lines;
    }
    std::vector<std::string> ExpectedFor(const std::set<Leaf>& kinds) const
    {
        std::vector<std::string> paths;
        for (const auto& [path, kind] : tree.leaves)
            if (kinds.count(kind))
                paths.push_back(path);
        return Expected(paths);
    }
};

// The property holds a String of type "KeyPath"; the required value type is what lets a filter
// judge candidates. A failed ASSERT returns from this helper only, and the calling test carries
// on.
template <class Reporter> void RequireKeyPath(UI::Window& window, const char* name)
{
    window.AddProperty<String>(String(name), String("KeyPath"), String());
    ASSERT_TRUE(window.SetPropertyRequiredValueType<Reporter*>(String(name)));
}

TEST(KeyPathMenu, EachMenuListsExactlyTheLeavesItsPropertyAccepts)
{
    MenuScene s;
    s.tree.Generate(89, 300);
    // Guards against a tree thinned out by clashes, on which the comparisons would prove little.
    ASSERT_GT(s.tree.leaves.size(), 25u);
    // A key-path type of the serializer's own that takes bool parameters.
    Util::PropertySerializer::AdvancedTypeRegistrationInfo info;
    // Registered before a property of type "Bool Path" is added below. Its required type comes
    // from the type registration, not from the property as in RequireKeyPath.
    info.SetExpectedKeyPathType<Controller::BoolParam*>();
    s.serializer.RegisterTypeInfo(String("Bool Path"), std::move(info));

    TestWindow* window = s.Target("target");
    window->AddProperty<unsigned int>(String("Tint"), String("Color"), 0xFF000000u);
    window->AddProperty<bool>(String("On"), String("Bool"), false);
    window->AddProperty<float>(String("Level"), String("Float"), 0.0f);
    window->AddProperty<int>(String("Count"), String("Int"), 0);
    window->AddProperty<String>(String("Label"), String("String"), String());
    window->AddProperty<String>(String("Switch Path"), String("Bool Path"), String());
    window->AddProperty<String>(String("Unchecked Path"), String("KeyPath"), String());
    RequireKeyPath<Controller::FloatParam>(*window, "Param Path");
    RequireKeyPath<Controller::ValueReporter<float>>(*window, "Reporter Path");
    s.Select({window});

    struct Case {
        const char* property;
        std::set<Leaf> keyPath;   // ">"
        std::set<Leaf> reporter;  // "$"
    };
    // Plain, Empty and Object stand in no row, so any of them in a menu fails the test. The "$"
    // column follows the property's own value type, which is why key-path properties, being
    // strings, accept Text there. "Param Path" leaves out the constant because that reports a
    // float without being a parameter.
    const Case cases[] = {
        {"Tint", {}, {Leaf::Enum}},
        {"On", {}, {Leaf::Bool}},
        {"Level", {}, {Leaf::Float, Leaf::FloatConstant}},
        {"Count", {}, {Leaf::Int}},
        {"Label", {}, {Leaf::Text}},
        {"Switch Path", {Leaf::Bool}, {}},
        {"Unchecked Path", {}, {Leaf::Text}},
        {"Param Path", {Leaf::Float}, {Leaf::Text}},
        {"Reporter Path", {Leaf::Float, Leaf::FloatConstant}, {Leaf::Text}},
        {"No Such Property", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.Lines(Menus::valueFilterForKeyPath(*s.aid, s.serializer, String(c.property))),
                  s.ExpectedFor(c.keyPath))
            << "> " << c.property;
        EXPECT_EQ(s.Lines(Menus::valueReporterFilter(*s.aid, s.serializer, String(c.property))),
                  s.ExpectedFor(c.reporter))
            << "$ " << c.property;
    }
    // The table reaches every kind of leaf the tree holds, so no column is empty by accident.
    for (Leaf kind : {Leaf::Bool, Leaf::Float, Leaf::FloatConstant, Leaf::Enum, Leaf::Text, Leaf::Int})
        EXPECT_FALSE(s.ExpectedFor({kind}).empty()) << kLeafNames[static_cast<int>(kind)];
}

// The leaves are picked so that the two requirements differ in one entry: the constant "Peak" is a
// float reporter but not a FloatParam.
TEST(KeyPathMenu, SeveralSelectedWindowsListOnlyWhatEveryOneAccepts)
{
    MenuScene s;
    s.tree.Add("Meters.Peak", Leaf::FloatConstant);
    s.tree.Add("Meters.Gain", Leaf::Float);
    s.tree.Add("Meters.Hold", Leaf::Bool);
    s.tree.Add("Output", Leaf::Float);
    TestWindow* a = s.Target("a");
    TestWindow* b = s.Target("b");
    TestWindow* bare = s.Target("bare");
    RequireKeyPath<Controller::FloatParam>(*a, "Source");
    RequireKeyPath<Controller::ValueReporter<float>>(*b, "Source");
    bare->AddProperty<String>(String("Source"), String("KeyPath"), String());
    const String name("Source");
    // Selects first and then makes a new filter, so each call stands on its own.
    const auto lines = [&](std::vector<UI::Window*> selection) {
        s.Select(selection);
        return s.Lines(Menus::valueFilterForKeyPath(*s.aid, s.serializer, name));
    };

    EXPECT_EQ(lines({b}), (std::vector<std::string>{"Meters>", "  Gain", "  Peak", "Output"}));
    EXPECT_EQ(lines({a}), (std::vector<std::string>{"Meters>", "  Gain", "Output"}));
    EXPECT_EQ(lines({b, a}), (std::vector<std::string>{"Meters>", "  Gain", "Output"}));
    // A window whose property has no required-value test rejects everything.
    EXPECT_EQ(lines({a, bare}), std::vector<std::string>{});
    // Nothing selected: nothing to reject.
    EXPECT_EQ(lines({}), (std::vector<std::string>{"Meters>", "  Gain", "  Hold", "  Peak", "Output"}));

    // The aid's filter reads the selection when it runs; the other keeps the copy it was given.
    s.Select({b});
    const Menus::Filter live = Menus::valueFilterForKeyPath(*s.aid, s.serializer, name);
    const Menus::Filter copied = Menus::valueFilterForKeyPath(s.aid->GetSelection(), s.serializer, name);
    // Both filters were made while b was selected. With a selected instead, the live one drops
    // "Peak" and the copied one still lists it.
    s.Select({a});
    EXPECT_EQ(s.Lines(live), (std::vector<std::string>{"Meters>", "  Gain", "Output"}));
    EXPECT_EQ(s.Lines(copied), (std::vector<std::string>{"Meters>", "  Gain", "  Peak", "Output"}));
}

TEST(KeyPathMenu, ChoosingAnEntryAppliesThePathOrTheBindingText)
{
    MenuScene s;
    s.tree.Add("Main.Band 1.Gain", Leaf::Float);
    s.tree.Add("Main.Band 1.Hold", Leaf::Bool);
    s.tree.Add("Main.Level", Leaf::Float);
    TestWindow* window = s.Target("target");
    RequireKeyPath<Controller::FloatParam>(*window, "Source");
    window->AddProperty<float>(String("Level"), String("Float"), 0.0f);
    s.Select({window});

    // "Source" requires a float parameter, so the bool "Hold" is offered neither here nor for the
    // float property "Level".
    s.choose = "Main.Band 1.Gain";
    EXPECT_TRUE(Menus::showKVCPathMenu(*s.editor, *s.aid, String("Source"), s.Recorder()));
    s.choose = "Main.Level";
    EXPECT_TRUE(Menus::showValueReporterMenu(*s.editor, *s.aid, String("Level"), s.Recorder()));
    // A sub-menu's own entry gives its plain path in both menus.
    s.choose = "Main.Band 1";
    Menus::showValueReporterMenu(*s.editor, s.aid->GetSelection(), String("Level"), s.Recorder());
    // Closed without a choice: nothing.
    s.choose.clear();
    Menus::showKVCPathMenu(*s.editor, s.aid->GetSelection(), String("Source"), s.Recorder());

    // Four menus were shown but three texts applied, since the last was closed without a choice.
    EXPECT_EQ(s.applied, (std::vector<std::string>{"Main.Band 1.Gain", "$react(Main.Level)", "Main.Band 1"}));
    const std::vector<std::string> both{"Main>", "  Band 1>", "    Gain", "  Level"};
    EXPECT_EQ(s.shown, (std::vector<std::vector<std::string>>{both, both, both, both}));
}

TEST(KeyPathMenu, TheChosenBindingMakesThePropertyFollowThatReporter)
{
    MenuScene s;
    s.tree.Add("Mixer.Trim", Leaf::Float);
    s.tree.Add("Mixer.Width", Leaf::Float);
    s.tree.Add("Mixer.Mute", Leaf::Bool);
    TestWindow* window = s.Target("target");
    window->AddProperty<float>(String("Level"), String("Float"), 0.0f);
    s.Select({window});

    s.choose = "Mixer.Width";
    // Applies the text the way a property editor would, by deserializing it into the property, so
    // the binding syntax is tested from menu to value.
    Menus::showValueReporterMenu(*s.editor, *s.aid, String("Level"), [&](const String& text) {
        s.serializer.DeserializeProperty(*window, String("Level"), String("Float"), text).Release();
    });
    auto* width = Controller::GetParam<Controller::FloatParam>(s.canvas, String("Mixer.Width"));
    auto* trim = Controller::GetParam<Controller::FloatParam>(s.canvas, String("Mixer.Trim"));
    ASSERT_TRUE(width && trim);
    // The two values differ, and the unchosen parameter is set last, so following the wrong one
    // would read 0.75. Both are exact in binary, which makes the equality test sound.
    width->SetValue(0.25f);
    trim->SetValue(0.75f);
    EXPECT_EQ(window->GetValue<float>(String("Level")).value, 0.25f);
    String name, type, text;
    // A bound property is written out as its binding, not as the current value 0.25.
    s.serializer.SerializeProperty(*window->FindProperty(String("Level")), name, type, text);
    EXPECT_EQ(text.StdString(), "$react(Mixer.Width)");
}

TEST(KeyPathMenu, EmptyTreesRejectedBranchesAndCyclesGiveNoEntries)
{
    MenuScene s;
    const Menus::Filter all = [](const Controller::KVCAny&) { return true; };
    const Menus::Filter none = [](const Controller::KVCAny&) { return false; };
    // A null root gives no menu at all, unlike a root without keys, which gives an empty one.
    EXPECT_EQ(Menus::buildKeyPathMenu(nullptr, String(), all, Menus::KeyPathText, s.Recorder()), nullptr);
    // The canvas with no keys: an empty menu, shown and closed, nothing applied.
    s.choose = "anything";
    EXPECT_TRUE(Menus::showKeyPathMenu(*s.editor, all, Menus::KeyPathText, s.Recorder()));
    EXPECT_EQ(s.shown, (std::vector<std::vector<std::string>>{{}}));

    // Branches of rejected leaves and empty nodes do not appear; a prefix starts every path.
    Tree tree;
    tree.Add("Kept.Leaf", Leaf::Float);
    tree.Add("Gone.Leaf", Leaf::Bool);
    tree.Node("Empty.Deeper");
    // A node that lists itself and its parent is walked once.
    Controller::KeyValueCodingMap& loop = tree.Node("Loop");
    // The two back references use the two forms a node may be held in, so the walk must recognise
    // a visited node through either.
    loop[String("Again")] = Controller::KVCAny(static_cast<Controller::KeyValueCoding*>(&loop));
    loop[String("Up")] = Controller::KVCAny(static_cast<Controller::KVCObject*>(&tree.top));
    // Gives "Loop" one real leaf, so it appears when everything is accepted and vanishes under the
    // float filter.
    loop[String("Value")] = Controller::KVCAny(1);
    const Menus::Filter floats = [](const Controller::KVCAny& v) { return v.GetAs<Controller::FloatParam>() != nullptr; };
    std::shared_ptr<PopupMenu> menu =
        Menus::buildKeyPathMenu(&tree.top, String("Root"), floats, Menus::ReactBindingText, s.Recorder());
    std::vector<std::string> lines;
    Describe(*menu, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"Kept>", "  Leaf"}));
    menu = Menus::buildKeyPathMenu(&tree.top, String(), all, Menus::KeyPathText, s.Recorder());
    lines.clear();
    Describe(*menu, lines);
    // Even a filter that accepts everything leaves out "Empty", as well as "Again" and "Up", which
    // lead back to nodes already being walked.
    EXPECT_EQ(lines, (std::vector<std::string>{"Gone>", "  Leaf", "Kept>", "  Leaf", "Loop>", "  Value"}));
    EXPECT_TRUE(Menus::buildKeyPathMenu(&tree.top, String(), none, Menus::KeyPathText, s.Recorder())
                    ->GetItems()
                    .empty());

    // Prefixed paths reach the transform whole.
    s.applied.clear();
    menu = Menus::buildKeyPathMenu(&tree.top, String("Root"), floats, Menus::ReactBindingText, s.Recorder());
    // Stops the test before the indexing below if the menu came out empty.
    ASSERT_EQ(menu->GetItems().size(), 1u);
    // Emitting the signal stands in for a user's choice without going through the platform. The
    // leaf is wrapped as a binding, while the sub-menu's own entry, emitted next, gives its plain
    // path.
    menu->GetItems()[0].subMenu->GetItems()[0].signal->Emit();
    menu->GetItems()[0].signal->Emit();
    EXPECT_EQ(s.applied, (std::vector<std::string>{"$react(Root.Kept.Leaf)", "Root.Kept"}));
}

TEST(KeyPathMenu, TheMenuOpensAtThePointerOverTheEditorsHostWindow)
{
    MenuScene s;
    s.tree.Add("Level", Leaf::Float);
    const Menus::Filter all = [](const Controller::KVCAny&) { return true; };
    // The expected point is in screen coordinates and must not change with the dpi. Relative to
    // the client origin the pointer is at 138, 170, so a menu placed by client coordinates would
    // fail in both rounds.
    for (int dpi : {96, 192}) {
        s.platform->ModifyWindow(s.editorHost.handle, [dpi](UI::Native::HeadlessWindow& w) {
            w.clientOrigin = {300, 120};
            w.dpi = dpi;
        });
        s.platform->SetCursorPosition(UI::Point{438, 290});
        // The scene serves both rounds, so the first round's point has to go before the count of
        // one is checked.
        s.points.clear();
        Menus::showKeyPathMenu(*s.editor, all, Menus::KeyPathText, s.Recorder());
        ASSERT_EQ(s.points.size(), 1u);
        EXPECT_EQ(s.points[0].x, 438) << dpi;
        EXPECT_EQ(s.points[0].y, 290) << dpi;
    }
}

} // namespace

} // namespace KeyPathMenuTests
