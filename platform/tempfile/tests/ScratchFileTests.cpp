#include "platform/tempfile/ScratchFile.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The descriptors of this process open on files in `folder`, as /proc/self/fd/N.
std::vector<std::string> OpenIn(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(fd.path(), error).string().rfind(folder + "/", 0) == 0 && !error)
            found.push_back(fd.path().string());
    }
    return found;
}

// The file is private and has no name: nothing appears in its folder, only this user may read or
// write it, and it is gone once closed. What is written reads back; what never was reads as zeros.
TEST(ScratchFile, HasNoNameIsPrivateAndKeepsWhatIsWritten)
{
    XqTest::TempFolder folder;
    XqPlatform::ScratchFile file;
    ASSERT_EQ(XqPlatform::ScratchFile::Create(folder.Path(), file), 0);
    ASSERT_TRUE(file);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    const std::vector<std::string> open = OpenIn(folder.Path());
    ASSERT_EQ(open.size(), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(open[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_nlink, 0u);

    EXPECT_EQ(file.Reserve(0, 1 << 20), 0);
    const std::vector<char> bytes = {'a', 'b', 'c', 'd', 'e'};
    EXPECT_EQ(file.Write(100000, bytes.data(), bytes.size()), 0);
    std::vector<char> back(10, 'x');
    EXPECT_EQ(file.Read(99998, back.data(), back.size()), 0);
    EXPECT_EQ(back, (std::vector<char>{0, 0, 'a', 'b', 'c', 'd', 'e', 0, 0, 0}));
    std::vector<char> past(4, 'x');
    EXPECT_EQ(file.Read(std::uint64_t{1} << 30, past.data(), past.size()), 0);
    EXPECT_EQ(past, std::vector<char>(4, 0)) << "past the end";

    XqPlatform::ScratchFile moved = std::move(file);
    EXPECT_FALSE(file);
    EXPECT_EQ(OpenIn(folder.Path()).size(), 1u);
    moved = XqPlatform::ScratchFile();
    EXPECT_TRUE(OpenIn(folder.Path()).empty());
    EXPECT_NE(XqPlatform::ScratchFile::Create(folder.Join("missing"), moved), 0);
    EXPECT_FALSE(moved);
}

// Room that cannot be had is refused when it is reserved, with the reason, not at a later write.
TEST(ScratchFile, ReservingMoreThanMayBeWrittenIsRefused)
{
    XqTest::TempFolder folder;
    XqPlatform::ScratchFile file;
    ASSERT_EQ(XqPlatform::ScratchFile::Create(folder.Path(), file), 0);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{1 << 20, saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_EQ(file.Reserve(0, 1 << 19), 0);
    EXPECT_EQ(file.Reserve(0, 1 << 21), EFBIG);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
}

} // namespace
