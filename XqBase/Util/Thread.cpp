/*
 * Runs a subclass's body on its own std::thread and follows it through an atomic state. Start sets
 * Starting, the worker moves to Running and then Finished, and the owner's join brings back
 * Stopped. Owner calls that start, poll, wait or destroy serialise on m_lock, which a waiting
 * owner keeps for the whole wait. The worker therefore announces its end through m_doneMutex and
 * m_done instead, and stop requests are a lock-free flag.
 */
#include "XqBase/Util/Thread.h"

#include "platform/threads/ThreadSupport.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <system_error>

namespace Util {
namespace {

void LogEscapedException(const XqCore::Private::String& name, const char* what)
{
    std::fprintf(stderr, "Thread '%s' ended by an exception: %s\n", name.c_str(), what);
}

} // namespace

Thread::Thread(const Options& options)
    : m_name(options.name), m_priority(options.priority),
      m_lock(XqCore::Private::String("%1 critical section").Arg(options.name)),
      m_initialiseCOM(options.initialiseCOM)
{
}

Thread::Thread(const XqCore::Private::String& name, Priority priority)
    : Thread(Options{name, priority, false})
{
}

Thread::~Thread()
{
    std::lock_guard<Atomic::CriticalSection> guard(m_lock);
    const State state = GetState();
    if (state == State::Starting || state == State::Running) {
        std::fprintf(stderr, "Thread '%s' destroyed while running: asking it to stop and joining\n",
                     m_name.c_str());
        RequestStop();
    }
    // Also true for a Finished run that nobody joined; destroying a std::thread that is still
    // joinable would end the process.
    if (m_thread.joinable()) {
        if (m_thread.get_id() != std::this_thread::get_id()) {
            m_thread.join();
        } else {
            // Destroyed by its own body: nothing is left to join it.
            m_thread.detach();
        }
    }
}

bool Thread::Start()
{
    std::lock_guard<Atomic::CriticalSection> guard(m_lock);
    // A body restarting its own thread would wait for its own end in WaitLocked.
    if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id()) {
        return false;
    }
    // Assigning to a joinable std::thread ends the process, so the old run is joined first. Only
    // then is the stop flag cleared, or the old body could miss its request.
    WaitLocked(std::nullopt);
    m_stopRequested.store(false, std::memory_order_release);
    // Stored before the thread exists, so that it cannot overwrite the worker's Running.
    m_state.store(State::Starting, std::memory_order_release);
    try {
        m_thread = std::thread([this] { ThreadMain(); });
    } catch (const std::system_error&) {
        m_state.store(State::Stopped, std::memory_order_release);
        return false;
    }
    return true;
}

bool Thread::IsRunning()
{
    std::lock_guard<Atomic::CriticalSection> guard(m_lock);
    const State state = GetState();
    if (state == State::Finished) {
        WaitLocked(std::nullopt);
        return false;
    }
    return state == State::Starting || state == State::Running;
}

bool Thread::Wait(std::optional<std::uint32_t> timeoutMs)
{
    // Tested before m_lock is taken: an owner may hold that lock while waiting for this very
    // worker, and both would then block for good.
    if (m_workerId.load(std::memory_order_acquire) == std::this_thread::get_id()) {
        return false;
    }
    std::lock_guard<Atomic::CriticalSection> guard(m_lock);
    return WaitLocked(timeoutMs);
}

void Thread::Terminate()
{
    // Needs no lock, so the request reaches the body even while another owner sits in Wait.
    RequestStop();
    Wait(std::nullopt);
}

bool Thread::WaitLocked(std::optional<std::uint32_t> timeoutMs)
{
    if (!m_thread.joinable()) {
        m_state.store(State::Stopped, std::memory_order_release);
        return true;
    }
    {
        std::unique_lock<std::mutex> done(m_doneMutex);
        auto finished = [this] { return GetState() == State::Finished; };
        if (timeoutMs) {
            // A time-out of 0 just polls. After a time-out nothing has changed and the wait can be
            // repeated.
            if (!m_done.wait_for(done, std::chrono::milliseconds(*timeoutMs), finished)) {
                return false;
            }
        } else {
            m_done.wait(done, finished);
        }
    }
    m_thread.join();
    // Cleared because the system may give the ended thread's id to a new one, which Wait would
    // take for the worker.
    m_workerId.store(std::thread::id(), std::memory_order_release);
    m_state.store(State::Stopped, std::memory_order_release);
    return true;
}

void Thread::ThreadMain()
{
    m_workerId.store(std::this_thread::get_id(), std::memory_order_release);
    XqPlatform::Threads::PrepareThreadSignalStack();
    // Converted by number, so both enumerations must keep matching values.
    XqPlatform::Threads::ApplyCurrentThreadScheduling(
        static_cast<XqPlatform::Threads::SchedulingLevel>(static_cast<int>(m_priority)));
    if (!m_name.empty()) {
        XqPlatform::Threads::SetCurrentThreadName(m_name.StdString());
    }
    m_state.store(State::Running, std::memory_order_release);
    try {
        Run();
    } catch (const std::exception& error) {
        LogEscapedException(m_name, error.what());
    } catch (...) {
        LogEscapedException(m_name, "unknown exception");
    }
    // Runs even when Run threw, in a try block of its own, since an exception leaving the thread
    // function would end the process.
    try {
        OnStop();
    } catch (const std::exception& error) {
        LogEscapedException(m_name, error.what());
    } catch (...) {
        LogEscapedException(m_name, "unknown exception");
    }
    // Last touch of the object: the owner may join and destroy it right after.
    std::lock_guard<std::mutex> done(m_doneMutex);
    // Set under m_doneMutex, so that a waiter cannot test the state, miss this change and then
    // sleep through the notification.
    m_state.store(State::Finished, std::memory_order_release);
    m_done.notify_all();
}

std::uint32_t Thread::CurrentThreadId()
{
    return XqPlatform::Threads::CurrentThreadId();
}

void Thread::Sleep(std::uint32_t milliseconds)
{
    XqPlatform::Threads::SleepMilliseconds(milliseconds);
}

FunctionThread::FunctionThread(std::function<void()> body, const XqCore::Private::String& name,
                               Priority priority)
    : Thread(name, priority), m_body(std::move(body))
{
}

FunctionThread::~FunctionThread()
{
    // The body must outlive its run.
    if (GetState() != State::Stopped) {
        RequestStop();
    }
    Wait(std::nullopt);
}

void FunctionThread::Run()
{
    // An empty function would throw std::bad_function_call here, which ThreadMain logs.
    m_body();
}

} // namespace Util
