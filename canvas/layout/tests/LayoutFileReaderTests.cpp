/*
 * Checks how a layout document is applied to a tree of widgets: geometry, visibility, build order,
 * the choice between override folder and archive, style variables, and faulty input. Each test
 * puts small documents into a LayoutScene under a key, loads one into a root widget and inspects
 * the widgets, the notification log or the diagnostics. Where a test loads several documents into
 * the same root, each load starts from the state the previous one left, and the expected values
 * depend on that order.
 */
#include "canvas/layout/tests/LayoutTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace LayoutTest;
using UI::LayoutFile;
using UI::Rect;

// An attribute that is missing or empty keeps the current value, and a new position keeps the
// size: X="7" moves a window 100 wide to 7..106. Ends are inclusive, so Y="-3" with Height="4"
// covers -3..0 and a width of 0 puts the right edge one below the left. Trailing text after a
// number makes a width 0 instead of keeping the old one: Width="2147483647x" at X 12 gives a right
// edge of 12 + 0 - 1 = 11.
TEST(LayoutFileReader, AppliesGeometryOnlyFromGivenAttributes)
{
    struct Case {
        const char* attributes;
        Rect expected;
    };
    // The window starts at {0, 99, 0, 49}.
    const Case cases[] = {
        {R"(X="5" Width="10")", {5, 14, 0, 49}},
        {R"(X="7")", {7, 106, 0, 49}},
        {R"(Y="-3" Height="4")", {0, 99, -3, 0}},
        {R"(X="abc" Width="0")", {0, -1, 0, 49}},
        {R"(X=" +12 " Width="2147483647x")", {12, 11, 0, 49}},
        {R"(X="" Width="")", {0, 99, 0, 49}},
    };
    for (const Case& c : cases) {
        // A new scene for each case, so that geometry from one case cannot pass for a kept value
        // in the next.
        LayoutScene s;
        auto* root = new Widget(&s.frame, nullptr, String("Root"));
        auto* child = new Widget(&s.frame, root, String("Pad"));
        child->SetGeometry(0, 0, 100, 50);
        s.InArchive("G", std::string("<XqCanvasLayout-1><Child Name=\"Pad\" ") + c.attributes +
                             "/></XqCanvasLayout-1>");
        ASSERT_TRUE(s.Load("G", root->GetDesignInterface())) << c.attributes;
        EXPECT_EQ(child->GetRect(), c.expected) << c.attributes;
        // The layout rectangle holds the size placed at the origin, so X="7" expects {0, 99, 0,
        // 49}. The case with two empty attributes gives no geometry and is left out of this check.
        if (std::string(c.attributes) != R"(X="" Width="")") {
            EXPECT_EQ(child->GetLayoutRect(), (Rect{0, c.expected.right - c.expected.left, 0,
                                                     c.expected.bottom - c.expected.top}))
                << c.attributes;
        }
    }
}

// On the root element, Y and Height count only when X or Width is there too, unlike on a Child,
// where Y and Height suffice. OnlyY therefore leaves {1, 30, 2, 41} alone. WithX moves the left
// edge to 4, keeps the width of 30 (4 + 30 - 1 = 33), keeps the top at 2 and applies the height of
// 9 (2 + 9 - 1 = 10).
TEST(LayoutFileReader, RootGeometryNeedsXOrWidth)
{
    LayoutScene s;
    auto* root = new Widget(&s.frame, nullptr, String("Root"));
    root->SetGeometry(1, 2, 30, 40);
    s.InArchive("OnlyY", R"(<XqCanvasLayout-1 Y="9" Height="9"/>)");
    s.InArchive("WithX", R"(<XqCanvasLayout-1 X="4" Height="9"/>)");
    ASSERT_TRUE(s.Load("OnlyY", root->GetDesignInterface()));
    EXPECT_EQ(root->GetRect(), (Rect{1, 30, 2, 41}));
    ASSERT_TRUE(s.Load("WithX", root->GetDesignInterface()));
    EXPECT_EQ(root->GetRect(), (Rect{4, 33, 2, 10}));
}

// The exact text "true" hides the window and sets its mark, while a missing attribute shows it and
// clears the mark. A layout that omits Hidden thus undoes an earlier load.
TEST(LayoutFileReader, HiddenMarkFollowsEachLoad)
{
    LayoutScene s;
    auto* root = new Widget(&s.frame, nullptr, String("Root"));
    auto* child = new Widget(&s.frame, root, String("Lamp"));
    s.InArchive("Hide", R"(<XqCanvasLayout-1><Child Name="Lamp" Hidden="true" X="1" Width="5"/></XqCanvasLayout-1>)");
    s.InArchive("Other", R"(<XqCanvasLayout-1><Child Name="Lamp" Hidden="True"/></XqCanvasLayout-1>)");
    s.InArchive("Plain", R"(<XqCanvasLayout-1><Child Name="Lamp"/></XqCanvasLayout-1>)");

    ASSERT_TRUE(s.Load("Hide", root->GetDesignInterface()));
    EXPECT_FALSE(child->IsVisible());
    EXPECT_TRUE(child->IsHiddenInLayout());
    // Another text, even "True", changes nothing.
    ASSERT_TRUE(s.Load("Other", root->GetDesignInterface()));
    EXPECT_FALSE(child->IsVisible());
    EXPECT_TRUE(child->IsHiddenInLayout());
    ASSERT_TRUE(s.Load("Plain", root->GetDesignInterface()));
    EXPECT_TRUE(child->IsVisible());
    EXPECT_FALSE(child->IsHiddenInLayout());
    // The same file as before, now applied to a visible window. It kept the hidden one hidden and
    // keeps this one shown, so its text counts neither as true nor as absent.
    ASSERT_TRUE(s.Load("Other", root->GetDesignInterface()));
    EXPECT_TRUE(child->IsVisible());
}

TEST(LayoutFileReader, BuildsSubObjectsBeforePropertiesWhichNotifyInDeclarationOrder)
{
    LayoutScene s;
    std::vector<std::string> log;
    auto* root = new Widget(&s.frame, nullptr, String("Root"));
    // Child only looks up an existing object, so Box has to be there before the load; NewChild
    // creates A and B.
    new Widget(&s.frame, root, String("Box"));
    // Both documents share this body and differ only in how the Child element opens. The text name
    // runs on into the line break and indent before the first Property, so finding Box also relies
    // on surrounding white space being dropped.
    auto order = [](const char* childStart) {
        return std::string(R"(<XqCanvasLayout-1>
  <Property Name="Steps" Type="UInt" Value="3"/>
  )") + childStart + R"(
    <Property Name="Command" Type="CommandID" Value="go"/>
    <Property Name="Gain" Type="Float" Value="0.5"/>
    <NewChild Name="A" Type="Widget"><Property Name="Count" Type="Int" Value="1"/></NewChild>
    <Property Name="Count" Type="Int" Value="2"/>
    <NewChild Type="Widget">B</NewChild>
  </Child>
  <Property Name="Count" Type="Int" Value="-4"/>
</XqCanvasLayout-1>)";
    };
    // A comment before the text means no text name: that Child is skipped with its content.
    s.InArchive("Commented", order("<Child><!-- older files name the child by text -->Box"));
    s.InArchive("Order", order("<Child>Box"));
    Widget::log = &log;
    ASSERT_TRUE(s.Load("Commented", root->GetDesignInterface()));
    EXPECT_EQ(log, (std::vector<std::string>{"Steps", "Count", "loaded Root"}));
    log.clear();
    ASSERT_TRUE(s.Load("Order", root->GetDesignInterface()));
    Widget::log = nullptr;
    // The root's own elements take effect in file order: Steps before Box, Count after it. Inside
    // Box the two new children are finished first, the leading Count being A's, although two of
    // Box's properties stand ahead of them in the file. Box's properties then notify as Gain,
    // Count, Command, where the file has Command, Gain, Count. Each object is told that it is
    // loaded after its own properties.
    const std::vector<std::string> built{"Steps",  "Count", "loaded A",   "loaded B", "Gain",
                                         "Count",  "Command", "loaded Box", "Count",  "loaded Root"};
    EXPECT_EQ(log, built);
    auto* box = root->GetDesignInterface()->FindChildByName(String("Box"));
    ASSERT_NE(box, nullptr);
    // Two and not four: the first document skipped its Child together with the content, so only
    // the second load built A and B.
    ASSERT_EQ(box->GetChildren().size(), 2u);
    EXPECT_TRUE(box->GetChildren()[1]->IsCreatedByLayout());
    EXPECT_EQ(box->GetChildren()[1]->GetIdentifier().StdString(), "B");
    EXPECT_EQ(box->GetChildren()[1]->GetDynamicLayout(), 0);
    // The last value written to the root itself; the 1 and 2 given inside the Child went to A and
    // Box.
    EXPECT_EQ(root->GetStoredValue<int>(String("Count")), -4);
}

TEST(LayoutFileReader, OverrideFileFirstWithItsNestedLayoutsFromTheArchive)
{
    LayoutScene s;
    auto* root = new Widget(&s.frame, nullptr, String("Root"));
    auto* tray = new Widget(&s.frame, root, String("Tray"));
    auto make = [](const char* count) {
        return std::string(R"(<XqCanvasLayout-1><Property Name="Count" Type="Int" Value=")") + count +
               R"("/><Child Name="Tray" Layout="Inner"/></XqCanvasLayout-1>)";
    };
    auto inner = [](const char* steps) {
        return std::string(R"(<XqCanvasLayout-1><Property Name="Steps" Type="UInt" Value=")") + steps +
               R"("/></XqCanvasLayout-1>)";
    };
    // Every copy carries its own number, so the value found afterwards tells which file was read:
    // 1 and 10 come from the archive, 2 and 20 from the override folder.
    s.InArchive("Meters", make("1"));
    s.InArchive("Inner", inner("10"));
    s.InOverride("Meters", make("2"));
    s.InOverride("Inner", inner("20"));

    ASSERT_TRUE(s.Load("Meters", root->GetDesignInterface(), nullptr, true));
    EXPECT_EQ(root->GetStoredValue<int>(String("Count")), 2);
    // The override folder has an Inner with 20, but Meters itself came from that folder, so the
    // layouts it names are taken from the archive.
    EXPECT_EQ(tray->GetStoredValue<unsigned>(String("Steps")), 10u);
    EXPECT_EQ(tray->GetDynamicLayout(), 2);
    EXPECT_EQ(tray->GetLayoutKey().StdString(), "Inner");

    // Without the edited file the archive's copy is read, and what it names is looked for in the
    // override folder first.
    std::filesystem::remove(s.overrides.Join(LayoutScene::Key("Meters")));
    // Only the override copy of Meters is gone; Inner is still there. On the same widgets Count
    // goes from 2 to 1 and Steps from 10 to 20, so the two sources swap roles.
    ASSERT_TRUE(s.Load("Meters", root->GetDesignInterface(), nullptr, true));
    EXPECT_EQ(root->GetStoredValue<int>(String("Count")), 1);
    EXPECT_EQ(tray->GetStoredValue<unsigned>(String("Steps")), 20u);
    // Keys are exact.
    EXPECT_FALSE(s.Load("meters", root->GetDesignInterface(), nullptr, true));
}

TEST(LayoutFileReader, VariableReferencesAreResolvedAndKeptForWriting)
{
    LayoutScene s;
    auto sheet = std::make_shared<Util::StyleSheet>();
    ASSERT_TRUE(sheet->AddPropertiesFromJSONString(R"({"Variables": {"accent": "#102030"}})", &s.serializer));
    // The sheet must be in place before the load, because the reference is resolved while the
    // property is applied.
    s.canvas.SetStyleSheet(sheet);
    auto* root = new Widget(&s.frame, nullptr, String("Root"));
    // The delimiter x is needed because the text contains a closing parenthesis followed by a
    // quote, which would end a plain raw string early.
    s.InArchive("Var", R"x(<XqCanvasLayout-1><Property Name="Tint" Type="Checked Color" Value="var(accent)"/></XqCanvasLayout-1>)x");
    ASSERT_TRUE(s.Load("Var", root->GetDesignInterface()));
    // The variable gives no alpha, so #102030 arrives as opaque 0xFF102030.
    EXPECT_EQ(root->GetStoredValue<XqCore::Private::checked_value<unsigned>>(String("Tint")).value, 0xFF102030u);
    const auto saved = s.serializer.SerializePropertyByName(*root, String("Tint"));
    ASSERT_TRUE(saved);
    // The third element is the property's text. It must still be the reference, since writing the
    // resolved colour would cut the saved layout off from the style sheet.
    EXPECT_EQ(std::get<2>(*saved).StdString(), "var(accent)");
}

// Faults in one element leave the rest of the file in force; the notes say what was skipped.
TEST(LayoutFileReader, MalformedLayoutsLoadWhatIsValid)
{
    // The note is a piece of text that must occur somewhere in the diagnostics, and loads is the
    // expected result of the whole load, not of the faulty element.
    struct Case {
        const char* what;
        std::string file;
        bool loads;
        const char* note;
    };
    // Placed after the faulty part in doc, so finding this widget proves that the reader went on
    // past the fault.
    const std::string valid = R"(<NewChild Name="Valid" Type="Widget" X="1" Y="2" Width="3" Height="4"/>)";
    auto doc = [&](const std::string& body) { return "<XqCanvasLayout-1>" + body + valid + "</XqCanvasLayout-1>"; };
    // Deep enough to overflow the stack of a parser that recursed into it.
    auto deep = [](const std::string& before) {
        // The elements are never closed, so the text is not well-formed either. The expected note
        // names the depth, which means the limit has to be applied before a parser reports the
        // missing end tags.
        std::string text = before + "<XqCanvasLayout-1>";
        for (int i = 0; i < 200000; ++i)
            text += "<Child Name=\"a\">";
        return text;
    };
    // In "<?pi >" the instruction is not ended, since XML ends one only with "?>", yet the
    // elements behind it must still be counted. The bytes E2 82 are the first two of a three-byte
    // UTF-8 sequence, and character 1 is not allowed in XML 1.0, while C3 A9 is a complete
    // sequence and passes.
    const Case cases[] = {
        {"unknown class", doc(R"(<NewChild Name="N" Type="Nope"><NewChild Name="In" Type="Widget"/></NewChild>)"), true,
         "Could not create child N of type Nope"},
        {"class differs in case", doc(R"(<NewChild Name="N" Type="widget"/>)"), true, "Could not create child N"},
        {"no type", doc(R"(<NewChild Name="N"/>)"), true, "Could not create child N of type "},
        {"bad property text", doc(R"(<Property Name="Count" Type="Int" Value="twelve"/>)"), true,
         "Property Count of Root not set from \"twelve\""},
        {"unknown property type", doc(R"(<Property Name="Count" Type="Integer" Value="1"/>)"), true,
         "Unhandled property type \"Integer\""},
        {"property without type", doc(R"(<Property Name="Count" Value="1"/>)"), true, "Property without a name or type"},
        {"child without name", doc(R"(<Child X="3"><NewChild Name="In" Type="Widget"/></Child>)"), true,
         "Child without a name"},
        {"missing child", doc(R"(<Child Name="Ghost"><NewChild Name="In" Type="Widget"/></Child>)"), true,
         "Child Ghost not found"},
        {"includes itself", doc(R"(<Child Name="Existing" Layout="Bad"/>)"), true, "Layout UI/Layout/Bad.layout includes itself"},
        {"cycle", doc(R"(<Child Name="Existing" Layout="Loop"/>)"), true, "includes itself"},
        {"key leaves the folder", doc(R"(<Child Name="Existing" Layout="../Evil"/>)"), true,
         "Layout key \"../Evil\" leaves the layout folder"},
        {"key with a folder", doc(R"(<Child Name="Existing" Layout="sub/Evil"/>)"), true, "leaves the layout folder"},
        {"unknown element", doc(R"(<Kid Name="Existing"/>)"), true, "Unknown element \"Kid\""},
        {"other version", R"(<XqCanvasLayout-2/>)", false, "Invalid document type: XqCanvasLayout-2"},
        {"no version", R"(<?xml version="1.0"?><XqCanvasLayout/>)", false, "Invalid document type: XqCanvasLayout"},
        {"not XML", "<XqCanvasLayout-1><Child></XqCanvasLayout-1>", false, "is not XML"},
        {"empty", "", false, "Can't load media layout [UI/Layout/Bad.layout]"},
        {"nested too deeply", deep(""), false, "is refused: elements nested more than 128 deep"},
        {"nested behind a processing instruction", deep("<?pi >"), false, "nested more than 128 deep"},
        {"ends inside a UTF-8 sequence", doc("") + "\xE2\x82", false, "is refused: not UTF-8 at byte"},
        {"a control character", doc("\x01"), false, "is refused: a control character"},
        {"UTF-8 text", doc("<!-- caf\xC3\xA9 -->"), true, ""},
    };
    for (const Case& c : cases) {
        LayoutScene s;
        auto* root = new Widget(&s.frame, nullptr, String("Root"));
        new Widget(&s.frame, root, String("Existing"));
        s.InArchive("Bad", c.file);
        // Loop and Back name each other on their root elements, which makes a ring that does not
        // pass through Bad. The self-including case needs no extra file, because Bad names its own
        // key.
        s.InArchive("Loop", R"(<XqCanvasLayout-1 Layout="Back"/>)");
        s.InArchive("Back", R"(<XqCanvasLayout-1 Layout="Loop"/>)");
        LayoutFile::Diagnostics notes;
        EXPECT_EQ(s.Load("Bad", root->GetDesignInterface(), &notes), c.loads) << c.what;
        std::string all;
        for (const String& note : notes)
            all += note.StdString() + "\n";
        // An empty note is found in any text, so the UTF-8 case is judged by its load alone.
        EXPECT_NE(all.find(c.note), std::string::npos) << c.what << ": " << all;
        auto* made = root->GetDesignInterface()->FindChildByName(String("Valid"));
        // A refused document must build nothing, so the widget exists exactly when the load
        // succeeds.
        EXPECT_EQ(made != nullptr, c.loads) << c.what;
        if (made) {
            EXPECT_EQ(made->GetRect(), (Rect{1, 3, 2, 5})) << c.what;
        }
        // Nothing from inside a skipped element was built.
        EXPECT_EQ(root->GetChildren().size(), c.loads ? 2u : 1u) << c.what;
        // Two of the faulty properties carry the value 1 under an unknown or missing type; had
        // either been applied, it would show here.
        EXPECT_EQ(root->GetStoredValue<int>(String("Count")), 0) << c.what;
    }
}

} // namespace
