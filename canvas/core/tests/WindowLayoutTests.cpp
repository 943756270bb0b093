/*
 * Checks where a window looks for its layout, which keys it accepts and where it saves. Real files
 * are put into two temporary override folders, while FakeLayoutLoader stands in for the reader and
 * logs each request as text, so the tests can compare the exact sequence of calls. Root counts the
 * OnLayoutLoaded notifications. The folders are set on the process-wide ResourceManager, which
 * makes the SetUp and TearDown pair essential.
 */
#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/tests/FakeLayoutLoader.h"
#include "canvas/core/tests/WindowFixture.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace CanvasTest;
using XqCore::Private::String;

class Root : public UI::Window {
public:
    Root(UI::Frame* frame) : UI::Window(frame, nullptr, String("root")) {}
    void OnLayoutLoaded() override { ++loaded; }
    int loaded = 0;
};

// Two override folders that a test fills, set after the canvas took its own settings.
class WindowLayouts : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetFolders(true, true);
        root = new Root(&scene.frame);
    }
    void TearDown() override
    {
        // The manager outlives the fixture, so without this reset later tests would search
        // temporary folders that belong to a finished test.
        Util::ResourceManager::Instance().SetOverrideFolder(String());
        Util::ResourceManager::Instance().SetSecondaryOverrideFolder(String());
    }
    void SetFolders(bool useFirst, bool useSecond)
    {
        // A false flag takes that folder out of the search.
        Util::ResourceManager::Instance().SetOverrideFolder(String(useFirst ? first.Path() : ""));
        Util::ResourceManager::Instance().SetSecondaryOverrideFolder(String(useSecond ? second.Path() : ""));
    }
    static void Put(const XqTest::TempFolder& folder, const char* key)
    {
        std::filesystem::create_directories(folder.Join("UI/Layout"));
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete on disk before a test loads it.
        std::ofstream(folder.Join(std::string("UI/Layout/") + key + ".layout")) << "<x/>";
    }
    // Builds the log entry expected when a layout is read straight from an override folder.
    std::string In(const XqTest::TempFolder& folder, const char* key) const
    {
        return "file " + folder.Join(std::string("UI/Layout/") + key + ".layout");
    }

    Scene scene;
    FakeLayoutLoader reader;
    XqTest::TempFolder first, second;
    Root* root = nullptr;
};

} // namespace

TEST_F(WindowLayouts, OverrideFoldersInOrderThenTheArchive)
{
    Put(first, "OnlyFirst");
    Put(first, "Both");
    Put(second, "Both");
    Put(second, "OnlySecond");
    reader.archived = {"UI/Layout/Archived.layout"};
    const std::string general = "general |UI/Layout/";
    struct Case {
        const char* key;
        bool loaded;
        std::vector<std::string> calls;
    };
    // The search stops at the first hit: "Both" is read from the first folder alone, and a hit in
    // either folder keeps the archive from being asked. "Missing" still costs one archive request
    // before the load fails.
    const Case cases[] = {
        {"OnlyFirst", true, {In(first, "OnlyFirst")}},    {"Both", true, {In(first, "Both")}},
        {"OnlySecond", true, {In(second, "OnlySecond")}}, {"Archived", true, {general + "Archived.layout"}},
        {"Missing", false, {general + "Missing.layout"}},
    };
    for (const Case& c : cases) {
        reader.calls.clear();
        const int before = root->loaded;
        EXPECT_EQ(root->LoadLayout(String(c.key)), c.loaded) << c.key;
        EXPECT_EQ(reader.calls, c.calls) << c.key;
        // OnLayoutLoaded runs once per successful load and not at all after a failed one.
        EXPECT_EQ(root->loaded, before + (c.loaded ? 1 : 0)) << c.key;
    }

    // Without override folders only the archive is read, even for keys the folders hold.
    SetFolders(false, false);
    reader.calls.clear();
    EXPECT_FALSE(root->LoadLayout(String("OnlyFirst")));
    EXPECT_EQ(reader.calls, std::vector<std::string>{general + "OnlyFirst.layout"});
}

TEST_F(WindowLayouts, KeysThatLeaveTheFolderAreRefused)
{
    Put(first, "Main");
    // The key is stored here; the refusal comes when SaveLayout or LoadOwnLayout uses it.
    root->SetLayoutKey(String("../Main"));
    // The keys cover an empty name, a direct climb, a climb hidden behind a subfolder
    // ("a/../../Main" goes down one and up two), an absolute path and a backslash. The empty call
    // log shows that each is turned down before the reader is involved.
    for (const char* key : {"", "../Main", "a/../../Main", "/etc/passwd", "a\\b"}) {
        reader.calls.clear();
        EXPECT_FALSE(root->LoadLayout(String(key))) << key;
        EXPECT_TRUE(reader.calls.empty()) << key;
    }
    EXPECT_FALSE(root->SaveLayout(true));
    EXPECT_FALSE(root->LoadOwnLayout());
    EXPECT_TRUE(reader.calls.empty());
}

TEST_F(WindowLayouts, AFileAnywhereNamesTheKey)
{
    // Only the final ".layout" is cut off, so the inner dot of "Panel.main" stays in the key, and
    // a name without an extension is taken whole.
    const std::string dotted = first.Join("Panel.main.layout"), plain = first.Join("Plain");
    std::ofstream(dotted) << "<x/>";
    std::ofstream(plain) << "<x/>";
    EXPECT_TRUE(root->LoadLayoutFromFile(String(dotted)));
    EXPECT_EQ(root->GetLayoutKey(), String("Panel.main"));
    EXPECT_TRUE(root->LoadLayoutFromFile(String(plain)));
    EXPECT_EQ(root->GetLayoutKey(), String("Plain"));
    EXPECT_EQ(root->loaded, 2);
    // A failed load keeps the earlier key and sends no notification.
    EXPECT_FALSE(root->LoadLayoutFromFile(String(first.Join("Gone.layout"))));
    EXPECT_FALSE(root->LoadLayoutFromFile(String()));
    EXPECT_EQ(root->GetLayoutKey(), String("Plain"));
    EXPECT_EQ(root->loaded, 2);

    Put(first, "Plain");
    reader.calls.clear();
    // LoadOwnLayout goes by the key, so it finds the copy under UI/Layout and not the file that
    // gave the key its name.
    EXPECT_TRUE(root->LoadOwnLayout());
    EXPECT_EQ(reader.calls, std::vector<std::string>{In(first, "Plain")});
}

TEST_F(WindowLayouts, SavesIntoTheFirstOverrideFolderOnly)
{
    EXPECT_FALSE(root->SaveLayout(true)) << "no key";
    root->SetLayoutKey(String("Main"));
    // The same argument has different effects on the two calls: the log shows xywhp for the window
    // and ----- for its design interface.
    EXPECT_TRUE(root->SaveLayout(true));
    EXPECT_TRUE(root->GetDesignInterface()->SaveLayout(true));
    EXPECT_EQ(reader.calls,
              (std::vector<std::string>{"save " + first.Path() + "/|UI/Layout/Main.layout xywhp",
                                        "save " + first.Path() + "/|UI/Layout/Main.layout -----"}));
    // With the second folder alone in place, saving fails before the loader is called; there is no
    // falling back to it.
    SetFolders(false, true);
    reader.calls.clear();
    EXPECT_FALSE(root->SaveLayout(true));
    EXPECT_TRUE(reader.calls.empty());
}

TEST_F(WindowLayouts, SaveSwitchesForPlacedWindows)
{
    const std::size_t properties = root->GetProperties().size();
    root->DisablePositionSaving();
    const auto value = [&](const char* name) { return root->GetValue<bool>(String(name)).value; };
    EXPECT_FALSE(value("SaveXPosition"));
    EXPECT_FALSE(value("SaveYPosition"));
    EXPECT_TRUE(value("SaveWidth"));
    root->DisableSizeSaving();
    EXPECT_FALSE(value("SaveWidth"));
    EXPECT_FALSE(value("SaveHeight"));
    EXPECT_TRUE(value("SaveProperties"));
    // The switches exist as properties from the start, so turning them off changes values and adds
    // no entries.
    EXPECT_EQ(root->GetProperties().size(), properties);
}
