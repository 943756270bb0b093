/*
 * Checks the clocks, the stopwatch, the running statistics, the timing log and the processor
 * speed. Time checks set lower bounds from short sleeps and no upper ones, so a busy machine does
 * not fail them. Exact values are compared where the input is fixed.
 */
#include "XqBase/Util/Timing.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace TimingTests {

namespace {

TEST(Timing, ClocksAreMonotonicAnd64Bit)
{
    const double seconds = Util::GetTimeSeconds();
    const std::uint64_t ms = Util::GetTickCountMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    EXPECT_GT(Util::GetTimeSeconds(), seconds);
    EXPECT_GE(Util::GetTickCountMs(), ms + 3);
    // A 32 bit count of milliseconds would wrap after about 49.7 days.
    static_assert(sizeof(Util::GetTickCountMs()) == 8);
}

TEST(Timing, StopwatchKeepsTheFirstStartAndUsesTheCache)
{
    Util::Stopwatch watch;
    // Stopping a watch that was not started gives zero.
    EXPECT_EQ(watch.Stop(), 0.0);
    watch.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    watch.Start(); // does not move the start
    const double elapsed = watch.Stop();
    // The sleep lies between the two starts, so a second start that moved the first would leave
    // almost nothing here.
    EXPECT_GE(elapsed, 0.002);
    EXPECT_FALSE(watch.IsRunning());

    double frequency = 0.0;
    double reciprocal = 0.0;
    watch.Start();
    // Both values are zero on entry, so the call has to fill them.
    watch.Stop(&frequency, &reciprocal);
    EXPECT_EQ(frequency, Util::Stopwatch::Frequency());
    EXPECT_EQ(reciprocal, 1.0 / frequency);
    // A cached reciprocal for the same frequency is used as it stands.
    reciprocal = 0.0;
    watch.Start();
    // The frequency still matches, so the false reciprocal of 0 is used and makes the elapsed time
    // 0; a fresh calculation would not.
    EXPECT_EQ(watch.Stop(&frequency, &reciprocal), 0.0);
}

TEST(Timing, StatisticsLinesAndMessage)
{
    Util::TimingStatistics statistics;
    EXPECT_EQ(statistics.Record(10.0f).StdString(), "10.000  mean = 10.0000  max = 10.0000  sum = 10.000\n");
    EXPECT_EQ(statistics.Record(20.0f).StdString(), "20.000  mean = 15.0000  max = 20.0000  sum = 30.000\n");
    // The mean is 35 / 3, and the maximum stays at 20 from the line before.
    EXPECT_EQ(statistics.Record(5.0f).StdString(), "5.000  mean = 11.6667  max = 20.0000  sum = 35.000\n");
    EXPECT_EQ(Util::TimingStatistics::Message(12.34f).StdString(), "Time elapsed: 12.3 ms");
}

TEST(Timing, ReportTruncatesTheLogOnceAndAppendsAfterwards)
{
    XqTest::TempFolder folder;
    const std::string path = folder.Join("timing.log");
    {
        std::ofstream old(path);
        // If this line survived, it would fail the scan below and make the count 4.
        old << "stale line\n";
    }
    for (int i = 0; i < 3; ++i) {
        Util::StartTiming(false);
        Util::ReportTiming(false, path.c_str());
    }
    std::ifstream in(path);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        float elapsed = -1, mean = -1, max = -1, sum = -1;
        EXPECT_EQ(std::sscanf(line.c_str(), "%f  mean = %f  max = %f  sum = %f", &elapsed, &mean, &max, &sum),
                  4)
            << line;
        EXPECT_GE(elapsed, 0.0f);
        // The time is printed to three decimals and the maximum to four, so they agree to 0.0006.
        EXPECT_GE(max, elapsed - 0.0006f);
        ++lines;
    }
    EXPECT_EQ(lines, 3);
    Util::ReportTiming(false, (folder.Path() + "/missing/dir/log").c_str()); // cannot open: no crash
}

TEST(Timing, CpuSpeedIsHertzOrZero)
{
    const double hertz = Util::GetCpuSpeedMHz();
    EXPECT_GE(hertz, 0.0);
    if (hertz > 0.0) {
        // A whole number of millions above 100 million. A reading in megahertz, such as 3000,
        // would fail both checks; 0 is accepted as an answer.
        EXPECT_EQ(std::fmod(hertz, 1000000.0), 0.0);
        EXPECT_GT(hertz, 1e8);
    }
}

} // namespace

} // namespace TimingTests
