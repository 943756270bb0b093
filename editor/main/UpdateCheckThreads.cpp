/*
 * Runs work on threads that are kept in a list until they are joined. Start adds an entry and
 * clears out finished ones, JoinAll empties the list, and the mutex guards the list but is never
 * held during a join.
 */
#include "editor/main/UpdateCheckThreads.h"

#include <cstdio>
#include <system_error>
#include <utility>

namespace UI {

UpdateCheckThreads& UpdateCheckThreads::Instance()
{
    // Destroyed when the module unloads (or the program ends), after every editor has gone.
    static UpdateCheckThreads threads;
    return threads;
}

UpdateCheckThreads::~UpdateCheckThreads()
{
    JoinAll();
}

bool UpdateCheckThreads::Start(std::function<void()> work)
{
    // Finished threads are collected here and joined after the lock is released, so other callers
    // do not wait for the joins.
    std::vector<std::thread> ended;
    bool started = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_threads.begin(); it != m_threads.end();) {
            if (it->done->load(std::memory_order_acquire)) {
                ended.push_back(std::move(it->thread));
                it = m_threads.erase(it);
            } else {
                ++it;
            }
        }
        auto done = std::make_shared<std::atomic<bool>>(false);
        try {
            std::thread thread([work = std::move(work), done] {
                work();
                // Set last, and paired with the acquire loads, so whoever reads true also sees
                // what the work wrote. The work must not throw: an exception leaving a thread ends
                // the program.
                done->store(true, std::memory_order_release);
            });
            m_threads.push_back(Entry{std::move(thread), std::move(done)});
            started = true;
        } catch (const std::system_error& error) {
            std::fprintf(stderr, "Update check: no thread: %s\n", error.what());
        }
    }
    for (std::thread& thread : ended)
        thread.join();
    return started;
}

void UpdateCheckThreads::JoinAll()
{
    // Taking the whole list under the lock lets running work still call Start or GetRunningCount
    // during the joins. Work must not call JoinAll itself, as a thread cannot join itself.
    std::vector<Entry> all;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        all.swap(m_threads);
    }
    for (Entry& entry : all)
        if (entry.thread.joinable())
            entry.thread.join();
}

std::size_t UpdateCheckThreads::GetRunningCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::size_t running = 0;
    for (const Entry& entry : m_threads)
        running += !entry.done->load(std::memory_order_acquire);
    return running;
}

} // namespace UI
