#include "platform/module/EmbeddedBlob.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const unsigned char kBlob[] = "0123456789";

TEST(EmbeddedBlob, FoundByNameInTheModuleThatHoldsIt)
{
    XqPlatform::RegisterEmbeddedBlob("TestBlob", kBlob, kBlob + 10);
    const void* module = XqPlatform::ModuleBaseOfAddress(kBlob);
    ASSERT_NE(module, nullptr);
    // The test program is the main program: both handles name it.
    EXPECT_EQ(module, XqPlatform::MainProgramBase());
    for (const void* handle : {module, static_cast<const void*>(nullptr)}) {
        auto blob = XqPlatform::FindEmbeddedBlob(handle, "TESTBLOB");
        ASSERT_EQ(blob.size(), 10u);
        EXPECT_EQ(std::memcmp(blob.data(), "0123456789", 10), 0);
    }
    EXPECT_EQ(XqPlatform::FindEmbeddedBlob(module, "OtherBlob").data(), nullptr);
    // A module that does not hold the blob: the C library.
    const void* libc = XqPlatform::ModuleBaseOfAddress(reinterpret_cast<const void*>(&std::memcmp));
    ASSERT_NE(libc, nullptr);
    EXPECT_NE(libc, module);
    EXPECT_TRUE(XqPlatform::FindEmbeddedBlob(libc, "TestBlob").empty());
}

} // namespace
