#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace UI {

// Owns the check threads: each is joinable, and every one still running is joined before the
// module that holds their code goes (the instance is a static of the module, destroyed when it
// unloads), so an editor may close before its check ends. Any thread.
class UpdateCheckThreads {
public:
    static UpdateCheckThreads& Instance();

    UpdateCheckThreads() = default;
    ~UpdateCheckThreads();
    UpdateCheckThreads(const UpdateCheckThreads&) = delete;
    UpdateCheckThreads& operator=(const UpdateCheckThreads&) = delete;

    // Runs `work` on a new thread, joining the ones that have ended; false when no thread could be
    // started (the work is not run).
    bool Start(std::function<void()> work);
    // Waits for every thread started here.
    void JoinAll();
    std::size_t GetRunningCount() const;

private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    mutable std::mutex m_mutex;
    std::vector<Entry> m_threads;
};

} // namespace UI
