/*
 * Covers searching, creating and deleting in folder trees, and starting programs or opening
 * addresses from the application. The tree tests build small layouts in a temporary folder and
 * compare the path that comes back. Started programs run on their own, so those tests wait with
 * AwaitFile for a file the program leaves behind. The opener test replaces the platform's open
 * command with a script and must clear that setting at its end.
 */
#include "XqBase/Util/FolderTree.h"
#include "XqBase/Util/Shell.h"
#include "platform/shell/Process.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using XqCore::Private::String;
namespace fs = std::filesystem;

struct TreeThreaded : ::testing::Test {
    XqTest::TempFolder temp;
    void Put(const std::string& name)
    {
        fs::create_directories(fs::path(temp.Join(name)).parent_path());
        std::ofstream(temp.Join(name)) << "x";
    }
    FolderPath Folder(const std::string& name = "") { return FolderPath(String(temp.Join(name))); }
    // Waits for a file that a started program writes (the program runs on its own).
    static bool AwaitFile(const std::string& path)
    {
        // Polls up to 500 times with 10 ms between, about 5 seconds at most. It reports that the
        // file exists, not that its content is complete.
        for (int i = 0; i < 500 && !fs::exists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fs::exists(path);
    }
};

TEST_F(TreeThreaded, RemoveAll)
{
    Put("gone/a/b/c.txt");
    ASSERT_TRUE(Util::RemoveAll(String(temp.Join("gone"))));
    EXPECT_FALSE(fs::exists(temp.Join("gone")));
    // A path that does not exist counts as removed.
    EXPECT_TRUE(Util::RemoveAll(String(temp.Join("never-was"))));
    // A path below a plain file cannot be examined.
    Put("plain");
    auto result = Util::RemoveAll(String(temp.Join("plain/sub")));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().GetCode(), 6);
    EXPECT_EQ(result.error().GetCategory(), String("File"));
    // rfind with start 0 tests for a prefix, because the system's own wording follows it.
    EXPECT_EQ(result.error().GetFormattedMessage().StdString().rfind("remove_all() failed: ", 0), 0u);
    EXPECT_EQ(result.error().GetPath().StdString(), temp.Join("plain/sub"));
}

TEST_F(TreeThreaded, FindFiles)
{
    Put("flat/B.wav");
    Put("flat/a.wav");
    // Of several matches the first by byte value is returned, so B.wav comes before a.wav.
    EXPECT_EQ(Util::FindFiles(String("wav"), Folder("flat"), false).GetFileName(), String("B.wav"));
    // The extension may be given with or without its dot.
    EXPECT_EQ(Util::FindFiles(String(".wav"), Folder("flat"), false),
              Util::FindFiles(String("wav"), Folder("flat"), false));
    Put("upper/c.WAV");
    EXPECT_EQ(Util::FindFiles(String("wav"), Folder("upper"), false).GetFileName(), String("c.WAV"));
    // Recursive, and a limit of 1 stops after the first fruitless chain.
    Put("deep/one/two/x.txt");
    Put("deep/zzz/found.wav");
    EXPECT_EQ(Util::FindFiles(String("wav"), Folder("deep"), true).GetFileName(), String("found.wav"));
    // The chain deep, one, two holds only x.txt and uses up the limit, so zzz is not reached.
    // Without the limit the line above finds the file there.
    EXPECT_TRUE(Util::FindFiles(String("wav"), Folder("deep"), true, 1).IsEmpty());
    EXPECT_TRUE(Util::FindFiles(String("wav"), Folder("deep"), false).IsEmpty());
}

TEST_F(TreeThreaded, FindFileByName)
{
    Put("tree/sub/Setup.exe");
    Put("tree/setup.exe");
    // The name is compared with its case: setup.exe lies higher in the tree but is passed over,
    // and the search goes on into sub.
    auto found = Util::FindFileByName(String("Setup.exe"), String(temp.Join("tree")), true);
    EXPECT_EQ(found.GetString().StdString(), temp.Join("tree/sub/Setup.exe"));
    EXPECT_TRUE(Util::FindFileByName(String("Setup.exe"), String(temp.Join("tree")), false).IsEmpty());
    EXPECT_TRUE(Util::FindFileByName(String("Setup.exe"), String(temp.Join("tree")), true, 0).IsEmpty());
    // Application bundles are folders.
    fs::create_directories(temp.Join("apps/Tool.app"));
    EXPECT_FALSE(Util::FindFileByName(String("Tool.app"), String(temp.Join("apps")), false).IsEmpty());
}

TEST_F(TreeThreaded, CreateUniqueFolder)
{
    fs::create_directories(temp.Join("Work/New Folder"));
    fs::create_directories(temp.Join("Work/New Folder 2"));
    // Three attempts are just enough: the plain name and number 2 are taken, number 3 is free.
    auto made = Util::CreateUniqueFolder(Folder("Work/New Folder"), 3, false);
    EXPECT_EQ(made.GetString().StdString(), temp.Join("Work/New Folder 3/"));
    // "New Folder 3" exists since the call above, so the right side is true and the call has to
    // come back empty: its two attempts both hit existing folders.
    EXPECT_TRUE(Util::CreateUniqueFolder(Folder("Work/New Folder"), 2, false).IsEmpty() ==
                fs::exists(temp.Join("Work/New Folder 3")));
    fs::create_directories(temp.Join("Work/Data.old"));
    // The number goes before the extension, giving "Data 2.old" and not "Data.old 2".
    EXPECT_EQ(Util::CreateUniqueFolder(Folder("Work/Data.old"), 5, false).GetName(), String("Data 2.old"));
    auto random = Util::CreateUniqueFolder(Folder("Work/Data.old"), 5, true).GetName().StdString();
    // Has to be fatal, since the character at index 4 is read below. That is where a counted name
    // would have its blank.
    ASSERT_GT(random.size(), std::string("Data.old").size());
    EXPECT_EQ(random.rfind("Data", 0), 0u);
    EXPECT_NE(random[4], ' ');
    EXPECT_TRUE(Util::CreateUniqueFolder(Folder("Work/Fresh"), 0, false).Exists()); // one attempt at least
}

TEST_F(TreeThreaded, LaunchProcessUsesAnArgumentVector)
{
    // Blanks split words; quotes group them; nothing is interpreted by a shell.
    const std::string out = temp.Join("out file");
    // A shell would run the parentheses and split at the semicolon. Here the text must arrive as a
    // single file name.
    const std::string literal = temp.Join("$(boom);x");
    // Success means that the program was started, not that it has finished, hence the waiting
    // below.
    ASSERT_TRUE(Util::LaunchProcess(String("touch"), String("\"" + out + "\" " + literal)));
    ASSERT_TRUE(AwaitFile(out));
    EXPECT_TRUE(AwaitFile(literal));
    EXPECT_FALSE(Util::LaunchProcess(String(temp.Join("no-such-program")), String()));
}

TEST(WebAddress, OnlyAbsoluteHttpAndHttpsAddressesWithoutBlanks)
{
    // The scheme is matched without regard to case and needs something after "://". A tab is
    // refused like a blank, and so is a character in front of the scheme.
    const struct {
        const char* text;
        bool web;
    } cases[] = {{"https://example.org/help", true}, {"HTTP://EXAMPLE.ORG", true}, {"http://a/b?c=d#e", true},
                 {"https://", false}, {"https:/example.org", false}, {"httpx://example.org", false},
                 {"file:///etc/passwd", false}, {"mailto:a@example.org", false}, {"javascript:alert(1)", false},
                 {"https://example.org/a b", false}, {"https://example.org/\tb", false}, {"/usr/bin/x", false},
                 {"-https://example.org", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(Util::IsWebAddress(String(c.text)), c.web) << c.text;
}

TEST_F(TreeThreaded, OpenAcceptsOnlySafeTargets)
{
    // A stand-in opener that records its argument.
    const std::string opener = temp.Join("opener.sh");
    const std::string log = temp.Join("opened");
    // The script writes to a .tmp name and then renames it. The log therefore appears with its
    // full content, and AwaitFile cannot return on a half-written one.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << log << ".tmp' && mv '" << log << ".tmp' '"
                          << log << "'\n";
    fs::permissions(opener, fs::perms::owner_all);
    XqPlatform::SetOpenCommand(opener);
    for (const char* refused :
         {"javascript:alert(1)", "smb://host/share", "-x", "relative/path", "/no/such/file", "http://a\nb"})
        EXPECT_FALSE(Util::OpenURLOrFile(String(refused))) << refused;
    EXPECT_TRUE(Util::OpenURLOrFile(String("https://example.invalid/a?b=1#c")));
    ASSERT_TRUE(AwaitFile(log));
    std::ifstream in(log);
    std::string seen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The address reaches the opener as one argument, with its query and fragment unchanged.
    EXPECT_EQ(seen, "https://example.invalid/a?b=1#c");
    // Revealing a file opens its folder.
    fs::remove(log);
    Put("shown/take.wav");
    Util::RevealInFileBrowser(String(temp.Join("shown/take.wav")));
    ASSERT_TRUE(AwaitFile(log));
    std::ifstream revealed(log);
    std::string folder((std::istreambuf_iterator<char>(revealed)), std::istreambuf_iterator<char>());
    EXPECT_EQ(folder, temp.Join("shown/"));
    // The command is set outside the fixture and would otherwise still point to this test's script
    // when later tests run.
    XqPlatform::SetOpenCommand({});
}

} // namespace
