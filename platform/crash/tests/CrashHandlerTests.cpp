/*
 * Starts a separate crash program for a named kind of crash, collects what it prints and how it
 * ended, then reads the report file it names. Small parsers pull single fields, frame addresses,
 * the program's load address and nm symbol ranges out of that text, so that the tests can compare
 * them with the expected signal and crash site. Two tests instead install the handler in the test
 * process itself, to check restarting, refusal and the return of the earlier signal handlers.
 * Those two share the process-wide signal state, so the one that installs successfully must also
 * uninstall before it ends.
 */
#include "platform/crash/CrashHandler.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

// Status is a raw wait status for WIFSIGNALED and its kin, and it means something only when ended
// is true. A pipe or spawn that fails leaves the defaults, so callers assert ended first.
struct ChildRun {
    int status = -1;
    std::string output;
    bool ended = false;
};

// Runs the crash program to its end (killed after 20 s), collecting its standard output.
ChildRun RunChild(const std::vector<std::string>& arguments)
{
    ChildRun run;
    int out[2];
    // Close-on-exec keeps the original pipe ends out of the child; the copies that dup2 makes on 1
    // and 2 lack that flag and survive. The parent closes its own write end after the spawn,
    // otherwise read would never report the end of the output.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return run;
    std::vector<std::string> argv{XqTest::ConfiguredPath("XQ_CRASH_CHILD")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    // The pointers are taken once argv is complete, because a later insertion could move the
    // strings they point into.
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (error != 0) {
        ::close(out[0]);
        return run;
    }
    // One deadline covers both reading the output and waiting for the exit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    char buffer[512];
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        // The 100 ms limit brings the loop back to the deadline check even when the child stays
        // silent. A read of 0 means that the last writer has closed the pipe; a failed read ends
        // the loop as well.
        if (::poll(&p, 1, 100) > 0) {
            const ssize_t n = ::read(out[0], buffer, sizeof(buffer));
            if (n > 0)
                run.output.append(buffer, static_cast<std::size_t>(n));
            else
                break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            break;
        }
    }
    ::close(out[0]);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline && ::waitpid(pid, &status, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // If the loop above has already reaped the child, this call fails with -1 and status keeps the
    // value stored there. A result of 0 means the child is still running, so it is killed and
    // reaped here, and ended stays false.
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return run;
    }
    run.status = status;
    run.ended = true;
    return run;
}

// The value after "<word> " on the first output line that starts with it.
std::optional<std::string> Field(const std::string& text, const std::string& word)
{
    std::istringstream in(text);
    std::string line;
    // The added space makes the whole word match: for "signal", the line "signal 11 SIGSEGV" gives
    // "11 SIGSEGV", while "signals 3" is passed over.
    while (std::getline(in, line))
        if (line.rfind(word + " ", 0) == 0)
            return line.substr(word.size() + 1);
    return std::nullopt;
}

// A file that can't be opened gives an empty list, so tests check the size before using front or
// back.
std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Keeps the newlines, which lets tests search for a whole line such as "\nend\n". An unreadable
// file gives an empty string.
std::string Read(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The failure value lies outside the 0777 mask, so a missing file can't match an expected mode.
unsigned ModeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0xFFFFu;
}

// Keeps the order of the report, so front() is the innermost frame the tests compare with the
// crash site. The eight characters of "frame 0x" are cut off and the rest is read as hexadecimal.
std::vector<std::uint64_t> Frames(const std::vector<std::string>& lines)
{
    std::vector<std::uint64_t> frames;
    for (const auto& line : lines)
        if (line.rfind("frame 0x", 0) == 0)
            frames.push_back(std::stoull(line.substr(8), nullptr, 16));
    return frames;
}

// Where the program file starts in the report's module map.
std::uint64_t LoadBase(const std::vector<std::string>& lines, const std::string& program)
{
    for (const auto& line : lines) {
        // The size check comes first because the subtraction would wrap around for a line shorter
        // than the path.
        if (line.size() < program.size() || line.compare(line.size() - program.size(), program.size(), program) != 0)
            continue;
        std::istringstream in(line);
        std::string range, perms, offset;
        in >> range >> perms >> offset;
        // A program file is mapped in several pieces; the one at file offset 0 marks its start. A
        // line beginning "55d0c0000000-55d0c0001000 r--p 00000000" gives 0x55d0c0000000.
        if (std::stoull(offset, nullptr, 16) == 0)
            return std::stoull(range.substr(0, range.find('-')), nullptr, 16);
    }
    // Zero stands for "not found", and the caller asserts against it.
    return 0;
}

// Start and size of a function in the program's symbol table, read by nm.
std::optional<std::pair<std::uint64_t, std::uint64_t>> SymbolRange(const std::string& program, const std::string& name)
{
    const std::string command = "nm -S --defined-only '" + program + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    char line[1024];
    std::optional<std::pair<std::uint64_t, std::uint64_t>> found;
    while (std::fgets(line, sizeof(line), pipe)) {
        std::istringstream in(line);
        std::string address, size, type, symbol;
        // Symbols printed without a size have one field fewer, so the fourth extraction fails and
        // they are skipped. "0000000000001139 000000000000001b T main" gives start 0x1139 and size
        // 0x1b.
        if (in >> address >> size >> type >> symbol && symbol == name)
            found = std::make_pair(std::stoull(address, nullptr, 16), std::stoull(size, nullptr, 16));
    }
    ::pclose(pipe);
    return found;
}

bool Contains(const std::vector<std::string>& lines, const std::string& wanted)
{
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

// Says what the reported fault address is compared with: the table's own value, the address the
// child printed after "expect", the first frame of the report, or nothing.
enum class Address { Exact, Printed, FirstFrame, Any };

struct CrashCase {
    const char* how;
    int signal;
    const char* name;
    Address address;
    // Read for Address::Exact alone; the other rows leave it at 0.
    std::uint64_t exact;
    const char* function; // the function that holds the first frame; null: not checked
};

// The bus case faults in a mapping whose address the system picks at run time, so the child has to
// print it. The abrt and sys cases raise their signal from inside library calls, so no function of
// the child is named for them.
const CrashCase kCrashCases[] = {
    {"segv", SIGSEGV, "SIGSEGV", Address::Exact, 0x40, "CrashChildWriteToBadAddress"},
    {"bus", SIGBUS, "SIGBUS", Address::Printed, 0, nullptr},
    {"ill", SIGILL, "SIGILL", Address::FirstFrame, 0, "CrashChildIllegalInstruction"},
    {"fpe", SIGFPE, "SIGFPE", Address::FirstFrame, 0, "CrashChildDivideByZero"},
    {"abrt", SIGABRT, "SIGABRT", Address::Any, 0, nullptr},
    {"trap", SIGTRAP, "SIGTRAP", Address::Exact, 0, "CrashChildBreakpoint"},
    {"sys", SIGSYS, "SIGSYS", Address::Any, 0, nullptr},
};

TEST(CrashHandlerThreaded, EachSignalEndsTheProgramByItAndLeavesItsReport)
{
    const std::string program = XqTest::ConfiguredPath("XQ_CRASH_CHILD");
    for (const auto& c : kCrashCases) {
        SCOPED_TRACE(c.how);
        XqTest::TempFolder temp;
        const std::string folder = temp.Join("state/db");
        const ChildRun run = RunChild({c.how, folder});
        ASSERT_TRUE(run.ended);
        // The child exits with 98 when the system refuses its seccomp filter, so the signal can't
        // be raised and the case is passed over.
        if (c.signal == SIGSYS && WIFEXITED(run.status) && WEXITSTATUS(run.status) == 98) {
            std::printf("no seccomp filter here: SIGSYS not raised\n");
            continue;
        }
        ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status << " " << run.output;
        EXPECT_EQ(WTERMSIG(run.status), c.signal);

        const auto report = Field(run.output, "report");
        ASSERT_TRUE(report);
        // Standard error names the report once it is written, and what the handler makes of it.
        const std::string file = std::filesystem::path(*report).filename().string();
        // A report file named r1.part, for example, must be announced as completed under
        // r1.report, since the child sets ".report" as its completed extension. Both output
        // streams share one pipe, so this line is found in the same text.
        EXPECT_NE(run.output.find("CrashChild: crashed with " + std::string(c.name) + "; crash report written to " +
                                  *report + "; the crash handler completes it as " +
                                  file.substr(0, file.rfind('.')) + ".report\n"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(ModeOf(folder), 0700u);
        EXPECT_EQ(ModeOf(*report), 0600u);
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
            ++files;
        // The report is the sole entry, so the crash must leave no helper file beside it.
        EXPECT_EQ(files, 1u);

        const auto lines = Lines(*report);
        ASSERT_GT(lines.size(), 10u);
        EXPECT_EQ(lines.front(), "veltrane-crash-report 1");
        EXPECT_EQ(lines.back(), "end");
        EXPECT_TRUE(Contains(lines, "annotation Product=CrashChild"));
        // The child passes this note with a newline in it. The report is read line by line, so the
        // newline must have become a space.
        EXPECT_TRUE(Contains(lines, "annotation Note=two lines"));
        const std::string text = Read(*report);
        EXPECT_EQ(Field(text, "signal"), std::to_string(c.signal) + " " + c.name);
        const auto pid = Field(text, "pid");
        ASSERT_TRUE(pid);
        // On Linux the main thread's id equals the process id, and its name starts out as the
        // program's file name.
        EXPECT_EQ(Field(text, "thread"), *pid + " CrashChild");

        const auto frames = Frames(lines);
        ASSERT_FALSE(frames.empty());
        // A missing address line reads as 1, which equals neither exact value in the table, 0x40
        // or 0.
        const std::uint64_t address = std::stoull(Field(text, "address").value_or("0x1"), nullptr, 16);
        if (c.address == Address::Exact) {
            EXPECT_EQ(address, c.exact);
        } else if (c.address == Address::Printed) {
            EXPECT_EQ(address, std::stoull(Field(run.output, "expect").value_or("1"), nullptr, 16));
        } else if (c.address == Address::FirstFrame) {
            EXPECT_EQ(address, frames.front());
        }

        // rip is an x86-64 register, so this expectation is tied to that processor.
        EXPECT_NE(text.find("register rip 0x"), std::string::npos);
        EXPECT_NE(text.find("\nstack 0x"), std::string::npos);
        EXPECT_NE(text.find("\nmaps\n"), std::string::npos);
        if (c.function) {
            const auto range = SymbolRange(program, c.function);
            ASSERT_TRUE(range) << c.function;
            const std::uint64_t base = LoadBase(lines, program);
            ASSERT_NE(base, 0u);
            // Symbol addresses of a position-independent program count from its load address. With
            // base 0x55d0c0000000, a frame at 0x55d0c0001145 gives 0x1145, inside a function that
            // starts at 0x1139 and is 0x1b bytes long, as that one ends before 0x1154.
            const std::uint64_t offset = frames.front() - base;
            EXPECT_GE(offset, range->first);
            EXPECT_LT(offset, range->first + range->second);
        }
    }
}

TEST(CrashHandlerThreaded, OtherThreadsRecursionAndFaultsWhileReporting)
{
    {
        XqTest::TempFolder temp;
        const ChildRun run = RunChild({"thread", temp.Join("db")});
        ASSERT_TRUE(run.ended && WIFSIGNALED(run.status));
        EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
        const std::string text = Read(Field(run.output, "report").value_or(""));
        const auto thread = Field(text, "thread");
        ASSERT_TRUE(thread);
        // The worker's id must differ from the process id, which shows that the report names the
        // thread that crashed and not the main one.
        EXPECT_NE(thread->substr(0, thread->find(' ')), Field(text, "pid").value_or(""));
        EXPECT_EQ(thread->substr(thread->find(' ') + 1), "crashworker");
        // It overflowed its stack: only the signal stack it got at its start leaves room to report.
        EXPECT_NE(text.find("\nend\n"), std::string::npos);
    }
    {
        // Only the alternate stack leaves room to report an overflow.
        XqTest::TempFolder temp;
        const ChildRun run = RunChild({"recursion", temp.Join("db")});
        ASSERT_TRUE(run.ended && WIFSIGNALED(run.status));
        EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
        const auto lines = Lines(Field(run.output, "report").value_or(""));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "end");
        EXPECT_TRUE(Contains(lines, "signal 11 SIGSEGV"));
        // The child recurses until its stack runs out, so a deep list of frames shows that the
        // walk got past the first few calls.
        EXPECT_GT(Frames(lines).size(), 10u);
    }
    {
        // A second fault inside the handler ends the process; the report stops where it was.
        XqTest::TempFolder temp;
        const ChildRun run = RunChild({"handler-fault", temp.Join("db")});
        ASSERT_TRUE(run.ended && WIFSIGNALED(run.status));
        EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
        const auto lines = Lines(Field(run.output, "report").value_or(""));
        // The child's whileReporting callback writes to a bad address. The signal line was written
        // before that point and must survive, while the closing line must be absent.
        EXPECT_TRUE(Contains(lines, "signal 11 SIGSEGV"));
        EXPECT_FALSE(Contains(lines, "end"));
    }
}

TEST(CrashHandlerThreaded, TheSignalPathAllocatesNothing)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer owns malloc here";
#endif
    // With this suffix the child replaces malloc, calloc and realloc with versions that exit with
    // 99 once the crash has begun. Ending by a signal therefore means that none of them was called
    // on the way.
    for (const char* how : {"segv--armed", "recursion--armed", "abrt--armed"}) {
        SCOPED_TRACE(how);
        XqTest::TempFolder temp;
        const ChildRun run = RunChild({how, temp.Join("db")});
        ASSERT_TRUE(run.ended);
        EXPECT_TRUE(WIFSIGNALED(run.status)) << "exit status " << WEXITSTATUS(run.status);
    }
}

TEST(CrashHandlerThreaded, CrashWakesTheHandlerProgramWhichThenSeesTheEnd)
{
    XqTest::TempFolder temp;
    const std::string script = temp.Join("handler.sh");
    // The script records its arguments, then copies descriptor 3 until it closes. Renaming the
    // copy at the end means that .read appears with its full content, and that .args was finished
    // earlier.
    std::ofstream(script) << "#!/bin/sh\necho \"$@\" > \"$0.args\"\ncat <&3 > \"$0.part\"\nmv \"$0.part\" \"$0.read\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const ChildRun run = RunChild({"segv", temp.Join("db"), script, "--url=http://127.0.0.1:1/x"});
    ASSERT_TRUE(run.ended && WIFSIGNALED(run.status));
    // Waits up to 200 times 25 ms, or 5 seconds, because the script can outlive the crashed child
    // that RunChild waited for.
    for (int i = 0; i < 200 && !std::filesystem::exists(script + ".read"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    // One wake byte followed by the end of the stream: cat returns only after the write end has
    // closed.
    EXPECT_EQ(Read(script + ".read"), "c");
    EXPECT_EQ(Read(script + ".args"), "--database=" + temp.Join("db") + " --wake-fd=3 --url=http://127.0.0.1:1/x\n");
}

void* HandlerOf(int signal)
{
    // A null new action makes sigaction report the current one without changing it. On Linux both
    // handler members share storage, so a plain or default handler can be read through this one
    // too.
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    return reinterpret_cast<void*>(now.sa_sigaction);
}

TEST(CrashHandlerThreaded, HandlerProgramIsStartedAgainAndUninstallRestoresEverything)
{
    namespace Crash = XqPlatform::Crash;
    XqTest::TempFolder temp;
    std::vector<void*> before;
    for (int s : Crash::HandledSignals())
        before.push_back(HandlerOf(s));
    const std::string script = temp.Join("handler.sh");
    std::ofstream(script) << "#!/bin/sh\ncat <&3 >/dev/null\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);

    Crash::Options options;
    options.reportFolder = temp.Join("db");
    options.handlerProgram = script;
    ASSERT_TRUE(Crash::Install(options));
    // A second Install while the first is active must be refused.
    EXPECT_FALSE(Crash::Install(options));
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_NE(HandlerOf(Crash::HandledSignals()[i]), before[i]);
    const std::string report = Crash::PreparedReportFile();
    EXPECT_TRUE(std::filesystem::exists(report));

    // Polls for up to 400 times 25 ms, or 10 seconds, and returns the result of one last check.
    auto waitFor = [](const std::function<bool()>& done) {
        for (int i = 0; i < 400 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return done();
    };
    ASSERT_TRUE(waitFor([] { return Crash::HandlerProcess() > 0; }));
    const pid_t first = Crash::HandlerProcess();
    ::kill(first, SIGKILL);
    // The count of 2 is the first start plus the restart after the kill. The process id is awaited
    // as well, since it is read right afterwards.
    ASSERT_TRUE(waitFor([] { return Crash::HandlerStarts() == 2 && Crash::HandlerProcess() > 0; }));
    EXPECT_NE(Crash::HandlerProcess(), first);
    const pid_t second = Crash::HandlerProcess();

    const auto started = std::chrono::steady_clock::now();
    Crash::Uninstall();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4)); // ended by the end of fd 3
    // Signal 0 delivers nothing and tests whether the process exists. A zombie would still answer,
    // so Uninstall must also have reaped the handler.
    EXPECT_NE(::kill(second, 0), 0);
    EXPECT_FALSE(Crash::IsInstalled());
    EXPECT_FALSE(std::filesystem::exists(report));
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(HandlerOf(Crash::HandledSignals()[i]), before[i]);
}

TEST(CrashHandlerThreaded, AFileInPlaceOfTheFolderInstallsNothing)
{
    namespace Crash = XqPlatform::Crash;
    XqTest::TempFolder temp;
    // With a plain file named "state", the folder "state/db" can't be created beneath it. The
    // second attempt uses a relative path, which must be refused too.
    std::ofstream(temp.Join("state")) << "x";
    const void* before = HandlerOf(SIGSEGV);
    Crash::Options options;
    options.reportFolder = temp.Join("state/db");
    EXPECT_FALSE(Crash::Install(options));
    options.reportFolder = "relative/db";
    EXPECT_FALSE(Crash::Install(options));
    EXPECT_FALSE(Crash::IsInstalled());
    EXPECT_EQ(HandlerOf(SIGSEGV), before);
}

} // namespace
