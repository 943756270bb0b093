#include "platform/memory/WriteAhead.h"

#include "platform/threads/ThreadSupport.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace XqPlatform::Memory {

struct WriteAheadRegistry {
    // Never destroyed: a host may end its instances, and with them their buffers, from an exit
    // handler that runs after the statics made since have gone. The last buffer's unregistration
    // joins the thread.
    static WriteAheadRegistry& Get()
    {
        static auto* const registry = new WriteAheadRegistry;
        return *registry;
    }

    // The background thread holds the lock while it populates pages. A process that forks then
    // (a host starting a scanner) would give the child a lock that nobody will release, and a
    // condition variable that counts a waiter the child does not have: the fork waits for the pass
    // in progress, and the child starts with a free lock and without the thread (a buffer it
    // touches is populated on its own thread, as without us).
    WriteAheadRegistry() { ::pthread_atfork(&BeforeFork, &AfterForkInParent, &AfterForkInChild); }

    static void BeforeFork() { Get().lock.lock(); }
    static void AfterForkInParent() { Get().lock.unlock(); }
    static void AfterForkInChild()
    {
        WriteAheadRegistry& registry = Get();
        // The parent's thread handle names no thread here: forget it without joining.
        new (&registry.worker) std::thread();
        new (&registry.wake) std::condition_variable();
        ++registry.generation;
        registry.lock.unlock();
    }

    void Register(WriteAhead* entry)
    {
        {
            const std::lock_guard hold(lock);
            entries.push_back(entry);
            ++registrations;
            if (!worker.joinable()) {
                const std::uint64_t id = ++generation;
                try {
                    worker = std::thread([this, id] { Run(id); });
                } catch (const std::system_error&) {
                    // No thread: the writer takes its page faults as it would without us.
                }
                return;
            }
        }
        // A thread that found every buffer complete waits for this.
        wake.notify_all();
    }

    void Unregister(WriteAhead* entry)
    {
        std::thread ending;
        {
            const std::lock_guard hold(lock);
            entries.erase(std::remove(entries.begin(), entries.end(), entry), entries.end());
            if (entries.empty()) {
                // A buffer registered after this starts a thread of a new generation.
                ++generation;
                ending = std::move(worker);
            }
        }
        wake.notify_all();
        if (ending.joinable())
            ending.join();
    }

    void Run(std::uint64_t id)
    {
        Threads::SetCurrentThreadName("Xq write-ahead");
        Threads::PrepareThreadSignalStack();
        using Clock = std::chrono::steady_clock;
        // Polled, since the writer may not wait or call the system: often while writers move,
        // rarely once they have been still for a while, and more rarely still after a long
        // pause. A writer that starts again has what it asked before it stopped resident ahead
        // of it (a recorder asks 65536 frames ahead, over 300 ms even at 192 kHz), so a long
        // period only delays pages it will reach later.
        constexpr auto kBusy = std::chrono::milliseconds(5);
        constexpr auto kQuiet = std::chrono::milliseconds(50);
        constexpr auto kStill = std::chrono::milliseconds(200);
        auto lastProgress = Clock::now();
        std::unique_lock hold(lock);
        std::uint64_t seen = registrations;
        while (generation == id) {
            bool moved = false;
            // A buffer resident to its end asks nothing more, ever; once all are, only a new
            // buffer (or the end) needs the thread, and it waits without polling.
            bool complete = true;
            for (WriteAhead* entry : entries) {
                moved |= entry->PopulateTo(entry->m_wanted.load(std::memory_order_relaxed));
                complete = complete && entry->ResidentBytes() >= entry->m_laneBytes;
            }
            const auto now = Clock::now();
            // A new buffer counts as progress: its writer may start at once, with only its
            // first pages resident.
            if (moved || registrations != seen)
                lastProgress = now;
            seen = registrations;
            const auto still = now - lastProgress;
            if (complete)
                wake.wait(hold, [&] { return generation != id || registrations != seen; });
            else
                wake.wait_for(hold, still < std::chrono::seconds(1)    ? kBusy
                                    : still < std::chrono::seconds(10) ? kQuiet
                                                                       : kStill);
        }
    }

    std::mutex lock;
    std::condition_variable wake;
    std::vector<WriteAhead*> entries;
    std::thread worker;
    std::uint64_t generation = 0;
    std::uint64_t registrations = 0;
};

WriteAhead::WriteAhead(const ZeroedPages& pages, std::size_t lanes, std::size_t laneStride, std::size_t laneBytes)
    : m_pages(pages), m_lanes(lanes), m_laneStride(laneStride), m_laneBytes(laneBytes)
{
    WriteAheadRegistry::Get().Register(this);
}

WriteAhead::~WriteAhead()
{
    WriteAheadRegistry::Get().Unregister(this);
}

void WriteAhead::Touch(std::size_t end) noexcept
{
    Ahead(end);
    const std::lock_guard hold(WriteAheadRegistry::Get().lock);
    PopulateTo(end);
}

bool WriteAhead::PopulateTo(std::size_t end) noexcept
{
    end = std::min(end, m_laneBytes);
    const std::size_t done = m_done.load(std::memory_order_relaxed);
    if (end <= done || !m_pages)
        return false;
    for (std::size_t lane = 0; lane < m_lanes; ++lane)
        m_pages.Populate(lane * m_laneStride + done, end - done);
    m_done.store(end, std::memory_order_release);
    return true;
}

} // namespace XqPlatform::Memory
