#pragma once

#include <cstdint>
#include <string>

// Operating-system services that worker threads, timers and clocks need: thread names and
// scheduling, thread identifiers, sleeping and the 64-bit monotonic clock.
// Every function may be called from any thread; none allocates except the name helpers.
namespace XqPlatform::Threads {

// Scheduling levels in increasing urgency; values match the thread priorities stored by callers.
enum class SchedulingLevel : int {
    Idle = 0,
    Lowest = 1,
    BelowNormal = 2,
    Normal = 3,
    AboveNormal = 4,
    Highest = 5,
    TimeCritical = 6,
    ProAudio = 7,
};

// What ApplyCurrentThreadScheduling actually got: the real-time FIFO class or the normal class with
// a nice value (the process may lack the right to raise either; that is never an error).
struct AppliedScheduling {
    bool realtime = false;
    int fifoPriority = 0;
    int nice = 0;
};

// Sets the calling thread's scheduling. ProAudio and TimeCritical ask for SCHED_FIFO and fall back to
// the highest normal priority the process may take. Any value outside the enumeration counts as Normal.
AppliedScheduling ApplyCurrentThreadScheduling(SchedulingLevel level);

// Reads the calling thread's scheduling back.
AppliedScheduling CurrentThreadScheduling();

// Gives the calling thread a name shown by debuggers and tools (cut to 15 bytes, on a UTF-8 boundary).
void SetCurrentThreadName(const std::string& utf8Name);
std::string CurrentThreadName();

// The kernel's identifier of the calling thread.
std::uint32_t CurrentThreadId();

// Suspends the calling thread for at least `milliseconds` (0 yields).
void SleepMilliseconds(std::uint32_t milliseconds);

// CLOCK_MONOTONIC: arbitrary origin, never jumps, 64-bit (does not wrap).
std::int64_t MonotonicNanoseconds();
std::int64_t MonotonicMilliseconds();

// The processor's nominal clock rate in megahertz, or 0 when the system does not tell it.
std::uint32_t NominalProcessorMHz();

// Alternate signal stacks, on which a crash handler can still run when a thread has overflowed
// its own stack. Each is released when its thread ends.
// Gives the calling thread one; true when it has one (its own or one set up before).
bool GiveCurrentThreadSignalStack();
// From now on PrepareThreadSignalStack gives threads one (the crash handler asks for it).
void EnableSignalStacks();
// Called by the project's threads at their start: gives the thread one when they are enabled.
void PrepareThreadSignalStack();

} // namespace XqPlatform::Threads
