#pragma once

#include "XqBase/common/BufferProfiler.h"
#include "XqBase/common/String.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Util {
class Profiler;
}

// The "perf" command: the developer's controls of the inline profilers of a registry, the export
// of their logs to the clipboard and the check that reports dropouts. Replies are application
// modal message boxes owned by `owner` (null for none).
//
// Threads: UI thread. The profilers measure on the audio thread meanwhile; everything read of
// them here is atomic, and their logs are copied before they are formatted.
namespace ConsoleCommand {

using String = XqCore::Private::String;
using NativeWindowHandle = void*;

// Runs the line ("perf ..."); a line that does not start with "perf" does nothing.
void PerfCommand(NativeWindowHandle owner, Util::Profiler& registry, const String& line);
void ShowPerfUsage(NativeWindowHandle owner);
void ShowPerfStatus(NativeWindowHandle owner, const Util::Profiler& registry);
void ShowProfilerList(NativeWindowHandle owner, const Util::Profiler& registry);
// Reports, one box after another, the pending dropout of every profiler whose own alerts are on,
// and turns a profiler's alerts off when its dropouts are announced twice within 5 s. Returns at
// once while a check is already under way (its boxes run nested loops).
void ShowPendingDropoutAlerts(NativeWindowHandle owner, Util::Profiler& registry);

// Key 0 holds the profilers without a group, key n + 1 those of group n, each key in
// registration order.
using ProfilerGroupMap = std::multimap<std::uint32_t, DSP::BufferProfiler*>;
ProfilerGroupMap BuildProfilerGroupMap(const Util::Profiler& registry);

// "perf copylog <argument>": a group index with members, else a profiler name (trimmed, any case).
void CopyProfilerLog(NativeWindowHandle owner, Util::Profiler& registry, const String& argument);
void CopySingleProfilerLog(NativeWindowHandle owner, const Util::Profiler& registry,
                           const DSP::BufferProfiler& profiler);
void CopyProfilerGroupLog(NativeWindowHandle owner, Util::Profiler& registry, std::uint32_t group);

enum class ProfilerLogColumnKind : int {
    Elapsed = 0,
    Samples = 1,
    BufferTime = 2,
    CpuPercent = 3,
    Blank = 4
};

struct ProfilerLogColumn {
    using Results = std::vector<DSP::BufferProfiler::Result>;
    ProfilerLogColumnKind kind = ProfilerLogColumnKind::Blank;
    const DSP::BufferProfiler* profiler = nullptr;
    // One copy of a profiler's log, shared by all of its columns.
    std::shared_ptr<const Results> results;
};

// Tab-separated: the name row (when asked), the titles, then one row per logged block. A
// reference column's sample counts give every column's buffer time.
String FormatProfilerTable(const std::vector<ProfilerLogColumn>& columns, bool withNameRow,
                           std::optional<std::size_t> referenceColumn);

} // namespace ConsoleCommand
