/*
 * Checks a list of tasks whose items show an icon and a text colour for their state. The scene
 * writes small item layouts to a temporary folder, points the resource manager at it and builds
 * either the plain list, which derives states from the current task, or the multi-task list, whose
 * states the caller sets. Describe turns the items into strings, so one comparison covers state,
 * icon, text and colour. The tests then change tasks and properties and check what survives the
 * rebuild of the items.
 */
#include "canvas/controls/ControlClasses.h"
#include "canvas/controls/TaskListBox.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/layout/LayoutFileLoader.h"
#include "canvas/widgets/ScrollView.h"
#include "canvas/widgets/StandardWidgets.h"
#include "canvas/widgets/Text.h"
#include "XqBase/Util/ResourceManager.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace TaskListBoxTests {

namespace {

using UI::TaskListBox;
using XqCore::Private::checked_value;
using XqCore::Private::String;

// Item layouts in a folder that stands in for the archive: "Item" has the text and all three
// icons, "Tall" the same with other icon names' order, "NoDone" lacks the done icon.
struct Scene : CanvasTest::Scene {
    XqTest::TempFolder archive;
    // Owned by the scene and deleted in its destructor, which runs while the frame in the base
    // class still exists.
    CanvasTest::TestWindow* root = new CanvasTest::TestWindow(&frame, nullptr, "root", {0, 199, 0, 199}, 0xFF000000u);
    TaskListBox* box = nullptr;

    explicit Scene(bool multi = false)
    {
        // The item layouts name children by type, such as Box and Text, so the widgets, controls
        // and loader are installed before the box is given a layout key.
        UI::InstallStandardWidgets();
        UI::InstallStandardControls();
        UI::LayoutFileLoader::Install();
        const std::string icons = R"(<NewChild Name="Future Icon" Type="Box" X="0" Y="0" Width="4" Height="4"/>
    <NewChild Name="Working Icon" Type="Box" X="0" Y="0" Width="4" Height="4"/>)";
        Write("Item", icons + R"(<NewChild Name="Done Icon" Type="Box" X="0" Y="0" Width="4" Height="4"/>
    <NewChild Name="Text" Type="Text" X="8" Y="0" Width="10" Height="10"/>)");
        // The text sits at Y 2 here and at 0 in the other layouts, which lets a test tell that the
        // items were built from this one.
        Write("Tall", R"(<NewChild Name="Text" Type="Text" X="8" Y="2" Width="10" Height="10"/>
    <NewChild Name="Done Icon" Type="Box" X="0" Y="0" Width="6" Height="6"/>)" + icons);
        Write("NoDone", icons + R"(<NewChild Name="Text" Type="Text" X="8" Y="0" Width="10" Height="10"/>)");
        // The manager is one object shared by the scenes of the process, so the module's resources
        // are loaded once and later scenes skip this.
        if (!Util::ResourceManager::Instance().IsLoaded())
            Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        // Set before the box exists, so that the layout keys given to it are looked up in this
        // scene's folder.
        Util::ResourceManager::Instance().SetOverrideFolder(String(archive.Path().c_str()));
        box = multi ? new UI::MultiTaskListBox(&frame, root, String("Tasks"))
                    : new TaskListBox(&frame, root, String("Tasks"));
        box->SetGeometry(0, 0, 150, 100);
        box->SetValue<String>(String("Task Item Layout Key"), String("Item"));
        box->SetValue<unsigned>(String("Color Text Done"), 0xFF00FF00u);
        box->SetValue<unsigned>(String("Color Text Working"), 0xFFFFFF00u);
        box->SetValue<unsigned>(String("Color Text Future"), 0xFF808080u);
    }
    ~Scene()
    {
        // The windows go first, while the override still names their folder. The override is then
        // cleared because the manager outlives the temporary folder.
        delete root;
        Util::ResourceManager::Instance().SetOverrideFolder(String());
    }
    void Write(const std::string& key, const std::string& children)
    {
        // The key "Item" becomes UI/Layout/Item.layout below the folder.
        const auto path = std::filesystem::path(archive.Path()) / "UI" / "Layout" / (key + ".layout");
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and can be read as soon as Write returns.
        std::ofstream(path) << "<XqCanvasLayout-1>\n    " << children << "\n</XqCanvasLayout-1>\n";
    }
    // Per item: its state, the icon shown, its text and the text's colour.
    std::vector<std::string> Describe() const
    {
        std::vector<std::string> out;
        for (TaskListItem* item : box->GetItems()) {
            std::string shown;
            // Visible icons are joined with "+", so two shown at once would read "Future
            // Icon+Working Icon" and fail the comparison instead of hiding behind the first.
            for (const char* icon : {"Future Icon", "Working Icon", "Done Icon"})
                if (UI::Window* w = item->FindChild(String(icon)); w && w->IsVisible())
                    shown += shown.empty() ? icon : std::string("+") + icon;
            auto* text = dynamic_cast<UI::Text*>(item->FindChild(String("Text")));
            char colour[16];
            std::snprintf(colour, sizeof colour, "%08X", text ? text->GetColor() : 0u);
            // GetState throws for a state outside the enumeration, so Describe cannot be used on a
            // list that holds such an item.
            out.push_back(std::to_string(static_cast<unsigned>(item->GetState())) + " " + shown + " " +
                          item->GetText().StdString() + " " + colour);
        }
        return out;
    }
};

TEST(TaskListBox, TasksBeforeTheCurrentOneAreDoneAndTheRestToCome)
{
    struct Case {
        checked_value<unsigned> current;
        std::vector<std::string> expected;
    };
    // With task 1 current, index 0 is done, 1 is working and 2 is to come. Without a current task
    // all three are to come; with 3, one past the last index, all three are done.
    const Case cases[] = {
        {1u, {"2 Done Icon A FF00FF00", "1 Working Icon B FFFFFF00", "0 Future Icon C FF808080"}},
        {{}, {"0 Future Icon A FF808080", "0 Future Icon B FF808080", "0 Future Icon C FF808080"}},
        {3u, {"2 Done Icon A FF00FF00", "2 Done Icon B FF00FF00", "2 Done Icon C FF00FF00"}},
    };
    for (const Case& c : cases) {
        Scene s;
        s.box->SetTasks({String("A"), String("B"), String("C")}, c.current);
        EXPECT_EQ(s.Describe(), c.expected);
        EXPECT_EQ(s.box->GetCurrentTask(), c.current);
    }
}

TEST(TaskListBox, ItemsAreStackedInTheScrollViewAndNamedAfterTheirTexts)
{
    Scene s;
    EXPECT_EQ(s.box->GetScrollView()->GetName().StdString(), "Tasks Scroll View");
    EXPECT_EQ(s.box->GetScrollView()->GetRect(), (UI::Rect{0, 149, 0, 99}));
    // Equal texts are allowed and give equal window names, so a name does not identify an item;
    // its position in the list does.
    s.box->SetTasks({String("Same"), String("Same")}, 0u);
    const auto items = s.box->GetItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->GetName().StdString(), "Task List Item Same");
    EXPECT_EQ(items[1]->GetName().StdString(), "Task List Item Same");
    EXPECT_EQ(items[0]->Height(), 20);
    EXPECT_GT(items[1]->GetRect().top, items[0]->GetRect().top);

    // The current task is kept as given, even though an empty list has no item 2.
    s.box->SetTasks({}, 2u);
    EXPECT_TRUE(s.box->GetItems().empty());
    EXPECT_TRUE(s.box->GetScrollView()->GetItems().empty());
    EXPECT_EQ(s.box->GetCurrentTask(), checked_value<unsigned>(2u));
}

TEST(TaskListBox, PropertyChangesRebuildTheItemsKeepingTextAndState)
{
    Scene s;
    s.box->SetTasks({String("A"), String("B")}, 1u);
    // "A2" comes from this call and not from SetTasks, so finding it after the rebuilds below
    // shows that they carry over the present text.
    s.box->SetTaskText(0, String("A2"));
    s.box->SetValue<unsigned>(String("Task Item Height"), 30u);
    EXPECT_EQ(s.box->GetItems()[0]->Height(), 30);
    s.box->SetValue<String>(String("Task Item Layout Key"), String("Tall"));
    UI::Window* newText = s.box->GetItems()[0]->FindChild(String("Text"));
    ASSERT_NE(newText, nullptr);
    EXPECT_EQ(newText->GetRect().top, 2); // the new layout's label
    EXPECT_EQ(s.Describe(), (std::vector<std::string>{"2 Done Icon A2 FF00FF00", "1 Working Icon B FFFFFF00"}));

    // A layout without the done icon shows no text, but its icons still follow the state.
    s.box->SetValue<String>(String("Task Item Layout Key"), String("NoDone"));
    EXPECT_EQ(s.box->GetItems()[0]->GetText().StdString(), "");
    // The two spaces enclose the empty text. FFFFFFFF is none of the three colours set in the
    // scene, so the state's colour did not reach the label either.
    EXPECT_EQ(s.Describe()[1], "1 Working Icon  FFFFFFFF");
    // An index past the items does nothing.
    s.box->SetTaskState(9, TaskItemState::DONE);
}

TEST(TaskListBox, AStateThatIsNoStateStopsTheColouring)
{
    Scene s;
    // Task 0 is current, so B and C start as tasks to come and C's text gets the grey 0xFF808080
    // that is expected again below.
    s.box->SetTasks({String("A"), String("B"), String("C")}, 0u);
    s.box->SetTaskState(1, static_cast<TaskItemState>(7)); // hides every icon of B
    s.box->SetTask(2, {TaskItemState::DONE, String("C")});
    // C is done but keeps the colour it had: the colouring stopped at B.
    const auto items = s.box->GetItems();
    EXPECT_EQ(items[2]->GetState(), TaskItemState::DONE);
    EXPECT_EQ(dynamic_cast<UI::Text*>(items[2]->FindChild(String("Text")))->GetColor(), 0xFF808080u);
    for (const char* icon : {"Future Icon", "Working Icon", "Done Icon"})
        EXPECT_FALSE(items[1]->FindChild(String(icon))->IsVisible()) << icon;
    try {
        // Reading the invalid state must throw; the failure after it is recorded only if the call
        // returns.
        items[1]->GetState();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "TaskItemState::_from_integral: invalid argument");
    }
}

TEST(MultiTaskListBox, StatesAreTheCallersAndSurvivePropertyChanges)
{
    Scene s(true);
    s.box->SetTasks({String("A"), String("B")}, 1u);
    // The 1 passed to SetTasks is not kept as a current task: here states are set one by one and
    // not derived from a position.
    EXPECT_FALSE(s.box->GetCurrentTask().valid);
    s.box->SetTaskState(1, TaskItemState::DONE);
    // A working task ahead of a done one is an order the plain list would not derive from a
    // current task, so seeing it after the height change proves that the states were carried over.
    s.box->SetTask(0, {TaskItemState::WORKING, String("A!")});
    s.box->SetValue<unsigned>(String("Task Item Height"), 24u);
    EXPECT_EQ(s.Describe(), (std::vector<std::string>{"1 Working Icon A! FFFFFF00", "2 Done Icon B FF00FF00"}));
    s.box->SetAllTaskStates(TaskItemState::FUTURE);
    EXPECT_EQ(s.Describe(), (std::vector<std::string>{"0 Future Icon A! FF808080", "0 Future Icon B FF808080"}));
}

} // namespace

} // namespace TaskListBoxTests
