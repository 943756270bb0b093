#include "platform/tempfile/ExclusiveFile.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(ExclusiveFile, CreatesPrivateFileOnceAndNeverFollowsLinks)
{
    XqTest::TempFolder folder;
    const std::string path = folder.Join("t.tmp");
    ASSERT_EQ(XqPlatform::CreateExclusivePrivateFile(path), 0);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(XqPlatform::CreateExclusivePrivateFile(path), XqPlatform::AlreadyExistsError());

    const std::string link = folder.Join("link.tmp");
    ASSERT_EQ(::symlink(folder.Join("target").c_str(), link.c_str()), 0);
    EXPECT_NE(XqPlatform::CreateExclusivePrivateFile(link), 0);
    EXPECT_NE(::access(folder.Join("target").c_str(), F_OK), 0); // the link's target was not created
    EXPECT_NE(XqPlatform::CreateExclusivePrivateFile(folder.Join("no/such/folder")), 0);
}

} // namespace
