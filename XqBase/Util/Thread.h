#pragma once

#include "XqBase/common/CriticalSection.h"
#include "XqBase/common/String.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace Util {

// A named worker thread with a fixed scheduling priority; a subclass supplies Run.
// Owner operations (Start, IsRunning, Wait, Terminate, destruction) are serialised by the thread's
// own lock and must not be called from the worker itself; Start and Wait may block; Start allocates.
// The worker thread never takes that lock. A body is ended cooperatively (its own flag or condition,
// or IsStopRequested) and joined; a thread is never killed.
class Thread {
public:
    enum class Priority : std::int32_t {
        Idle = 0,
        Lowest = 1,
        BelowNormal = 2,
        Normal = 3,
        AboveNormal = 4,
        Highest = 5,
        TimeCritical = 6,
        ProAudio = 7, // real-time scheduling when the process may, otherwise the highest normal priority
    };

    enum class State : std::int32_t {
        Stopped = 0,  // no thread
        Starting = 1, // thread created, body not yet entered
        Running = 2,  // body entered
        Finished = 3, // body and OnStop returned; not yet joined
    };

    struct Options {
        XqCore::Private::String name;
        Priority priority = Priority::Normal;
        bool initialiseCOM = false; // kept for callers; there is nothing to initialise here
    };

    explicit Thread(const Options& options);
    Thread(const XqCore::Private::String& name, Priority priority);
    // Joins a run that is still going (after asking it to stop). Subclasses whose Run uses their own
    // fields must call Wait in their destructor, since those fields are gone by the time this runs.
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts a run; waits first for a run that is still going. False when no thread could be made.
    bool Start();
    // True while Starting or Running; joins a Finished run and answers false.
    bool IsRunning();
    // Waits for the run to end. True when no run is left, false when the time-out passed first
    // (or when called from the worker itself, which cannot wait for itself).
    bool Wait(std::optional<std::uint32_t> timeoutMs = std::nullopt);
    // Asks the body to stop and waits for it without time limit.
    void Terminate();

    // Cooperative stop request, cleared by Start; read by bodies on the worker thread.
    void RequestStop() { m_stopRequested.store(true, std::memory_order_release); }
    bool IsStopRequested() const { return m_stopRequested.load(std::memory_order_acquire); }

    State GetState() const { return m_state.load(std::memory_order_acquire); }
    const XqCore::Private::String& GetName() const { return m_name; }
    Priority GetPriority() const { return m_priority; }
    const Atomic::CriticalSection& GetLock() const { return m_lock; }

    static std::uint32_t CurrentThreadId();
    static void Sleep(std::uint32_t milliseconds);

protected:
    // Worker thread, after Run returned.
    virtual void OnStop() {}
    // Worker thread: the body, once per start. An exception that escapes is caught and logged.
    virtual void Run() = 0;

private:
    void ThreadMain();
    // Under m_lock: joins a Finished run or waits for a live one; false on time-out.
    bool WaitLocked(std::optional<std::uint32_t> timeoutMs);

    XqCore::Private::String m_name;
    Priority m_priority;
    Atomic::CriticalSection m_lock;
    std::atomic<State> m_state{State::Stopped};
    bool m_initialiseCOM;
    std::atomic<bool> m_stopRequested{false};
    std::thread m_thread;
    std::atomic<std::thread::id> m_workerId{};
    // The worker announces the end of its run here (never touching m_lock).
    std::mutex m_doneMutex;
    std::condition_variable m_done;
};

// A Thread whose body is a function object (which must not be empty).
class FunctionThread : public Thread {
public:
    FunctionThread(std::function<void()> body, const XqCore::Private::String& name, Priority priority);
    ~FunctionThread() override;

protected:
    void Run() override;

private:
    std::function<void()> m_body;
};

} // namespace Util
