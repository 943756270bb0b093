#pragma once

#include "XqBase/common/CriticalSection.h"
#include "XqBase/common/String.h"
#include "platform/threads/ThreadSupport.h"
#include "tasks/Clock.h"
#include "tasks/detail/CommandQueue.h"

#include <atomic>
#include <cassert>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <thread>

namespace Tasks {
class WaitCondition;
} // namespace Tasks

namespace Atomic::detail {
// Null does nothing.
void NotifyAll(Tasks::WaitCondition* condition);
} // namespace Atomic::detail

namespace Atomic {

// Everything that travels through a command pipe. The sender creates it on the heap and hands
// it to Send; from then on the pipe owns it, and the low side deletes it once an execution has
// returned false.
class Command {
public:
    Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    // Low thread, just before the low side queues it.
    virtual void OnSendFromLow() {}
    // High thread (or the low thread while it has taken over the high side's inbox). True: the
    // command travels on to the low side.
    virtual bool ExecuteHigh() { return false; }
    // High thread, just before the high side queues it.
    virtual void OnSendFromHigh() {}
    // Low thread. True: the command goes back to the high side.
    virtual bool ExecuteLow() { return false; }
    virtual ~Command() = default;

    // The owner of the pipe through which the command was last sent.
    void* owner = nullptr;
    // Cleared as soon as an execution returns false.
    bool pending = true;
};

// The face of the high-priority thread; no operation but StopProcessing blocks.
class CommandPipeHigh {
public:
    // High thread; never blocks. Declares the high side active and runs what waits for it.
    virtual void ProcessCommands() = 0;
    // High thread; never blocks; allocates only when the queue's blocks are all full.
    virtual void Send(Command* command) = 0;
    // High thread; blocks on the pipe lock. From then on the low side runs the high side's work.
    virtual void StopProcessing() = 0;
    // High thread. Notified whenever a command is queued for the high side; null removes it. Not
    // owned: it must outlive the pipe or be removed first.
    virtual void SetWaitCondition(Tasks::WaitCondition* waitCondition) = 0;
    virtual ~CommandPipeHigh() = default;
};

// The face of the thread that owns what commands finally act on.
class CommandPipeLow {
public:
    // Low thread; never blocks (the pipe lock is only tried). Runs what waits for the low side,
    // and what waits for the high side while that side is inactive.
    virtual void ProcessCommands() = 0;
    // Low thread; never blocks.
    virtual void Send(Command* command) = 0;
    // Low thread. Notified whenever a command is queued for the low side; not owned, as above.
    virtual void SetWaitCondition(Tasks::WaitCondition* waitCondition) = 0;
    virtual ~CommandPipeLow() = default;
};

namespace detail {

// Both faces declare the same operation names; these give each face's operations names of their
// own in the one implementation.
class CommandPipeHighFace : public CommandPipeHigh {
public:
    void ProcessCommands() final { highProcessCommands(); }
    void Send(Command* command) final { highSend(command); }
    void StopProcessing() final { highStopProcessing(); }
    void SetWaitCondition(Tasks::WaitCondition* waitCondition) final { highSetWaitCondition(waitCondition); }

private:
    virtual void highProcessCommands() = 0;
    virtual void highSend(Command* command) = 0;
    virtual void highStopProcessing() = 0;
    virtual void highSetWaitCondition(Tasks::WaitCondition* waitCondition) = 0;
};

class CommandPipeLowFace : public CommandPipeLow {
public:
    void ProcessCommands() final { lowProcessCommands(); }
    void Send(Command* command) final { lowSend(command); }
    void SetWaitCondition(Tasks::WaitCondition* waitCondition) final { lowSetWaitCondition(waitCondition); }

private:
    virtual void lowProcessCommands() = 0;
    virtual void lowSend(Command* command) = 0;
    virtual void lowSetWaitCondition(Tasks::WaitCondition* waitCondition) = 0;
};

} // namespace detail

// Two single-producer, single-consumer queues, one per direction, and a lock that decides who
// drains the high side's inbox when the high side does not. The high side counts as inactive
// once `highIdleTimeout` milliseconds have passed since its last ProcessCommands.
//
// Only one thread consumes a queue at any moment: the high side drains its inbox only when it
// gets the pipe lock by try_lock, the low side only while the high side is inactive and it holds
// the lock. Commands that the low side runs on the high side's behalf continue in a list of the
// low thread's own, so the high side stays the only producer of the low side's queue.
template <class Mutex>
class CommandPipeImpl final : public detail::CommandPipeHighFace, public detail::CommandPipeLowFace {
public:
    // `criticalSection` must outlive the pipe; `clock` (milliseconds) drives the inactivity test.
    CommandPipeImpl(XqCore::Private::String name, void* owner, std::optional<std::uint32_t> highIdleTimeout,
                    CriticalSection* criticalSection,
                    std::shared_ptr<const Tasks::Clock> clock = Tasks::Clock::System())
        : m_name(std::move(name)), m_owner(owner), m_highIdleTimeout(highIdleTimeout),
          m_mutex(criticalSection), m_highActive(!highIdleTimeout.has_value()),
          m_clock(clock ? std::move(clock) : Tasks::Clock::System())
    {
    }

    // When neither side uses the pipe any more. Queued commands are deleted unexecuted, those for
    // the low side first.
    ~CommandPipeImpl() override
    {
        Command* command = nullptr;
        while (m_lowInbox.TryDequeue(command)) {
            delete command;
        }
        for (Command* local : m_lowLocal) {
            delete local;
        }
        while (m_highInbox.TryDequeue(command)) {
            delete command;
        }
    }

    CommandPipeImpl(const CommandPipeImpl&) = delete;
    CommandPipeImpl& operator=(const CommandPipeImpl&) = delete;

    CommandPipeHigh& High() { return *this; }
    CommandPipeLow& Low() { return *this; }

    // Optional diagnostics: while a side's inbox is drained, its mark holds the draining thread's
    // id; afterwards what it held before. Set before either side is in use.
    void SetThreadMarks(std::optional<std::uint32_t>* lowMark, std::optional<std::uint32_t>* highMark)
    {
        m_lowThreadMark = lowMark;
        m_highThreadMark = highMark;
    }

    const XqCore::Private::String& GetName() const { return m_name; }

private:
    class MarkScope {
    public:
        explicit MarkScope(std::optional<std::uint32_t>* mark) : m_mark(mark)
        {
            if (m_mark != nullptr) {
                m_saved = *m_mark;
                *m_mark = XqPlatform::Threads::CurrentThreadId();
            }
        }
        ~MarkScope()
        {
            if (m_mark != nullptr) {
                *m_mark = m_saved;
            }
        }
        MarkScope(const MarkScope&) = delete;
        MarkScope& operator=(const MarkScope&) = delete;

    private:
        std::optional<std::uint32_t>* m_mark;
        std::optional<std::uint32_t> m_saved;
    };

    // Asserts the single-consumer rule in every build that keeps assertions. Re-entry on the
    // consuming thread (a command that drives the pipe again) is allowed.
    class ConsumerScope {
    public:
        explicit ConsumerScope(std::atomic<std::thread::id>& consumer) : m_consumer(consumer)
        {
            std::thread::id expected{};
            m_owner = m_consumer.compare_exchange_strong(expected, std::this_thread::get_id());
            assert((m_owner || expected == std::this_thread::get_id()) &&
                   "two threads consume one command queue");
        }
        ~ConsumerScope()
        {
            if (m_owner) {
                m_consumer.store(std::thread::id{});
            }
        }
        ConsumerScope(const ConsumerScope&) = delete;
        ConsumerScope& operator=(const ConsumerScope&) = delete;

    private:
        std::atomic<std::thread::id>& m_consumer;
        bool m_owner = false;
    };

    // A command that cannot be queued (memory exhausted) cannot reach anybody; it is deleted
    // rather than leaked.
    static void Queue(detail::CommandQueue<Command*>& queue, Command* command)
    {
        if (!queue.Enqueue(command)) {
            delete command;
        }
    }

    std::uint64_t now() const { return m_clock->NowMilliseconds(); }

    void highProcessCommands() override
    {
        m_highActive.exchange(true);
        m_highActiveSince.exchange(now());
        // Not waited for: when the low side still drains the inbox after a take-over, the high
        // side picks its commands up next time.
        std::unique_lock lock(m_mutex, std::try_to_lock);
        if (lock.owns_lock()) {
            drainHighInbox(false);
        }
    }

    void highSend(Command* command) override
    {
        if (command == nullptr) {
            return;
        }
        command->owner = m_owner;
        command->OnSendFromHigh();
        Queue(m_lowInbox, command);
        detail::NotifyAll(m_lowWaitCondition);
    }

    void highStopProcessing() override
    {
        std::lock_guard lock(m_mutex);
        m_highActive.exchange(false);
        drainHighInbox(false);
    }

    void highSetWaitCondition(Tasks::WaitCondition* waitCondition) override
    {
        m_highWaitCondition = waitCondition;
    }

    void lowProcessCommands() override
    {
        drainLowInbox();
        if (m_highIdleTimeout && m_highActive.load()) {
            if (now() >= m_highActiveSince.load() + *m_highIdleTimeout) {
                m_highActive.exchange(false);
            }
        }
        if (m_highActive.load()) {
            return;
        }
        std::unique_lock lock(m_mutex, std::try_to_lock);
        if (!lock.owns_lock()) {
            return;
        }
        // The high side may have come back between the test and the lock.
        if (!m_highActive.load()) {
            drainHighInbox(true);
        }
    }

    void lowSend(Command* command) override
    {
        if (command == nullptr) {
            return;
        }
        command->owner = m_owner;
        command->OnSendFromLow();
        Queue(m_highInbox, command);
        detail::NotifyAll(m_highWaitCondition);
    }

    void lowSetWaitCondition(Tasks::WaitCondition* waitCondition) override
    {
        m_lowWaitCondition = waitCondition;
    }

    // Low thread.
    void drainLowInbox()
    {
        MarkScope mark(m_lowThreadMark);
        // Commands that the low side ran for the high side in an earlier pass come first.
        std::deque<Command*> local;
        local.swap(m_lowLocal);
        try {
            while (!local.empty()) {
                Command* command = local.front();
                local.pop_front();
                runLow(command);
            }
        } catch (...) {
            m_lowLocal.insert(m_lowLocal.begin(), local.begin(), local.end());
            throw;
        }
        ConsumerScope consumer(m_lowConsumer);
        Command* command = nullptr;
        while (m_lowInbox.TryDequeue(command)) {
            runLow(command);
        }
    }

    // A command whose execution throws is deleted, and the exception goes on to the caller;
    // what still waits stays queued for the next pass.
    void runLow(Command* command)
    {
        try {
            if (command->pending && !command->ExecuteLow()) {
                command->pending = false;
            }
        } catch (...) {
            delete command;
            throw;
        }
        if (command->pending) {
            Queue(m_highInbox, command);
            detail::NotifyAll(m_highWaitCondition);
        } else {
            delete command;
        }
    }

    // With the pipe lock held. `onLowThread`: the low side drains on the high side's behalf.
    void drainHighInbox(bool onLowThread)
    {
        MarkScope mark(m_highThreadMark);
        ConsumerScope consumer(m_highConsumer);
        Command* command = nullptr;
        while (m_highInbox.TryDequeue(command)) {
            try {
                if (command->pending && !command->ExecuteHigh()) {
                    command->pending = false;
                }
            } catch (...) {
                delete command;
                throw;
            }
            // A command never dies on the high side: the low side deletes it.
            if (onLowThread) {
                m_lowLocal.push_back(command);
            } else {
                Queue(m_lowInbox, command);
                detail::NotifyAll(m_lowWaitCondition);
            }
        }
    }

private:
    XqCore::Private::String m_name;
    void* m_owner;
    Tasks::WaitCondition* m_highWaitCondition = nullptr;
    Tasks::WaitCondition* m_lowWaitCondition = nullptr;
    detail::CommandQueue<Command*> m_highInbox;
    detail::CommandQueue<Command*> m_lowInbox;
    // Low thread only.
    std::deque<Command*> m_lowLocal;
    std::optional<std::uint32_t> m_highIdleTimeout;
    Mutex m_mutex;
    std::atomic<bool> m_highActive;
    std::atomic<std::uint64_t> m_highActiveSince{0};
    std::optional<std::uint32_t>* m_lowThreadMark = nullptr;
    std::optional<std::uint32_t>* m_highThreadMark = nullptr;
    std::atomic<std::thread::id> m_highConsumer{};
    std::atomic<std::thread::id> m_lowConsumer{};
    std::shared_ptr<const Tasks::Clock> m_clock;
};

} // namespace Atomic
