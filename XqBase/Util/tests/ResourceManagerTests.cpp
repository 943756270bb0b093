/*
 * Tests how a resource manager picks the source of a resource: the first override folder, then the
 * second, then a loaded archive. Nothing is found until a load has succeeded, so most tests load
 * the module archive before they look anything up. Override files are told apart by folder and
 * modification time, which is why the tests set times explicitly. Spans handed out earlier must
 * stay readable after files, folders or archives change.
 */
#include "XqBase/Util/ResourceManager.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace ResourceManagerTests {

namespace {

using XqCore::Private::String;
namespace fs = std::filesystem;

std::string Text(std::span<const std::byte> bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Creates the parent folders and replaces the whole file. The stream is a temporary that closes
// before the time is set; a later flush would overwrite that time. A larger secondsAgo means an
// older file, and a negative one lies in the future.
void Write(const std::string& path, const std::string& text, int secondsAgo)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    // Set the time explicitly: two writes within one second must still differ.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

// Each test gets a new fixture, so neither loaded archives nor override files carry over from one
// test to the next.
struct Manager : ::testing::Test {
    Util::ResourceManager manager; // a fresh manager per test, not the process-wide one
    XqTest::TempFolder first, second;
    bool Load() { return manager.LoadModuleResources(nullptr, String("XqResEmbed")); }
};

TEST_F(Manager, NothingIsFoundBeforeLoadingEvenInAnOverrideFolder)
{
    Write(first.Join("DSP/a.txt"), "override", 100);
    manager.SetOverrideFolder(String(first.Path()));
    EXPECT_TRUE(manager.Find(String("DSP/a.txt")).empty());
    // A failed load leaves the manager unloaded, so the override file written above stays out of
    // reach.
    EXPECT_FALSE(manager.LoadModuleResources(nullptr, String("NoSuchArchive")));
    EXPECT_FALSE(manager.IsLoaded());
    EXPECT_TRUE(manager.Find(String("DSP/a.txt")).empty());
}

TEST_F(Manager, SourcesAreAskedInOrder)
{
    ASSERT_TRUE(Load());
    EXPECT_EQ(Text(manager.Find(String("DSP/a.txt"))), "alpha");
    // The same path now exists in the archive and in this folder, and later in the first folder
    // too. The differing texts show which source answered.
    Write(second.Join("DSP/a.txt"), "second", 100);
    manager.SetSecondaryOverrideFolder(String(second.Path()));
    EXPECT_EQ(Text(manager.Find(String("DSP/a.txt"))), "second");
    Write(first.Join("DSP/a.txt"), "first", 100);
    manager.SetOverrideFolder(String(first.Path()));
    EXPECT_EQ(Text(manager.Find(String("DSP/a.txt"))), "first");
    // A first folder that does not exist passes to the second; a blank one too.
    manager.SetOverrideFolder(String(first.Join("missing")));
    EXPECT_EQ(Text(manager.Find(String("DSP/a.txt"))), "second");
    manager.SetOverrideFolder(String(""));
    EXPECT_EQ(Text(manager.Find(String("DSP/a.txt"))), "second");
    // Removing the override file falls through to the archive.
    fs::remove(second.Join("DSP/a.txt"));
    EXPECT_EQ(Text(manager.Find(String("DSP/a.txt"))), "alpha");
    EXPECT_TRUE(manager.Find(String("DSP/none.txt")).empty());
    // A second load, with another name, changes nothing.
    EXPECT_TRUE(manager.LoadModuleResources(nullptr, String("Other")));
    // The archive loaded first still answers, although the call with the other name returned true.
    EXPECT_EQ(Text(manager.Find(String("DSP/b.txt"))), "beta beta");
}

TEST_F(Manager, ChangingTheFolderReadsTheNewFolderEvenAtTheSameTime)
{
    ASSERT_TRUE(Load());
    Write(first.Join("DSP/a.txt"), "first", 100);
    Write(second.Join("DSP/a.txt"), "second", 100);
    // Copies the time exactly, because each Write reads the clock anew. With equal times only the
    // folder can tell the two files apart, so a version remembered by path and time alone would
    // give "first" again.
    fs::last_write_time(second.Join("DSP/a.txt"), fs::last_write_time(first.Join("DSP/a.txt")));
    manager.SetOverrideFolder(String(first.Path()));
    EXPECT_EQ(Text(manager.Find(String("DSP/a.txt"))), "first");
    manager.SetOverrideFolder(String(second.Path()));
    EXPECT_EQ(Text(manager.Find(String("DSP/a.txt"))), "second");
    manager.SetOverrideFolder(String(first.Path()));
    EXPECT_EQ(Text(manager.Find(String("DSP/a.txt"))), "first");
}

TEST_F(Manager, NewerModificationTimeReloadsAndOldSpansStayValid)
{
    ASSERT_TRUE(Load());
    manager.SetOverrideFolder(String(first.Path()));
    Write(first.Join("UI/StyleSheet.json"), "version one", 200);
    const fs::file_time_type versionOneTime = fs::last_write_time(first.Join("UI/StyleSheet.json"));
    // Held across the rewrite below, to show that loading a newer version leaves the bytes of the
    // old one in place.
    auto old = manager.Find(String("UI/StyleSheet.json"));
    EXPECT_EQ(Text(old), "version one");
    Write(first.Join("UI/StyleSheet.json"), "version two!", 100);
    auto fresh = manager.Find(String("UI/StyleSheet.json"));
    EXPECT_EQ(Text(fresh), "version two!");
    EXPECT_EQ(Text(old), "version one"); // still readable
    // Going back to the old time answers with the version stored under it.
    Write(first.Join("UI/StyleSheet.json"), "other bytes", 200);
    // Exactly the old time: two "200 seconds ago" may fall into different seconds.
    fs::last_write_time(first.Join("UI/StyleSheet.json"), versionOneTime);
    // The file now holds "other bytes", yet the earlier text comes back: a version is recognised
    // by its time, not by its contents. Whoever changes a file must therefore also change its
    // time.
    EXPECT_EQ(Text(manager.Find(String("UI/StyleSheet.json"))), "version one");
}

TEST_F(Manager, EmptyOverrideFileHidesTheArchiveEntry)
{
    ASSERT_TRUE(Load());
    manager.SetOverrideFolder(String(first.Path()));
    Write(first.Join("DSP/b.txt"), "", 100);
    auto found = manager.Find(String("DSP/b.txt"));
    // By this form an empty file looks just like a missing resource: null data and size 0.
    EXPECT_EQ(found.data(), nullptr);
    EXPECT_EQ(found.size(), 0u);
    // The out-parameter form reports that a source answered.
    const std::byte* data = nullptr;
    // Starts at a value that no answer here gives, so the 0 checked below must have been written
    // by the call.
    std::uint32_t size = 99;
    EXPECT_TRUE(manager.Find(String("DSP/b.txt"), data, size));
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(manager.Find(String("DSP/none"), data, size));
}

TEST_F(Manager, PathsLeavingTheOverrideFolderAreRefused)
{
    ASSERT_TRUE(Load());
    Write(first.Join("inner/DSP/a.txt"), "inside", 100);
    // Exists just outside the override folder, so the empty answers below do not come from a
    // missing file.
    Write(first.Join("secret.txt"), "outside", 100);
    manager.SetOverrideFolder(String(first.Join("inner")));
    EXPECT_EQ(Text(manager.Find(String("DSP/a.txt"))), "inside");
    EXPECT_TRUE(manager.Find(String("../secret.txt")).empty());
    EXPECT_TRUE(manager.Find(String("DSP/../../secret.txt")).empty());
    EXPECT_TRUE(manager.Find(String("/etc/passwd")).empty());
    EXPECT_TRUE(manager.Find(String(first.Join("secret.txt"))).empty());
    EXPECT_TRUE(manager.Find(String("DSP\\a.txt")).empty());
    // A path is refused for any ".." segment, even where it would stay inside, as in "a/../b", and
    // also for a leading slash, a backslash or being empty. Dots within a name, as in "a..b", and
    // a "." segment are accepted.
    for (const char* bad : {"..", "../x", "a/..", "a/../b", "/etc/passwd", "a\\b", ""})
        EXPECT_FALSE(Util::IsSafeResourcePath(bad)) << bad;
    for (const char* good : {"a", "UI/png/x@2x.png", "a..b/c", ".hidden", "a/./b"})
        EXPECT_TRUE(Util::IsSafeResourcePath(good)) << good;
}

TEST_F(Manager, GetterAndSettingsAndEmptyLoad)
{
    ASSERT_TRUE(Load());
    Write(first.Join("DSP/a.txt"), "from settings", 100);
    // The callback is asked by key, and an empty answer means that no folder is set. Only the
    // first override folder is given here.
    manager.ApplyOverrideSettings([&](const String& key) {
        return key == String("ResourceOverridePath") ? String(first.Path()) : String();
    });
    auto getter = Util::MakeResourceGetter(manager);
    auto found = getter("DSP/a.txt");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Text(*found), "from settings");
    auto missing = getter("nothing");
    // The getter returns a usable pointer even for an unknown path, so callers have to test the
    // data and not the pointer.
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->data(), nullptr);
    EXPECT_TRUE(manager.LoadEmpty());
    EXPECT_TRUE(manager.IsLoaded());
    // The empty load replaces the module archive, which holds this path, while the manager still
    // counts as loaded.
    EXPECT_TRUE(manager.Find(String("DSP/b.txt")).empty());
    EXPECT_EQ(Text(*found), "from settings"); // spans of retired sources stay valid
}

TEST_F(Manager, OverrideFoldersFromTheSettingsStore)
{
    ASSERT_TRUE(Load());
    // Holds the settings for this test. Both roots are redirected here before the settings object
    // is made, which keeps the user's own store out of it.
    XqTest::TempFolder hives;
    ::setenv("XQ_REGISTRY_USER_ROOT", hives.Join("user").c_str(), 1);
    ::setenv("XQ_REGISTRY_MACHINE_ROOT", hives.Join("machine").c_str(), 1);
    XqCore::Private::ConfigFileImpl settings(String("SOFTWARE/Test"));
    ASSERT_TRUE(settings.SetString(String("SecondaryResourceOverridePath"), String(second.Path())));
    Write(second.Join("DSP/a.txt"), "from the store", 100);
    manager.ApplyOverrideSettings(settings);
    EXPECT_EQ(Text(manager.Find(String("DSP/a.txt"))), "from the store");
    ::unsetenv("XQ_REGISTRY_USER_ROOT");
    ::unsetenv("XQ_REGISTRY_MACHINE_ROOT");
}

TEST_F(Manager, ArchiveFileGoesAheadOfTheModuleArchive)
{
    const std::string file = first.Join("extra.xqres");
    // One entry "DSP/a.txt" -> "file", written by hand: path, NUL, offset 19, size 4, terminator.
    std::string blob =
        std::string("DSP/a.txt", 9) + '\0' + std::string("\x14\0\0\0\x04\0\0\0", 8) + '\0' + '\0' + "file";
    // The 9 path bytes, the NUL, the 8 bytes of offset and size and the terminator make 19. One
    // more NUL puts the content at 20, which is the stored offset 0x14.
    std::ofstream(file, std::ios::binary) << blob;
    manager.LoadModuleResourcesWithFile(file, "extra");
    ASSERT_TRUE(manager.IsLoaded());
    EXPECT_EQ(manager.GetFileArchiveName(), String("extra"));
    EXPECT_EQ(Text(manager.Find(String("DSP/a.txt"))), "file");
    // The file has no such entry, so the lookup goes on to the module archive.
    EXPECT_EQ(Text(manager.Find(String("DSP/b.txt"))), "beta beta");
    Util::ResourceManager other;
    // A missing file does not stop the load: the module archive alone answers, and the name stays
    // empty to show that no file archive is in use.
    other.LoadModuleResourcesWithFile(first.Join("missing.xqres"), "extra");
    EXPECT_TRUE(other.IsLoaded());
    EXPECT_EQ(other.GetFileArchiveName(), String());
    EXPECT_EQ(Text(other.Find(String("DSP/a.txt"))), "alpha");
}

// Lookups from several threads while the folders change and the override file is rewritten.
TEST(ManagerThreaded, ConcurrentLookupsAndFolderChanges)
{
    Util::ResourceManager manager;
    ASSERT_TRUE(manager.LoadModuleResources(nullptr, String("XqResEmbed")));
    XqTest::TempFolder folder;
    Write(folder.Join("DSP/a.txt"), "override", 100);
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    std::atomic<int> bad{0};
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                auto text = Text(manager.Find(String("DSP/a.txt")));
                // Only two answers are right: the archive's text while the folder is blank, or
                // some version of the override. An empty or partly read text counts as bad.
                if (text != "alpha" && text.rfind("override", 0) != 0)
                    ++bad;
            }
        });
    for (int i = 0; i < 200; ++i) {
        // Odd rounds set the folder and even rounds clear it, so the readers keep meeting both
        // sources.
        manager.SetOverrideFolder(String(i % 2 ? folder.Path() : std::string()));
        if (i % 20 == 0) { // replaced whole, as an editor saves
            // The age falls from 100 seconds at i = 0 to -80 at i = 180, so each of the ten
            // versions is newer than the last and gets loaded. The rename then swaps in the
            // finished file, and no reader sees it half written.
            Write(folder.Join("DSP/a.tmp"), "override " + std::to_string(i), 100 - i);
            fs::rename(folder.Join("DSP/a.tmp"), folder.Join("DSP/a.txt"));
        }
    }
    // Must precede the joins, as the readers loop until they see it. The joins in turn must finish
    // before the manager and the folder go out of scope.
    stop = true;
    for (auto& r : readers)
        r.join();
    EXPECT_EQ(bad.load(), 0);
}

} // namespace

} // namespace ResourceManagerTests
