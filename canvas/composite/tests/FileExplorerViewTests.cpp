/*
 * Drives the explorer view by direct calls, mouse and key events, then checks the disk, the
 * selection, the recorded signals and the drawn pixels. ScriptedView plays the user: the row
 * editor and the questions take their replies from queues, and an empty queue means cancel or no.
 * ViewScene builds a real folder tree and compares a neighbouring folder when it ends; ScrollScene
 * builds a flat list of files for scrolling and drawing. A test must fill the queues before the
 * call that asks, and look rows up again after a change, since their indexes move.
 */
#include "canvas/composite/FileExplorerView.h"

#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/widgets/ScrollBar.h"
#include "canvas/widgets/tests/HeadlessPlatform.h"
#include "canvas/widgets/tests/WidgetFixture.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using UI::FileExplorerView;
using XqCore::Private::String;
namespace fs = std::filesystem;

// Answers the editor and the questions from scripts, and records what was asked.
class ScriptedView : public FileExplorerView {
public:
    using FileExplorerView::FileExplorerView;

    std::deque<std::optional<std::string>> edits; // nothing: cancelled
    std::deque<bool> answers;
    std::vector<std::string> asked;
    std::vector<std::string> editorOpenedOn;

protected:
    bool EditRowName(std::size_t index, String& text) override
    {
        // Recorded before the script is read, so an editor that ends up cancelled still leaves its
        // row name here.
        editorOpenedOn.push_back(rows[index].name.StdString());
        if (edits.empty())
            return false;
        // Taken by value, because pop_front destroys the element that a reference would point to.
        const auto next = edits.front();
        edits.pop_front();
        if (!next)
            return false;
        text = String(*next);
        return true;
    }
    bool AskOkCancel(const String& caption, const String& text) override { return Answer(caption, text); }
    bool AskYesNo(const String& caption, const String& text) override { return Answer(caption, text); }

private:
    // Logs the question as caption, space and text before answering. With no answer left it
    // declines, so a question that a test did not plan for is never accepted.
    bool Answer(const String& caption, const String& text)
    {
        asked.push_back(caption.StdString() + " " + text.StdString());
        if (answers.empty())
            return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
};

// A missing file reads as an empty string, just like an empty one, so tests that care about
// existence ask fs::exists as well.
std::string Read(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every path below a folder with the contents of its files.
std::map<std::string, std::string> Snapshot(const std::string& folder)
{
    // The map orders entries by path, which makes two snapshots comparable: the directory iterator
    // promises no fixed order.
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        out[e.path().string()] = e.is_regular_file() ? Read(e.path().string()) : std::string("<dir>");
    return out;
}

struct ViewScene : WidgetTest::HeadlessScene {
    // Must stay before data and root: their initialisers call temp.Join, and members are built in
    // the order of declaration.
    XqTest::TempFolder temp;
    // The trash lies under XDG_DATA_HOME, so this keeps deleted files inside the temporary folder,
    // where the delete test reads them back.
    XqTest::EnvScope data{"XDG_DATA_HOME", temp.Join("data")};
    std::string root = temp.Join("root \xC3\xA9");
    std::map<std::string, std::string> outside;
    ScriptedView* view;
    std::vector<std::pair<std::string, std::string>> fileMoves, folderMoves;

    ViewScene()
    {
        for (const char* f : {"", "/Songs", "/songs", "/Songs/live", "/a|b", "/ab", "/New Folder", "/mix"})
            fs::create_directories(root + f);
        Write("/take1.xml", "one");
        Write("/take2.xml", "two");
        Write("/Songs/take1.xml", "inner");
        Write("/Songs/live/x.xml", "x");
        Write("/a|b/p.xml", "p");
        fs::create_directories(temp.Join("outside"));
        std::ofstream(temp.Join("outside/take1.xml")) << "keep";
        outside = Snapshot(temp.Join("outside"));

        view = new ScriptedView(&frame, nullptr, String("Explorer"), nullptr, String("Expanded"));
        view->SetGeometry(0, 0, 200, 400);
        // Both signals are recorded with the old path first and the new one second, so tests can
        // check which moves were announced as well as done.
        view->fileMoved.Connect(*view, [this](const String& a, const String& b) {
            fileMoves.emplace_back(a.StdString(), b.StdString());
        });
        view->folderMoved.Connect(*view, [this](const String& a, const String& b) {
            folderMoves.emplace_back(a.StdString(), b.StdString());
        });
        // Comes last, when the files are on disk and the signals are connected, because the view
        // lists what it finds at this moment.
        view->SetRootFolder(String(root));
    }
    // Runs after the body of each test that uses the scene, so a rename or move that changes the
    // neighbouring folder fails that test. The view is deleted here, before the members and the
    // base with its frame go away.
    ~ViewScene()
    {
        EXPECT_EQ(Snapshot(temp.Join("outside")), outside);
        delete view;
    }
    void Write(const std::string& rel, const std::string& text) { std::ofstream(root + rel) << text; }
    // Finds a row by its path below root; rows inside closed folders are not listed. A miss is a
    // soft failure that returns 0, as ASSERT cannot be used in a function with a result. Indexes
    // shift when folders open or files move, so call it afresh each time.
    std::size_t Row(const std::string& rel) const
    {
        const auto r = view->FindRow(String(root + rel));
        EXPECT_TRUE(r.has_value()) << rel;
        return r.value_or(0);
    }
};

TEST(FileExplorerView, RenameFileMovesItSelectsItAndAsksBeforeReplacing)
{
    ViewScene s;
    // The editor handles the name without its extension: typing take3 turns take1.xml into
    // take3.xml.
    s.view->edits = {std::string("take3")};
    EXPECT_EQ(s.view->RenameRow(s.Row("/take1.xml"), true).StdString(), s.root + "/take3.xml");
    EXPECT_EQ(Read(s.root + "/take3.xml"), "one");
    EXPECT_FALSE(fs::exists(s.root + "/take1.xml"));
    EXPECT_EQ(s.view->selectedFiles, (std::vector<String>{String(s.root + "/take3.xml")}));
    ASSERT_EQ(s.fileMoves.size(), 1u);
    EXPECT_EQ(s.fileMoves[0].second, s.root + "/take3.xml");
    EXPECT_TRUE(s.view->FindRow(String(s.root + "/take3.xml")).has_value());

    // Onto another file: Cancel keeps both, OK replaces.
    s.view->edits = {std::string("take2"), std::string("take2")};
    // The first rename is declined and returns the old path; the second is accepted and leaves the
    // text "one" in take2.xml.
    s.view->answers = {false, true};
    EXPECT_EQ(s.view->RenameRow(s.Row("/take3.xml"), true).StdString(), s.root + "/take3.xml");
    EXPECT_EQ(s.view->asked.at(0), "Overwrite? Do you want to overwrite " + s.root + "/take2.xml ?");
    EXPECT_EQ(Read(s.root + "/take2.xml"), "two");
    EXPECT_EQ(s.view->RenameRow(s.Row("/take3.xml"), true).StdString(), s.root + "/take2.xml");
    EXPECT_EQ(Read(s.root + "/take2.xml"), "one");

    // Without the question nothing is ever replaced; a name is one component; unchanged or empty
    // names and a cancelled editor change nothing.
    s.Write("/other.xml", "other");
    s.view->Refresh();
    const std::size_t moves = s.fileMoves.size();
    for (const std::optional<std::string>& typed :
         {std::optional<std::string>("other"), std::optional<std::string>("../../outside/take1"),
          std::optional<std::string>("Songs/take9"), std::optional<std::string>(".."),
          std::optional<std::string>("take2"), std::optional<std::string>(""), std::optional<std::string>()}) {
        s.view->edits = {typed};
        // False keeps the view from asking, and a taken name is then refused outright. Each entry
        // leaves the old path in place, so the same row is found again for the next one.
        EXPECT_EQ(s.view->RenameRow(s.Row("/take2.xml"), false).StdString(), s.root + "/take2.xml");
    }
    EXPECT_EQ(Read(s.root + "/other.xml"), "other");
    EXPECT_EQ(Read(s.root + "/take2.xml"), "one");
    EXPECT_FALSE(fs::exists(s.root + "/Songs/take9.xml"));
    EXPECT_EQ(s.fileMoves.size(), moves);
    EXPECT_TRUE(s.view->RenameRow(999, true).IsEmpty());
}

TEST(FileExplorerView, RenameFolderKeepsItsExpandedFoldersOnly)
{
    ViewScene s;
    // Songsx shares its first letters with Songs but is not below it, so it must stay as it is; a
    // plain prefix replacement would turn it into Tracksx. Songs/live is below it and becomes
    // Tracks/live. The order of the list is kept.
    s.view->expandedFolders = {String(s.root + "/a|b"), String(s.root + "/Songsx"), String(s.root + "/Songs"),
                               String(s.root + "/Songs/live")};
    s.view->Refresh();
    s.view->edits = {std::string("Tracks")};
    EXPECT_EQ(s.view->RenameRow(s.Row("/Songs"), true).StdString(), s.root + "/Tracks");
    EXPECT_TRUE(fs::exists(s.root + "/Tracks/live/x.xml"));
    EXPECT_TRUE(fs::is_directory(s.root + "/songs")); // the case twin stays
    EXPECT_EQ(s.view->expandedFolders,
              (std::vector<String>{String(s.root + "/a|b"), String(s.root + "/Songsx"), String(s.root + "/Tracks"),
                                   String(s.root + "/Tracks/live")}));
    EXPECT_EQ(s.folderMoves, (std::vector<std::pair<std::string, std::string>>{{s.root + "/Songs", s.root + "/Tracks"}}));
    // This row is listed only when Tracks and Tracks/live are both open after the rename, so it
    // checks the tree as well as the stored list.
    EXPECT_TRUE(s.view->FindRow(String(s.root + "/Tracks/live/x.xml")).has_value());

    // The expanded set survives the settings text with its '|' folder.
    EXPECT_EQ(UI::FileExplorer::SplitExpandedFolders(UI::FileExplorer::JoinExpandedFolders(s.view->expandedFolders)),
              s.view->expandedFolders);

    // A folder is never put over another one.
    s.view->edits = {std::string("songs")};
    // Even with the question allowed, an existing folder blocks the rename and the old path comes
    // back.
    EXPECT_EQ(s.view->RenameRow(s.Row("/Tracks"), true).StdString(), s.root + "/Tracks");
}

TEST(FileExplorerView, NewFolderIsNumberedAndOpensTheEditor)
{
    ViewScene s;
    s.view->SelectFolder(String(s.root + "/mix"));
    // No edit is queued, so the editor is cancelled: the new folder stays on disk under its first
    // name, and mix is left open, which lists the new row.
    s.view->NewFolder();
    EXPECT_TRUE(fs::is_directory(s.root + "/mix/New Folder"));
    EXPECT_EQ(s.view->editorOpenedOn, std::vector<std::string>{"New Folder"});
    EXPECT_TRUE(s.view->IsInExpandedState(String(s.root + "/mix")));

    // A selected file's folder, here the root.
    s.view->selectedFolders.clear();
    s.view->selectedFiles = {String(s.root + "/take1.xml")};
    s.view->edits = {std::string("Live")};
    // The root already has New Folder, so the new one starts as New Folder 2 and the editor then
    // renames it to Live; that is why New Folder 2 is gone afterwards.
    s.view->NewFolder();
    EXPECT_FALSE(fs::exists(s.root + "/New Folder 2"));
    EXPECT_TRUE(fs::is_directory(s.root + "/Live"));
}

TEST(FileExplorerView, DeleteAsksThenTrashesBeforeTheListing)
{
    ViewScene s;
    s.view->selectedFiles = {String(s.root + "/take1.xml")};
    s.view->selectedFolders = {String(s.root + "/a|b")};
    s.view->answers = {false};
    s.view->DeleteSelection();
    EXPECT_TRUE(fs::exists(s.root + "/take1.xml"));
    EXPECT_EQ(s.view->asked.at(0), "Delete selection? Are you sure you want to delete the selection?");
    // One yes covers the file and the folder together; a second question would find the queue
    // empty and be declined.
    s.view->answers = {true};
    s.view->DeleteSelection();
    EXPECT_FALSE(fs::exists(s.root + "/take1.xml"));
    EXPECT_FALSE(fs::exists(s.root + "/a|b"));
    EXPECT_EQ(Read(s.temp.Join("data/Trash/files/take1.xml")), "one");
    EXPECT_EQ(Read(s.temp.Join("data/Trash/files/a|b/p.xml")), "p");
    EXPECT_FALSE(s.view->FindRow(String(s.root + "/take1.xml")).has_value());
    EXPECT_FALSE(s.view->FindRow(String(s.root + "/a|b")).has_value());
}

TEST(FileExplorerView, MoveOnDropAsksForNamesakesAndKeepsTheSelection)
{
    ViewScene s;
    // Onto its own folder: nothing moves.
    s.view->selectedFiles = {String(s.root + "/take1.xml")};
    s.view->MoveSelectionTo(String(s.root));
    EXPECT_TRUE(s.fileMoves.empty());

    // A namesake in the destination: No keeps both and, with nothing moved, the selection.
    s.view->MoveSelectionTo(String(s.root + "/Songs"));
    EXPECT_EQ(s.view->asked.at(0), "Replace file? File " + s.root + "/Songs/take1.xml already exists. Replace?");
    EXPECT_EQ(Read(s.root + "/take1.xml"), "one");
    EXPECT_EQ(Read(s.root + "/Songs/take1.xml"), "inner");
    EXPECT_EQ(s.view->selectedFiles, (std::vector<String>{String(s.root + "/take1.xml")}));

    // With another file moved, the namesake takes the declined file's place.
    s.view->selectedFiles = {String(s.root + "/take1.xml"), String(s.root + "/take2.xml")};
    s.view->selectedFolders = {String(s.root + "/mix")};
    s.view->answers = {false};
    // take1.xml meets a namesake and uses up the single No; take2.xml and mix have none and move
    // without a question. The new selection lists Songs/take1.xml although that file was already
    // there, while the move signal names take2.xml alone.
    s.view->MoveSelectionTo(String(s.root + "/Songs"));
    EXPECT_EQ(Read(s.root + "/Songs/take2.xml"), "two");
    EXPECT_TRUE(fs::is_directory(s.root + "/Songs/mix"));
    EXPECT_EQ(s.view->selectedFiles,
              (std::vector<String>{String(s.root + "/Songs/take1.xml"), String(s.root + "/Songs/take2.xml")}));
    EXPECT_EQ(s.view->selectedFolders, (std::vector<String>{String(s.root + "/Songs/mix")}));
    EXPECT_EQ(s.fileMoves,
              (std::vector<std::pair<std::string, std::string>>{{s.root + "/take2.xml", s.root + "/Songs/take2.xml"}}));

    // Yes replaces the namesake.
    s.view->selectedFiles = {String(s.root + "/take1.xml")};
    s.view->selectedFolders.clear();
    s.view->answers = {true};
    s.view->MoveSelectionTo(String(s.root + "/Songs"));
    EXPECT_EQ(Read(s.root + "/Songs/take1.xml"), "one");
    EXPECT_FALSE(fs::exists(s.root + "/take1.xml"));
}

TEST(FileExplorerView, ClicksSelectExpandAndDragMovesOnDisk)
{
    ViewScene s;
    std::vector<std::string> log;
    s.view->fileSelected.Connect(*s.view, [&](const String& p, bool) { log.push_back("file " + p.StdString()); });
    s.view->folderSelected.Connect(*s.view, [&](const String& p, bool) { log.push_back("folder " + p.StdString()); });
    // Aims at the middle of a 19-pixel row: row 3 gives y = 3 * 19 + 9 = 66. The row is looked up
    // at the call, so the point stays right after folders open, as long as the list is not
    // scrolled. x = 100 lies clear of the arrow, x = 5 on it.
    auto at = [&](const std::string& rel, int x = 100) {
        return UI::Point{x, static_cast<int>(s.Row(rel)) * 19 + 9};
    };
    // Rows: folders "New Folder", Songs, a|b, ab, mix, songs, then take1.xml, take2.xml.
    EXPECT_EQ(s.view->GetArrowRect(s.Row("/Songs")), (UI::Rect{0, 12, 19, 37}));
    EXPECT_TRUE(s.view->OnLeftMouseDown(at("/take1.xml"), 0));
    EXPECT_TRUE(s.view->OnLeftMouseDown(at("/Songs"), UI::ControlModifier));
    EXPECT_EQ(s.view->selectedFiles, (std::vector<String>{String(s.root + "/take1.xml")}));
    EXPECT_EQ(s.view->selectedFolders, (std::vector<String>{String(s.root + "/Songs")}));
    EXPECT_TRUE(s.view->OnLeftMouseDown(at("/take2.xml"), 0));
    EXPECT_TRUE(s.view->selectedFolders.empty());
    EXPECT_EQ(log, (std::vector<std::string>{"file " + s.root + "/take1.xml", "folder " + s.root + "/Songs",
                                             "file " + s.root + "/take2.xml"}));

    // The arrow opens a folder and records it; with Alt its whole subtree.
    s.view->OnLeftMouseDown(at("/Songs", 5), 0);
    EXPECT_TRUE(s.view->IsInExpandedState(String(s.root + "/Songs")));
    EXPECT_TRUE(s.view->FindRow(String(s.root + "/Songs/take1.xml")).has_value());
    EXPECT_FALSE(s.view->FindRow(String(s.root + "/Songs/live/x.xml")).has_value());
    s.view->OnLeftMouseDown(at("/Songs", 5), 0);
    EXPECT_FALSE(s.view->IsInExpandedState(String(s.root + "/Songs")));
    UI::Native::PlatformSupportFactoryHeadless::Keys keys;
    // The view takes Alt from the platform's key state, as the modifiers passed with the click
    // stay 0. The state is reset afterwards, or later clicks would count as Alt clicks too.
    keys.alt = true;
    s.platform->SetKeys(keys);
    s.view->OnLeftMouseDown(at("/Songs", 5), 0);
    s.platform->SetKeys({});
    EXPECT_TRUE(s.view->FindRow(String(s.root + "/Songs/live/x.xml")).has_value());
    EXPECT_TRUE(s.view->IsInExpandedState(String(s.root + "/Songs/live")));

    // Shift takes the files between.
    s.view->OnLeftMouseDown(at("/Songs/live/x.xml"), 0);
    s.view->OnLeftMouseDown(at("/take2.xml"), UI::ShiftModifier);
    EXPECT_EQ(s.view->selectedFiles.size(), 4u); // x.xml, Songs/take1.xml, take1.xml, take2.xml

    // Dragging a file onto a folder moves it there.
    s.view->explorer.editable = true;
    s.view->OnLeftMouseDown(at("/take2.xml"), 0);
    s.view->OnLeftMouseUp(at("/take2.xml"), 0); // a click narrows to the one file
    EXPECT_EQ(s.view->selectedFiles, (std::vector<String>{String(s.root + "/take2.xml")}));
    // Press, move and release are all part of the drag: the press picks the file, the move carries
    // it over mix, and the release moves it on disk and ends the drag.
    s.view->OnLeftMouseDown(at("/take2.xml"), 0);
    s.view->OnMouseMove(at("/mix"), 0);
    EXPECT_TRUE(s.view->OnLeftMouseUp(at("/mix"), 0));
    EXPECT_EQ(Read(s.root + "/mix/take2.xml"), "two");
    EXPECT_FALSE(fs::exists(s.root + "/take2.xml"));
    EXPECT_FALSE(s.view->dragging);
}

} // namespace

namespace {

// A 15-pixel bar whose whole length is its track.
class PlainBar : public UI::ScrollBar {
public:
    PlainBar(UI::Frame* frame, UI::Window* parent, String name, UI::Orientation o) : ScrollBar(frame, parent, std::move(name), o)
    {
        // The view is 120 wide, so this width puts the bar's left edge at 105, as the scroll test
        // expects.
        SetFixedWidth(15);
    }
    void Draw(UI::DrawContext&) override {}
    UI::Rect GetDecrementArrowRect() override { return {0, -1, 0, -1}; }
    UI::Rect GetIncrementArrowRect() override { return {0, -1, 0, -1}; }
    UI::Rect GetTrackRect() override { return GetLocalRect(); }
    int GetMinimumThumbLength() override { return 5; }
};

struct ScrollScene : WidgetTest::WidgetScene {
    XqTest::TempFolder temp;
    FileExplorerView* view = nullptr;

    explicit ScrollScene(int files)
    {
        // Registered before the view is made, so that the view's scroll bar is a PlainBar with
        // known sizes.
        canvas.GetControlCreators().SetScrollBarCreator(
            [](UI::Frame* f, UI::Window* p, String n, UI::Orientation o) -> UI::ScrollBar* { return new PlainBar(f, p, std::move(n), o); });
        for (int i = 0; i < files; ++i)
            std::ofstream(temp.Join(std::string("f").append(std::to_string(100 + i)).append(".xml"))) << "x";
        view = new FileExplorerView(&frame, nullptr, String("Explorer"), nullptr, String());
        view->SetGeometry(0, 0, 120, 100);
        view->SetRootFolder(String(temp.Path()));
    }
    ~ScrollScene() { delete view; }
};

TEST(FileExplorerView, ScrollRangeFollowsRowsAndScrollToRowKeepsTheRowInView)
{
    ScrollScene s(30);
    UI::ScrollBar* bar = s.view->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    // 30 rows of 19 pixels are 570; less the 100 visible, 470 remain to scroll.
    EXPECT_EQ(bar->GetRange().maximum, 470);
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_EQ(bar->GetRect().left, 105);
    bar->ScrollTo(100);
    // Row 5 starts at 95 and is cut at the top, so the first row shown in full is row 6, at 114.
    EXPECT_EQ(s.view->GetFirstVisibleRow(), 6u);
    bar->ScrollTo(0);
    s.view->ScrollToRow(20);
    // The 100 pixels hold five whole rows, so row 20 becomes the last of 16 to 20 and the position
    // is 16 * 19 = 304. Going back up to row 2 puts that row first instead.
    EXPECT_EQ(s.view->GetFirstVisibleRow(), 16u);
    EXPECT_EQ(bar->GetPosition(), 16 * 19);
    s.view->ScrollToRow(2);
    EXPECT_EQ(s.view->GetFirstVisibleRow(), 2u);

    ScrollScene empty(0);
    EXPECT_FALSE(empty.view->GetScrollBar()->IsVisible());
}

std::uint32_t Pixel(const UI::OffscreenMemoryDrawContext& dc, int x, int y)
{
    const auto& b = *dc.GetBuffer();
    // The stride counts pixels, not bytes, since it indexes the pixel array directly. The mask
    // drops the alpha byte and leaves 0xRRGGBB.
    return b.bits[y * b.stride + x] & 0xffffffu;
}

TEST(FileExplorerView, DrawsSelectionAtItsAlphaOutlineRingsAndTheMark)
{
    ScrollScene s(3);
    // The green selection and the red outline share no channel, so a pixel shows which of them
    // painted it.
    s.view->SetColors(0xffffffffu, 0xffffffffu, 0xff008800u, 0xff00ff00u, 0xffff0000u);
    s.view->SetOutlineWidth(2);
    s.view->selectedFiles = {s.view->rows[1].path};
    s.view->markedPath = s.view->rows[2].path;
    s.font->drawn.clear();
    auto dc = WidgetTest::DrawInto(s.view, {120, 100});
    EXPECT_EQ(Pixel(*dc, 0, 0), 0xff0000u);
    EXPECT_EQ(Pixel(*dc, 1, 1), 0xff0000u);
    EXPECT_EQ(Pixel(*dc, 2, 2), 0u);
    // Row 1 is filled at 255 - 130 = 125 over black.
    EXPECT_NEAR(static_cast<int>((Pixel(*dc, 50, 19 + 9) >> 8) & 0xff), 125, 1);
    EXPECT_EQ(Pixel(*dc, 50, 9), 0u);
    ASSERT_EQ(s.font->drawn.size(), 3u);
    EXPECT_EQ(s.font->drawn[2].text, "*f102");
    EXPECT_EQ(s.font->drawn[0].text, "f100");
    // File rows of the top level: text at indent 0 + 3, centred on the 19-pixel row.
    EXPECT_EQ(s.font->drawn[0].at.x, 3);

    // Properties take effect at once: a full-strength fill, text moved right.
    s.view->SetValue<unsigned int>(String("Selected Fill Alpha"), 0u);
    s.view->SetValue<int>(String("Text X-Offset"), 4);
    s.font->drawn.clear();
    dc = WidgetTest::DrawInto(s.view, {120, 100});
    EXPECT_EQ(Pixel(*dc, 50, 19 + 9), 0x00ff00u);
    EXPECT_EQ(s.font->drawn.at(0).at.x, 7);

    s.view->SetValue<unsigned int>(String("Selected Fill Alpha"), 130u);
    // The expected 0 fits taking the fill's 130 off the view's own alpha: 100 - 130 is below zero,
    // so nothing is painted. Multiplying the two strengths instead would leave a faint green of
    // about 49.
    s.view->SetAlpha(100);
    dc = WidgetTest::DrawInto(s.view, {120, 100});
    EXPECT_EQ(Pixel(*dc, 50, 19 + 9), 0u);
}

TEST(FileExplorerView, KeysWalkTheRowsAndOpenFolders)
{
    ViewScene s;
    // No current row: any step goes to row 0.
    EXPECT_TRUE(s.view->OnKeyDown(40, 0, false));
    EXPECT_EQ(s.view->selectedFolders, (std::vector<String>{s.view->rows[0].path}));
    EXPECT_FALSE(s.view->OnKeyDown('A', 0, false));
    // On a folder Right opens it, then Down walks into it.
    s.view->selectedFolders = {String(s.root + "/Songs")};
    EXPECT_TRUE(s.view->OnKeyDown(39, 0, false));
    EXPECT_TRUE(s.view->FindRow(String(s.root + "/Songs/take1.xml")).has_value());
    EXPECT_TRUE(s.view->OnKeyDown(39, 0, false)); // already open: handled, nothing changes
    // Opening Songs leaves the current row on it, so one step down reaches its first child, the
    // folder live.
    EXPECT_TRUE(s.view->OnKeyDown(40, 0, false));
    EXPECT_EQ(s.view->selectedFolders, (std::vector<String>{String(s.root + "/Songs/live")}));
    // Jumps to the last row, which is a file; pressed again there, the key still counts as
    // handled.
    EXPECT_TRUE(s.view->OnKeyDown(35, 0, false));
    EXPECT_EQ(s.view->selectedFiles, (std::vector<String>{String(s.root + "/take2.xml")}));
    EXPECT_TRUE(s.view->OnKeyDown(35, 0, false));
    // Enter renames a file row without the question, when both options allow it.
    s.view->enterActions = true;
    s.view->explorer.editable = true;
    s.view->edits = {std::string("take9")};
    EXPECT_TRUE(s.view->OnKeyDown(4096, 0, false));
    EXPECT_EQ(Read(s.root + "/take9.xml"), "two");
}

} // namespace
