#include "XqBase/common/OwnModule.h"
#include "platform/module/EmbeddedBlob.h"

#include <gtest/gtest.h>

#include <unistd.h>

using XqCore::Private::String;

namespace {
const unsigned char kText[] = "first part\0after the NUL";
}

TEST(OwnModule, PathAndResourceTextOfThisModule)
{
    char exe[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
    EXPECT_EQ(Util::GetOwnModulePath(), String(exe)); // linked statically into this program
    EXPECT_EQ(Util::GetOwnModulePath(), Util::GetOwnModulePath());

    XqPlatform::RegisterEmbeddedBlob("OwnModuleTestText", kText, kText + sizeof(kText));
    EXPECT_EQ(Util::GetOwnModuleResourceText("OwnModuleTestText", "TEXT"), String("first part"));
    EXPECT_EQ(Util::GetOwnModuleResourceText("NoSuchResource", "TEXT"), String());
    EXPECT_EQ(Util::GetOwnModuleResourceTextOnce("OwnModuleTestText", "TEXT"), String("first part"));
    EXPECT_EQ(Util::GetOwnModuleResourceTextOnce("NoSuchResource", "TEXT"), String("first part"));
}
