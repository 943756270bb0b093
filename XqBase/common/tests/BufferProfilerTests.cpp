/*
 * Checks how BufferProfiler times audio blocks, keeps a log of them and holds a pending dropout,
 * and how a Profiler registry hands its settings on. Where a test needs logging or alerts from the
 * start, it writes the settings first, then builds the registry, then the profiler, because the
 * registry takes its switches from the settings at construction. Time comes from a fake clock that
 * stands still until a test moves it, so durations match up to float rounding. The allocation test
 * and the threaded test put the real clock back.
 */
#include "XqBase/common/BufferProfiler.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "XqBase/common/Profiler.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

using DSP::BufferProfiler;
using XqCore::Private::ConfigFileImpl;
using XqCore::Private::String;

namespace {

// Fake time in nanoseconds. It is shared by the tests in this process and not reset between them,
// so durations are measured as differences; the one test that needs an absolute time stores it
// here first.
std::atomic<std::int64_t> g_now{0};
std::int64_t FakeClock()
{
    return g_now.load();
}
// Rounds to the nearest nanosecond instead of truncating, so 0.0091 s moves the clock by 9,100,000
// ns even if the product falls a hair below that.
void Advance(double seconds)
{
    g_now += static_cast<std::int64_t>(std::llround(seconds * 1e9));
}

// Own settings hives and a fake clock; `Registry()` builds a registry from the settings as
// they stand.
class ProfilerTest : public ::testing::Test {
protected:
    // The settings member is already built when this runs, so the redirection relies on
    // ConfigFileImpl looking up the hive roots when it is used, not when it is constructed.
    void SetUp() override
    {
        ::setenv("XQ_REGISTRY_USER_ROOT", folder.Join("user").c_str(), 1);
        ::setenv("XQ_REGISTRY_MACHINE_ROOT", folder.Join("machine").c_str(), 1);
        BufferProfiler::SetClockForTesting(&FakeClock);
    }
    void TearDown() override
    {
        BufferProfiler::SetClockForTesting(nullptr);
        ::unsetenv("XQ_REGISTRY_USER_ROOT");
        ::unsetenv("XQ_REGISTRY_MACHINE_ROOT");
    }
    // Call this after writing the settings a test depends on. Profilers keep a link to their
    // registry and leave it when they are destroyed, so the registry must be declared before them.
    std::unique_ptr<Util::Profiler> Registry() { return std::make_unique<Util::Profiler>(settings); }
    // Runs one complete block that appears to last the given time: the clock moves between the
    // begin and the end, so the measured duration is the whole advance.
    static void Block(BufferProfiler& p, std::uint32_t samples, double seconds)
    {
        p.BeginBlock(samples);
        Advance(seconds);
        p.MeasureBlock();
    }

    XqTest::TempFolder folder;
    ConfigFileImpl settings{"SOFTWARE/Korvane"};
};

} // namespace

TEST_F(ProfilerTest, IdleWithoutLoggingOrAlerts)
{
    auto registry = Registry();
    EXPECT_FALSE(registry->LoggingEnabled());
    // With nothing stored, the threshold is 85 percent of the block duration.
    EXPECT_EQ(registry->DropoutThreshold(), 85.0f);
    BufferProfiler p(*registry, "Plugin", {}, 48000.0f);
    EXPECT_FALSE(p.IsActive());
    Block(p, 512, 1.0);
    // The vector starts with a stale entry to show that CopyLog replaces the contents even when
    // there is nothing to copy.
    std::vector<BufferProfiler::Result> log = {{1.0f, 1}};
    EXPECT_TRUE(p.CopyLog(log));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(p.IsDropoutPending());
}

TEST_F(ProfilerTest, DropoutAtTheThresholdOfTheBlockDuration)
{
    ASSERT_TRUE(settings.SetBool("DropoutAlerts", true));
    auto registry = Registry();
    BufferProfiler p(*registry, "Plugin", {}, 48000.0f);
    ASSERT_TRUE(p.IsActive());
    ASSERT_TRUE(p.DropoutLimitSeconds(512));
    // 512 samples at 48 kHz last about 10.667 ms, and 85 percent of that is about 9.067 ms. The
    // blocks of 9.0 ms and 9.1 ms below therefore fall on either side of the limit.
    EXPECT_NEAR(*p.DropoutLimitSeconds(512), 512.0 / 48000.0 * 0.85, 1e-8);
    EXPECT_NEAR(*p.DropoutLimitSeconds(512), 0.00907, 0.000005);

    Block(p, 512, 0.0090);
    EXPECT_FALSE(p.IsDropoutPending());
    Block(p, 512, 0.0091);
    ASSERT_TRUE(p.IsDropoutPending());
    EXPECT_NEAR(*p.GetDropoutSeconds(), 0.0091, 1e-7);
    EXPECT_EQ(p.GetDropoutSamples(), 512u);
    // A second slow block before the announcement records nothing new.
    Block(p, 512, 0.0200);
    EXPECT_NEAR(*p.GetDropoutSeconds(), 0.0091, 1e-7);
    p.ClearDropoutPending();
    // Clearing the pending record lets the next slow block be recorded. For 1024 samples the limit
    // is about 18.1 ms, so 30 ms exceeds it.
    Block(p, 1024, 0.0300);
    EXPECT_NEAR(*p.GetDropoutSeconds(), 0.0300, 1e-7);
    EXPECT_EQ(p.GetDropoutSamples(), 1024u);

    // Announcing: the console stamps the time; switching alerts clears the pending record.
    EXPECT_FALSE(p.GetLastAlertTime());
    // The clock counts nanoseconds and the alert time is in milliseconds: 7,000,000,000 ns gives
    // 7000. Before the first alert the time is empty.
    g_now = 7'000'000'000;
    p.MarkAlertShown();
    EXPECT_EQ(p.GetLastAlertTime(), 7000);
    p.SetAlertsEnabled(false);
    EXPECT_FALSE(p.IsDropoutPending());
    // Logging is off in this test, so without alerts the profiler has nothing left to do and
    // becomes inactive.
    EXPECT_FALSE(p.IsActive());
}

TEST_F(ProfilerTest, LogRulesForZeroSamplesMissingRatesAndSkippedBlocks)
{
    ASSERT_TRUE(settings.SetBool("EnablePerfLogging", true));
    ASSERT_TRUE(settings.SetBool("DropoutAlerts", true));
    auto registry = Registry();
    // Without a sample rate the block duration is unknown, so no limit exists and even a full
    // second is not a dropout. The block is still logged.
    BufferProfiler noRate(*registry, "NoRate");
    Block(noRate, 512, 1.0);
    EXPECT_FALSE(noRate.IsDropoutPending());

    BufferProfiler p(*registry, "Plugin", {}, 48000.0f);
    // Zero samples would give a limit of zero, which any duration would reach; such a block is
    // logged but raises no dropout.
    Block(p, 0, 1.0);
    EXPECT_FALSE(p.IsDropoutPending());
    p.BeginBlock(512);
    Advance(1.0);
    // The argument decides whether a skipped block leaves a trace: false adds no entry, true adds
    // one with -1 seconds and the sample count. Neither counts as a dropout, although a second has
    // passed.
    p.SkipBlock(false);
    p.MeasureBlock();
    p.BeginBlock(256);
    Advance(1.0);
    p.SkipBlock(true);
    p.MeasureBlock();
    EXPECT_FALSE(p.IsDropoutPending());

    std::vector<BufferProfiler::Result> log;
    EXPECT_TRUE(noRate.CopyLog(log));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NEAR(log[0].seconds, 1.0f, 1e-6);
    EXPECT_TRUE(p.CopyLog(log));
    // Three blocks went through p, but the one skipped with false is absent, so entry 1 is the
    // 256-sample block.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].samples, 0u);
    EXPECT_NEAR(log[0].seconds, 1.0f, 1e-6);
    EXPECT_EQ(log[1].seconds, -1.0f);
    EXPECT_EQ(log[1].samples, 256u);
}

TEST_F(ProfilerTest, PausedTimeIsNotCounted)
{
    ASSERT_TRUE(settings.SetBool("EnablePerfLogging", true));
    auto registry = Registry();
    BufferProfiler p(*registry, "Plugin", {}, 48000.0f);
    p.BeginBlock(64);
    Advance(0.001);
    p.PauseTimer();
    Advance(0.5);
    p.ResumeTimer();
    Advance(0.002);
    // Ending a block while the timer is paused is allowed. The result is 1 ms + 2 ms = 3 ms, with
    // both half-second gaps left out.
    p.PauseTimer();
    Advance(0.5);
    p.MeasureBlock();
    p.BeginBlock(64, false); // timer not started: nothing counts until resumed
    Advance(0.5);
    p.ResumeTimer();
    Advance(0.004);
    p.MeasureBlock();
    std::vector<BufferProfiler::Result> log;
    ASSERT_TRUE(p.CopyLog(log));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NEAR(log[0].seconds, 0.003, 1e-7);
    EXPECT_NEAR(log[1].seconds, 0.004, 1e-7);
}

TEST_F(ProfilerTest, LogFillsUpAndClearsAtTheNextBlock)
{
    ASSERT_TRUE(settings.SetBool("EnablePerfLogging", true));
    auto registry = Registry();
    BufferProfiler p(*registry, "Plugin", {}, 48000.0f);
    // The sample count numbers the blocks from 1. The last entry kept equals the capacity, which
    // shows that a full log drops the newest blocks and does not overwrite the oldest.
    for (std::uint32_t i = 0; i < BufferProfiler::kLogCapacity + 5; ++i)
        Block(p, i + 1, 0.0);
    std::vector<BufferProfiler::Result> log;
    // False reports that the log is full; the entries it holds are copied all the same.
    EXPECT_FALSE(p.CopyLog(log));
    ASSERT_EQ(log.size(), BufferProfiler::kLogCapacity);
    EXPECT_EQ(log.back().samples, BufferProfiler::kLogCapacity);

    registry->ClearLogs();
    EXPECT_FALSE(p.CopyLog(log)); // emptied only when the next block ends
    // This block performs the requested clear when it ends and then becomes the first entry of the
    // emptied log.
    Block(p, 77, 0.0);
    EXPECT_TRUE(p.CopyLog(log));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].samples, 77u);
}

TEST_F(ProfilerTest, MeasuringDoesNotAllocate)
{
    ASSERT_TRUE(settings.SetBool("EnablePerfLogging", true));
    ASSERT_TRUE(settings.SetBool("DropoutAlerts", true));
    auto registry = Registry();
    BufferProfiler p(*registry, "Plugin", {}, 48000.0f);
    BufferProfiler::SetClockForTesting(nullptr); // the real clock too
    // Counting starts after the registry and profiler exist, so their own allocations are left out
    // and just the per-block calls are checked.
    XqTest::AllocationCounter counter;
    for (int i = 0; i < 100; ++i) {
        p.BeginBlock(512, 44100.0f);
        p.PauseTimer();
        p.ResumeTimer();
        p.MeasureBlock();
        p.BeginBlock(512, 48000.0f, 1.0f / 48000.0f);
        p.SkipBlock(true);
        p.MeasureBlock();
    }
    EXPECT_EQ(counter.Count(), 0u);
}

TEST_F(ProfilerTest, GlobalSettingsReachUngroupedProfilersOnly)
{
    auto registry = Registry();
    BufferProfiler ungrouped(*registry, "Plugin");
    // The last argument makes this a grouped profiler, which keeps its own threshold and alert
    // switch when the registry's change.
    BufferProfiler grouped(*registry, "Band", 3u, 48000.0f, String("Plugin"));
    EXPECT_TRUE(ungrouped.UsesGlobalSettings());
    EXPECT_FALSE(grouped.UsesGlobalSettings());

    registry->SetDropoutThreshold(85.0f);
    EXPECT_EQ(settings.GetFloat("DropoutThreshold", -1.0f), -1.0f); // unchanged: nothing written
    registry->SetDropoutThreshold(50.0f);
    EXPECT_EQ(settings.GetFloat("DropoutThreshold", -1.0f), 50.0f);
    EXPECT_EQ(ungrouped.GetThreshold(), 50.0f);
    EXPECT_EQ(grouped.GetThreshold(), 85.0f);

    registry->SetDropoutAlertsEnabled(true);
    EXPECT_TRUE(settings.GetBool("DropoutAlerts", false));
    EXPECT_TRUE(ungrouped.AlertsEnabled());
    EXPECT_TRUE(ungrouped.IsActive());
    EXPECT_FALSE(grouped.AlertsEnabled());
    EXPECT_FALSE(grouped.IsActive());

    // A new registry reads what the old one wrote; a non-finite stored threshold is ignored.
    auto second = Registry();
    EXPECT_EQ(second->DropoutThreshold(), 50.0f);
    EXPECT_TRUE(second->DropoutAlertsEnabled());
    // Overwrites the stored 50, so the next registry has no usable value and returns to the
    // default of 85.
    ASSERT_TRUE(settings.SetFloat("DropoutThreshold", std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(Registry()->DropoutThreshold(), 85.0f);
}

TEST_F(ProfilerTest, LoggingSwitchTakesEffectOnlyInANewRegistry)
{
    auto registry = Registry();
    BufferProfiler p(*registry, "Plugin", {}, 48000.0f);
    // The switch is written to the settings, but this registry and its profilers keep the state
    // they were built with.
    registry->SetLoggingEnabled(true);
    EXPECT_TRUE(settings.GetBool("EnablePerfLogging", false));
    EXPECT_FALSE(registry->LoggingEnabled());
    EXPECT_FALSE(p.IsActive());
    auto next = Registry();
    EXPECT_TRUE(next->LoggingEnabled());
    BufferProfiler q(*next, "Plugin", {}, 48000.0f);
    EXPECT_TRUE(q.IsActive());
    // Pausing, unlike the logging switch, acts at once on profilers that already exist.
    next->SetPaused(true);
    EXPECT_FALSE(q.IsActive());
    next->SetPaused(false);
    EXPECT_TRUE(q.IsActive());
}

TEST_F(ProfilerTest, RegistrationAndLookUp)
{
    auto registry = Registry();
    BufferProfiler first(*registry, "Plugin");
    BufferProfiler other(*registry, "EQ");
    {
        BufferProfiler second(*registry, " plugin ");
        EXPECT_EQ(registry->GetProfilerCount(), 3u);
        // Names match without regard to case or surrounding white space. Two profilers match here,
        // and the one registered first wins.
        EXPECT_EQ(registry->FindProfiler("  PLUGIN \t"), &first);
        EXPECT_EQ(registry->GetProfiler(2), &second);
    }
    // Leaving the scope removed the second profiler, and adding a registered one again changes
    // nothing, so the count is 2.
    registry->AddSection(&first); // already registered
    EXPECT_EQ(registry->GetProfilerCount(), 2u);
    EXPECT_EQ(registry->GetProfiler(1), &other);
    EXPECT_EQ(registry->GetProfilerName(1), String("EQ"));
    EXPECT_EQ(registry->GetProfilerName(5), String());
    EXPECT_EQ(registry->GetProfiler(5), nullptr);
    EXPECT_EQ(registry->FindProfiler("nothing"), nullptr);
}

// The UI thread copies the log and steers the profiler while the audio thread measures.
TEST_F(ProfilerTest, ThreadedCopyWhileMeasuring)
{
    BufferProfiler::SetClockForTesting(nullptr);
    ASSERT_TRUE(settings.SetBool("EnablePerfLogging", true));
    auto registry = Registry();
    BufferProfiler p(*registry, "Plugin", {}, 48000.0f);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        // Each block carries its own number as sample count, so the reader can reject an entry
        // whose count was never written.
        for (std::uint32_t i = 1; i <= 30000; ++i) {
            p.BeginBlock(i);
            p.MeasureBlock();
        }
        done = true;
    });
    std::vector<BufferProfiler::Result> log;
    int copies = 0;
    bool valid = true;
    // Goes on for at least five copies, even if the audio thread finishes before the first one.
    while (!done || copies < 5) {
        p.CopyLog(log);
        // A clear may overwrite the front while we copy, but every entry is a whole block.
        for (const auto& entry : log)
            valid = valid && entry.samples >= 1 && entry.samples <= 30000 && entry.seconds >= 0.0f;
        if (++copies % 7 == 0)
            registry->ClearLogs();
        registry->SetDropoutAlertsEnabled(copies % 2 == 0);
        registry->SetDropoutThreshold(copies % 3 ? 85.0f : 50.0f);
    }
    // The thread uses p and done by reference, so it must end before they go out of scope.
    audio.join();
    EXPECT_TRUE(valid);
    EXPECT_LE(log.size(), BufferProfiler::kLogCapacity);
}
