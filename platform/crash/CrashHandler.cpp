/*
 * Writes a crash report from inside a signal handler, using descriptors and text made ready
 * beforehand. Install creates the report file and the pipes, fills g_handler and then takes the
 * signals. OnCrash reads g_handler, writes the report through SafeWriter, sends a byte down the
 * wake pipe and lets the signal end the process. A watcher thread keeps a separate handler program
 * running, with the pipe's read end as its fd 3. Uninstall undoes this in an order that matters:
 * signals, wake pipe's write end, thread, remaining descriptors. Code reached from OnCrash must
 * not allocate, lock or use stdio.
 */
#include "platform/crash/CrashHandler.h"

#include "platform/threads/ThreadSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace XqPlatform::Crash {
namespace {

// An index into this table is also the index into Installation::previous. A signal added here
// needs a case in SignalName too, or reports show it as "?".
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
constexpr std::size_t kMaxFrames = 128;

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    case SIGSYS: return "SIGSYS";
    default: return "?";
    }
}

// What the signal handler reads: set up completely before the handlers are installed and left
// alone until they are removed.
struct HandlerState {
    std::atomic<int> reportFd{-1};
    std::atomic<int> wakeFd{-1};
    int probeRead = -1; // a pipe that stack memory is copied through
    int probeWrite = -1;
    // Borrowed, like the notice texts, from the strings in Installation; those must stay unchanged
    // while the handlers are in place.
    const char* preamble = nullptr; // the format line and the annotation lines
    std::size_t preambleLength = 0;
    // What standard error gets around the signal's name; null says nothing.
    const char* noticeHead = nullptr;
    const char* noticeTail = nullptr;
    std::size_t stackWindowBytes = 0;
    void (*whileReporting)() = nullptr;
    std::atomic<pid_t> reportingThread{0};
};
HandlerState g_handler;

// Everything else, owned by the installing thread.
struct Installation {
    bool installed = false;
    std::string reportFile;
    std::string preamble;
    std::string noticeHead;
    std::string noticeTail;
    struct sigaction previous[kSignalCount] {};
    int wakeRead = -1;
    int wakeWrite = -1;
    int probeRead = -1;
    int probeWrite = -1;

    std::string program;
    std::vector<std::string> arguments;
    std::thread watcher;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::atomic<pid_t> child{0};
    std::atomic<int> starts{0};
};
Installation& Current()
{
    static Installation* installation = new Installation; // outlives static destruction at exit
    return *installation;
}

// ---- async-signal-safe writing -------------------------------------------------------------

class SafeWriter {
public:
    explicit SafeWriter(int fd) : m_fd(fd) {}
    ~SafeWriter() { Flush(); }

    // Text longer than the buffer goes out in pieces: 5000 bytes into an empty writer cause two
    // writes of 2048 bytes and leave 904 buffered until the next flush.
    void Bytes(const char* data, std::size_t length)
    {
        while (length > 0) {
            if (m_used == sizeof(m_buffer))
                Flush();
            const std::size_t n = std::min(length, sizeof(m_buffer) - m_used);
            std::memcpy(m_buffer + m_used, data, n);
            m_used += n;
            data += n;
            length -= n;
        }
    }
    void Text(const char* text) { Bytes(text, std::strlen(text)); }
    void Char(char c) { Bytes(&c, 1); }
    // Digits are found lowest first and printed backwards: 0x1f is stored as f, 1. The do loop
    // gives zero its one digit. minDigits must not exceed 16, the size of the array.
    void Hex(std::uint64_t value, int minDigits = 1)
    {
        char digits[16];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value & 15];
            value >>= 4;
        } while (value != 0 || n < minDigits);
        Text("0x");
        while (n > 0)
            Char(digits[--n]);
    }
    void Decimal(std::int64_t value)
    {
        char digits[24];
        int n = 0;
        const bool negative = value < 0;
        std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        do {
            digits[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative)
            Char('-');
        while (n > 0)
            Char(digits[--n]);
    }
    void Flush()
    {
        std::size_t done = 0;
        while (done < m_used) {
            const ssize_t n = ::write(m_fd, m_buffer + done, m_used - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        // Emptied after a failed write too, which drops that text; otherwise Bytes would find the
        // buffer full and loop without progress.
        m_used = 0;
    }

private:
    int m_fd;
    char m_buffer[2048];
    std::size_t m_used = 0;
};

struct Frames {
    std::uintptr_t address[kMaxFrames];
    std::size_t count = 0;
};

// Called by the unwinder once per frame; a result other than _URC_NO_REASON ends the walk, so a
// deep recursion keeps its innermost 128 frames, the handler's own included.
_Unwind_Reason_Code CollectFrame(_Unwind_Context* context, void* argument)
{
    auto* frames = static_cast<Frames*>(argument);
    if (frames->count == kMaxFrames)
        return _URC_END_OF_STACK;
    const auto address = static_cast<std::uintptr_t>(_Unwind_GetIP(context));
    if (address == 0) // the outermost frame's empty return address
        return _URC_END_OF_STACK;
    frames->address[frames->count++] = address;
    return _URC_NO_REASON;
}

// On other processors the result 0 matches no collected frame, since CollectFrame stores no zero,
// and WriteFrames then writes the single line "frame 0x0".
std::uintptr_t ProgramCounter(const ucontext_t* context)
{
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(context->uc_mcontext.pc);
#else
    (void)context;
    return 0;
#endif
}

std::uintptr_t StackPointer(const ucontext_t* context)
{
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(context->uc_mcontext.sp);
#else
    (void)context;
    return 0;
#endif
}

void WriteRegisters(SafeWriter& out, const ucontext_t* context)
{
#if defined(__x86_64__)
    static constexpr std::pair<const char*, int> kRegisters[] = {
        {"rax", REG_RAX}, {"rbx", REG_RBX}, {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI},
        {"rdi", REG_RDI}, {"rbp", REG_RBP}, {"rsp", REG_RSP}, {"r8", REG_R8},   {"r9", REG_R9},
        {"r10", REG_R10}, {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13}, {"r14", REG_R14},
        {"r15", REG_R15}, {"rip", REG_RIP}, {"eflags", REG_EFL}};
    for (const auto& [name, index] : kRegisters) {
        out.Text("register ");
        out.Text(name);
        out.Char(' ');
        out.Hex(static_cast<std::uint64_t>(context->uc_mcontext.gregs[index]));
        out.Char('\n');
    }
#elif defined(__aarch64__)
    for (int i = 0; i < 31; ++i) {
        out.Text("register x");
        out.Decimal(i);
        out.Char(' ');
        out.Hex(context->uc_mcontext.regs[i]);
        out.Char('\n');
    }
    out.Text("register sp ");
    out.Hex(context->uc_mcontext.sp);
    out.Text("\nregister pc ");
    out.Hex(context->uc_mcontext.pc);
    out.Char('\n');
#else
    (void)out;
    (void)context;
#endif
}

void WriteFrames(SafeWriter& out, std::uintptr_t pc)
{
    // The unwinder walks the handler's own frames, the kernel's signal frame, then the faulting
    // thread's frames, whose first address is the faulting instruction itself.
    Frames frames;
    _Unwind_Backtrace(CollectFrame, &frames);
    std::size_t first = 0;
    while (first < frames.count && frames.address[first] != pc)
        ++first;
    if (first == frames.count) { // no unwind information at the fault: at least the instruction
        out.Text("frame ");
        out.Hex(pc);
        out.Char('\n');
        return;
    }
    for (std::size_t i = first; i < frames.count; ++i) {
        out.Text("frame ");
        out.Hex(frames.address[i]);
        out.Char('\n');
    }
}

// Copies memory that may be unmapped without touching it: the kernel's copy into the probe pipe
// fails with EFAULT where a read of ours would fault again.
bool ReadOwnMemory(std::uintptr_t address, void* into, std::size_t length)
{
    const int in = g_handler.probeWrite, out = g_handler.probeRead;
    if (in < 0 || out < 0)
        return false;
    // The system call itself: a sanitizer's write() would check the bytes it is asked to read.
    long written;
    do
        written = ::syscall(SYS_write, in, reinterpret_cast<const void*>(address), length);
    while (written < 0 && errno == EINTR);
    if (written <= 0)
        return false;
    // Takes back exactly what went in, even after a partial copy, so that the pipe is empty for
    // the next call. The final comparison still makes a partial copy a failure.
    std::size_t got = 0;
    while (got < static_cast<std::size_t>(written)) {
        const ssize_t n = ::read(out, static_cast<char*>(into) + got, static_cast<std::size_t>(written) - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return got == length;
}

void WriteStack(SafeWriter& out, std::uintptr_t sp, std::size_t window)
{
    unsigned char line[64];
    // Only whole lines of 64 bytes are written: the default window of 16384 gives at most 256
    // lines, and a window of 100 gives one, leaving out the last 36 bytes.
    for (std::size_t offset = 0; offset + sizeof(line) <= window; offset += sizeof(line)) {
        if (!ReadOwnMemory(sp + offset, line, sizeof(line)))
            break; // the end of the mapped stack ends the window
        out.Text("stack ");
        out.Hex(sp + offset);
        out.Char(' ');
        for (unsigned char byte : line) {
            out.Char("0123456789abcdef"[byte >> 4]);
            out.Char("0123456789abcdef"[byte & 15]);
        }
        out.Char('\n');
    }
}

void WriteMaps(SafeWriter& out)
{
    out.Text("maps\n");
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char chunk[1024];
    // Remembers the last byte across chunks so that the closing "end" starts on a line of its own;
    // true at first covers a read that gives nothing.
    bool endedWithNewline = true;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.Bytes(chunk, static_cast<std::size_t>(n));
        endedWithNewline = chunk[n - 1] == '\n';
    }
    if (!endedWithNewline)
        out.Char('\n');
    ::close(fd);
}

pid_t ThreadId()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

bool RepeatsOnReturn(int signal, const siginfo_t* info)
{
    // A fault of the instruction itself happens again when the handler returns, now with the
    // default action; anything sent or trapped past must be sent again.
    const bool hardware = signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE;
    // A null dereference arrives as SIGSEGV with si_code 1 and gives true. The same signal sent
    // with kill has si_code 0, and SIGABRT is not in the hardware list, so both give false and
    // OnCrash sends them again.
    return hardware && info->si_code > 0 && info->si_code != SI_KERNEL;
}

void OnCrash(int signal, siginfo_t* info, void* rawContext)
{
    const int savedErrno = errno;
    const pid_t self = ThreadId();
    pid_t expected = 0;
    // The first crashing thread swaps 0 for its id and owns the report. On failure expected holds
    // the owner's id, which separates a second fault in this thread from a crash in another one.
    if (!g_handler.reportingThread.compare_exchange_strong(expected, self)) {
        if (expected == self) { // a fault while reporting: end now, never loop
            ::signal(signal, SIG_DFL);
            ::syscall(SYS_tgkill, ::getpid(), self, signal);
            return;
        }
        // Another thread is reporting and will end the process.
        for (;;) {
            timespec second{1, 0};
            ::nanosleep(&second, nullptr);
        }
    }

    const auto* context = static_cast<const ucontext_t*>(rawContext);
    const int fd = g_handler.reportFd.load();
    if (fd >= 0) {
        SafeWriter out(fd);
        out.Bytes(g_handler.preamble, g_handler.preambleLength);
        out.Text("signal ");
        out.Decimal(signal);
        out.Char(' ');
        out.Text(SignalName(signal));
        out.Char('\n');
        // In the file before the callback runs, because a fault in there would lose whatever is
        // still in the buffer.
        out.Flush();
        if (g_handler.whileReporting)
            g_handler.whileReporting();
        out.Text("code ");
        out.Decimal(info->si_code);
        out.Text("\naddress ");
        out.Hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
        out.Text("\npid ");
        out.Decimal(::getpid());
        out.Text("\nthread ");
        out.Decimal(self);
        // Linux thread names take at most 16 bytes with their NUL, so the zeroed array always
        // holds a terminated text.
        char name[17] = {};
        if (::prctl(PR_GET_NAME, name) == 0) {
            out.Char(' ');
            out.Text(name);
        }
        out.Char('\n');
        // From here on text reaches the file whenever the buffer fills, so a fault in a later step
        // costs at most the last 2048 bytes already formatted.
        WriteRegisters(out, context);
        WriteFrames(out, ProgramCounter(context));
        WriteStack(out, StackPointer(context), g_handler.stackWindowBytes);
        WriteMaps(out);
        out.Text("end\n");
        // Puts the "end" line in the file before standard error says that the report is written
        // and before the handler program is woken.
        out.Flush();
        if (g_handler.noticeHead && g_handler.noticeTail) {
            SafeWriter notice(STDERR_FILENO);
            notice.Text(g_handler.noticeHead);
            notice.Text(SignalName(signal));
            notice.Text(g_handler.noticeTail);
        }
    }
    if (const int wake = g_handler.wakeFd.load(); wake >= 0) {
        const char byte = 'c';
        [[maybe_unused]] ssize_t ignored = ::write(wake, &byte, 1);
    }

    // Whichever way the signal comes back, it must meet the default action, which ends the
    // process. A signal sent below stays blocked until this function returns, as the handler is
    // installed without SA_NODEFER.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    if (!RepeatsOnReturn(signal, info))
        ::syscall(SYS_tgkill, ::getpid(), self, signal);
    errno = savedErrno;
}

// ---- the report file and folder -----------------------------------------------------------

// Makes each missing component with mode 0700; the last one must be a folder that is ours, and
// is closed to others when it was left open.
bool MakePrivateFolder(const std::string& path)
{
    if (path.empty() || path.front() != '/')
        return false;
    // For /a/b the rounds make /a and then /a/b, where find returns npos and substr takes the
    // whole path. Components that already exist are accepted.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    // A symbolic link as the last component is refused. Owner, mode and fchmod go through this one
    // descriptor, so they concern the same folder even if the path changes meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid();
    if (ok && (st.st_mode & 077) != 0)
        ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok && ::access(path.c_str(), W_OK | X_OK) == 0;
}

// For time 1000 and process 42 the names tried are 1000-42.crash, 1000-42-1.crash and on to
// 1000-42-99.crash. O_EXCL makes an existing file fail with EEXIST, the one error that leads to
// another attempt.
int CreateReportFile(const std::string& folder, std::string& path)
{
    const std::string stem =
        folder + "/" + std::to_string(static_cast<long long>(::time(nullptr))) + "-" + std::to_string(::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = stem;
        if (attempt > 0)
            path.append("-").append(std::to_string(attempt));
        path.append(".crash");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Keeps each annotation on one report line. NUL is replaced too because the handler measures the
// notice with strlen, which would cut it short there.
std::string OneLine(std::string text)
{
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\0'; }, ' ');
    return text;
}

// ---- the handler program -------------------------------------------------------------------

pid_t SpawnHandler(Installation& state)
{
    std::vector<std::string> argv{state.program};
    argv.insert(argv.end(), state.arguments.begin(), state.arguments.end());
    std::vector<char*> args;
    // The pointers refer to the strings in argv, so they are taken only once that vector has its
    // final size.
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy at fd 3 has no close-on-exec flag and survives the exec, while the pipe's own
    // descriptors close. If the child kept the write end, it would never see the end of fd 3.
    posix_spawn_file_actions_adddup2(&actions, state.wakeRead, 3);
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, state.program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : 0;
}

// Keeps the handler program running: started again when it ends, after a pause that doubles
// while it keeps ending quickly.
void WatchHandler(Installation& state)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kFirstPause = std::chrono::milliseconds(500);
    constexpr auto kLongestPause = std::chrono::seconds(60);
    auto pause = kFirstPause;
    std::unique_lock lock(state.mutex);
    while (!state.stopping) {
        const pid_t pid = SpawnHandler(state);
        const auto started = Clock::now();
        if (pid > 0) {
            state.child = pid;
            ++state.starts;
            for (;;) {
                int status = 0;
                // Polled without blocking, so that a request to stop is noticed while the program
                // runs. An error such as ECHILD means there is nothing left to wait for and counts
                // as ended.
                const pid_t done = ::waitpid(pid, &status, WNOHANG);
                if (done == pid || (done < 0 && errno != EINTR))
                    break;
                if (state.stopping) {
                    // Seen the end of fd 3 by now, unless it hangs.
                    lock.unlock();
                    // Allows about five seconds, 100 polls 50 ms apart, with the lock released
                    // meanwhile.
                    for (int i = 0; i < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    // Gives 0 only if the program still runs. Had the loop collected it, this call
                    // would fail with ECHILD, and no signal would go to a process id that may be
                    // in use again.
                    if (::waitpid(pid, &status, WNOHANG) == 0) {
                        ::kill(pid, SIGKILL);
                        ::waitpid(pid, &status, 0);
                    }
                    lock.lock();
                    break;
                }
                state.wake.wait_for(lock, std::chrono::milliseconds(50));
            }
            state.child = 0;
        }
        // A run of more than 60 s starts the pauses over at 500 ms. A failed spawn takes hardly
        // any time and so lengthens them like a quick exit.
        if (Clock::now() - started > kLongestPause)
            pause = kFirstPause;
        state.wake.wait_for(lock, pause, [&] { return state.stopping; });
        // After repeated quick endings the pauses are 500 ms, 1 s, 2 s and so on to 32 s, then 60
        // s, where the doubling is capped.
        pause = std::min<std::chrono::milliseconds>(pause * 2, kLongestPause);
    }
}

// count is the number of signals taken so far, which lets Install undo a partial installation:
// failing at index 3, it restores indexes 0 to 2.
void RestoreActions(Installation& state, int count)
{
    for (int i = 0; i < count; ++i)
        ::sigaction(kSignals[i], &state.previous[i], nullptr);
}

// Sets the caller's variable to -1, so that a second call does not close a number the system has
// since given to another file.
void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

bool MakeReportFolder(const std::string& path)
{
    return MakePrivateFolder(path);
}

const std::vector<int>& HandledSignals()
{
    static const std::vector<int> signals(std::begin(kSignals), std::end(kSignals));
    return signals;
}

bool Install(const Options& options)
{
    Installation& state = Current();
    if (state.installed || !MakePrivateFolder(options.reportFolder))
        return false;
    std::string reportFile;
    const int fd = CreateReportFile(options.reportFolder, reportFile);
    if (fd < 0)
        return false;

    state.preamble = "veltrane-crash-report 1\n";
    for (const auto& [key, value] : options.annotations)
        state.preamble += "annotation " + OneLine(key) + "=" + OneLine(value) + "\n";

    int probe[2];
    if (::pipe2(probe, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(fd);
        ::unlink(reportFile.c_str());
        return false;
    }
    state.probeRead = probe[0];
    state.probeWrite = probe[1];
    if (!options.handlerProgram.empty()) {
        // The read end stays blocking: fd 3 in the handler program shares its flags, and
        // WaitForWake would return Failed at once on an empty non-blocking pipe.
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            ::close(fd);
            ::unlink(reportFile.c_str());
            CloseFd(state.probeRead);
            CloseFd(state.probeWrite);
            return false;
        }
        state.wakeRead = pipeFds[0];
        state.wakeWrite = pipeFds[1];
        ::fcntl(state.wakeWrite, F_SETFL, O_NONBLOCK); // a full pipe never holds up a crash
    }

    // The first unwind loads what the unwinder needs, which the signal handler must not do.
    Frames warm;
    _Unwind_Backtrace(CollectFrame, &warm);
    Threads::EnableSignalStacks();
    Threads::GiveCurrentThreadSignalStack();

    state.noticeHead.clear();
    state.noticeTail.clear();
    if (!options.announceAs.empty()) {
        state.noticeHead = OneLine(options.announceAs) + ": crashed with ";
        state.noticeTail = "; crash report written to " + reportFile;
        if (!options.completedExtension.empty()) {
            // Swaps the extension: /r/1000-42.crash has its last slash at index 2 and its last dot
            // at 10, so seven characters from index 3 give 1000-42, and the new extension follows.
            const std::size_t slash = reportFile.rfind('/');
            const std::size_t dot = reportFile.rfind('.');
            state.noticeTail += "; the crash handler completes it as " +
                                reportFile.substr(slash + 1, dot - slash - 1) + OneLine(options.completedExtension);
        }
        state.noticeTail += "\n";
    }
    g_handler.noticeHead = state.noticeHead.empty() ? nullptr : state.noticeHead.c_str();
    g_handler.noticeTail = state.noticeTail.empty() ? nullptr : state.noticeTail.c_str();
    g_handler.preamble = state.preamble.c_str();
    g_handler.preambleLength = state.preamble.size();
    g_handler.stackWindowBytes = options.stackWindowBytes;
    g_handler.whileReporting = options.whileReporting;
    g_handler.reportingThread = 0;
    g_handler.probeRead = state.probeRead;
    g_handler.probeWrite = state.probeWrite;
    g_handler.wakeFd = state.wakeWrite;
    g_handler.reportFd = fd;
    state.reportFile = reportFile;

    struct sigaction action {};
    action.sa_sigaction = OnCrash;
    // SA_ONSTACK matters after a stack overflow, when the thread's own stack has no room for the
    // handler. SA_RESETHAND makes a repeat of the same signal take the default action. The empty
    // mask below leaves the other signals deliverable, and through them a second fault can reach
    // the branch in OnCrash for its own thread.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) {
        if (::sigaction(kSignals[i], &action, &state.previous[i]) != 0) {
            RestoreActions(state, i);
            g_handler.reportFd = -1;
            g_handler.wakeFd = -1;
            ::close(fd);
            ::unlink(reportFile.c_str());
            CloseFd(state.wakeRead);
            CloseFd(state.wakeWrite);
            CloseFd(state.probeRead);
            CloseFd(state.probeWrite);
            return false;
        }
    }
    state.installed = true;

    if (!options.handlerProgram.empty()) {
        state.program = options.handlerProgram;
        state.arguments = {"--database=" + options.reportFolder, "--wake-fd=3"};
        state.arguments.insert(state.arguments.end(), options.handlerArguments.begin(), options.handlerArguments.end());
        state.stopping = false;
        state.starts = 0;
        state.watcher = std::thread([&state] { WatchHandler(state); });
    }
    return true;
}

void Uninstall()
{
    Installation& state = Current();
    if (!state.installed)
        return;
    // Comes first, so that a signal arriving from now on meets the old action and not descriptors
    // that are being closed.
    RestoreActions(state, kSignalCount);
    const int fd = g_handler.reportFd.exchange(-1);
    g_handler.wakeFd = -1;
    // The handler program sees the end of fd 3 once our write end is closed.
    CloseFd(state.wakeWrite);
    if (state.watcher.joinable()) {
        {
            // Under the lock the flag cannot change between the watcher's test of it and its wait,
            // so the notification is not missed.
            std::lock_guard lock(state.mutex);
            state.stopping = true;
        }
        state.wake.notify_all();
        state.watcher.join();
    }
    // Closed only after the join, since the watcher may still spawn with it.
    CloseFd(state.wakeRead);
    g_handler.probeRead = g_handler.probeWrite = -1;
    CloseFd(state.probeRead);
    CloseFd(state.probeWrite);
    struct stat st {};
    // Nothing is written before a crash, so size 0 means the report was not used. unlink needs the
    // path, which is why it is cleared only afterwards.
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size == 0)
        ::unlink(state.reportFile.c_str());
    if (fd >= 0)
        ::close(fd);
    state.reportFile.clear();
    state.installed = false;
}

bool IsInstalled()
{
    return Current().installed;
}

std::string PreparedReportFile()
{
    return Current().reportFile;
}

pid_t HandlerProcess()
{
    return Current().child.load();
}

// Counts successful spawns only, and keeps its value after Uninstall.
int HandlerStarts()
{
    return Current().starts.load();
}

// read gives 0 once every write end is closed, which happens when the process exits and also on
// Uninstall. A byte sent before that is returned first.
Wake WaitForWake(int fd)
{
    for (;;) {
        char byte = 0;
        const ssize_t n = ::read(fd, &byte, 1);
        if (n == 1)
            return Wake::Crash;
        if (n == 0)
            return Wake::Ended;
        if (errno != EINTR)
            return Wake::Failed;
    }
}

bool ProcessExists(pid_t pid)
{
    // Signal 0 only tests for the process; EPERM means that it exists but may not be signalled.
    // Without the pid > 0 test, 0 and negative numbers would address process groups.
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

bool WritePrivateFile(const std::string& path, const std::string& content)
{
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // Placed beside the target because rename cannot cross file systems. A leftover of the
        // same name moves the loop on to the next number, up to 99.
        temporary = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    // fsync comes before the rename, otherwise a system failure could leave the final name on a
    // file whose content never reached the disk.
    const bool written = done == content.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace XqPlatform::Crash
