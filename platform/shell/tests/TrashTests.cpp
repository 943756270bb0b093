/*
 * Checks the trash and the rename that refuses to replace, working on real files below a temporary
 * folder. XDG_DATA_HOME points into that folder, so the moves to the trash leave the user's own
 * alone. The trash test builds on its own steps: the same path is trashed twice to force a
 * numbered name, and the records are counted at the end.
 */
#include "platform/shell/FileSystem.h"
#include "platform/shell/Trash.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A file that cannot be opened reads as an empty string, so comparing with the expected text fails
// for it.
std::string Read(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Trash, MovesFilesAndFoldersWithTheirRecords)
{
    XqTest::TempFolder temp;
    XqTest::EnvScope data("XDG_DATA_HOME", temp.Join("data"));
    EXPECT_EQ(XqPlatform::GetTrashFolder(), temp.Join("data/Trash"));
    {
        // Without either variable the password database names the home folder.
        XqTest::EnvScope home("HOME", ""), noData("XDG_DATA_HOME", "");
        ::unsetenv("HOME");
        ::unsetenv("XDG_DATA_HOME");
        const passwd* entry = ::getpwuid(::geteuid());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(XqPlatform::GetTrashFolder(),
                  (std::string(entry->pw_dir) == "/" ? "" : entry->pw_dir) + std::string("/.local/share/Trash"));
    }
    // A space, a two-byte UTF-8 letter, a bar and a percent sign must survive in the file name but
    // be escaped in the record, where the name reads "take%20one%20%C3%A9%7C%25.xml".
    const std::string file = temp.Join("take one \xC3\xA9|%.xml");
    std::ofstream(file) << "x";
    std::filesystem::create_directories(temp.Join("folder/inner"));

    ASSERT_EQ(XqPlatform::MoveToTrash(file), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(Read(temp.Join("data/Trash/files/take one \xC3\xA9|%.xml")), "x");
    const std::string record = Read(temp.Join("data/Trash/info/take one \xC3\xA9|%.xml.trashinfo"));
    // The recorded path as a URL path, escaped by Python's own rules for it.
    const auto quoted = XqTest::RunPython("import sys, urllib.parse\n"
                                          "sys.stdout.write(urllib.parse.quote(sys.argv[1].encode('utf-8', 'surrogateescape'), safe='/~'))",
                                          {file});
    ASSERT_EQ(quoted.exitCode, 0) << quoted.err;
    EXPECT_EQ(record.substr(0, record.find("DeletionDate=")), "[Trash Info]\nPath=" + quoted.out + "\n");
    // The time differs on each run, so only the first digit of the year is checked.
    EXPECT_NE(record.find("DeletionDate=2"), std::string::npos);

    // A second item of the same name takes the next number.
    std::ofstream(file) << "y";
    ASSERT_EQ(XqPlatform::MoveToTrash(file), 0);
    // The first record still holds the plain name, so its exclusive creation fails and the loop
    // goes on to 2.
    EXPECT_EQ(Read(temp.Join("data/Trash/files/take one \xC3\xA9|%.xml.2")), "y");
    ASSERT_EQ(XqPlatform::MoveToTrash(temp.Join("folder")), 0);
    // A folder moves with all it contains.
    EXPECT_TRUE(std::filesystem::is_directory(temp.Join("data/Trash/files/folder/inner")));

    // Fails at the lstat, before a record is created.
    EXPECT_EQ(XqPlatform::MoveToTrash(temp.Join("missing")), ENOENT);
    // Three records: the file, its second copy and the folder. The failed call added none.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Join("data/Trash/info")),
                            std::filesystem::directory_iterator()),
              3);
}

TEST(Trash, RenameWithoutReplaceRefusesAnExistingTarget)
{
    XqTest::TempFolder temp;
    std::ofstream(temp.Join("a")) << "a";
    std::ofstream(temp.Join("b")) << "b";
    EXPECT_EQ(XqPlatform::RenamePathNoReplace(temp.Join("a"), temp.Join("b")), EEXIST);
    // The refused rename left the target's content as it was, and "a" is still there for the next
    // call.
    EXPECT_EQ(Read(temp.Join("b")), "b");
    EXPECT_EQ(XqPlatform::RenamePathNoReplace(temp.Join("a"), temp.Join("c")), 0);
    EXPECT_EQ(Read(temp.Join("c")), "a");
}

} // namespace
