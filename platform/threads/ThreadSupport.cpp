/*
 * Wraps Linux scheduling, naming, sleep, clock and signal-stack calls, mostly for the calling
 * thread. Scheduling requests fall back to weaker settings when the process lacks the right, and
 * ApplyCurrentThreadScheduling returns what the kernel reports afterwards, not what was asked. The
 * signal-stack part shares one process-wide flag, which EnableSignalStacks sets and
 * PrepareThreadSignalStack reads, so a thread prepared before the flag is set gets no stack from
 * that call. A stack given here belongs to a thread_local object that unmaps it when the thread
 * ends.
 */
#include "platform/threads/ThreadSupport.h"

#include <sched.h>

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <fstream>
#include <sstream>

namespace XqPlatform::Threads {
namespace {

// Nice values for the normal-class levels (Windows-style relative priorities mapped onto nice).
int NiceFor(SchedulingLevel level)
{
    switch (level) {
    case SchedulingLevel::Lowest:
        return 10;
    case SchedulingLevel::BelowNormal:
        return 5;
    case SchedulingLevel::AboveNormal:
        return -5;
    case SchedulingLevel::Highest:
        return -10;
    case SchedulingLevel::TimeCritical:
    case SchedulingLevel::ProAudio:
        return -15;
    default:
        return 0;
    }
}

// On Linux setpriority and getpriority with PRIO_PROCESS and a thread id act on that one thread.
pid_t Tid()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

void SetNormalClass(int nice)
{
    sched_param param{};
    param.sched_priority = 0;
    // Leaving a real-time or idle class inherited from the creator is always permitted.
    ::pthread_setschedparam(::pthread_self(), SCHED_OTHER, &param);
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(Tid()), nice) == 0) {
        return;
    }
    // Not allowed to go that high: take the highest priority the nice limit grants, if it helps.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= 40) {
        // RLIMIT_NICE counts the other way round: a limit of 30 allows nice 20 - 30 = -10. The
        // bound of 40 keeps the result at -20 or above.
        const int floor = 20 - static_cast<int>(limit.rlim_cur);
        // For a wanted -15 and a floor of -10 this sets -10. A limit of 0 gives 20, which is above
        // 0, so no second attempt is made.
        if (floor > nice && floor <= 0) {
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(Tid()), floor);
        }
    }
}

bool TryFifo(int wanted)
{
    const int maxPriority = ::sched_get_priority_max(SCHED_FIFO);
    const int minPriority = ::sched_get_priority_min(SCHED_FIFO);
    sched_param param{};
    param.sched_priority = std::min(std::max(wanted, minPriority), maxPriority);
    if (::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &param) == 0) {
        return true;
    }
    rlimit limit{};
    if (::getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur > 0) {
        const rlim_t allowed =
            limit.rlim_cur == RLIM_INFINITY ? static_cast<rlim_t>(maxPriority) : limit.rlim_cur;
        // Second try within the RLIMIT_RTPRIO grant: wanted 70 with a limit of 20 asks for 20.
        // Capping at 99 first keeps the cast to int in range.
        param.sched_priority = std::max(
            minPriority, std::min(param.sched_priority, static_cast<int>(std::min<rlim_t>(allowed, 99))));
        return ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &param) == 0;
    }
    return false;
}

std::int64_t ReadKilohertz(const char* path)
{
    std::ifstream in(path);
    std::int64_t value = 0;
    if (in >> value && value > 0) {
        return value;
    }
    return 0;
}

} // namespace

AppliedScheduling ApplyCurrentThreadScheduling(SchedulingLevel level)
{
    const int raw = static_cast<int>(level);
    if (raw < 0 || raw > static_cast<int>(SchedulingLevel::ProAudio)) {
        level = SchedulingLevel::Normal;
    }
    if (level == SchedulingLevel::ProAudio && TryFifo(70)) {
        return CurrentThreadScheduling();
    }
    if (level == SchedulingLevel::Idle) {
        sched_param param{};
        param.sched_priority = 0;
        if (::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &param) == 0) {
            return CurrentThreadScheduling();
        }
        SetNormalClass(19);
        return CurrentThreadScheduling();
    }
    SetNormalClass(NiceFor(level));
    return CurrentThreadScheduling();
}

AppliedScheduling CurrentThreadScheduling()
{
    AppliedScheduling result;
    int policy = SCHED_OTHER;
    sched_param param{};
    if (::pthread_getschedparam(::pthread_self(), &policy, &param) == 0 &&
        (policy == SCHED_FIFO || policy == SCHED_RR)) {
        result.realtime = true;
        result.fifoPriority = param.sched_priority;
    }
    // -1 is a valid nice value, so only errno tells a failure, and it must be cleared first.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(Tid()));
    result.nice = errno == 0 ? nice : 0;
    return result;
}

void SetCurrentThreadName(const std::string& utf8Name)
{
    // The kernel keeps 15 bytes; cut before a UTF-8 continuation byte so the name stays valid.
    std::size_t length = std::min<std::size_t>(utf8Name.size(), 15);
    // `utf8Name[length]` is the first byte dropped. In 14 ASCII bytes followed by a two-byte
    // character and more text, index 15 is a continuation byte, so the length goes from 15 to 14.
    // A name of 15 bytes or fewer is left whole.
    while (length > 0 && length < utf8Name.size() &&
           (static_cast<unsigned char>(utf8Name[length]) & 0xC0) == 0x80) {
        --length;
    }
    const std::string cut = utf8Name.substr(0, length);
    ::pthread_setname_np(::pthread_self(), cut.c_str());
}

std::string CurrentThreadName()
{
    char buffer[32] = {};
    if (::pthread_getname_np(::pthread_self(), buffer, sizeof buffer) != 0) {
        return {};
    }
    return buffer;
}

std::uint32_t CurrentThreadId()
{
    return static_cast<std::uint32_t>(Tid());
}

void SleepMilliseconds(std::uint32_t milliseconds)
{
    if (milliseconds == 0) {
        ::sched_yield();
        return;
    }
    timespec request{};
    request.tv_sec = static_cast<time_t>(milliseconds / 1000);
    request.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    // The call returns its error instead of setting errno and, when a signal interrupts it, writes
    // the time left into `request`, so the next round sleeps just the rest.
    while (::clock_nanosleep(CLOCK_MONOTONIC, 0, &request, &request) == EINTR) {
    }
}

std::int64_t MonotonicNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

std::int64_t MonotonicMilliseconds()
{
    return MonotonicNanoseconds() / 1000000LL;
}

std::uint32_t NominalProcessorMHz()
{
    for (const char* path : {"/sys/devices/system/cpu/cpu0/cpufreq/base_frequency",
                             "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"}) {
        if (const std::int64_t kHz = ReadKilohertz(path); kHz > 0) {
            // Rounds to the nearest MHz: 2999600 kHz gives 3000100 / 1000 = 3000.
            return static_cast<std::uint32_t>((kHz + 500) / 1000);
        }
    }
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("cpu MHz", 0) == 0) {
            const auto colon = line.find(':');
            if (colon == std::string::npos) {
                continue;
            }
            std::istringstream value(line.substr(colon + 1));
            double mhz = 0.0;
            // Zero, negative, non-finite and huge values are passed over, so lround and the cast
            // get a number that fits; the search then goes on with the next line.
            if (value >> mhz && std::isfinite(mhz) && mhz > 0.0 && mhz < 1.0e6) {
                return static_cast<std::uint32_t>(std::lround(mhz));
            }
        }
    }
    return 0;
}

namespace {

constexpr std::size_t kSignalStackBytes = 64 * 1024;
std::atomic<bool> g_signalStacks{false};

struct SignalStack {
    void* memory = nullptr;
    ~SignalStack()
    {
        if (!memory)
            return;
        // Disabled before unmapping, so that the kernel is not left with an address that is gone.
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        ::munmap(memory, kSignalStackBytes);
    }
};

} // namespace

bool GiveCurrentThreadSignalStack()
{
    thread_local SignalStack own;
    stack_t current{};
    // An active stack is kept, whoever set it; a repeated call returns here too.
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return true;
    void* memory = ::mmap(nullptr, kSignalStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = kSignalStackBytes;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(memory, kSignalStackBytes);
        return false;
    }
    // Handed to `own` only once the kernel has accepted it; the failure path above unmaps it
    // itself.
    own.memory = memory;
    return true;
}

void EnableSignalStacks()
{
    g_signalStacks.store(true, std::memory_order_relaxed);
}

void PrepareThreadSignalStack()
{
    // Relaxed is enough, as the flag publishes no other data.
    if (g_signalStacks.load(std::memory_order_relaxed))
        GiveCurrentThreadSignalStack();
}

} // namespace XqPlatform::Threads
