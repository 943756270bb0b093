#pragma once

#include "XqBase/Util/FilePath.h"
#include "XqBase/common/String.h"
#include "controller/Signal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace UI {

// A repeating timer of the UI thread; it stops when destroyed. The canvas layer supplies the
// real one.
class PollingTimer {
public:
    virtual ~PollingTimer() = default;
};

class PollingTimerSource {
public:
    virtual ~PollingTimerSource() = default;
    // Calls tick on the UI thread every periodMs milliseconds while the timer lives.
    virtual std::unique_ptr<PollingTimer> StartTimer(std::uint32_t periodMs, std::function<void()> tick) = 0;
};

// Watches a fixed list of files by polling their modification times (one-second resolution)
// and signals each file whose time changed, in list order, one emission per file and pass.
// Files missing when the checker is built are never watched. A file whose time cannot be read
// (deleted, moved) counts as time -1: its disappearance and its return are signalled once each.
// UI thread only: construction, polls, slots and destruction.
class FileChangeChecker {
public:
    static constexpr std::uint32_t kPollPeriodMs = 100;

    // timers may be null: nothing polls then but explicit CheckFiles calls.
    FileChangeChecker(std::vector<XqCore::Private::String> paths, std::shared_ptr<PollingTimerSource> timers);
    ~FileChangeChecker();
    FileChangeChecker(const FileChangeChecker&) = delete;
    FileChangeChecker& operator=(const FileChangeChecker&) = delete;

    // One polling pass.
    void CheckFiles();

    const std::vector<XqCore::Private::String>& GetWatchedPaths() const { return m_paths; }

    Signal<const FilePath&> FileChanged;

private:
    std::vector<XqCore::Private::String> m_paths;
    std::shared_ptr<PollingTimerSource> m_timers;
    std::unique_ptr<PollingTimer> m_timer;
    std::vector<std::int32_t> m_lastSeen;
};

} // namespace UI
