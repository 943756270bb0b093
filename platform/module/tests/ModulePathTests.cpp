/*
 * Checks the lookup for an address in the program, one in the C library, and null.
 */
#include "platform/module/ModulePath.h"

#include <gnu/libc-version.h>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {
// Has static storage so that it lies in the program's image, which a stack or heap address would
// not.
int g_inThisProgram = 0;
}

TEST(ModulePath, NamesTheModuleThatHoldsTheAddress)
{
    char exe[4096] = {};
    // One zeroed byte is held back, since readlink writes no terminator.
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
    EXPECT_EQ(XqPlatform::ModulePathOfAddress(&g_inThisProgram), exe);

    // An address inside the C library names the C library, not the program.
    const std::string libc =
        XqPlatform::ModulePathOfAddress(reinterpret_cast<const void*>(&::gnu_get_libc_version));
    EXPECT_NE(libc.find("libc.so"), std::string::npos) << libc;
    EXPECT_EQ(libc.front(), '/');

    EXPECT_EQ(XqPlatform::ModulePathOfAddress(nullptr), "");
}
