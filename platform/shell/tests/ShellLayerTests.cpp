#include "platform/shell/FileSystem.h"
#include "platform/shell/KnownFolders.h"
#include "platform/shell/MappedFile.h"
#include "platform/shell/Process.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

struct Env {
    // Sets a variable for one test and restores it afterwards.
    Env(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~Env()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

TEST(ShellLayer, MappedFileHoldsTheWholeFile)
{
    XqTest::TempFolder temp;
    std::ofstream(temp.Join("f"), std::ios::binary) << "mapped bytes";
    auto mapped = XqPlatform::MappedFile::Open(temp.Join("f"));
    ASSERT_TRUE(mapped.has_value());
    auto moved = std::move(*mapped);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(moved.Bytes().data()), moved.Bytes().size()),
              "mapped bytes");
    EXPECT_TRUE(mapped->Bytes().empty());
    std::ofstream(temp.Join("empty")).close();
    EXPECT_FALSE(XqPlatform::MappedFile::Open(temp.Join("empty")).has_value());
    EXPECT_FALSE(XqPlatform::MappedFile::Open(temp.Path()).has_value()); // a folder
    EXPECT_FALSE(XqPlatform::MappedFile::Open(temp.Join("missing")).has_value());
}

TEST(ShellLayer, UserFoldersFromUserDirsFile)
{
    XqTest::TempFolder temp;
    Env home("HOME", temp.Path());
    Env config("XDG_CONFIG_HOME", temp.Join("cfg"));
    Env noDocs("XDG_DOCUMENTS_DIR", "");
    ::unsetenv("XDG_DOCUMENTS_DIR");
    std::filesystem::create_directories(temp.Join("cfg"));
    std::ofstream(temp.Join("cfg/user-dirs.dirs"))
        << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desk top\"\n"
           "XDG_DOCUMENTS_DIR=\"$HOME/Papers/\"\nXDG_MUSIC_DIR=\"relative\"\n";
    EXPECT_EQ(XqPlatform::UserFolder("DOCUMENTS"), temp.Join("Papers"));
    EXPECT_EQ(XqPlatform::UserFolder("DESKTOP"), temp.Join("Desk top"));
    EXPECT_FALSE(XqPlatform::UserFolder("MUSIC").has_value());
    EXPECT_FALSE(XqPlatform::UserFolder("VIDEOS").has_value());
    EXPECT_EQ(XqPlatform::ConfigHomeFolder(), temp.Join("cfg"));
    {
        Env data("XDG_DATA_HOME", "not/absolute");
        EXPECT_EQ(XqPlatform::DataHomeFolder(), temp.Join(".local/share")); // relative values are ignored
    }
    Env tmp("TMPDIR", temp.Join("t/"));
    EXPECT_EQ(XqPlatform::TemporaryFolder(), temp.Join("t"));
}

TEST(ShellLayer, FileCallsReportErrno)
{
    XqTest::TempFolder temp;
    std::ofstream(temp.Join("a")) << "data";
    EXPECT_EQ(XqPlatform::CopyFile(temp.Join("a"), temp.Join("b"), true), 0);
    EXPECT_EQ(XqPlatform::CopyFile(temp.Join("a"), temp.Join("b"), true), EEXIST);
    EXPECT_EQ(XqPlatform::CopyFile(temp.Join("missing"), temp.Join("c"), false), ENOENT);
    EXPECT_EQ(XqPlatform::MakeFolder(temp.Join("d")), 0);
    EXPECT_EQ(XqPlatform::MakeFolder(temp.Join("d")), EEXIST);
    std::vector<XqPlatform::FolderEntry> entries;
    ASSERT_TRUE(XqPlatform::ListFolder(temp.Path(), entries));
    EXPECT_EQ(entries.size(), 3u);
    for (const auto& e : entries)
        EXPECT_EQ(e.isFolder, e.name == "d");
    EXPECT_FALSE(XqPlatform::ListFolder(temp.Join("missing"), entries));
    EXPECT_EQ(XqPlatform::MoveFileReplace(temp.Join("b"), temp.Join("a")), 0);
    EXPECT_EQ(XqPlatform::AccessPath(temp.Join("b"), XqPlatform::AccessMode::Exists), ENOENT);
}

TEST(ShellLayer, LaunchNeedsAnExistingProgram)
{
    EXPECT_FALSE(XqPlatform::LaunchDetached("/no/such/program", {}));
    EXPECT_FALSE(XqPlatform::LaunchDetached("", {}));
    EXPECT_TRUE(XqPlatform::LaunchDetached("true", {"ignored"}));
}

TEST(ShellLayer, RunProgramHandsOverEachArgumentWholeAndReturnsOutputAndStatus)
{
    // No shell between: spaces, quotes, a leading dash and a dollar stay inside their argument.
    const auto printed = XqPlatform::RunProgram("printf", {"[%s]", "a b", "-x", "'q\"", "$HOME"}, 1000);
    EXPECT_TRUE(printed.started);
    EXPECT_EQ(printed.exitCode, 0);
    EXPECT_EQ(printed.output, "[a b][-x]['q\"][$HOME]");

    EXPECT_EQ(XqPlatform::RunProgram("printf", {"abcdef"}, 3).output, "abc");
    const auto failed = XqPlatform::RunProgram("false", {}, 10);
    EXPECT_TRUE(failed.started);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_FALSE(XqPlatform::RunProgram("/no/such/program", {}, 10).started);
    EXPECT_FALSE(XqPlatform::RunProgram("no-such-program-on-path", {}, 10).started);

    int waits = 0;
    const auto slept = XqPlatform::RunProgram("sleep", {"0.3"}, 10, [&] { ++waits; });
    EXPECT_EQ(slept.exitCode, 0);
    EXPECT_GE(waits, 2);
}

} // namespace
