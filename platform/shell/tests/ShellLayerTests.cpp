/*
 * Exercises the folder queries, the mapped file, the file calls and the process launcher against
 * the real system. Tests that touch files work in a temporary folder of their own, and those about
 * folder lookup point environment variables at it through Env, which puts the old values back at
 * the end of the scope. The environment belongs to the whole process, so these tests must not run
 * beside others in the same process that read it. The two tests of the temporary folders also
 * create our own folder in /tmp and /var/tmp and leave it there.
 */
#include "platform/shell/FileSystem.h"
#include "platform/shell/KnownFolders.h"
#include "platform/shell/MappedFile.h"
#include "platform/shell/Process.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <future>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Scopes nest: destructors run in reverse order, so each one restores the value it found. The name
// is kept as a pointer and must outlive the object; the tests pass literals.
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
    // nullopt means the variable was not set, which the destructor restores as unset rather than
    // as empty.
    std::optional<std::string> old_;
};

TEST(ShellLayerThreaded, MappedFileHoldsTheWholeFile)
{
    XqTest::TempFolder temp;
    std::ofstream(temp.Join("f"), std::ios::binary) << "mapped bytes";
    auto mapped = XqPlatform::MappedFile::Open(temp.Join("f"));
    ASSERT_TRUE(mapped.has_value());
    auto moved = std::move(*mapped);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(moved.Bytes().data()), moved.Bytes().size()),
              "mapped bytes");
    // The moved-from object stays usable and reports no bytes, since its size was set to 0.
    EXPECT_TRUE(mapped->Bytes().empty());
    std::ofstream(temp.Join("empty")).close();
    EXPECT_FALSE(XqPlatform::MappedFile::Open(temp.Join("empty")).has_value());
    // A folder can be opened for reading, so it is the check for a regular file that refuses it.
    EXPECT_FALSE(XqPlatform::MappedFile::Open(temp.Path()).has_value()); // a folder
    EXPECT_FALSE(XqPlatform::MappedFile::Open(temp.Join("missing")).has_value());
}

TEST(ShellLayerThreaded, UserFoldersFromUserDirsFile)
{
    XqTest::TempFolder temp;
    Env home("HOME", temp.Path());
    Env config("XDG_CONFIG_HOME", temp.Join("cfg"));
    // Env notes the old value for later, then unsetenv really removes the variable. Left set, it
    // would take precedence over the file written below.
    Env noDocs("XDG_DOCUMENTS_DIR", "");
    ::unsetenv("XDG_DOCUMENTS_DIR");
    std::filesystem::create_directories(temp.Join("cfg"));
    std::ofstream(temp.Join("cfg/user-dirs.dirs"))
        << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desk top\"\n"
           "XDG_DOCUMENTS_DIR=\"$HOME/Papers/\"\nXDG_MUSIC_DIR=\"relative\"\n";
    // $HOME stands for the temporary folder here, and the trailing '/' of "Papers/" is dropped.
    EXPECT_EQ(XqPlatform::UserFolder("DOCUMENTS"), temp.Join("Papers"));
    EXPECT_EQ(XqPlatform::UserFolder("DESKTOP"), temp.Join("Desk top"));
    // MUSIC is in the file but relative, VIDEOS is not in it; both give nullopt.
    EXPECT_FALSE(XqPlatform::UserFolder("MUSIC").has_value());
    EXPECT_FALSE(XqPlatform::UserFolder("VIDEOS").has_value());
    EXPECT_EQ(XqPlatform::ConfigHomeFolder(), temp.Join("cfg"));
    {
        Env data("XDG_DATA_HOME", "not/absolute");
        EXPECT_EQ(XqPlatform::DataHomeFolder(), temp.Join(".local/share")); // relative values are ignored
    }
    {
        Env state("XDG_STATE_HOME", "");
        // An empty value counts as not set, so the default under $HOME applies.
        EXPECT_EQ(XqPlatform::StateHomeFolder(), temp.Join(".local/state"));
        ::setenv("XDG_STATE_HOME", (temp.Join("st") + "/").c_str(), 1);
        EXPECT_EQ(XqPlatform::StateHomeFolder(), temp.Join("st"));
    }
}

TEST(ShellLayerThreaded, WithoutHomeThePasswordDatabaseNamesIt)
{
    Env home("HOME", ""), data("XDG_DATA_HOME", "");
    ::unsetenv("HOME");
    ::unsetenv("XDG_DATA_HOME");
    const passwd* entry = ::getpwuid(::geteuid());
    ASSERT_NE(entry, nullptr);
    // Copied at once, because a later getpwuid call may overwrite the entry.
    const std::string expected = entry->pw_dir;
    EXPECT_EQ(XqPlatform::HomeFolder(), expected);
    // With "/" as home, plain joining would give "//.local/share", so the root adds nothing before
    // the slash.
    EXPECT_EQ(XqPlatform::DataHomeFolder(), (expected == "/" ? "" : expected) + "/.local/share");
}

// The permission bits of the path itself, links not followed. On failure it returns 0xFFFF, which
// no value masked with 07777 can equal, so a missing folder fails the comparison.
unsigned ModeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFFu;
}

TEST(ShellLayerThreaded, TemporaryFolderIsOnlyTheUsers)
{
    XqTest::TempFolder temp; // made 0700 by mkdtemp
    // The name of our own folder ends in the effective user id, "/korvane-1000" for user 1000.
    const std::string own = "/korvane-" + std::to_string(::geteuid());
    Env runtime("XDG_RUNTIME_DIR", "");
    ::unsetenv("XDG_RUNTIME_DIR");
    {
        Env tmp("TMPDIR", temp.Path() + "/");
        EXPECT_EQ(XqPlatform::TemporaryFolder(), temp.Path());
    }
    // A folder others may enter holds our own folder, made 0700, and closed again when opened up.
    const std::string shared = temp.Join("shared");
    std::filesystem::create_directory(shared);
    // Set by chmod because the mode given at creation is cut by the umask. Everyone may enter and
    // write here, as in /tmp.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    {
        Env tmp("TMPDIR", shared);
        EXPECT_EQ(XqPlatform::TemporaryFolder(), shared + own);
        EXPECT_EQ(ModeOf(shared + own), 0700u);
        // Loosened on purpose: the next call must return the same folder with its mode back at
        // 0700.
        ASSERT_EQ(::chmod((shared + own).c_str(), 0755), 0);
        EXPECT_EQ(XqPlatform::TemporaryFolder(), shared + own);
        EXPECT_EQ(ModeOf(shared + own), 0700u);
    }
    // A link made first under our name, or a missing folder, gives none.
    const std::string planted = temp.Join("planted");
    std::filesystem::create_directory(planted);
    // The link leads to a folder that is ours with mode 0700, so a check that followed it would
    // pass. The refusal shows that the link itself is looked at.
    std::filesystem::create_directory_symlink(temp.Path(), planted + own);
    for (const std::string& folder : {planted, temp.Join("missing")}) {
        Env tmp("TMPDIR", folder);
        EXPECT_FALSE(XqPlatform::TemporaryFolder().has_value()) << folder;
    }
    // Giving a folder to another user needs root, so this part is skipped for everyone else.
    if (::geteuid() == 0) {
        // Another user's folder under our name.
        const std::string foreign = temp.Join("foreign");
        std::filesystem::create_directories(foreign + own);
        ASSERT_EQ(::chown((foreign + own).c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod((foreign + own).c_str(), 0700), 0);
        Env tmp("TMPDIR", foreign);
        EXPECT_FALSE(XqPlatform::TemporaryFolder().has_value());
    }
    // Without TMPDIR: the runtime folder, only when it is ours and closed to others.
    Env tmp("TMPDIR", "");
    ::unsetenv("TMPDIR");
    {
        Env ours("XDG_RUNTIME_DIR", temp.Path());
        EXPECT_EQ(XqPlatform::TemporaryFolder(), temp.Path());
    }
    // This folder is ours too but has mode 01777, so the choice falls through to /tmp.
    Env open("XDG_RUNTIME_DIR", shared);
    EXPECT_EQ(XqPlatform::TemporaryFolder(), "/tmp" + own);
    EXPECT_EQ(ModeOf("/tmp" + own), 0700u);
}

// Large temporary files go where the user's $TMPDIR says, else to our own folder in /var/tmp
// (on disk), never to the runtime folder, which lives in memory.
TEST(ShellLayerThreaded, LargeTemporaryFilesGoToDisk)
{
    XqTest::TempFolder temp;
    // This folder would satisfy TemporaryFolder, so the result in /var/tmp below shows that it was
    // passed over.
    Env runtime("XDG_RUNTIME_DIR", temp.Path());
    {
        Env tmp("TMPDIR", temp.Path());
        EXPECT_EQ(XqPlatform::LargeTemporaryFolder(), temp.Path());
    }
    Env tmp("TMPDIR", "");
    ::unsetenv("TMPDIR");
    const std::string own = "/var/tmp/korvane-" + std::to_string(::geteuid());
    EXPECT_EQ(XqPlatform::LargeTemporaryFolder(), own);
    EXPECT_EQ(ModeOf(own), 0700u);
}

TEST(ShellLayerThreaded, FileCallsReportErrno)
{
    XqTest::TempFolder temp;
    std::ofstream(temp.Join("a")) << "data";
    EXPECT_EQ(XqPlatform::CopyFile(temp.Join("a"), temp.Join("b"), true), 0);
    // The third argument true refuses an existing target, and "b" exists since the line before.
    EXPECT_EQ(XqPlatform::CopyFile(temp.Join("a"), temp.Join("b"), true), EEXIST);
    EXPECT_EQ(XqPlatform::CopyFile(temp.Join("missing"), temp.Join("c"), false), ENOENT);
    EXPECT_EQ(XqPlatform::MakeFolder(temp.Join("d")), 0);
    EXPECT_EQ(XqPlatform::MakeFolder(temp.Join("d")), EEXIST);
    std::vector<XqPlatform::FolderEntry> entries;
    ASSERT_TRUE(XqPlatform::ListFolder(temp.Path(), entries));
    // The files "a" and "b" and the folder "d"; the failed copy left no "c", and "." and ".." are
    // not listed.
    EXPECT_EQ(entries.size(), 3u);
    for (const auto& e : entries)
        EXPECT_EQ(e.isFolder, e.name == "d");
    EXPECT_FALSE(XqPlatform::ListFolder(temp.Join("missing"), entries));
    EXPECT_EQ(XqPlatform::MoveFileReplace(temp.Join("b"), temp.Join("a")), 0);
    // The move replaced "a" and took "b" from its place.
    EXPECT_EQ(XqPlatform::AccessPath(temp.Join("b"), XqPlatform::AccessMode::Exists), ENOENT);
}

TEST(ShellLayerThreaded, LaunchNeedsAnExistingProgram)
{
    EXPECT_FALSE(XqPlatform::LaunchDetached("/no/such/program", {}));
    EXPECT_FALSE(XqPlatform::LaunchDetached("", {}));
    // True says only that the program was started; its exit status is not looked at.
    EXPECT_TRUE(XqPlatform::LaunchDetached("true", {"ignored"}));
}

// A detached program's end is told with its status: what an opener that finds no application
// says by its exit code.
TEST(ShellLayerThreaded, ALaunchedProgramsEndIsToldWithItsExitStatus)
{
    const struct {
        std::vector<std::string> arguments;
        // In the last case the shell kills itself, $$ being its own process id, and an end by
        // signal is told as -1.
        int status;
    } cases[] = {{{"-c", "exit 0"}, 0}, {{"-c", "exit 3"}, 3}, {{"-c", "kill -KILL $$"}, -1}};
    for (const auto& c : cases) {
        // The status arrives on the reaper thread, so a promise carries it over to the test.
        std::promise<int> told;
        std::future<int> status = told.get_future();
        ASSERT_TRUE(XqPlatform::LaunchDetached("sh", c.arguments, [&told](int code) { told.set_value(code); }));
        // The time limit turns a call that does not come into a failure instead of a hang.
        ASSERT_EQ(status.wait_for(std::chrono::seconds(30)), std::future_status::ready) << c.arguments[1];
        EXPECT_EQ(status.get(), c.status) << c.arguments[1];
    }
    bool called = false;
    EXPECT_FALSE(XqPlatform::LaunchDetached("/no/such/program", {}, [&called](int) { called = true; }));
    // A plain bool is enough, because a failed spawn returns before a reaper thread exists.
    EXPECT_FALSE(called);
}

TEST(ShellLayerThreaded, RunProgramHandsOverEachArgumentWholeAndReturnsOutputAndStatus)
{
    // No shell between: spaces, quotes, a leading dash and a dollar stay inside their argument.
    const auto printed = XqPlatform::RunProgram("printf", {"[%s]", "a b", "-x", "'q\"", "$HOME"}, 1000);
    EXPECT_TRUE(printed.started);
    EXPECT_EQ(printed.exitCode, 0);
    // printf repeats its format for each remaining argument, so a split or expanded argument would
    // show in the brackets.
    EXPECT_EQ(printed.output, "[a b][-x]['q\"][$HOME]");

    // The output is cut after three bytes.
    EXPECT_EQ(XqPlatform::RunProgram("printf", {"abcdef"}, 3).output, "abc");
    // A program that runs and fails still counts as started; only the exit code tells the failure.
    const auto failed = XqPlatform::RunProgram("false", {}, 10);
    EXPECT_TRUE(failed.started);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_FALSE(XqPlatform::RunProgram("/no/such/program", {}, 10).started);
    EXPECT_FALSE(XqPlatform::RunProgram("no-such-program-on-path", {}, 10).started);

    // The callback runs on the calling thread, so the counter needs no lock.
    int waits = 0;
    const auto slept = XqPlatform::RunProgram("sleep", {"0.3"}, 10, [&] { ++waits; });
    EXPECT_EQ(slept.exitCode, 0);
    // 0.3 s at 50 ms a round makes about six calls; asking for two leaves room for a slow machine.
    EXPECT_GE(waits, 2);
}

} // namespace
