// Installs the crash handler and then crashes in the way its first argument names.
//   CrashChild <how> <report folder> [<handler program> [<handler argument>...]]
// Before crashing it prints "report <file>" and, where the fault address is known in advance,
// "expect 0x<address>". With "--armed" as <how>'s suffix (segv--armed), any heap allocation after
// the fault ends the program with status 99 instead.
#include "platform/crash/CrashHandler.h"
#include "platform/threads/ThreadSupport.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {
std::atomic<bool> g_refuse{false}; // the run watches for allocations
std::atomic<bool> g_armed{false};  // the crash has begun
} // namespace

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);

static void RefuseWhenArmed()
{
    if (g_refuse.load(std::memory_order_relaxed) && g_armed.load(std::memory_order_relaxed)) {
        static const char message[] = "allocation in the crash path\n";
        [[maybe_unused]] auto ignored = ::write(2, message, sizeof(message) - 1);
        ::_exit(99);
    }
}
void* malloc(std::size_t size)
{
    RefuseWhenArmed();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size)
{
    RefuseWhenArmed();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size)
{
    RefuseWhenArmed();
    return __libc_realloc(p, size);
}
}
#endif

extern "C" {
// Named and kept out of line so that a report's first frame can be checked against them.
__attribute__((noinline)) void CrashChildWriteToBadAddress()
{
    g_armed = true;
    *reinterpret_cast<volatile int*>(static_cast<std::uintptr_t>(0x40)) = 1;
}
// The sanitizer would report the division instead of letting it trap.
__attribute__((noinline, no_sanitize("undefined"))) void CrashChildDivideByZero()
{
    static volatile int zero = 0;
    static volatile int one = 1;
    g_armed = true;
    one = one / zero;
}
__attribute__((noinline)) void CrashChildIllegalInstruction()
{
    g_armed = true;
    __builtin_trap();
}
__attribute__((noinline)) void CrashChildBreakpoint()
{
    g_armed = true;
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("int3");
#else
    __builtin_trap();
#endif
}
__attribute__((noinline)) int CrashChildRecurse(int depth)
{
    volatile char page[512];
    page[0] = static_cast<char>(depth);
    g_armed = true;
    // The condition never holds; it keeps the compiler from proving the recursion endless.
    if (depth < 0)
        return 0;
    return CrashChildRecurse(depth + 1) + page[0];
}
}

namespace {

void ReadTruncatedMapping(const std::string& folder)
{
    const std::string path = folder + "/../bus-file";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    auto* mapped = static_cast<volatile char*>(::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
    std::printf("expect %p\n", const_cast<char*>(mapped));
    std::fflush(stdout);
    g_armed = true;
    (void)mapped[0]; // past the end of an empty file
}

void TrappedSystemCall()
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getppid, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof(filter) / sizeof(filter[0])), filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        std::fprintf(stderr, "no seccomp\n");
        ::_exit(98);
    }
    g_armed = true;
    ::syscall(SYS_getppid);
}

void FaultWhileReporting()
{
    *reinterpret_cast<volatile int*>(static_cast<std::uintptr_t>(0x80)) = 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    std::string how = argv[1];
    const std::string folder = argv[2];
    const bool armed = how.size() > 7 && how.compare(how.size() - 7, 7, "--armed") == 0;
    if (armed)
        how.resize(how.size() - 7);

    XqPlatform::Crash::Options options;
    options.reportFolder = folder;
    options.annotations = {{"Product", "CrashChild"}, {"Version", "1.2.0dev"}, {"Note", "two\nlines"}};
    options.announceAs = "CrashChild";
    options.completedExtension = ".report";
    if (argc > 3)
        options.handlerProgram = argv[3];
    for (int i = 4; i < argc; ++i)
        options.handlerArguments.emplace_back(argv[i]);
    if (how == "handler-fault")
        options.whileReporting = FaultWhileReporting;
    if (!XqPlatform::Crash::Install(options)) {
        std::printf("not installed\n");
        return 3;
    }
    // A crash before the handler program runs is left for its next start; these runs want it woken.
    for (int i = 0; i < 500 && argc > 3 && XqPlatform::Crash::HandlerProcess() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::printf("report %s\n", XqPlatform::Crash::PreparedReportFile().c_str());
    if (how == "segv" || how == "handler-fault")
        std::printf("expect 0x40\n");
    std::fflush(stdout);
    g_refuse = armed;
    if (how == "segv" || how == "handler-fault")
        CrashChildWriteToBadAddress();
    else if (how == "bus")
        ReadTruncatedMapping(folder);
    else if (how == "ill")
        CrashChildIllegalInstruction();
    else if (how == "fpe")
        CrashChildDivideByZero();
    else if (how == "abrt") {
        g_armed = true;
        std::abort();
    } else if (how == "trap")
        CrashChildBreakpoint();
    else if (how == "sys")
        TrappedSystemCall();
    else if (how == "recursion")
        return CrashChildRecurse(0);
    else if (how == "thread") {
        std::thread worker([] {
            ::pthread_setname_np(::pthread_self(), "crashworker");
            XqPlatform::Threads::PrepareThreadSignalStack();
            CrashChildRecurse(0);
        });
        worker.join();
    } else if (how == "wait") {
        // Stays until a line arrives on standard input, then ends normally.
        char line[16];
        if (std::fgets(line, sizeof(line), stdin) == nullptr)
            return 0;
        XqPlatform::Crash::Uninstall();
        return 0;
    }
    return 4;
}
