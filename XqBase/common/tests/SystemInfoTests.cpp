/*
 * Checks what Util reports about the system and the running process against the platform layer,
 * system calls and fixed expectations, then checks call-stack capture through a helper that has a
 * frame of its own.
 */
#include "XqBase/common/SystemInfo.h"
#include "XqBase/common/detail/SystemInfoText.h"
#include "platform/sysinfo/SystemInfo.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

namespace SystemInfoTests {

using XqCore::Private::String;

TEST(SystemInfo, VersionNameIsTheSystemsNameAndKernel)
{
    const std::string name = Util::GetWindowsVersionName(true).StdString();
    EXPECT_EQ(name, XqPlatform::SysInfo::OsVersionName(true));
    // The long form ends in "|64"; substr starts at the bar, so the name must contain one.
    EXPECT_EQ(name.substr(name.find('|')), "|64") << name;
    EXPECT_EQ(Util::GetWindowsVersionName().StdString(), XqPlatform::SysInfo::OsVersionName(false));
}

TEST(SystemInfo, MemoryIsRoundedToMillionsOfBytes)
{
    // 17179869184 / 1000000 is 17179.87, which rounds up to 17180; the unit is a million bytes,
    // not 2^20, and halves go up.
    EXPECT_EQ(Util::detail::RoundedMegabytes(17179869184ull), 17180);
    EXPECT_EQ(Util::detail::RoundedMegabytes(1499999), 1);
    EXPECT_EQ(Util::detail::RoundedMegabytes(1500000), 2);
    EXPECT_EQ(Util::detail::RoundedMegabytes(0), 0);
    EXPECT_GT(Util::GetPhysicalMemory(), 64);
}

TEST(SystemInfo, ProcessAndMachineFacts)
{
    EXPECT_GE(Util::GetCoreCount(), 1);
    EXPECT_EQ(Util::GetModuleBaseName(), String("XqBase_common_tests"));
    EXPECT_EQ(Util::GetProductDescription(), String("XqBase_common_tests"));
    EXPECT_EQ(Util::GetFileVersion(), String());
    EXPECT_EQ(Util::GetVersionResourceString("FileDescription"), String());
    // Preset so that the check on major shows that a call returning false leaves it untouched.
    std::uint32_t major = 7, minor = 7, build = 7, platform = 7;
    String servicePack("x");
    EXPECT_FALSE(Util::GetWindowsVersionNumbers(major, minor, build, platform, servicePack));
    EXPECT_EQ(major, 7u);
    EXPECT_EQ(Util::GetProcessId(), static_cast<std::uint32_t>(::getpid()));
    EXPECT_GT(Util::GetProcessStartTime(), 1600000000ull * 1000000ull);
    EXPECT_EQ(Util::GetScreenSize(), (std::pair<std::int32_t, std::int32_t>{0, 0}));
    // Stops the test before the next line dereferences an absent vendor.
    ASSERT_TRUE(Util::GetCPUVendor());
    EXPECT_EQ(Util::GetCPUVendor()->size(), 12u);

    ::setenv("LC_ALL", "en_GB.UTF-8", 1);
    EXPECT_EQ(Util::GetLocaleCodes(), (std::pair<String, String>{"en", "GB"}));
    ::setenv("LC_ALL", "C", 1);
    EXPECT_EQ(Util::GetLocaleCodes(), (std::pair<String, String>{"", ""}));
    ::unsetenv("LC_ALL");
}

namespace {

struct Capture {
    void* frames[16] = {};
    unsigned count = 0;
    void* returnAddress = nullptr;
};

// Must stay a real call: inlined, it would have no frame of its own, and the return address would
// be that of the test's caller.
[[gnu::noinline]] Capture CaptureHere(const void* stop)
{
    Capture c;
    c.count = Util::CaptureCallStack(16, c.frames, stop);
    c.returnAddress = __builtin_extract_return_addr(__builtin_return_address(0));
    asm volatile("" ::: "memory"); // keep the call from becoming a tail call
    return c;
}

} // namespace

TEST(SystemInfo, CallStackEndsWithANullEntry)
{
    // The non-null start value shows that the single slot is overwritten by the end marker, which
    // counts towards the result.
    void* one[1] = {reinterpret_cast<void*>(1)};
    EXPECT_EQ(Util::CaptureCallStack(1, one, nullptr), 1u);
    EXPECT_EQ(one[0], nullptr);
    EXPECT_EQ(Util::CaptureCallStack(0, one, nullptr), 0u);

    const Capture all = CaptureHere(nullptr);
    ASSERT_GE(all.count, 4u);
    EXPECT_EQ(all.frames[all.count - 1], nullptr);
    EXPECT_EQ(all.frames[1], all.returnAddress); // frame 0 is inside CaptureHere, frame 1 its caller

    // The caller of this test is the same for every capture made here: stop there.
    const Capture stopped = CaptureHere(all.frames[2]);
    // The stop frame itself is kept: helper, test, stop and the null entry make four.
    EXPECT_EQ(stopped.count, 4u);
    EXPECT_EQ(stopped.frames[2], all.frames[2]);
    EXPECT_EQ(stopped.frames[3], nullptr);
}

} // namespace SystemInfoTests
