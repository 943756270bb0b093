/*
 * Exercises the process-wide binding to the REX shared library: which versions are accepted, which
 * of two file names is taken, how loads are counted and how calls behave with and without a loaded
 * library. UseFolder must set the names before Initialise, and the fixture releases whatever a
 * test leaves loaded, because that state is shared by the whole process.
 */
#include "audio/decode/REXLibrary.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>

#include <string>

namespace REXLibraryTests {

using Audio::Decode::REX::Library;

namespace {

std::string Folder(const std::string& version)
{
    return std::string(XqTest::ConfiguredPath("XQ_REX_STANDINS")) + "/rex-" + version + "/";
}

// Only the second name exists unless the folder also holds the preferred one.
void UseFolder(const std::string& version)
{
    Library::SetFileNames((Folder(version) + "libREX Shared Library Beta.so").c_str(),
                          (Folder(version) + "libREX Shared Library.so").c_str());
}

class REXLibraryTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        while (Library::IsLoaded())
            Library::Release();
    }
};

} // namespace

TEST_F(REXLibraryTest, VersionsThatLoadAndVersionsThatDoNot)
{
    const struct {
        std::string folder;
        std::int32_t result;
    } cases[] = {
        {"1.1.0", Library::kTooOld}, // 1 * 1000 + 0 is not above 1000
        {"1.2.0", Library::kOk},         {"2.0.0", Library::kTooNew},
        {"plain", Library::kTooOld}, // no version counts as 0.0.0
        {"missing", Library::kNotFound},
    };
    for (const auto& c : cases) {
        UseFolder(c.folder);
        EXPECT_EQ(Library::Initialise(), c.result) << c.folder;
        EXPECT_EQ(Library::IsLoaded(), c.result == Library::kOk) << c.folder;
        // Release follows failed initialisations too, and must leave the library unloaded in
        // either case.
        Library::Release();
        EXPECT_FALSE(Library::IsLoaded());
    }
}

TEST_F(REXLibraryTest, ThePreferredFileWinsAndInitialisationsAreCounted)
{
    UseFolder("1.1.1");
    ASSERT_EQ(Library::Initialise(), Library::kOk);
    // The result alone does not tell which of the two files was loaded; the path does.
    EXPECT_NE(Library::GetLoadedPath().StdString().find("Beta.so.1.2.0"), std::string::npos)
        << Library::GetLoadedPath().StdString();
    // A repeated call reports kAlreadyLoaded but still counts, so two releases are needed before
    // the library goes.
    EXPECT_EQ(Library::Initialise(), Library::kAlreadyLoaded);
    Library::Release();
    EXPECT_TRUE(Library::IsLoaded());
    Library::Release();
    EXPECT_FALSE(Library::IsLoaded());
    Library::Release(); // more releases than initialisations change nothing
    EXPECT_FALSE(Library::IsLoaded());
}

TEST_F(REXLibraryTest, CallsForwardOnlyWhileLoaded)
{
    Library::Handle handle = 0;
    Library::Info info{};
    const char bytes[4] = {};
    EXPECT_EQ(Library::Create(&handle, bytes, 4, nullptr, nullptr), Library::kNotLoaded);
    EXPECT_EQ(Library::GetInfo(handle, &info), Library::kNotLoaded);
    Library::Delete(&handle); // nothing to call, nothing happens

    UseFolder("1.2.0");
    ASSERT_EQ(Library::Initialise(), Library::kOk);
    ASSERT_EQ(Library::Create(&handle, bytes, 4, nullptr, nullptr), Library::kOk);
    ASSERT_EQ(Library::GetInfo(handle, &info), Library::kOk); // the record size is supplied
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.sampleRate, 44100);
    Library::SliceInfo slice{};
    ASSERT_EQ(Library::GetSliceInfo(handle, 1, &slice), Library::kOk);
    // Pulse 30720 is two beats of 15360 into the loop.
    EXPECT_EQ(slice.position, 30720);
    float left[4], right[4];
    float* outputs[2] = {left, right};
    ASSERT_EQ(Library::RenderSlice(handle, 1, 4, outputs), Library::kOk);
    // Slice index 1 renders as 2/4 up to its last frame: the fade at a slice's end is not part of
    // the library's output.
    EXPECT_EQ(right[3], 0.5f);
    Library::Delete(&handle);
    // Delete also clears the caller's handle.
    EXPECT_EQ(handle, 0);
}

} // namespace REXLibraryTests
