/*
 * Drives the perf console command against a real profiler registry and checks what a user would
 * see: the message boxes recorded by a headless platform and the text left on the clipboard. Tests
 * build a registry over a settings key, register buffer profilers in it, feed them blocks, run
 * command lines and then take the recorded boxes, which also empties the record for the next step.
 * Elapsed times mostly come from an injected global clock, so the expected figures are exact.
 * Later tests cover the dropout check, called directly, from a canvas timer and while an audio
 * thread is measuring.
 */
#include "XqBase/common/BufferProfiler.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "XqBase/common/Profiler.h"
#include "canvas/native/MessageBox.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "controller/Clipboard.h"
#include "tools/testsupport/IsolatedRegistry.h"
#include "tools/testsupport/Python.h"

#include "console/PerfCommand.h"
#include "console/tests/ConsoleFixture.h"
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

namespace PerfCommandTests {

namespace {

using ConsoleTest::Console;
using DSP::BufferProfiler;
using XqCore::Private::ConfigFileImpl;
using XqCore::Private::String;
namespace Style = UI::Native::MessageBoxStyle;

// 64 << 20 is 67,108,864; it is passed as the limit of each clipboard read, so a copied log has to
// stay below it to be compared whole.
constexpr std::uint32_t kClipboardLimit = 64u << 20;

// The clock the profilers read while a test sets it, in nanoseconds.
std::atomic<std::int64_t> g_now{0};
// The clock is installed as a plain function pointer with no context argument, which is why the
// time it returns lives in a global.
std::int64_t TestClock()
{
    return g_now.load();
}
// Installs the test clock for its own lifetime and passes null on destruction. It does not reset
// g_now, so a test must set the time before it relies on it. Time stands still between calls of
// SetMilliseconds.
struct InjectedClock {
    InjectedClock() { BufferProfiler::SetClockForTesting(&TestClock); }
    ~InjectedClock() { BufferProfiler::SetClockForTesting(nullptr); }
    // Milliseconds become whole nanoseconds: 2.5 is stored as 2,500,000, and any fraction of a
    // nanosecond is cut off.
    void SetMilliseconds(double ms) { g_now.store(static_cast<std::int64_t>(ms * 1e6)); }
};

// One block of `samples` that the injected clock says took `ms`.
void MeasuredBlock(BufferProfiler& p, InjectedClock& clock, std::uint32_t samples, double ms, double at = 0.0)
{
    // With the default start every block begins at 0 again, so the clock runs backwards between
    // blocks. That does no harm to the log, where just the difference within a block counts.
    clock.SetMilliseconds(at);
    p.BeginBlock(samples);
    // The clock stays at the end of the block: a start of 104990 and a length of 9 leave it at
    // 104999. Tests that care about the time of an announcement set it again afterwards.
    clock.SetMilliseconds(at + ms);
    p.MeasureBlock();
}

// A recorded message box cut down to what the tests compare; icon holds just the icon bits of the
// style.
struct Box {
    std::string caption, text;
    std::uint32_t icon;
};

// Fixture for the tests that call the command directly. It keeps the platform that records the
// boxes, the owner they must carry and the settings key shared by settings() and Registry().
class PerfThreaded : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform = ConsoleTest::InstallHeadlessPlatform();
        // Each test keeps its settings in a key of its own.
        settingsKey = std::string("SOFTWARE/PerfTest/") +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    void TearDown() override
    {
        // A fresh platform drops whatever boxes or answerer the test left behind, so nothing
        // reaches the next test.
        UI::Native::SetPlatformSupport(std::make_unique<UI::Native::PlatformSupportFactoryHeadless>());
    }
    // Each call opens the same key through a new object, so a test reads back what a command
    // stored and not the state of the registry under test.
    ConfigFileImpl settings() const { return ConfigFileImpl(String(settingsKey)); }
    // A registry as the library creates it, with logging as stored.
    std::unique_ptr<Util::Profiler> Registry(bool logging)
    {
        // The setting has to be written before the registry is built: logging is fixed at
        // construction, and a later change of the stored value does not reach an existing
        // registry.
        settings().SetBool(String("EnablePerfLogging"), logging);
        return std::make_unique<Util::Profiler>(settings());
    }
    void Run(Util::Profiler& registry, const char* line)
    {
        ConsoleCommand::PerfCommand(owner, registry, String(line));
    }
    // Takes the recorded boxes, so a second call returns just those shown since. Tests also call
    // it for that effect alone, to drop boxes they don't check.
    std::vector<Box> Boxes()
    {
        std::vector<Box> out;
        for (const auto& b : platform->TakeMessageBoxes()) {
            // Checked here for every box, so no test has to ask whether a command passed its owner
            // on.
            EXPECT_EQ(b.owner, owner);
            // The mask 0xF0 keeps the icon and drops the button bits, so the result compares
            // directly with the Style::Icon values.
            out.push_back({b.caption, b.text, b.style & 0xF0u});
        }
        return out;
    }
    // Joins caption and text with a bar so that one comparison covers both. The size check does
    // not stop the function, so an empty list needs its own branch: back() on it would be
    // undefined.
    std::string OnlyBox()
    {
        const auto boxes = Boxes();
        EXPECT_EQ(boxes.size(), 1u);
        return boxes.empty() ? std::string() : boxes.back().caption + "|" + boxes.back().text;
    }
    std::string Clipboard() { return Util::GetClipboardText(nullptr, kClipboardLimit).StdString(); }

    UI::Native::PlatformSupportFactoryHeadless* platform = nullptr;
    // An arbitrary non-null value that the tests only compare and never dereference.
    void* const owner = reinterpret_cast<void*>(0x5150);
    std::string settingsKey;
};

// Caption and text in the form OnlyBox returns. The text has bars of its own, which is harmless
// because the whole string is compared and never split.
const char* kUsage =
    "Perf Usage|Korvane inline profiler supported commands\n\n"
    "perf status | Shows inline profiler status\n"
    "perf log <0 or 1>| Enables or disables full data dumps to the clipboard (requires "
    "reinstantiation)\n"
    "perf pause <0 or 1>| Pauses or unpauses profiler logging\n"
    "perf clearlog | Clears logged data from memory\n"
    "perf threshold <new threshold percent> | Sets dropout threshold\n"
    "perf showalerts <0 or 1>| Enables or disables dropout alerts\n"
    "perf list | Shows a list of all registered profilers\n"
    "perf copylog <profiler name or group index>| Copies the full data log for a profiler or "
    "profiler group to the clipboard";

std::string Status(const char* logging, const char* threshold, const char* alerts)
{
    return std::string("Perf Usage|Performance logging: ") + logging + "\nDropout threshold: " + threshold +
           "%\nDropout alerts: " + alerts;
}

// Runs one registry through the subcommands in sequence. The steps build on each other: a
// threshold or alert state set by one line is part of the status expected after the next.
TEST_F(PerfThreaded, SubCommandsSwitchTheRegistryAndShowTheirBoxes)
{
    auto registry = Registry(false);
    for (const char* line : {"perf", "perf status", "perf list", "perf copylog Plugin", "PERF threshold 3"}) {
        Run(*registry, line);
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u) << line;
        EXPECT_EQ(boxes[0].caption, "No Profilers Available");
        EXPECT_EQ(boxes[0].icon, Style::IconHand);
    }
    // With no profiler registered even a well-formed threshold command is refused, so the default
    // of 85 must survive the \"PERF threshold 3\" above.
    EXPECT_EQ(registry->DropoutThreshold(), 85.0f);

    // The arguments after the registry are name, group index, sampling rate and parent name; a
    // null group makes the profiler global.
    BufferProfiler plugin(*registry, String("Plugin"), std::nullopt, 48000.0f);
    // A missing subcommand, an unknown one and a surplus argument all lead to the usage box.
    for (const char* line : {"perf", "perf   ", "perf enablelogging", "perf status now"}) {
        Run(*registry, line);
        EXPECT_EQ(OnlyBox(), kUsage) << line;
    }
    // The first word must be exactly perf. Other lines are ignored without a box, which leaves
    // them free for other commands.
    for (const char* line : {"", "per", "status", "xperf status"})
        Run(*registry, line);
    EXPECT_TRUE(Boxes().empty());

    Run(*registry, "perf STATUS");
    const auto status = Boxes();
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].caption + "|" + status[0].text, Status("off", "85", "off"));
    EXPECT_EQ(status[0].icon, Style::IconAsterisk);

    const String reinstantiate(
        "Reinstantiation Required|You must reinstantiate for logging enable/disable to take "
        "effect.");
    // With the value deleted, the read below returns its fallback of -7, which proves that \"perf
    // logging\" shows the box but stores nothing.
    settings().DeleteValue(String("EnablePerfLogging"));
    Run(*registry, "perf logging");
    EXPECT_EQ(OnlyBox(), reinstantiate.StdString());
    EXPECT_EQ(settings().GetInt(String("EnablePerfLogging"), -7), -7);
    Run(*registry, "perf log 1");
    EXPECT_EQ(OnlyBox(), reinstantiate.StdString());
    EXPECT_TRUE(settings().GetBool(String("EnablePerfLogging"), false));
    Run(*registry, "perf pause 1"); // logging is still off in this registry
    // \"off\" wins over \"paused\" in the status: the stored setting is now on, but this registry
    // was built with logging off.
    EXPECT_EQ(OnlyBox(), Status("off", "85", "off"));
    EXPECT_FALSE(plugin.IsActive());
    Run(*registry, "perf pause 0");
    // Drops the status box of the unpause, since OnlyBox in the loop below expects exactly one.
    Boxes();

    // One command line, the whole percent its status box shows and the exact value that must be
    // kept.
    struct ThresholdCase {
        const char* line;
        const char* shown;
        float stored;
    };
    // The order matters. The first line sets 92.4; the next four are refused (a percent sign, nan,
    // inf, no number) and must leave it alone; the last shows that extra spaces are accepted.
    const ThresholdCase thresholds[] = {
        {"perf threshold 92.4", "92", 92.4f}, {"perf threshold 90%", "92", 92.4f},
        {"perf threshold nan", "92", 92.4f},  {"perf threshold inf", "92", 92.4f},
        {"perf threshold", "92", 92.4f},      {"perf threshold  70 ", "70", 70.0f},
    };
    for (const auto& c : thresholds) {
        SCOPED_TRACE(c.line);
        Run(*registry, c.line);
        EXPECT_EQ(OnlyBox(), Status("off", c.shown, "off"));
        // An accepted threshold must arrive in three places: the registry, the profiler that
        // already exists and the stored settings. The fallback of -1 would expose a value that was
        // never written.
        EXPECT_EQ(registry->DropoutThreshold(), c.stored);
        EXPECT_EQ(plugin.GetThreshold(), c.stored);
        EXPECT_EQ(settings().GetFloat(String("DropoutThreshold"), -1.0f), c.stored);
    }

    Run(*registry, "perf showalerts 1");
    EXPECT_EQ(OnlyBox(), Status("off", "70", "on"));
    EXPECT_TRUE(plugin.AlertsEnabled());
    EXPECT_TRUE(plugin.IsActive()); // alerts keep it measuring with logging off
    EXPECT_TRUE(settings().GetBool(String("DropoutAlerts"), false));
    // An argument that is not a number changes nothing, but the current status is still shown.
    Run(*registry, "perf showalerts no");
    EXPECT_EQ(OnlyBox(), Status("off", "70", "on"));

    Run(*registry, "perf clearlog");
    const auto cleared = Boxes();
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cleared[0].caption + "|" + cleared[0].text, "Logs Cleared|Logged data has been cleared.");
    EXPECT_EQ(cleared[0].icon, Style::IconAsterisk);
}

// The counterpart with logging on, where pausing does change the status and stops the profiler,
// since no alerts are on to keep it measuring.
TEST_F(PerfThreaded, PausedAndOnAsTheStatusSaysWithLoggingOn)
{
    auto registry = Registry(true);
    BufferProfiler plugin(*registry, String("Plugin"));
    EXPECT_TRUE(plugin.IsActive());
    Run(*registry, "perf pause 1");
    EXPECT_EQ(OnlyBox(), Status("paused", "85", "off"));
    EXPECT_FALSE(plugin.IsActive());
    // A signed zero is accepted as 0.
    Run(*registry, "perf pause +0");
    EXPECT_EQ(OnlyBox(), Status("on", "85", "off"));
    EXPECT_TRUE(plugin.IsActive());
}

// Group 2 takes its parent from its first member, Band A. Band B agrees; Band C names another
// parent and Band D names none, so both get the warning. The two profilers called Plugin don't
// clash, as one is global and the other is in group 0.
TEST_F(PerfThreaded, ListGroupsProfilersAndWarnsOfInconsistentParents)
{
    auto registry = Registry(false);
    BufferProfiler global(*registry, String("Plugin"));
    BufferProfiler grouped(*registry, String("Plugin"), 0u);
    BufferProfiler a(*registry, String("Band A"), 2u, std::nullopt, String("Plugin"));
    BufferProfiler b(*registry, String("Band B"), 2u, std::nullopt, String("Plugin"));
    BufferProfiler c(*registry, String("Band C"), 2u, std::nullopt, String("Other"));
    BufferProfiler d(*registry, String("Band D"), 2u);
    // Registered last, yet listed on the first line: global profilers come before the groups, in
    // order of registration.
    BufferProfiler second(*registry, String("Meter"));
    Run(*registry, "perf list");
    EXPECT_EQ(OnlyBox(),
              "Profiler List|These are all of the registered profilers.\n"
              "\nGlobal: Plugin, Meter"
              "\nGroup 0: Plugin"
              "\nGroup 2 (parent Plugin): Band A, Band B, Band C warning! inconsistent parent within "
              "group!, Band D warning! inconsistent parent within group!");
}

// ---- copylog ----

TEST_F(PerfThreaded, CopyOfOneProfilerWithAndWithoutARate)
{
    InjectedClock clock;
    auto registry = Registry(true);
    BufferProfiler plugin(*registry, String("Plugin"), std::nullopt, 48000.0f);
    BufferProfiler bare(*registry, String("Bare"));
    // 512 samples at 48000 Hz last 10.67 ms, so 2.5 ms of work is 23.4 % CPU. The other profiler
    // has no rate, so its copy lacks the buffer time and CPU columns.
    MeasuredBlock(plugin, clock, 512, 2.5);
    MeasuredBlock(bare, clock, 64, 1.0);
    // A block that was not measured: every cell of its row is empty.
    bare.BeginBlock(128);
    bare.SkipBlock(true);
    bare.MeasureBlock();

    // The name is matched without regard to case or surrounding spaces, and the box shows it as
    // registered.
    Run(*registry, "perf copylog  PLUGIN ");
    EXPECT_EQ(OnlyBox(), "Performance Logged|Profiler Plugin results are on the clipboard.");
    EXPECT_EQ(Clipboard(), "Profiler Plugin\nSampling rate 48000 Hz\n\n"
                           "Samples\tElapsed (ms)\tBuffer Time (ms)\t% CPU\n512\t2.50\t10.67\t23.4\n");
    Run(*registry, "perf copylog bare");
    OnlyBox();
    EXPECT_EQ(Clipboard(), "Profiler Bare\n\nSamples\tElapsed (ms)\n64\t1.00\n\t\n");

    // A marker on the clipboard: if a refused copy wrote anything at all, the last check of this
    // test would not find it.
    Util::SetClipboardText(nullptr, String("kept"));
    // \"7\" reads as a group index but no such group exists, and \"plug\" shows that the start of
    // a name is not enough.
    const std::pair<const char*, const char*> refusals[] = {
        {"perf copylog", "No Profiler Given|You must give a profiler name or index to copy results"},
        {"perf copylog   ", "No Profiler Given|You must give a profiler name or index to copy results"},
        {"perf copylog 7", "Profiler Not Found|'7' is not a valid profiler name or group index."},
        {"perf copylog plug", "Profiler Not Found|'plug' is not a valid profiler name or group index."},
    };
    for (const auto& [line, box] : refusals) {
        Run(*registry, line);
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u) << line;
        EXPECT_EQ(boxes[0].caption + "|" + boxes[0].text, box);
        EXPECT_EQ(boxes[0].icon, Style::IconHand);
    }
    EXPECT_EQ(Clipboard(), "kept");
}

// An empty log gives a different explanation for logging off, on and paused, for a single profiler
// and for a group. The second half fills a log past its capacity and then clears it.
TEST_F(PerfThreaded, EmptyLogsSayWhyAndAFullLogWarnsAndExportsEveryRow)
{
    {
        auto off = Registry(false);
        BufferProfiler p(*off, String("Plugin"), std::nullopt, 48000.0f);
        BufferProfiler g(*off, String("G"), 3u);
        Run(*off, "perf copylog plugin");
        EXPECT_EQ(OnlyBox(),
                  "Performance Logged|Profiler Plugin has no results to report. You must enable logging "
                  "with 'perf log 1' and reinstantiate.");
        Run(*off, "perf copylog 3");
        EXPECT_EQ(OnlyBox(),
                  "Performance Logged|None of the profilers in group 3 (or its parent, if any) have results "
                  "to report. You must enable logging with 'perf log 1' and reinstantiate.");
    }
    // Writes the same settings key as the registry in the block above, this time with logging on.
    auto on = Registry(true);
    BufferProfiler p(*on, String("Plugin"), std::nullopt, 48000.0f);
    BufferProfiler g(*on, String("G"), 3u);
    Run(*on, "perf copylog plugin");
    EXPECT_EQ(OnlyBox(),
              "No Events|Profiler Plugin has no results to report. Logging is enabled, so the DSP must not "
              "have processed any buffers yet.");
    Run(*on, "perf copylog 3");
    EXPECT_EQ(OnlyBox(),
              "No Events|None of the profilers in group 3 (or its parent, if any) have results to report. "
              "Logging is enabled, so the DSP must not have processed any buffers yet.");
    on->SetPaused(true);
    Run(*on, "perf copylog plugin");
    EXPECT_EQ(OnlyBox(),
              "No Events|Profiler Plugin has no results to report. Logging is enabled but paused. You "
              "must unpause logging with 'perf pause 0'.");
    Run(*on, "perf copylog 3");
    EXPECT_EQ(OnlyBox(),
              "No Events|None of the profilers in group 3 (or its parent, if any) have results to report. "
              "Logging is enabled but paused. You must unpause logging with 'perf pause 0'.");
    // Has to come before the blocks below: a paused profiler without alerts does not measure, and
    // the log would stay empty.
    on->SetPaused(false);

    InjectedClock clock;
    // Five blocks more than fit. A full log keeps its oldest rows and drops the new ones, which is
    // why the warning says the results are not the most recent.
    for (std::uint32_t i = 0; i < BufferProfiler::kLogCapacity + 5; ++i)
        MeasuredBlock(p, clock, 256, 1.0);
    Run(*on, "perf copylog plugin");
    const auto boxes = Boxes();
    // The overflow warning comes first and the copy still goes ahead, so the result box follows
    // it.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(
        boxes[0].caption + "|" + boxes[0].text,
        "Overflow warning|Warning! Overflow has occurred, so these results are not the most recent. You can "
        "use perf clearlog to manually clear the log just before events of interest.");
    EXPECT_EQ(boxes[0].icon, Style::IconExclamation);
    EXPECT_EQ(boxes[1].caption, "Performance Logged");
    const std::string text = Clipboard();
    // Four line ends belong to the heading: the name, the rate, the blank line and the column
    // titles. The rest is one per logged row.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
              4 + static_cast<long>(BufferProfiler::kLogCapacity));

    // A clear request empties the log at the end of the next measured block.
    Run(*on, "perf clearlog");
    Boxes();
    // The block that carries out the clear stays in the log as its first row: 128 samples are 2.67
    // ms, so 1 ms is 37.5 %.
    MeasuredBlock(p, clock, 128, 1.0);
    Run(*on, "perf copylog plugin");
    // A single box means that clearing also ended the overflow state.
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Clipboard(), "Profiler Plugin\nSampling rate 48000 Hz\n\n"
                           "Samples\tElapsed (ms)\tBuffer Time (ms)\t% CPU\n128\t1.00\t2.67\t37.5\n");
}

// 441 samples at 44100 Hz are 10 ms, so 5 ms reads as 50.0 %. Each member takes two columns with
// an empty one between members. B has one row less than A, and its cells in the last line stay
// blank so that the columns keep their places.
TEST_F(PerfThreaded, GroupWithoutParentHasItsNameRowAndBlankSeparators)
{
    InjectedClock clock;
    auto registry = Registry(true);
    BufferProfiler a(*registry, String("A"), 0u, 44100.0f);
    BufferProfiler b(*registry, String("B"), 0u, 44100.0f);
    MeasuredBlock(a, clock, 441, 5.0);
    MeasuredBlock(a, clock, 441, 2.5);
    MeasuredBlock(b, clock, 441, 1.0);
    Run(*registry, "perf copylog 0");
    EXPECT_EQ(OnlyBox(), "Performance Logged|Profiler group 0 results are on the clipboard.");
    EXPECT_EQ(Clipboard(), "Profiler group 0: A, B\nSampling rate 44100 Hz\n\n"
                           "A\t\t\tB\t\n"
                           "Elapsed (ms)\t% CPU\t\tElapsed (ms)\t% CPU\n"
                           "5.00\t50.0\t\t1.00\t10.0\n"
                           "2.50\t25.0\t\t\t\n");
}

// The members' shares against the parent's buffer time of the same row, computed in float32.
const char* kGroupOracle = R"(
import sys, numpy as np
f = np.float32
rate = f(sys.argv[1]); period = f(f(1) / rate)
parent = [(int(s), f(float.fromhex(e))) for s, e in (x.split(':') for x in sys.argv[2].split(','))]
members = [[(int(s), f(float.fromhex(e))) for s, e in (x.split(':') for x in m.split(','))] for m in sys.argv[3:]]
rows = max(len(parent), *(len(m) for m in members))
def ms(e): return f(e * f(1000))
def buf(s): return f(f(f(s) * period) * f(1000))
out = []
for k in range(rows):
    cells = []
    if k < len(parent):
        s, e = parent[k]
        cells += [str(s), '%.2f' % buf(s), '%.2f' % ms(e), '%.1f' % f(f(ms(e) / buf(s)) * f(100))]
    else:
        cells += ['', '', '', '']
    cells.append('')
    for i, m in enumerate(members):
        if k < len(m) and k < len(parent):
            e = m[k][1]
            cells += ['%.2f' % ms(e), '%.1f' % f(f(ms(e) / buf(parent[k][0])) * f(100))]
        else:
            cells += ['', '']
        if i + 1 < len(members):
            cells.append('')
    out.append('\t'.join(cells))
print('\n'.join(out))
)";

// Hexadecimal notation carries every bit of the float, and Python's float.fromhex reads it back
// exactly. A rounded decimal could shift the last printed digit of a share.
std::string Hex(float v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%a", static_cast<double>(v));
    return buffer;
}

// Writes a log as samples:seconds pairs joined by commas, the form the Python script splits. The
// log must hold at least one row, because the script can't parse an empty argument.
std::string Log(const BufferProfiler& p)
{
    std::vector<BufferProfiler::Result> results;
    p.CopyLog(results);
    std::string text;
    for (const auto& r : results)
        text += (text.empty() ? "" : ",") + std::to_string(r.samples) + ":" + Hex(r.seconds);
    return text;
}

// The expected rows are recomputed in Python from the values the profilers really logged, so
// rounding in the clock or in the conversion to seconds can't cause a mismatch.
TEST_F(PerfThreaded, GroupWithAParentTakesItsBufferTimeAsReference)
{
    InjectedClock clock;
    auto registry = Registry(true);
    BufferProfiler parent(*registry, String("Plugin"), std::nullopt, 48000.0f);
    // The parent is named in another case; the parent's log is longer than one member's.
    BufferProfiler eq(*registry, String("EQ"), 1u, 48000.0f, String("  PLUGIN"));
    BufferProfiler meter(*registry, String("Meter"), 1u, 48000.0f, String("plugin"));
    // Block sizes differ so that a wrong reference shows up. In the first row 512 samples are
    // 10.67 ms and EQ's 1.1 ms is 10.3 %; taken against EQ's own 256 samples it would be 20.6 %.
    const std::uint32_t sizes[] = {512, 1024, 37, 4096};
    const double parentMs[] = {3.0, 7.25, 0.3, 60.0}, eqMs[] = {1.1, 2.9, 0.01, 20.0}, meterMs[] = {0.4, 1.3};
    for (int i = 0; i < 4; ++i) {
        MeasuredBlock(parent, clock, sizes[i], parentMs[i]);
        MeasuredBlock(eq, clock, sizes[i] / 2, eqMs[i]); // its own counts do not matter
        // Meter stops after two blocks, so its cells in the last two rows must be blank.
        if (i < 2)
            MeasuredBlock(meter, clock, 1, meterMs[i]);
    }
    Run(*registry, "perf copylog 1");
    EXPECT_EQ(OnlyBox(), "Performance Logged|Profiler group 1 results are on the clipboard.");
    // The script expects the rate, then the parent's log, then the members' logs in the order of
    // their columns.
    const auto oracle = XqTest::RunPython(kGroupOracle, {"48000", Log(parent), Log(eq), Log(meter)});
    ASSERT_EQ(oracle.exitCode, 0) << oracle.err;
    // The headings are spelled out here; the script supplies the data rows and the final line end.
    EXPECT_EQ(Clipboard(),
              "Profiler group 1: EQ, Meter\nParent profiler: Plugin\nSampling rate 48000 Hz\n\n"
              "Plugin\t\t\t\t\tEQ\t\t\tMeter\t\n"
              "Samples\tBuffer Time (ms)\tElapsed (ms)\t% CPU\t\tElapsed (ms)\t% CPU\t\tElapsed (ms)\t% "
              "CPU\n" +
                  oracle.out);
}

// Nothing is measured here, yet the boxes speak of parents and rates: those checks come before the
// one for empty logs.
TEST_F(PerfThreaded, GroupsWithAMissingParentOrMixedRatesCopyNothing)
{
    auto registry = Registry(true);
    BufferProfiler orphan(*registry, String("Orphan"), 4u, 48000.0f, String("Nobody"));
    BufferProfiler x(*registry, String("X"), 5u, 48000.0f);
    BufferProfiler y(*registry, String("Y"), 5u, 44100.0f);
    BufferProfiler z(*registry, String("Z"), 6u, 48000.0f, String("Rateless"));
    // Registered after Z, which names it as parent, so the parent is not settled when Z is built.
    // Having no rate counts as differing from Z's 48000.
    BufferProfiler rateless(*registry, String("Rateless"));
    Util::SetClipboardText(nullptr, String("kept"));
    Run(*registry, "perf copylog 4");
    EXPECT_EQ(OnlyBox(),
              "Parent Not Found|Profiler 'Orphan' gave 'Nobody' as a parent, but 'Nobody' cannot be "
              "found.");
    const std::string multiRate =
        "Multi-rate profiling|The profilers in the group (including the parent, if any) "
        "don't have a consistent sampling rate. This is currently unsupported.";
    Run(*registry, "perf copylog 5");
    EXPECT_EQ(OnlyBox(), multiRate);
    Run(*registry, "perf copylog 6");
    EXPECT_EQ(OnlyBox(), multiRate);
    EXPECT_EQ(Clipboard(), "kept");
}

// ---- dropout alerts ----

TEST_F(PerfThreaded, ASlowBlockOnAProcessingThreadRaisesADropoutAndASecondOneSoonDisablesItsAlerts)
{
    // Logging is off, so the alerts alone keep the profiler measuring. They are switched on before
    // the profiler is built, which must pick them up from the registry.
    auto registry = Registry(false);
    registry->SetDropoutAlertsEnabled(true);
    BufferProfiler plugin(*registry, String("Plugin"), std::nullopt, 48000.0f);
    ASSERT_TRUE(plugin.AlertsEnabled());
    // Uses the real clock, as no test clock is installed yet. Sleeping at least 5 ms in a block of
    // 1.33 ms gives 375 % or more, far above the threshold of 85.
    std::thread processing([&] {
        plugin.BeginBlock(64); // 1.33 ms of audio
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        plugin.MeasureBlock();
    });
    processing.join();
    ASSERT_TRUE(plugin.IsDropoutPending());
    // Read before the alert is shown, because showing it clears the pending dropout.
    const double seconds = *plugin.GetDropoutSeconds();
    char elapsed[64];
    std::snprintf(elapsed, sizeof elapsed, "%.17g", seconds);
    // The sleep never lasts exactly 5 ms, so the expected text is computed from the measured time.
    // The share is worked out in float32, while the elapsed time is printed from the double.
    const auto expected = XqTest::RunPython(
        "import sys, numpy as np\nf = np.float32\ne = float(sys.argv[1])\nb = f(f(64) / f(48000))\n"
        "print(\"Profiler 'Plugin' detected CPU usage %.1f%%. 64 samples took %.2f ms, 100%% CPU = %.2f ms @ "
        "48000 "
        "Hz\" % (f(f(f(e) / b) * f(100)), e * 1000, f(b * f(1000))), end='')",
        {elapsed});
    ASSERT_EQ(expected.exitCode, 0) << expected.err;

    InjectedClock clock;
    // The time of the first announcement; the 5000 ms window below counts from here.
    clock.SetMilliseconds(100000.0);
    ConsoleCommand::ShowPendingDropoutAlerts(owner, *registry);
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Dropout Detected");
    EXPECT_EQ(boxes[0].text, expected.out);
    EXPECT_EQ(boxes[0].icon, Style::IconExclamation);
    // Showing the box settles the dropout, so an immediate second check must stay silent.
    EXPECT_FALSE(plugin.IsDropoutPending());
    ConsoleCommand::ShowPendingDropoutAlerts(owner, *registry);
    EXPECT_TRUE(Boxes().empty());

    // Another dropout, announced 4999 ms after the first.
    MeasuredBlock(plugin, clock, 480, 9.0, 104990.0);
    clock.SetMilliseconds(104999.0);
    ConsoleCommand::ShowPendingDropoutAlerts(owner, *registry);
    boxes = Boxes();
    // 9 ms of a 10 ms block is 90 %, over the threshold. It is announced 4999 ms after the first,
    // just inside the window, so the usual box is followed by the one about disabling.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text,
              "Profiler 'Plugin' detected CPU usage 90.0%. 480 samples took 9.00 ms, 100% CPU = 10.00 "
              "ms @ 48000 Hz");
    EXPECT_EQ(boxes[1].caption + "|" + boxes[1].text,
              "Auto-disabling Dropout Alert|This dropout has occurred twice within 5000 ms, so it's being "
              "disabled. "
              "You can re-enable all alerts with the 'perf showalerts 1' command.");
    // Only this profiler's alerts go off. The registry's switch and the stored setting stay on, so
    // other profilers keep reporting.
    EXPECT_FALSE(plugin.AlertsEnabled());
    EXPECT_FALSE(plugin.IsActive());
    EXPECT_TRUE(registry->DropoutAlertsEnabled());
    EXPECT_TRUE(settings().GetBool(String("DropoutAlerts"), false));

    // Off: its blocks are neither measured nor reported, until the alerts are switched back on.
    MeasuredBlock(plugin, clock, 480, 20.0, 106000.0);
    ConsoleCommand::ShowPendingDropoutAlerts(owner, *registry);
    EXPECT_TRUE(Boxes().empty());
    // The registry's switch was on all along, but the command must still reach the profiler that
    // was disabled by itself.
    Run(*registry, "perf showalerts 1");
    Boxes();
    EXPECT_TRUE(plugin.AlertsEnabled());
    // 5000 ms or more after the last announcement: no auto-disable.
    MeasuredBlock(plugin, clock, 480, 20.0, 109999.0);
    // Sets the clock back from 110019, the end of the block. 110000 is 5001 ms after the
    // announcement at 104999, just outside the window.
    clock.SetMilliseconds(110000.0);
    ConsoleCommand::ShowPendingDropoutAlerts(owner, *registry);
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(plugin.AlertsEnabled());
}

// Logging is on here because a grouped profiler has no alerts to keep it measuring. Its 5 ms in a
// 1 ms block is recorded as a dropout, but the check must neither show nor clear it.
TEST_F(PerfThreaded, APendingDropoutOfAProfilerWithoutAlertsStaysPending)
{
    InjectedClock clock;
    auto registry = Registry(true);
    registry->SetDropoutAlertsEnabled(true);
    BufferProfiler grouped(*registry, String("Band"), 0u, 48000.0f); // grouped: alerts stay off
    MeasuredBlock(grouped, clock, 48, 5.0);
    ASSERT_TRUE(grouped.IsDropoutPending());
    ConsoleCommand::ShowPendingDropoutAlerts(owner, *registry);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(grouped.IsDropoutPending());
}

// The box runs a nested loop: a check started from it returns at once, and a profiler that went
// meanwhile is not touched afterwards.
TEST_F(PerfThreaded, TheCheckIsNotReenteredAndSkipsAProfilerThatWentDuringItsBox)
{
    InjectedClock clock;
    auto registry = Registry(false);
    registry->SetDropoutAlertsEnabled(true);
    // Held by pointer so that the answerer can destroy it while its own box is open.
    auto first = std::make_unique<BufferProfiler>(*registry, String("First"), std::nullopt, 48000.0f);
    BufferProfiler second(*registry, String("Second"), std::nullopt, 48000.0f);
    MeasuredBlock(*first, clock, 48, 5.0);
    MeasuredBlock(second, clock, 48, 5.0);
    int answered = 0;
    platform->SetMessageBoxAnswerer([&](const UI::Native::PlatformSupportFactoryHeadless::MessageBoxRecord&) {
        // Acts on the first box only; the later box for the second profiler is just answered.
        if (answered++ == 0) {
            // Must return without a box. If the check could be entered again here, the count of
            // one box below would fail.
            ConsoleCommand::ShowPendingDropoutAlerts(owner, *registry);
            first.reset();
        }
        return UI::Native::MessageBoxResult::Ok;
    });
    ConsoleCommand::ShowPendingDropoutAlerts(owner, *registry);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("'First'"), std::string::npos);
    // The list moved up under the loop: the second is reported by the next check.
    EXPECT_TRUE(second.IsDropoutPending());
    ConsoleCommand::ShowPendingDropoutAlerts(owner, *registry);
    const auto next = Boxes();
    ASSERT_EQ(next.size(), 1u);
    EXPECT_NE(next[0].text.find("'Second'"), std::string::npos);
    EXPECT_FALSE(second.IsDropoutPending());
    // The answerer refers to local variables of this test, so it has to go before they do.
    platform->SetMessageBoxAnswerer(nullptr);
}

// The console's owner gets the check on its canvas's timer.
TEST_F(Console, DropoutAlertsAppearOnTheCanvasTimer)
{
    profilers->SetDropoutAlertsEnabled(true);
    InjectedClock clock;
    BufferProfiler plugin(*profilers, String("Plugin"), std::nullopt, 48000.0f);
    MeasuredBlock(plugin, clock, 480, 9.0);
    // The check runs every 500 ms of canvas time: nothing at 499, the box at 500. These ticks are
    // separate from the profilers' clock, which the test sets by itself.
    ticks.Advance(499);
    EXPECT_TRUE(Boxes().empty());
    ticks.Advance(1);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // Boxes in this fixture are single strings, so the caption is the part before the first bar.
    EXPECT_EQ(boxes[0].substr(0, boxes[0].find('|')), "Dropout Detected");
    console->Execute(String("perf list"));
    EXPECT_EQ(OnlyBox(), "Profiler List|These are all of the registered profilers.\n\nGlobal: Plugin");
}

// Profilers measure on an audio thread while the console reads and switches them.
TEST(PerfCommandThreaded, ConsoleRunsWhileProfilersMeasure)
{
    // There is no fixture here, so the test sets up the isolated registry and the headless
    // platform itself, before anything reads settings or shows a box.
    XqTest::IsolatedRegistryRoots();
    UI::Native::SetPlatformSupport(std::make_unique<UI::Native::PlatformSupportFactoryHeadless>());
    const ConfigFileImpl settings(String("SOFTWARE/PerfTest/Threaded"));
    settings.SetBool(String("EnablePerfLogging"), true);
    Util::Profiler registry(settings);
    // At 1 % a block of 64 samples, 1.33 ms of audio, counts as a dropout after about 13
    // microseconds, which makes alerts likely while the console is busy.
    registry.SetDropoutThreshold(1.0f);
    registry.SetDropoutAlertsEnabled(true);
    BufferProfiler plugin(registry, String("Plugin"), std::nullopt, 48000.0f);
    BufferProfiler band(registry, String("Band"), 0u, 48000.0f, String("Plugin"));
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        // Volatile keeps the compiler from removing the loop, whose only purpose is to take time.
        volatile float sink = 0.0f;
        for (int n = 0; !stop.load(); ++n) {
            plugin.BeginBlock(64);
            band.BeginBlock(64);
            for (int i = 0; i < 2000; ++i)
                sink = sink + static_cast<float>(i);
            // The band ends before the plugin, so its time lies inside that of its parent.
            band.MeasureBlock();
            plugin.MeasureBlock();
        }
    });
    for (int round = 0; round < 50; ++round) {
        // The commands read, clear and reconfigure both profilers in the middle of their blocks.
        // The unpause follows the pause, so each round ends with logging running.
        for (const char* line : {"perf status", "perf copylog plugin", "perf copylog 0", "perf list",
                                 "perf clearlog", "perf pause 1", "perf pause 0", "perf threshold 2"})
            ConsoleCommand::PerfCommand(nullptr, registry, String(line));
        ConsoleCommand::ShowPendingDropoutAlerts(nullptr, registry);
    }
    stop.store(true);
    // The thread uses the profilers and the stop flag on this stack, so it must have ended before
    // they are destroyed.
    audio.join();
    std::vector<BufferProfiler::Result> log;
    plugin.CopyLog(log);
    // Every block had 64 samples, so any other count would mean a row was damaged by a copy or a
    // clear that ran alongside the measuring.
    for (const auto& r : log)
        EXPECT_EQ(r.samples, 64u);
    UI::Native::SetPlatformSupport(std::make_unique<UI::Native::PlatformSupportFactoryHeadless>());
}

} // namespace

} // namespace PerfCommandTests
