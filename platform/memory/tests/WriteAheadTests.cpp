#include "platform/memory/WriteAhead.h"
#include "platform/memory/ZeroedPages.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using XqPlatform::Memory::WriteAhead;
using XqPlatform::Memory::ZeroedPages;

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kPage = 4096;

// The kernel's own view of which pages of [offset, offset + bytes) are resident, one flag per page.
std::vector<bool> Resident(const ZeroedPages& pages, std::size_t offset, std::size_t bytes)
{
    std::vector<unsigned char> flags(bytes / kPage);
    if (::mincore(static_cast<char*>(pages.Data()) + offset, bytes, flags.data()) != 0)
        return {};
    std::vector<bool> resident;
    for (const unsigned char flag : flags)
        resident.push_back((flag & 1) != 0);
    return resident;
}

// Pages of each lane below `end` resident and none from there to the lane's end.
void ExpectLanesResidentTo(const ZeroedPages& pages, std::size_t lanes, std::size_t stride, std::size_t laneBytes,
                           std::size_t end)
{
    for (std::size_t lane = 0; lane < lanes; ++lane) {
        const std::vector<bool> resident = Resident(pages, lane * stride, laneBytes);
        ASSERT_EQ(resident.size(), laneBytes / kPage);
        for (std::size_t p = 0; p < resident.size(); ++p)
            ASSERT_EQ(resident[p], p * kPage < end) << "lane " << lane << ", page " << p;
    }
}

bool WaitForResident(const WriteAhead& ahead, std::size_t bytes)
{
    for (int i = 0; i < 1000 && ahead.ResidentBytes() < bytes; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ahead.ResidentBytes() >= bytes;
}

// Three planar lanes with a gap between them: Touch makes each lane's start resident at once,
// Ahead has the background thread follow without the caller waiting, never past what was asked
// nor outside the lanes, and a smaller request later takes nothing back or adds nothing.
TEST(WriteAheadThreaded, KeepsEachLaneResidentJustAheadOfTheWriter)
{
    constexpr std::size_t kLanes = 3, kLaneBytes = 1024 * kKiB, kStride = kLaneBytes + 256 * kKiB;
    const ZeroedPages pages = ZeroedPages::Map(kLanes * kStride);
    ASSERT_TRUE(pages);
    WriteAhead ahead(pages, kLanes, kStride, kLaneBytes);
    ExpectLanesResidentTo(pages, kLanes, kStride, kStride, 0);

    ahead.Touch(64 * kKiB);
    EXPECT_EQ(ahead.ResidentBytes(), 64 * kKiB);
    ExpectLanesResidentTo(pages, kLanes, kStride, kStride, 64 * kKiB);

    ahead.Ahead(300 * kKiB + 1);
    ASSERT_TRUE(WaitForResident(ahead, 300 * kKiB + 1));
    ExpectLanesResidentTo(pages, kLanes, kStride, kStride, 304 * kKiB);

    ahead.Ahead(100 * kKiB);
    ahead.Ahead(10 * kLaneBytes);
    ASSERT_TRUE(WaitForResident(ahead, kLaneBytes));
    EXPECT_EQ(ahead.ResidentBytes(), kLaneBytes);
    ExpectLanesResidentTo(pages, kLanes, kStride, kStride, kLaneBytes);
    const auto* bytes = static_cast<const unsigned char*>(pages.Data());
    unsigned any = 0;
    for (std::size_t i = 0; i < kLanes * kStride; i += 512)
        any |= bytes[i];
    EXPECT_EQ(any, 0u);
}

// Buffers registered one after another, and again after the last one went (the background thread
// ends with the last and a new one starts with the next), are each served.
TEST(WriteAheadThreaded, ServesBuffersRegisteredAfterTheLastOneWent)
{
    for (int round = 0; round < 3; ++round) {
        const ZeroedPages first = ZeroedPages::Map(256 * kKiB), second = ZeroedPages::Map(256 * kKiB);
        ASSERT_TRUE(first && second);
        WriteAhead a(first, 1, 256 * kKiB, 256 * kKiB);
        {
            WriteAhead b(second, 1, 256 * kKiB, 256 * kKiB);
            b.Ahead(128 * kKiB);
            ASSERT_TRUE(WaitForResident(b, 128 * kKiB)) << round;
        }
        a.Ahead(256 * kKiB);
        ASSERT_TRUE(WaitForResident(a, 256 * kKiB)) << round;
        ExpectLanesResidentTo(first, 1, 256 * kKiB, 256 * kKiB, 256 * kKiB);
    }
}

// Voluntary context switches of this process's write-ahead thread: one for each time it woke.
long WriteAheadWakeUps()
{
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != "Xq write-ahead")
            continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                return std::stol(line.substr(line.find(':') + 1));
    }
    return -1;
}

// Once every buffer is resident to its end the thread stops polling (a poll would wake it several
// times in the half second), and a buffer registered then is still served.
TEST(WriteAheadThreaded, WaitsWithoutPollingWhileEveryBufferIsCompleteAndServesANewOne)
{
    const ZeroedPages first = ZeroedPages::Map(256 * kKiB), second = ZeroedPages::Map(256 * kKiB);
    ASSERT_TRUE(first && second);
    WriteAhead a(first, 1, 256 * kKiB, 256 * kKiB);
    a.Ahead(256 * kKiB);
    ASSERT_TRUE(WaitForResident(a, 256 * kKiB));
    // Past the pass that found it complete, however late a loaded machine runs it: a half second
    // with at most one wake comes within a generous time, where a poll wakes it several times in
    // every half second.
    bool quiet = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!quiet && std::chrono::steady_clock::now() < end) {
        const long before = WriteAheadWakeUps();
        ASSERT_GE(before, 0) << "no write-ahead thread";
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        quiet = WriteAheadWakeUps() - before <= 1;
    }
    EXPECT_TRUE(quiet) << "the write-ahead thread woke more than once in every half second";

    WriteAhead b(second, 1, 256 * kKiB, 256 * kKiB);
    b.Ahead(128 * kKiB);
    ASSERT_TRUE(WaitForResident(b, 128 * kKiB));
    ExpectLanesResidentTo(second, 1, 256 * kKiB, 256 * kKiB, 128 * kKiB);
}

// A host that forks (a scanner, a helper) while the background thread is populating pages: each
// child can take the registry's lock at once and ends, instead of waiting for a lock that no
// thread of the child will release.
TEST(WriteAheadThreaded, ChildForkedWhileTheThreadWorksIsNotBlocked)
{
    constexpr std::size_t kLaneBytes = 8 * 1024 * kKiB;
    for (int round = 0; round < 200; ++round) {
        const ZeroedPages pages = ZeroedPages::Map(kLaneBytes);
        ASSERT_TRUE(pages);
        WriteAhead ahead(pages, 1, kLaneBytes, kLaneBytes);
        ahead.Ahead(kLaneBytes);
        // Somewhere inside the thread's next pass, which starts within its polling period.
        std::this_thread::sleep_for(std::chrono::microseconds(round * 37 % 6000));
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            ahead.Touch(64 * kKiB);
            ::_exit(ahead.ResidentBytes() >= 64 * kKiB ? 0 : 3);
        }
        int status = 0;
        pid_t ended = 0;
        for (int wait = 0; wait < 500 && ended == 0; ++wait) {
            ended = ::waitpid(child, &status, WNOHANG);
            if (ended == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (ended == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            FAIL() << "the child of fork " << round << " hung on the write-ahead lock";
        }
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "fork " << round << ": status " << status;
    }
}

} // namespace
