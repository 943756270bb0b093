#include "platform/sysinfo/SystemInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>

using namespace XqPlatform::SysInfo;

TEST(PlatformSystemInfo, OsReleaseFields)
{
    const OsRelease r = ParseOsRelease("# comment\nNAME=\"Debian GNU/Linux\"\nID=debian\r\n"
                                       "VERSION_ID=\"12\"\nPRETTY_NAME='Debian 12 (bookworm)'\n");
    EXPECT_EQ(r.id, "debian");
    EXPECT_EQ(r.versionId, "12");
    EXPECT_EQ(r.prettyName, "Debian 12 (bookworm)");
    EXPECT_EQ(ParseOsRelease("").id, "linux");
    const OsRelease live = ReadOsRelease();
    EXPECT_EQ(live.sysname, "Linux");
    EXPECT_FALSE(live.kernelRelease.empty());
}

TEST(PlatformSystemInfo, OsVersionNameTable)
{
    OsRelease debian = ParseOsRelease("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    debian.kernelRelease = "6.1.0-18-amd64";
    OsRelease bare = ParseOsRelease("ID=arch\n");
    bare.kernelRelease = "6.6.1";
    const struct {
        const OsRelease& os;
        const char* machine;
        const char* name;
    } rows[] = {
        {debian, "x86_64", "Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64|64"},
        {debian, "i686", "Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64|32"},
        {debian, "aarch64", "Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64|32/64?"},
        {bare, "x86_64", "Linux 6.6.1|64"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(OsVersionName(row.os, row.machine), row.name);

    // The live text is this machine's os-release and kernel, whatever they are.
    const OsRelease live = ReadOsRelease();
    EXPECT_EQ(OsVersionName(true), OsVersionName(live, NativeMachine()));
    EXPECT_NE(OsVersionName(true).find(live.kernelRelease), std::string::npos);
}

TEST(PlatformSystemInfo, LocaleNames)
{
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(ParseLocaleName("de_AT.UTF-8"), (P{"de", "AT"}));
    EXPECT_EQ(ParseLocaleName("sr_RS@latin"), (P{"sr", "RS"}));
    EXPECT_EQ(ParseLocaleName("fr"), (P{"fr", ""}));
    EXPECT_EQ(ParseLocaleName("C.UTF-8"), P{});
    EXPECT_EQ(ParseLocaleName("POSIX"), P{});
    ::setenv("LC_ALL", "pt_BR.UTF-8", 1);
    EXPECT_EQ(LocaleCodes(), (P{"pt", "BR"}));
    ::unsetenv("LC_ALL");
}

TEST(PlatformSystemInfo, ProcessFacts)
{
    EXPECT_NE(ExecutablePath().find("platform_sysinfo_tests"), std::string::npos);
    const std::vector<std::string> arguments = CommandLineArguments();
    ASSERT_FALSE(arguments.empty());
    EXPECT_NE(arguments[0].find("platform_sysinfo_tests"), std::string::npos);
    EXPECT_GE(AffinityProcessorCount(), 1u);
    EXPECT_GE(OnlineProcessorCount(), AffinityProcessorCount());
    EXPECT_GT(TotalPhysicalMemory(), 1ull << 26);
    EXPECT_EQ(ProcessId(), static_cast<std::uint32_t>(::getpid()));

    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const auto start = static_cast<long long>(ProcessStartTimeMicroseconds());
    EXPECT_LE(start, now + 2000000);
    EXPECT_GT(start, now - 3600LL * 1000000);

    auto vendor = CpuVendor();
    ASSERT_TRUE(vendor);
    EXPECT_EQ(vendor->size(), 12u);
}

TEST(PlatformSystemInfo, HeapBytesFollowAllocations)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps no C library heap statistics";
#endif
    const auto before = HeapBytesInUse();
    auto block = std::make_unique<char[]>(32 << 20);
    block[0] = 1;
    EXPECT_GE(HeapBytesInUse(), before + (32u << 20));
}

TEST(PlatformSystemInfo, ReturnAddresses)
{
    void* frames[8] = {};
    EXPECT_EQ(CaptureReturnAddresses(frames, 0), 0u);
    const std::size_t n = CaptureReturnAddresses(frames, 8);
    EXPECT_GE(n, 2u);
    EXPECT_LE(n, 8u);
    for (std::size_t i = 0; i < n; ++i)
        EXPECT_NE(frames[i], nullptr);
    EXPECT_EQ(CaptureReturnAddresses(frames, 1), 1u);
}

// Version 1 carries its creation time: 100 ns steps since 1582-10-15 in the time fields.
TEST(PlatformSystemInfo, SequentialUuidsAreTimeBasedAndDistinct)
{
    const auto a = CreateSequentialUuid();
    const auto b = CreateSequentialUuid();
    EXPECT_NE(a, b);
    for (const auto& id : {a, b}) {
        EXPECT_EQ(id[6] >> 4, 1) << "version";
        EXPECT_EQ(id[8] >> 6, 2) << "variant";
    }
    const std::uint64_t timeLow = (std::uint64_t{a[0]} << 24) | (a[1] << 16) | (a[2] << 8) | a[3];
    const std::uint64_t timeMid = (a[4] << 8) | a[5];
    const std::uint64_t timeHigh = ((a[6] & 0x0f) << 8) | a[7];
    const std::uint64_t ticks = (timeHigh << 48) | (timeMid << 32) | timeLow;
    const std::int64_t unixSeconds = static_cast<std::int64_t>(ticks / 10'000'000) - 12'219'292'800LL;
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_NEAR(static_cast<double>(unixSeconds), static_cast<double>(now), 5.0);
}

TEST(PlatformSystemInfo, MachineUuidForms)
{
    const std::string id = "4C4C4544-0042-3510-8052-B4C04F4E4D32";
    const std::pair<const char*, std::string> cases[] = {
        {"4c4c4544004235108052b4c04f4e4d32\n", id}, // machine-id form
        {"4C4C4544-0042-3510-8052-B4C04F4E4D32\n", id}, // DMI form
        {"  4c4c4544-0042-3510-8052-b4c04f4e4d32 ", id},
        {"4c4c4544-004235108052b4c04f4e4d32", ""}, // dashes only in the full form
        {"4c4c4544004235108052b4c04f4e4d3", ""},
        {"4c4c4544004235108052b4c04f4e4d3g", ""},
        {"00000000-0000-0000-0000-000000000000", ""},
        {"ffffffffffffffffffffffffffffffff", ""},
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ParseMachineUuid(text), expected) << text;
    const std::string live = MachineUuid();
    EXPECT_TRUE(live.empty() || ParseMachineUuid(live) == live);
}
