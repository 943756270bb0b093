/*
 * Checks that the view factory makes Glass views from class names in layout files, and that such
 * views survive being written and read back. The factory puts its makers into a canvas's window
 * factory, the layout reader creates children through that, and the serializer fills in their
 * properties by type name. Class and property types therefore have to be registered before a
 * layout is read. The round trip is judged by a text listing of the view tree and by comparing the
 * written files.
 */
#include "glass/controls/ViewFactory.h"

#include "canvas/core/WindowFactory.h"
#include "canvas/layout/LayoutFile.h"
#include "controller/Properties/PropertySerializer.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/controls/Knob.h"
#include "glass/controls/LabelView.h"
#include "glass/controls/Slider.h"
#include "glass/core/HostingView.h"
#include "glass/core/Pane.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/ViewDesignInterface.h"
#include "glass/core/tests/GlassScene.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace GlassTest;
using Vuzizi::DesignInterface;
using XqCore::Private::String;

// The layout code and the window factory work on design interfaces, which a Glass view reaches
// through its backing view. Neither step is checked for null, so the view must have both.
DesignInterface& DI(const Glass::View& view)
{
    return *view.GetBackingView()->GetDesignInterface();
}

// The names a factory is expected to register, no more and no fewer. The first test creates one
// view of each in this order and looks up the knob at index 2 and the slider at index 8, so a
// change of order has to be carried over there.
const std::vector<std::string> kClasses = {"Glass::Button",      "Glass::LayoutContainer", "Glass::Knob",
                                           "Glass::Pane",        "Glass::PopUpButton",     "Glass::ScrubText",
                                           "Glass::ImageView",   "Glass::Label",           "Glass::Slider"};

// A Glass window whose canvas knows the Glass classes and property types, with a pane to read into.
struct FactoryScene : Scene {
    // Holds the layout files a test writes and reads.
    XqTest::TempFolder folder;

    FactoryScene()
    {
        Glass::RegisterControlsPropertyTypes();
        Glass::Private::GlobalPropertyData::RegisterAllTypes(canvas.GetPropertySerializer());
        // The factory object ends with this constructor; its registrations stay behind in the
        // canvas's window factory.
        Glass::ViewFactory factory(&canvas.GetWindowFactory());
    }

    // Adds a pane to the window, so views read into it belong to that window too. Calling it again
    // adds another pane beside the first, and the same name may be used twice.
    std::shared_ptr<Glass::Pane> Root(const char* name = "Root")
    {
        auto root = Glass::View::Make<Glass::Pane>(R(0, 0, 600, 400));
        root->SetIdentifier(name);
        window->GetRootView()->AddChild(root);
        return root;
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = folder.Join(name);
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before anyone opens it. Binary mode keeps the bytes as given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool ReadInto(const std::string& path, DesignInterface& target, UI::LayoutFile::Diagnostics* notes = nullptr)
    {
        // The elements of the file become children of the target, after those it already has.
        // Notes may be null when a test does not look at the reader's messages.
        return UI::LayoutFile::ReadFile(path.c_str(), &frame, &target, notes);
    }
};

// Wraps child elements in the root element of a layout, 600 by 400.
std::string Layout(const std::string& children)
{
    return "<XqCanvasLayout-1 X=\"0\" Y=\"0\" Width=\"600\" Height=\"400\">\n" + children + "</XqCanvasLayout-1>\n";
}

TEST(ViewFactory, ASecondFactoryRegistersNothingAndTheFirstClassesOutliveTheirFactory)
{
    UI::Canvas canvas;
    UI::WindowFactory& windows = canvas.GetWindowFactory();
    {
        Glass::ViewFactory first(&windows);
        // The equal count, together with the check of each name below, shows that nothing outside
        // the list was registered.
        ASSERT_EQ(first.GetRegistered().size(), kClasses.size());
        for (const std::string& name : kClasses) {
            EXPECT_TRUE(windows.IsRegistered(String(name))) << name;
            EXPECT_EQ(first.GetRegistered().count(name), 1u) << name;
        }
        // Each recorded maker makes its class at 100 by 100, the label too, whose text would
        // otherwise give it another size before any layout.
        for (const auto& [name, make] : first.GetRegistered())
            EXPECT_EQ(make()->GetFrame(), R(0, 0, 100, 100)) << name;
        EXPECT_NE(dynamic_cast<Glass::Slider*>(first.GetRegistered().at("Glass::Slider")().get()), nullptr);
    }
    // All the names are taken on this window factory, so a second factory has nothing of its own
    // to record.
    Glass::ViewFactory second(&windows);
    EXPECT_TRUE(second.GetRegistered().empty());
    for (const std::string& name : kClasses)
        EXPECT_FALSE(second.Register<Glass::Pane>(name)) << name;
    // The name is new, but the class is already registered as Glass::Label, and a second name for
    // it is refused as well.
    EXPECT_FALSE(second.Register<Glass::Label>("Glass::OtherLabel"));
    EXPECT_TRUE(second.GetRegistered().empty());

    // Both factory objects gone or not, the first registrations make their classes.
    auto parent = Glass::View::Make<Glass::Pane>(R(0, 0, 300, 300));
    for (const std::string& name : kClasses) {
        DesignInterface* made = windows.Create(String(name), nullptr, &DI(*parent), String("E " + name));
        ASSERT_NE(made, nullptr) << name;
        // The lookup also works backwards, from a made object to its class name, which Shape below
        // depends on.
        EXPECT_EQ(windows.GetTypeName(made), std::optional<String>(String(name)));
    }
    ASSERT_EQ(parent->GetChildren().size(), kClasses.size());
    EXPECT_NE(dynamic_cast<Glass::Knob*>(parent->GetChildren()[2].get()), nullptr);
    EXPECT_EQ(parent->GetChildren()[8]->GetIdentifier(), "E Glass::Slider");
}

TEST(ViewFactory, LayoutElementsBecomeNamedViewsAppendedInOrderOnlyUnderGlassParents)
{
    FactoryScene s;
    auto pane = s.Root();
    // A child that is there before the read shows that new views are appended: it keeps index 0
    // and the two elements follow.
    auto existing = Glass::View::Make<Glass::Pane>(R(0, 0, 10, 10));
    pane->AddChild(existing);
    const std::string path = s.Write("two.layout", Layout(R"(    <NewChild Name="Title" Type="Glass::Label">
        <Property Name="Label Text" Type="std::string" Value="Gain"/>
    </NewChild>
    <NewChild Name="Amount" Type="Glass::Knob"/>
)"));
    UI::LayoutFile::Diagnostics notes;
    ASSERT_TRUE(s.ReadInto(path, DI(*pane), &notes));

    const auto& children = pane->GetChildren();
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0], existing);
    auto* label = dynamic_cast<Glass::Label*>(children[1].get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetIdentifier(), "Title");
    // Setting the text has not resized the label; its size changes only with the layout pass
    // below.
    EXPECT_EQ(label->GetFrame(), R(0, 0, 100, 100));
    EXPECT_EQ(label->GetText(), "Gain");
    EXPECT_EQ(label->GetWindow().lock(), s.window);
    ASSERT_NE(dynamic_cast<Glass::Knob*>(children[2].get()), nullptr);
    EXPECT_EQ(children[2]->GetIdentifier(), "Amount");
    EXPECT_EQ(children[2]->GetFrame(), R(0, 0, 100, 100));
    // Layout replaces the 100 by 100 starting frames, and the label takes the width its text
    // needs.
    s.frame.LayoutGlassViewsIfNeeded();
    EXPECT_NE(children[2]->GetFrame(), R(0, 0, 100, 100));
    EXPECT_EQ(label->GetFrame().size.width, label->GetIntrinsicSize().width);

    // Under a canvas window the Glass classes make nothing.
    auto* plain = new Vuzizi::PlainWindow(&s.frame, nullptr, "plain");
    // The read itself still succeeds; the Glass elements are simply left out.
    ASSERT_TRUE(s.ReadInto(path, *plain->GetDesignInterface()));
    EXPECT_TRUE(plain->GetDesignInterface()->GetChildren().empty());
    // The same holds for a direct call without any parent.
    EXPECT_EQ(s.canvas.GetWindowFactory().Create(String("Glass::Label"), &s.frame, nullptr, String("Loose")),
              nullptr);
    delete plain;
}

// Every serialized property of every view under `top`, with identifiers and classes, in tree order.
std::vector<std::string> Shape(UI::Canvas& canvas, const std::shared_ptr<Glass::View>& top)
{
    std::vector<std::string> seen;
    Glass::VisitHierarchy(top, [&](const std::shared_ptr<Glass::View>& v) {
        // A view whose class has no registered name is listed with "?" instead of being dropped.
        const auto type = canvas.GetWindowFactory().GetTypeName(&DI(*v));
        seen.push_back(v->GetIdentifier() + " " + (type ? type->StdString() : std::string("?")));
        if (Util::PropertyHolder* holder = DI(*v).GetPropertyHolder()) {
            std::vector<Util::PropertySerializer::SerializedProperty> list;
            canvas.GetPropertySerializer().SerializeProperties(*holder, list);
            // Each tuple holds name, type and value. The two leading spaces set property lines
            // apart from view lines, as in "  BorderWidth Float=3.500000".
            for (const auto& p : list)
                seen.push_back("  " + std::get<0>(p).StdString() + " " + std::get<1>(p).StdString() + "=" +
                               std::get<2>(p).StdString());
        }
    });
    return seen;
}

TEST(ViewFactory, OneElementOfEachClassSurvivesTheLayoutReaderAndWriter)
{
    FactoryScene s;
    // One element for each of the nine classes, plus a pane nested in the container to cover
    // children of children. Most carry a property value to look for after the read, among them an
    // escaped ampersand.
    const std::string source = s.Write("nine.layout", Layout(R"(    <NewChild Name="Go" Type="Glass::Button">
        <Property Name="Text" Type="Optional: std::string" Value="Go"/>
        <Property Name="Border Width" Type="Float" Value="2"/>
    </NewChild>
    <NewChild Name="Box" Type="Glass::LayoutContainer">
        <Property Name="FlexEnabled" Type="Bool" Value="false"/>
        <NewChild Name="Inner" Type="Glass::Pane">
            <Property Name="BorderWidth" Type="Float" Value="3.5"/>
        </NewChild>
    </NewChild>
    <NewChild Name="Dial" Type="Glass::Knob">
        <Property Name="Text Image Spacing" Type="Float" Value="7"/>
    </NewChild>
    <NewChild Name="Card" Type="Glass::Pane">
        <Property Name="BackgroundColor" Type="Optional: Glass::ColorOrGradient" Value="FF0000"/>
    </NewChild>
    <NewChild Name="Mode" Type="Glass::PopUpButton">
        <Property Name="LeftMargin" Type="Optional: Int" Value="11"/>
    </NewChild>
    <NewChild Name="Value" Type="Glass::ScrubText">
        <Property Name="Sensitivity" Type="Float" Value="0.25"/>
    </NewChild>
    <NewChild Name="Picture" Type="Glass::ImageView"/>
    <NewChild Name="Caption" Type="Glass::Label">
        <Property Name="Label Text" Type="std::string" Value="Low &amp; High"/>
    </NewChild>
    <NewChild Name="Fader" Type="Glass::Slider">
        <Property Name="Track Stroke Width" Type="Float" Value="5"/>
    </NewChild>
)"));
    auto first = s.Root("Root");
    UI::LayoutFile::Diagnostics notes;
    ASSERT_TRUE(s.ReadInto(source, DI(*first), &notes));
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(notes.empty()) << notes.front().StdString();
    const std::vector<std::string> read = Shape(s.canvas, first);
    // Whole lines are compared, so values appear as the serializer writes them: 3.5 as 3.500000,
    // and &amp; already turned into a plain ampersand.
    for (const char* line : {"Go Glass::Button", "  Text Optional: std::string=Go", "Inner Glass::Pane",
                             "  BorderWidth Float=3.500000", "Caption Glass::Label", "  Label Text std::string=Low & High",
                             "Fader Glass::Slider", "  Track Stroke Width Float=5.000000", "Value Glass::ScrubText",
                             "  Sensitivity Float=0.250000", "Mode Glass::PopUpButton", "Dial Glass::Knob",
                             "Picture Glass::ImageView", "Box Glass::LayoutContainer"})
        EXPECT_NE(std::find(read.begin(), read.end(), line), read.end()) << line;

    ASSERT_TRUE(UI::LayoutFile::Save(FolderPath(s.folder.Path().c_str()), "written.layout", &s.frame, &DI(*first),
                                     UI::LayoutSaveOptions{}));
    // The listing begins with the top view's own identifier, so this pane needs the same name as
    // the first for the two to be equal.
    auto second = s.Root("Root");
    notes.clear();
    ASSERT_TRUE(s.ReadInto(s.folder.Join("written.layout"), DI(*second), &notes));
    EXPECT_TRUE(notes.empty()) << notes.front().StdString();
    // This compares all listed properties, not only those set in the source, so a value lost or
    // altered in writing shows up here.
    EXPECT_EQ(Shape(s.canvas, second), read);
    // Writing the tree read back gives the same text.
    ASSERT_TRUE(UI::LayoutFile::Save(FolderPath(s.folder.Path().c_str()), "again.layout", &s.frame,
                                     &DI(*second), UI::LayoutSaveOptions{}));
    // The first written file is the reference, not the source text, which names only a few of the
    // properties.
    EXPECT_EQ(FactoryScene::Read(s.folder.Join("again.layout")), FactoryScene::Read(s.folder.Join("written.layout")));
}

} // namespace
