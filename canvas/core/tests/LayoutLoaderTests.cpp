/*
 * Drives the layout loader against a recording fake reader and checks which sources are tried, in
 * what order, and when the root window hears of a finished load. Load empties the record first, so
 * the recorded calls belong to the latest Load, while the root's counter keeps adding up across a
 * whole test.
 */
#include "canvas/core/LayoutLoader.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/Window.h"
#include "canvas/core/tests/FakeLayoutLoader.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using XqCore::Private::String;

class Root : public UI::Window {
public:
    explicit Root(UI::Frame* frame) : UI::Window(frame, nullptr, String("root")) {}
    void OnLayoutLoaded() override { ++loaded; }
    int loaded = 0;
};

class LayoutLoaderTest : public ::testing::Test {
protected:
    bool Load(const std::string& folder, const char* key, Vuzizi::DesignInterface* root)
    {
        reader.calls.clear();
        return UI::LoadLayoutFromOverrideOrArchive(FolderPath(String(folder)), String(key), &frame, root);
    }

    CanvasTest::FakeLayoutLoader reader;
    XqTest::TempFolder temp;
    // Declaration order matters: the frame takes the canvas's address and the root window takes
    // the frame's, so each must exist before the next is built.
    UI::Canvas canvas;
    UI::Frame frame{&canvas};
    Root* root = new Root(&frame);
};

TEST_F(LayoutLoaderTest, OverrideFileFirstThenTheArchive)
{
    std::ofstream(temp.Join("Main.layout")) << "<Layout/>";
    const std::string folder = temp.Path();
    Vuzizi::DesignInterface* d = root->GetDesignInterface();

    EXPECT_TRUE(Load(folder, "Main.layout", d));
    EXPECT_EQ(reader.calls, std::vector<std::string>{"file " + temp.Join("Main.layout")});
    EXPECT_EQ(root->loaded, 1);

    // Not in the override folder: the archive.
    EXPECT_TRUE(Load(folder, "Archived.layout", d));
    // Two calls for one load: the file is tried first and the archive only after that fails.
    EXPECT_EQ(reader.calls.size(), 2u);
    EXPECT_EQ(root->loaded, 2);
    // No override folder: straight to the archive.
    EXPECT_TRUE(Load("", "Archived.layout", d));
    EXPECT_EQ(reader.calls, std::vector<std::string>{"general |Archived.layout"});

    // Failures and a missing root tell nobody.
    EXPECT_FALSE(Load(folder, "Missing.layout", d));
    // The load still succeeds without a root, but the counter stays at 3.
    EXPECT_TRUE(Load(folder, "Main.layout", nullptr));
    EXPECT_EQ(root->loaded, 3);
    EXPECT_TRUE(UI::LoadLayoutFromFile(String(temp.Join("Main.layout")), &frame, d));
    EXPECT_FALSE(UI::LoadLayoutFromFile(String(temp.Join("Missing.layout")), &frame, d));
    EXPECT_EQ(root->loaded, 4);
}

TEST_F(LayoutLoaderTest, KeysThatLeaveTheOverrideFolderAreNotReadFromDisk)
{
    const std::string folder = temp.Join("inner");
    for (const char* key : {"../Main.layout", "a/../../Main.layout", "/etc/passwd", "a\\b.layout"}) {
        EXPECT_FALSE(Load(folder, key, root->GetDesignInterface())) << key;
        EXPECT_EQ(reader.calls.size(), 1u) << key;
        // rfind with position 0 is a prefix test; together with the single call it shows that the
        // archive was asked and the disk was not.
        EXPECT_EQ(reader.calls.front().rfind("general ", 0), 0u) << key;
    }
    // Relative folders are taken from the current folder.
    Load("some/where", "x.layout", nullptr);
    EXPECT_EQ(reader.calls.front(), "file " + std::filesystem::current_path().string() + "/some/where/x.layout");
}

} // namespace
