#include "console/PerfCommand.h"

#include "XqBase/common/Profiler.h"
#include "canvas/native/MessageBox.h"
#include "controller/Clipboard.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <initializer_list>
#include <string>

namespace ConsoleCommand {

namespace {

constexpr const char* kCommand = "perf";
constexpr std::int64_t kAutoDisableMilliseconds = 5000;

enum class Icon { Error, Warning, Information };

void Show(NativeWindowHandle owner, const char* caption, const String& text, Icon icon)
{
    const UI::Native::MessageBoxIcon kind = icon == Icon::Error     ? UI::Native::Hand
                                            : icon == Icon::Warning ? UI::Native::Exclamation
                                                                    : UI::Native::Asterisk;
    UI::Native::ShowMessageBox(owner, String(caption), text, UI::Native::ApplicationModal, kind);
}

// Fills "%1" to "%9" in one pass, so that a profiler name holding a placeholder stays as it is.
String Fill(const char* format, std::initializer_list<String> arguments)
{
    const std::vector<String> args(arguments);
    std::string out;
    for (const char* c = format; *c; ++c) {
        if (c[0] == '%' && c[1] >= '1' && c[1] <= '9' && static_cast<std::size_t>(c[1] - '1') < args.size()) {
            out += args[static_cast<std::size_t>(c[1] - '1')].StdString();
            ++c;
        } else {
            out += *c;
        }
    }
    return String(out);
}

String Decimals(double value, int decimals)
{
    return String::NumberDouble(value, decimals);
}

String Unsigned(std::uint32_t value)
{
    return String::NumberUInt(value);
}

// Digits only, blanks around them and one leading "+" allowed; nothing for anything else.
std::optional<std::uint32_t> ParseUnsigned(const String& text)
{
    const auto value = text.ToUInt(10);
    return value.valid ? std::optional<std::uint32_t>(value.value) : std::nullopt;
}

bool IsRegistered(const Util::Profiler& registry, const DSP::BufferProfiler* profiler)
{
    for (std::size_t i = 0, n = registry.GetProfilerCount(); i < n; ++i)
        if (registry.GetProfiler(i) == profiler)
            return true;
    return false;
}

template <class Action> void ForEachProfiler(const Util::Profiler& registry, Action action)
{
    for (std::size_t i = 0, n = registry.GetProfilerCount(); i < n; ++i)
        if (DSP::BufferProfiler* p = registry.GetProfiler(i))
            action(*p);
}

void ShowOverflowWarning(NativeWindowHandle owner)
{
    Show(
        owner, "Overflow warning",
        Fill("Warning! Overflow has occurred, so these results are not the most recent. You can use %1 %2 to "
             "manually clear the log just before events of interest.",
             {String(kCommand), String("clearlog")}),
        Icon::Warning);
}

String SampleRateLine(float rate)
{
    return Fill("Sampling rate %1 Hz\n", {Decimals(rate, 0)});
}

// Copies the log; false when it had filled up.
bool CopyResults(const DSP::BufferProfiler& profiler, std::shared_ptr<ProfilerLogColumn::Results>& out)
{
    out = std::make_shared<ProfilerLogColumn::Results>();
    return !profiler.CopyLog(*out);
}

const char* Title(ProfilerLogColumnKind kind)
{
    switch (kind) {
    case ProfilerLogColumnKind::Elapsed:
        return "Elapsed (ms)";
    case ProfilerLogColumnKind::Samples:
        return "Samples";
    case ProfilerLogColumnKind::BufferTime:
        return "Buffer Time (ms)";
    case ProfilerLogColumnKind::CpuPercent:
        return "% CPU";
    case ProfilerLogColumnKind::Blank:
        break;
    }
    return "";
}

std::string Cell(const ProfilerLogColumn& column, const ProfilerLogColumn* reference, std::size_t row)
{
    if (!column.profiler || !column.results || column.results->size() <= row)
        return {};
    const DSP::BufferProfiler::Result& result = (*column.results)[row];
    const float elapsed = result.seconds * 1000.0f;
    float buffer = 0.0f, cpu = 0.0f;
    if (column.profiler->GetSampleRate()) {
        if (reference) {
            const ProfilerLogColumn& ref = *reference;
            if (!ref.profiler || !ref.results || ref.results->size() <= row)
                return {};
            const std::optional<float> period = ref.profiler->GetPeriod();
            if (!period)
                return {};
            buffer = static_cast<float>((*ref.results)[row].samples) * *period * 1000.0f;
        } else {
            buffer =
                static_cast<float>(result.samples) * column.profiler->GetPeriod().value_or(0.0f) * 1000.0f;
        }
        cpu = elapsed / buffer * 100.0f;
    }
    if (elapsed < 0.0f)
        return {};
    switch (column.kind) {
    case ProfilerLogColumnKind::Elapsed:
        return Decimals(elapsed, 2).StdString();
    case ProfilerLogColumnKind::Samples:
        return Unsigned(result.samples).StdString();
    case ProfilerLogColumnKind::BufferTime:
        return Decimals(buffer, 2).StdString();
    case ProfilerLogColumnKind::CpuPercent:
        return Decimals(cpu, 1).StdString();
    case ProfilerLogColumnKind::Blank:
        break;
    }
    return {};
}

} // namespace

String FormatProfilerTable(const std::vector<ProfilerLogColumn>& columns, bool withNameRow,
                           std::optional<std::size_t> referenceColumn)
{
    const ProfilerLogColumn* reference = nullptr;
    if (referenceColumn.has_value() && referenceColumn.value() < columns.size())
        reference = &columns[referenceColumn.value()];
    std::string text;
    if (withNameRow) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                text += '\t';
            const DSP::BufferProfiler* p = columns[i].profiler;
            if (p && (i == 0 || p != columns[i - 1].profiler))
                text += p->GetName().StdString();
        }
        text += '\n';
    }
    std::size_t rows = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        text += (i > 0 ? "\t" : "");
        text += Title(columns[i].kind);
        if (columns[i].results)
            rows = std::max(rows, columns[i].results->size());
    }
    text += '\n';
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                text += '\t';
            text += Cell(columns[i], reference, row);
        }
        text += '\n';
    }
    return String(std::move(text));
}

ProfilerGroupMap BuildProfilerGroupMap(const Util::Profiler& registry)
{
    ProfilerGroupMap map;
    ForEachProfiler(registry, [&](DSP::BufferProfiler& p) {
        const std::optional<std::uint32_t> group = p.GetGroup();
        // insert keeps the order of equal keys: registration order within a group.
        map.emplace(group ? *group + 1u : 0u, &p);
    });
    return map;
}

void CopySingleProfilerLog(NativeWindowHandle owner, const Util::Profiler& registry,
                           const DSP::BufferProfiler& profiler)
{
    std::shared_ptr<ProfilerLogColumn::Results> results;
    const bool full = CopyResults(profiler, results);
    const String& name = profiler.GetName();
    if (results->empty()) {
        if (!registry.LoggingEnabled())
            Show(owner, "Performance Logged",
                 Fill("Profiler %1 has no results to report. You must enable logging with '%2 %3 1' and "
                      "reinstantiate.",
                      {name, String(kCommand), String("log")}),
                 Icon::Warning);
        else if (registry.Paused())
            Show(owner, "No Events",
                 Fill("Profiler %1 has no results to report. Logging is enabled but paused. You must unpause "
                      "logging with '%2 %3 0'.",
                      {name, String(kCommand), String("pause")}),
                 Icon::Warning);
        else
            Show(owner, "No Events",
                 Fill("Profiler %1 has no results to report. Logging is enabled, so the DSP must not have "
                      "processed any buffers yet.",
                      {name}),
                 Icon::Warning);
        return;
    }
    if (full)
        ShowOverflowWarning(owner);
    const std::optional<float> rate = profiler.GetSampleRate();
    std::vector<ProfilerLogColumn> columns{{ProfilerLogColumnKind::Samples, &profiler, results},
                                           {ProfilerLogColumnKind::Elapsed, &profiler, results}};
    if (rate) {
        columns.push_back({ProfilerLogColumnKind::BufferTime, &profiler, results});
        columns.push_back({ProfilerLogColumnKind::CpuPercent, &profiler, results});
    }
    std::string text = Fill("Profiler %1\n", {name}).StdString();
    if (rate)
        text += SampleRateLine(*rate).StdString();
    text += '\n';
    text += FormatProfilerTable(columns, false, std::nullopt).StdString();
    Util::SetClipboardText(owner, String(std::move(text)));
    Show(owner, "Performance Logged", Fill("Profiler %1 results are on the clipboard.", {name}),
         Icon::Information);
}

void CopyProfilerGroupLog(NativeWindowHandle owner, Util::Profiler& registry, std::uint32_t group)
{
    struct Member {
        const DSP::BufferProfiler* profiler;
        std::shared_ptr<ProfilerLogColumn::Results> results;
    };
    std::vector<Member> members;
    bool full = false;
    const ProfilerGroupMap map = BuildProfilerGroupMap(registry);
    const auto [first, last] = map.equal_range(group + 1u);
    for (auto it = first; it != last; ++it) {
        Member m{it->second, nullptr};
        full = CopyResults(*m.profiler, m.results) || full;
        members.push_back(std::move(m));
    }
    if (members.empty())
        return;
    const String index = Unsigned(group);

    std::optional<Member> parent;
    if (const std::optional<String>& parentName = members.front().profiler->GetParent()) {
        const DSP::BufferProfiler* found = registry.FindProfiler(*parentName);
        if (!found) {
            Show(owner, "Parent Not Found",
                 Fill("Profiler '%1' gave '%2' as a parent, but '%3' cannot be found.",
                      {members.front().profiler->GetName(), *parentName, *parentName}),
                 Icon::Error);
            return;
        }
        parent = Member{found, nullptr};
        full = CopyResults(*found, parent->results) || full;
    }

    const std::optional<float> rate = members.front().profiler->GetSampleRate();
    const auto sameRate = [&rate](const Member& m) {
        const std::optional<float> other = m.profiler->GetSampleRate();
        return rate.has_value() == other.has_value() && (!rate || *rate == *other);
    };
    if (!std::all_of(members.begin(), members.end(), sameRate) || (parent && !sameRate(*parent))) {
        Show(owner, "Multi-rate profiling",
             String(
                 "The profilers in the group (including the parent, if any) don't have a consistent sampling "
                 "rate. This is currently unsupported."),
             Icon::Error);
        return;
    }

    std::size_t rows = parent ? parent->results->size() : 0;
    for (const Member& m : members)
        rows = std::max(rows, m.results->size());
    if (rows == 0) {
        if (!registry.LoggingEnabled())
            Show(owner, "Performance Logged",
                 Fill("None of the profilers in group %1 (or its parent, if any) have results to report. You "
                      "must "
                      "enable logging with '%2 %3 1' and reinstantiate.",
                      {index, String(kCommand), String("log")}),
                 Icon::Warning);
        else if (!registry.Paused())
            Show(owner, "No Events",
                 Fill("None of the profilers in group %1 (or its parent, if any) have results to report. "
                      "Logging is "
                      "enabled, so the DSP must not have processed any buffers yet.",
                      {index}),
                 Icon::Warning);
        else
            Show(owner, "No Events",
                 Fill("None of the profilers in group %1 (or its parent, if any) have results to report. "
                      "Logging is "
                      "enabled but paused. You must unpause logging with '%2 %3 0'.",
                      {index, String(kCommand), String("pause")}),
                 Icon::Warning);
        return;
    }
    if (full)
        ShowOverflowWarning(owner);

    std::vector<ProfilerLogColumn> columns;
    std::optional<std::size_t> reference;
    if (parent) {
        columns.push_back({ProfilerLogColumnKind::Samples, parent->profiler, parent->results});
        if (rate)
            columns.push_back({ProfilerLogColumnKind::BufferTime, parent->profiler, parent->results});
        reference = columns.size();
        columns.push_back({ProfilerLogColumnKind::Elapsed, parent->profiler, parent->results});
        if (rate)
            columns.push_back({ProfilerLogColumnKind::CpuPercent, parent->profiler, parent->results});
        columns.emplace_back();
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        columns.push_back({ProfilerLogColumnKind::Elapsed, members[i].profiler, members[i].results});
        if (rate)
            columns.push_back({ProfilerLogColumnKind::CpuPercent, members[i].profiler, members[i].results});
        if (i + 1 < members.size())
            columns.emplace_back();
    }

    std::string text = "Profiler group " + index.StdString() + ": ";
    for (std::size_t i = 0; i < members.size(); ++i)
        text += (i > 0 ? ", " : "") + members[i].profiler->GetName().StdString();
    text += '\n';
    if (parent)
        text += "Parent profiler: " + parent->profiler->GetName().StdString() + "\n";
    if (rate)
        text += SampleRateLine(*rate).StdString();
    text += '\n';
    text += FormatProfilerTable(columns, true, reference).StdString();
    Util::SetClipboardText(owner, String(std::move(text)));
    Show(owner, "Performance Logged", Fill("Profiler group %1 results are on the clipboard.", {index}),
         Icon::Information);
}

void CopyProfilerLog(NativeWindowHandle owner, Util::Profiler& registry, const String& argument)
{
    const String wanted = argument.Trimmed();
    if (wanted.IsEmpty()) {
        Show(owner, "No Profiler Given", String("You must give a profiler name or index to copy results"),
             Icon::Error);
        return;
    }
    if (const std::optional<std::uint32_t> group = ParseUnsigned(wanted)) {
        if (*group < 0xFFFFFFFFu && BuildProfilerGroupMap(registry).count(*group + 1u) != 0) {
            CopyProfilerGroupLog(owner, registry, *group);
            return;
        }
    }
    if (const DSP::BufferProfiler* profiler = registry.FindProfiler(wanted)) {
        CopySingleProfilerLog(owner, registry, *profiler);
        return;
    }
    Show(owner, "Profiler Not Found", Fill("'%1' is not a valid profiler name or group index.", {wanted}),
         Icon::Error);
}

void ShowPerfUsage(NativeWindowHandle owner)
{
    const std::pair<const char*, const char*> lines[] = {
        {"%1 %2 | Shows inline profiler status", "status"},
        {"\n%1 %2 <0 or 1>| Enables or disables full data dumps to the clipboard (requires reinstantiation)",
         "log"},
        {"\n%1 %2 <0 or 1>| Pauses or unpauses profiler logging", "pause"},
        {"\n%1 %2 | Clears logged data from memory", "clearlog"},
        {"\n%1 %2 <new threshold percent> | Sets dropout threshold", "threshold"},
        {"\n%1 %2 <0 or 1>| Enables or disables dropout alerts", "showalerts"},
        {"\n%1 %2 | Shows a list of all registered profilers", "list"},
        {"\n%1 %2 <profiler name or group index>| Copies the full data log for a profiler or profiler group "
         "to the "
         "clipboard",
         "copylog"},
    };
    std::string text = "Korvane inline profiler supported commands\n\n";
    for (const auto& [format, word] : lines)
        text += Fill(format, {String(kCommand), String(word)}).StdString();
    Show(owner, "Perf Usage", String(std::move(text)), Icon::Information);
}

void ShowPerfStatus(NativeWindowHandle owner, const Util::Profiler& registry)
{
    const char* logging = !registry.LoggingEnabled() ? "off" : registry.Paused() ? "paused" : "on";
    Show(owner, "Perf Usage",
         Fill("Performance logging: %1\nDropout threshold: %2%\nDropout alerts: %3",
              {String(logging), Decimals(registry.DropoutThreshold(), 0),
               String(registry.DropoutAlertsEnabled() ? "on" : "off")}),
         Icon::Information);
}

void ShowProfilerList(NativeWindowHandle owner, const Util::Profiler& registry)
{
    std::string text = "These are all of the registered profilers.\n";
    std::optional<std::uint32_t> key;
    std::optional<String> keyParent;
    for (const auto& [k, profiler] : BuildProfilerGroupMap(registry)) {
        const std::optional<String>& parent = profiler->GetParent();
        const std::string& name = profiler->GetName().StdString();
        if (key != k) {
            key = k;
            keyParent = parent;
            if (k == 0)
                text += "\nGlobal: " + name;
            else
                text += "\nGroup " + Unsigned(k - 1).StdString() +
                        (parent ? " (parent " + parent->StdString() + ")" : std::string()) + ": " + name;
        } else {
            text += ", " + name + (parent == keyParent ? "" : " warning! inconsistent parent within group!");
        }
    }
    Show(owner, "Profiler List", String(std::move(text)), Icon::Information);
}

void PerfCommand(NativeWindowHandle owner, Util::Profiler& registry, const String& line)
{
    const String lower = line.ToLower();
    if (lower.Length() < 4 || !lower.StartsWith(String(kCommand)))
        return;
    if (registry.GetProfilerCount() == 0) {
        Show(owner, "No Profilers Available",
             String(
                 "There are no profilers registered at this time. You must instrument at least one function "
                 "with a BufferProfiler in order to use the inline profiling tools."),
             Icon::Error);
        return;
    }
    const String sub = lower.Mid(4).Trimmed();
    const auto after = [&sub](const char* word) {
        return sub.Mid(static_cast<unsigned>(std::string(word).size()));
    };
    if (sub == String("status")) {
        ShowPerfStatus(owner, registry);
    } else if (sub.StartsWith(String("log"))) {
        if (const auto value = ParseUnsigned(after("log")))
            registry.SetLoggingEnabled(*value != 0);
        Show(owner, "Reinstantiation Required",
             String("You must reinstantiate for logging enable/disable to take effect."), Icon::Information);
    } else if (sub.StartsWith(String("pause"))) {
        if (const auto value = ParseUnsigned(after("pause")))
            registry.SetPaused(*value != 0); // recomputes every profiler's active flag
        ShowPerfStatus(owner, registry);
    } else if (sub == String("clearlog")) {
        registry.ClearLogs();
        Show(owner, "Logs Cleared", String("Logged data has been cleared."), Icon::Information);
    } else if (sub.StartsWith(String("threshold"))) {
        // A threshold that is not finite would silence every alert (NaN) or all but none.
        if (const auto value = after("threshold").ToFloat(); value.valid && std::isfinite(value.value))
            registry.SetDropoutThreshold(value.value);
        ShowPerfStatus(owner, registry);
    } else if (sub.StartsWith(String("showalerts"))) {
        if (const auto value = ParseUnsigned(after("showalerts"))) {
            registry.SetDropoutAlertsEnabled(*value != 0);
            // Profilers that the alert check switched off come back even when the setting was on.
            if (*value != 0)
                ForEachProfiler(registry, [](DSP::BufferProfiler& p) {
                    if (!p.GetGroup())
                        p.SetAlertsEnabled(true);
                });
        }
        ShowPerfStatus(owner, registry);
    } else if (sub == String("list")) {
        ShowProfilerList(owner, registry);
    } else if (sub.StartsWith(String("copylog"))) {
        CopyProfilerLog(owner, registry, after("copylog"));
    } else {
        ShowPerfUsage(owner);
    }
}

void ShowPendingDropoutAlerts(NativeWindowHandle owner, Util::Profiler& registry)
{
    static std::atomic<bool> running{false};
    if (running.exchange(true))
        return;
    struct Done {
        ~Done() { running.store(false); }
    } done;

    const std::size_t count = registry.GetProfilerCount();
    for (std::size_t i = 0; i < count; ++i) {
        DSP::BufferProfiler* profiler = registry.GetProfiler(i);
        if (!profiler || !profiler->AlertsEnabled() || !profiler->IsDropoutPending())
            continue;
        // The record is complete once the pending flag is seen (acquire).
        const std::optional<double> elapsed = profiler->GetDropoutSeconds();
        const std::optional<std::uint32_t> samples = profiler->GetDropoutSamples();
        const std::optional<float> rate = profiler->GetSampleRate();
        if (!elapsed || !samples || !rate)
            continue;
        const float buffer = static_cast<float>(*samples) / *rate;
        const float share = static_cast<float>(*elapsed) / buffer * 100.0f;
        Show(owner, "Dropout Detected",
             Fill("Profiler '%1' detected CPU usage %2%. %3 samples took %4 ms, 100% CPU = %5 ms @ %6 Hz",
                  {profiler->GetName(), Decimals(share, 1), Unsigned(*samples),
                   Decimals(*elapsed * 1000.0, 2), Decimals(buffer * 1000.0f, 2), Decimals(*rate, 0)}),
             Icon::Warning);
        // The box ran a loop in which the profiler may have gone.
        if (!IsRegistered(registry, profiler))
            continue;
        const std::optional<std::int64_t> lastAlert = profiler->GetLastAlertTime();
        if (lastAlert && DSP::BufferProfiler::NowMilliseconds() < *lastAlert + kAutoDisableMilliseconds) {
            Show(owner, "Auto-disabling Dropout Alert",
                 Fill("This dropout has occurred twice within %1 ms, so it's being disabled. You can "
                      "re-enable all "
                      "alerts with the '%2 %3 1' command.",
                      {Unsigned(static_cast<std::uint32_t>(kAutoDisableMilliseconds)), String(kCommand),
                       String("showalerts")}),
                 Icon::Warning);
            if (!IsRegistered(registry, profiler))
                continue;
            profiler->SetAlertsEnabled(false); // this profiler only; the stored setting stays
        }
        profiler->MarkAlertShown();
        profiler->ClearDropoutPending();
    }
}

} // namespace ConsoleCommand
