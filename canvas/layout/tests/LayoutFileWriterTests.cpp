/*
 * Builds widget trees in code or from layout text, saves them with LayoutFile::Save into a
 * temporary folder and compares the written files byte for byte. LayoutScene supplies the canvas,
 * the frame and the source folders. The first two tests state the expected text in full, while the
 * last one loads, saves, loads the result into a new scene and saves again. A Python script then
 * parses the saved panel, so that its structure is also judged by a separate reader.
 */
#include "canvas/layout/tests/LayoutTestSupport.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

namespace {

using namespace LayoutTest;
using UI::LayoutFile;

// LayoutScene registers Widget but not this type, so there is no class name to write as its Type.
struct Unregistered : Widget {
    using Widget::Widget;
};
struct Dialog : Widget, UI::ExcludedFromLayout {
    using Widget::Widget;
};

// Ends each line with CR LF, the last included, so the result can be compared with a whole file
// read in binary mode.
std::string Lines(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

// Sets the five saving switches as plain bool properties. The qualified name picks the
// PropertyHolder setter even where a derived class hides it with its own SetValue.
void SaveFlags(UI::Window* w, bool x, bool y, bool width, bool height, bool properties)
{
    w->Util::PropertyHolder::SetValue<bool>("SaveXPosition", x);
    w->Util::PropertyHolder::SetValue<bool>("SaveYPosition", y);
    w->Util::PropertyHolder::SetValue<bool>("SaveWidth", width);
    w->Util::PropertyHolder::SetValue<bool>("SaveHeight", height);
    w->Util::PropertyHolder::SetValue<bool>("SaveProperties", properties);
}

TEST(LayoutFileWriter, WritesWhatEachSavingModeAsksFor)
{
    LayoutScene s;
    auto* root = new Widget(&s.frame, nullptr, String("Root"));
    root->SetGeometry(-3, 4, 10, 20);
    // Made by code and saving only its children: a bare Child holding them.
    auto* group = new Widget(&s.frame, root, String("Group"));
    group->SetDynamicLayout(3);
    auto* a = new Widget(&s.frame, group, String("A"));
    a->SetGeometry(1, 2, 3, 4);
    // X and Width are on, so A is written with X 1 and Width 3, while its Y of 2 and Height of 4
    // stay out.
    SaveFlags(a, true, false, true, false, false);
    auto* b = new Widget(&s.frame, group, String("B"));
    SaveFlags(b, false, true, false, true, false);  // Y and Height alone do not keep it
    // Its children go nowhere.
    auto* quiet = new Widget(&s.frame, root, String("Quiet"));
    quiet->SetDynamicLayout(4);
    new Widget(&s.frame, quiet, String("Q"));
    // The empty group is dropped.
    auto* empty = new Widget(&s.frame, root, String("Empty"));
    empty->SetDynamicLayout(3);
    SaveFlags(new Widget(&s.frame, empty, String("E")), false, true, false, false, false);
    // Made by a layout: its class name, its hidden mark, its properties sorted by name.
    UI::Window* made = s.canvas.GetWindowFactory().CreateWindow(String("Widget"), &s.frame, root, String("Made"));
    made->SetGeometry(5, 6, 7, 8);
    made->SetHiddenInLayout(true);
    SaveFlags(made, true, true, true, true, true);
    // The names go in reverse alphabetical order, so the sorted output cannot come from the order
    // of assignment. Each name picks its type and value: Label Text gets characters that XML must
    // escape, Count and Steps both get 7. The properties that Widget set up and nobody changed are
    // absent from the expected text.
    for (const char* p : {"Steps", "Label Text", "Count", "Class"})
        s.serializer.DeserializeProperty(*made, String(p), String(p == std::string("Class") ? "Class" : p == std::string("Count") ? "Int" : p == std::string("Steps") ? "UInt" : "String"),
                                         String(p == std::string("Label Text") ? "a \"b\" & <c>" : p == std::string("Class") ? "big red" : "7"));
    // A class without a name leaves a bare element; a dialog nothing.
    auto* odd = new Unregistered(&s.frame, root, String("Odd"));
    // Marks the window by hand as made by a layout, so it is written as NewChild although no
    // factory created it.
    odd->SetCreatedByLayout(true);
    new Dialog(&s.frame, root, String("Dlg"));
    // Its own file, named in the parent's.
    auto* keyed = new Widget(&s.frame, root, String("Keyed"));
    keyed->SetDynamicLayout(2);
    // The key becomes the Layout attribute and also names the second file, which receives the
    // children of Keyed.
    keyed->SetLayoutKey(String("TargetButton"));
    SaveFlags(keyed, true, false, false, false, false);
    auto* inside = new Widget(&s.frame, keyed, String("Inside"));
    SaveFlags(inside, true, false, true, false, false);

    XqTest::TempFolder out;
    ASSERT_TRUE(LayoutFile::Save(FolderPath(String(out.Path())), String("UI/Layout/Root.layout"), &s.frame,
                                 root->GetDesignInterface(), {true, true, true, true, false}));
    // Elements follow the order of creation, with four spaces of indent per level, and Quiet,
    // Empty and Dlg leave no trace. The value that contains double quotes stands between single
    // quotes, yet its own quotes are still escaped.
    EXPECT_EQ(LayoutScene::Read(out.Join("UI/Layout/Root.layout")),
              Lines({R"(<?xml version="1.0" standalone="yes" ?>)",
                     R"(<XqCanvasLayout-1 X="-3" Y="4" Width="10" Height="20">)",
                     R"(    <Child Name="Group">)",
                     R"(        <Child Name="A" X="1" Width="3" />)",
                     R"(    </Child>)",
                     R"(    <NewChild Name="Made" Type="Widget" X="5" Y="6" Width="7" Height="8" Hidden="true">)",
                     R"(        <Property Name="Class" Type="Class" Value="big red" />)",
                     R"(        <Property Name="Count" Type="Int" Value="7" />)",
                     R"(        <Property Name="Label Text" Type="String" Value='a &quot;b&quot; &amp; &lt;c&gt;' />)",
                     R"(        <Property Name="Steps" Type="UInt" Value="7" />)",
                     R"(    </NewChild>)",
                     R"(    <NewChild Name="Odd" />)",
                     R"(    <Child Name="Keyed" X="0" Layout="TargetButton" />)",
                     R"(</XqCanvasLayout-1>)"}));
    // The root of a keyed file is bare, since the position of Keyed stands in the parent's file.
    EXPECT_EQ(LayoutScene::Read(out.Join("UI/Layout/TargetButton.layout")),
              Lines({R"(<?xml version="1.0" standalone="yes" ?>)", R"(<XqCanvasLayout-1>)",
                     R"(    <Child Name="Inside" X="0" Width="1" />)", R"(</XqCanvasLayout-1>)"}));
}

TEST(LayoutFileWriter, FrameTopLevelAndUnwritableFolders)
{
    LayoutScene s;
    auto* top = new Widget(&s.frame, nullptr, String("Top"));
    SaveFlags(top, true, false, false, false, false);
    XqTest::TempFolder out;
    // With no target the frame itself is saved: its top-level window becomes a child of a root
    // element without attributes, although all five options are on.
    ASSERT_TRUE(LayoutFile::Save(FolderPath(String(out.Path())), String("UI/Layout/F.layout"), &s.frame, nullptr,
                                 {true, true, true, true, true}));
    EXPECT_EQ(LayoutScene::Read(out.Join("UI/Layout/F.layout")),
              Lines({R"(<?xml version="1.0" standalone="yes" ?>)", R"(<XqCanvasLayout-1>)",
                     R"(    <Child Name="Top" X="0" />)", R"(</XqCanvasLayout-1>)"}));
    // A file where the folder should be.
    LayoutScene::Write(out.Path(), "Blocked", "x");
    EXPECT_FALSE(LayoutFile::Save(FolderPath(String(out.Join("Blocked"))), String("UI/Layout/F.layout"), &s.frame,
                                  nullptr, {}));
    // A name that climbs out of the target folder must be refused, and the next check looks one
    // level up to see that nothing was written there.
    EXPECT_FALSE(LayoutFile::Save(FolderPath(String(out.Path())), String("../F.layout"), &s.frame, nullptr, {}));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(out.Path()).parent_path() / "F.layout"));
}

// Everything a layout can say, read into a tree made by code, saved, read into a fresh tree and
// saved again: the two saves are the same bytes, and an independent XML reader sees the structure.
TEST(LayoutFileWriter, RoundTripIsByteIdentical)
{
    auto sheet = std::make_shared<Util::StyleSheet>();
    std::string properties;
    for (const auto& [name, type] : Widget::Kinds()) {
        std::string value;
        const std::string t = type;
        // Each type gets a value that differs from its initial one. 4000000000 lies above
        // 2147483647, so it would not survive a signed 32-bit integer, and 0.25 is exact in
        // binary, so it prints without rounding. The text types fall through to a value with both
        // kinds of quotes and an ampersand.
        if (t == "Float" || t == "Checked Float")
            value = "0.25";
        else if (t == "Int" || t == "Checked Int")
            value = "-12";
        else if (t == "UInt" || t == "Checked UInt")
            value = "4000000000";
        else if (t == "Point" || t == "Size" || t == "Checked Point")
            value = "10, 8";
        else if (t == "Rect" || t == "Checked Rect")
            value = "1, 2, 3, 4";
        else if (t == "Bool")
            value = "true";
        else if (t == "Float Range")
            value = "-1.5, 2";
        else if (t == "UInt Range")
            value = "3, 9";
        else if (t == "Checked Color")
            value = "var(accent)";
        else
            value = "say \"hi\" &amp; 'bye'";
        // The attribute stands between double quotes, so a value holding one is swapped for its
        // escaped spelling.
        properties += "<Property Name=\"" + std::string(name) + "\" Type=\"" + t + "\" Value=\"" +
                      (value.find('"') != std::string::npos ? std::string("say &quot;hi&quot; &amp; 'bye'") : value) +
                      "\"/>";
    }
    // Child refers to a window the code has already made, NewChild asks for a new one. Existing
    // and Inner give no Y or Height; the saved file fills these in as 0 and 1.
    const std::string panel = R"(<?xml version="1.0"?>
<!-- a comment -->
<XqCanvasLayout-1 X="3" Y="4" Width="200" Height="100">
  <Property Name="Color" Type="Color" Value="#566068.80"/>
  <Child Name="Existing" X="10" Width="50" Hidden="true"><Property Name="Color" Type="Color" Value="#112233"/></Child>
  <NewChild Name="Made" Type="Widget" X="-5" Y="7" Width="20" Height="30">)" + properties + R"(
    <NewChild Name="Inner" Type="Widget" X="1" Width="2"/>
  </NewChild>
  <NewChild Name="Keyed" Type="Widget" X="0" Width="10" Layout="Sub"/>
</XqCanvasLayout-1>)";
    const std::string sub =
        R"(<XqCanvasLayout-1><NewChild Name="SubChild" Type="Widget" X="2" Y="2" Width="3" Height="4"/></XqCanvasLayout-1>)";

    XqTest::TempFolder first, second;
    // ASSERT_TRUE needs a function that returns void, which this lambda does. The style sheet is
    // set before loading, so the variable exists when var(accent) is read.
    auto loadAndSave = [&](LayoutScene& s, const std::string& into) {
        ASSERT_TRUE(sheet->AddPropertiesFromJSONString(R"({"Variables": {"accent": "#0A0B0C"}})", &s.serializer));
        s.canvas.SetStyleSheet(sheet);
        auto* root = new Widget(&s.frame, nullptr, String("Panel"));
        new Widget(&s.frame, root, String("Existing"));
        LayoutFile::Diagnostics notes;
        ASSERT_TRUE(s.Load("Panel", root->GetDesignInterface(), &notes, true));
        // The message is built when the check fails, so front() is not called on an empty list.
        EXPECT_TRUE(notes.empty()) << notes.front().StdString();
        ASSERT_TRUE(LayoutFile::Save(FolderPath(String(into)), String("UI/Layout/Panel.layout"), &s.frame,
                                     root->GetDesignInterface(), {true, true, true, true, true}));
    };
    {
        // Each pass has its own block: a scene's destructor clears the override folder of the
        // shared resource manager, which would pull it from under another scene still in use.
        LayoutScene s;
        s.InOverride("Panel", panel);
        // Layouts named by a file from the override folder come from the archive.
        s.InArchive("Sub", sub);
        loadAndSave(s, first.Path());
    }
    {
        // The second pass reads back what the first one saved, with each file put where its source
        // was: the panel in the override folder, Sub in the archive.
        LayoutScene s;
        LayoutScene::Write(s.overrides.Path(), "UI/Layout/Panel.layout",
                           LayoutScene::Read(first.Join("UI/Layout/Panel.layout")));
        LayoutScene::Write(s.archive.Path(), "UI/Layout/Sub.layout",
                           LayoutScene::Read(first.Join("UI/Layout/Sub.layout")));
        loadAndSave(s, second.Path());
    }
    // The input differs from the first save in line ends and number format, so the two saves are
    // compared, not a save with the input.
    for (const char* file : {"UI/Layout/Panel.layout", "UI/Layout/Sub.layout"})
        EXPECT_EQ(LayoutScene::Read(first.Join(file)), LayoutScene::Read(second.Join(file))) << file;

    // Equal counts of CR LF and of LF mean that no line ends in a bare LF. The dump prints one
    // element per line, indented by two spaces per level.
    const char* script = R"(
import sys, xml.etree.ElementTree as ET
raw = open(sys.argv[1], 'rb').read()
assert raw.count(b'\r\n') == raw.count(b'\n'), 'every line ends in CR LF'
assert raw.startswith(b'<?xml version="1.0" standalone="yes" ?>\r\n')
def dump(e, depth):
    print('  ' * depth + e.tag + ''.join(' %s=%s' % kv for kv in e.attrib.items()))
    for c in e:
        dump(c, depth + 1)
dump(ET.parse(sys.argv[1]).getroot(), 0)
)";
    const XqTest::PythonResult parsed = XqTest::RunPython(script, {first.Join("UI/Layout/Panel.layout")});
    ASSERT_EQ(parsed.exitCode, 0) << parsed.err;
    std::string expected = "XqCanvasLayout-1 X=3 Y=4 Width=200 Height=100\n"
                           "  Property Name=Color Type=Color Value=566068.80\n"
                           "  Child Name=Existing X=10 Y=0 Width=50 Height=1 Hidden=true\n"
                           "    Property Name=Color Type=Color Value=112233\n"
                           "  NewChild Name=Made Type=Widget X=-5 Y=7 Width=20 Height=30\n";
    std::vector<std::pair<std::string, std::string>> sorted;
    for (const auto& [name, type] : Widget::Kinds())
        sorted.emplace_back(name, type);
    std::sort(sorted.begin(), sorted.end());
    // Floats are saved with six decimals: 0.25 becomes 0.250000 and the range -1.5, 2 becomes
    // -1.500000, 2.000000. The color keeps its reference to accent instead of the resolved
    // #0A0B0C. Types missing here are the text ones, which the parser returns with their escapes
    // undone.
    const std::map<std::string, std::string> written{
        {"Float", "0.250000"}, {"Checked Float", "0.250000"}, {"Int", "-12"}, {"Checked Int", "-12"},
        {"UInt", "4000000000"}, {"Checked UInt", "4000000000"}, {"Point", "10, 8"}, {"Size", "10, 8"},
        {"Checked Point", "10, 8"}, {"Rect", "1, 2, 3, 4"}, {"Checked Rect", "1, 2, 3, 4"}, {"Bool", "true"},
        {"Float Range", "-1.500000, 2.000000"}, {"UInt Range", "3, 9"}, {"Checked Color", "var(accent)"}};
    for (const auto& [name, type] : sorted) {
        const auto found = written.find(type);
        expected += "    Property Name=" + name + " Type=" + type +
                    " Value=" + (found != written.end() ? found->second : std::string("say \"hi\" & 'bye'")) + "\n";
    }
    // Children follow the properties of their parent. SubChild is not in this dump because Sub is
    // its own file; the byte comparison above covers it.
    expected += "    NewChild Name=Inner Type=Widget X=1 Y=0 Width=2 Height=1\n"
                "  NewChild Name=Keyed Type=Widget X=0 Y=0 Width=10 Height=1 Layout=Sub\n";
    EXPECT_EQ(parsed.out, expected);
}

} // namespace
