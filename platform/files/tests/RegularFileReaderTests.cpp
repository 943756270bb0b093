/*
 * Fills a folder with a file, a link, a FIFO and a subfolder, and checks that only the file within
 * its limit is read.
 */
#include "platform/files/RegularFileReader.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace {

TEST(RegularFileReader, ReadsOnlyASmallRegularFileThatIsNoLink)
{
    XqTest::TempFolder folder;
    const std::string file = folder.Join("tracking.json");
    std::ofstream(file, std::ios::binary) << "{\"id\": 1}";
    ASSERT_EQ(::symlink(file.c_str(), folder.Join("link").c_str()), 0);
    // Nothing opens this FIFO for writing, so a blocking open would hang the test.
    ASSERT_EQ(::mkfifo(folder.Join("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(folder.Join("folder").c_str(), 0700), 0);

    EXPECT_EQ(XqPlatform::ReadRegularFile(file, 64), "{\"id\": 1}");
    // The text has 9 bytes, so 9 is the smallest limit that passes and the 8 below is refused.
    EXPECT_EQ(XqPlatform::ReadRegularFile(file, 9), "{\"id\": 1}") << "exactly the limit";
    struct Case {
        const char* name;
        std::size_t limit;
    };
    for (const Case& c : {Case{"tracking.json", 8}, Case{"link", 64}, Case{"fifo", 64}, Case{"folder", 64},
                          Case{"missing", 64}})
        EXPECT_EQ(XqPlatform::ReadRegularFile(folder.Join(c.name), c.limit), std::nullopt) << c.name;
}

} // namespace
