/*
 * Follows a crash report from the user's consent to its upload. The first tests check in this
 * process how MakeCrashReporterConfig turns settings and product data into a configuration, and
 * how StartCrashReporter installs signal handlers and keeps a handler program running until the
 * reporter is destroyed. The later ones start a child that crashes and leaves a .crash file, then
 * complete it directly or through the handler program, after which the folder holds .report and,
 * once uploaded, .sent files. The fixture gives each test a state folder of its own and cleared
 * settings.
 */
#include "XqBase/common/ConfigFileImpl.h"
#include "platform/crash/CrashHandler.h"
#include "standalone/crashhandler/CrashReportProcessor.h"
#include "standalone/crashhandler/CrashReporter.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/IsolatedRegistry.h"
#include "tools/testsupport/PythonServer.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Handed to the spawned programs, so they see the same XDG_STATE_HOME as the test.
extern char** environ;

namespace {

using namespace Plumbline;
using XqCore::Private::ConfigFileImpl;
using XqCore::Private::String;
namespace fs = std::filesystem;

constexpr const char* kProduct = "VLT3TEST";

// Isolated settings and state folder, consent cleared.
class CrashReportingThreaded : public ::testing::Test {
protected:
    // Also called by the consent test between its cases, so it must work when the values are
    // already absent. The isolated roots come first, or the deletions would reach the user's real
    // settings.
    void SetUp() override
    {
        XqTest::IsolatedRegistryRoots();
        Maker().DeleteValue("EnableAnalytics");
        Maker().DeleteValue("UserID");
        Program().DeleteValue("EnableAnalytics");
        Developer().DeleteValue("AnalyticsTest");
    }
    static ConfigFileImpl Maker() { return ConfigFileImpl(String("SOFTWARE/Korvane")); }
    static ConfigFileImpl Program() { return ConfigFileImpl(String(std::string("SOFTWARE/Korvane/") + kProduct)); }
    static ConfigFileImpl Developer() { return ConfigFileImpl(String("SOFTWARE/xqodev/config")); }
    std::string Database() const { return m_state.Join(std::string("Korvane/") + kProduct + "/Crash Reporter/db"); }
    static CrashReporterProductInfo Info()
    {
        CrashReporterProductInfo info;
        info.product = kProduct;
        info.version = "1.2";
        info.build = "57";
        info.productDisplay = "Veltrane 3";
        return info;
    }

    // Declared before m_stateHome, whose initialiser reads its path; in reverse, the variable is
    // restored before the folder is removed.
    XqTest::TempFolder m_state;
    XqTest::EnvScope m_stateHome{"XDG_STATE_HOME", m_state.Path()};
};

// The permission bits alone: a folder's 040700 gives 0700. A failed stat gives 0xFFFF, which no
// masked mode can equal, so a missing path cannot pass for a right one.
unsigned ModeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0xFFFFu;
}

TEST_F(CrashReportingThreaded, ConsentComesFromTheProgramsKeyThenTheMakersAndGatesEverything)
{
    struct Case {
        std::optional<bool> program, maker;
        bool valid;
    };
    // The program's value decides when it is set, even against the maker's, as in the last two
    // cases; the maker's counts when the program has none, and with neither set the answer is no.
    const Case cases[] = {
        {{}, {}, false}, {{}, false, false}, {{}, true, true}, {false, true, false}, {true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.program.value_or(-1) << " " << c.maker.value_or(-1));
        // Clears the values and the folder of the previous case; a folder left from a valid one
        // would hide whether the next made its own.
        SetUp();
        fs::remove_all(m_state.Join("Korvane"));
        if (c.program)
            Program().SetBool("EnableAnalytics", *c.program);
        if (c.maker)
            Maker().SetBool("EnableAnalytics", *c.maker);
        const auto config = MakeCrashReporterConfig(Info());
        EXPECT_EQ(config.valid, c.valid);
        EXPECT_EQ(fs::exists(Database()), c.valid); // no folder without consent
        if (c.valid) {
            EXPECT_EQ(config.databasePath, Database());
            EXPECT_EQ(ModeOf(Database()), 0700u);
            EXPECT_EQ(config.handlerPath, XqTest::ConfiguredPath("XQ_CRASH_HANDLER"));
        }
    }
}

TEST_F(CrashReportingThreaded, WithoutTheHandlerOrTheFolderThereIsNoReporting)
{
    Maker().SetBool("EnableAnalytics", true);
    EXPECT_FALSE(MakeCrashReporterConfig(Info(), m_state.Join("missing/veltrane-crash-handler")).valid);
    EXPECT_FALSE(MakeCrashReporterConfig(Info(), std::nullopt).valid);
    EXPECT_FALSE(MakeCrashReporterConfig(Info(), m_state.Path()).valid); // a folder is not a program
    EXPECT_TRUE(MakeCrashReporterConfig(Info(), std::string(XqTest::ConfiguredPath("XQ_CRASH_HANDLER"))).valid);

    fs::remove_all(m_state.Join("Korvane"));
    // A plain file now has the folder's name, so the database folder below it cannot be made.
    std::ofstream(m_state.Join("Korvane")) << "a file where the folder goes";
    EXPECT_FALSE(MakeCrashReporterConfig(Info()).valid);
    auto reporter = StartCrashReporter(Info());
    ASSERT_TRUE(reporter);
    EXPECT_FALSE(reporter->IsActive());
    EXPECT_FALSE(XqPlatform::Crash::IsInstalled());
}

TEST_F(CrashReportingThreaded, AnnotationsAndArguments)
{
    Maker().SetBool("EnableAnalytics", true);
    Maker().SetString("UserID", "user-7");
    // The build is compared as text: exactly 0 becomes 0dev, while 00 and ? are appended as they
    // are.
    for (auto [build, version] : {std::pair{"57", "1.2.57"}, {"0", "1.2.0dev"}, {"?", "1.2.?"}, {"00", "1.2.00"}}) {
        auto info = Info();
        info.build = build;
        EXPECT_EQ(MakeCrashReporterConfig(info).annotations.at("Version"), version);
    }

    auto info = Info();
    info.refcon = "r1";
    // Parameters with an empty name or an empty value are dropped; Region is the one that reaches
    // the annotations, under its prefix.
    info.serverParameters = {{"", "x"}, {"Empty", ""}, {"Region", "EU"}};
    auto config = MakeCrashReporterConfig(info);
    ASSERT_TRUE(config.valid);
    const std::map<std::string, std::string> expected{
        {"Product", kProduct}, {"ProductDisplay", "Veltrane 3"}, {"Version", "1.2.57"},
        {"URL", CrashUploadUrl(false)}, {"UserID", "user-7"}, {"Refcon", "r1"},
        {"ServerParameterPrefix_Region", "EU"}, {"format", kCrashReportFormat}};
    EXPECT_EQ(config.annotations, expected);
    EXPECT_TRUE(config.handlerArguments.empty());
    EXPECT_EQ(config.uploadUrl, CrashUploadUrl(false));

    info.throttleUploads = false;
    EXPECT_EQ(MakeCrashReporterConfig(info).handlerArguments, std::vector<std::string>{"--no-rate-limit"});

    Developer().SetUInt("AnalyticsTest", 1);
    config = MakeCrashReporterConfig(info);
    EXPECT_EQ(config.uploadUrl, CrashUploadUrl(true));
    EXPECT_EQ(config.annotations.at("URL"), CrashUploadUrl(true));
}

// A null new action makes sigaction read without changing anything. On Linux sa_sigaction shares
// its storage with sa_handler, so plain handlers and the default action can be compared too.
void* ActionOf(int signal)
{
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    return reinterpret_cast<void*>(now.sa_sigaction);
}

TEST_F(CrashReportingThreaded, StartedOnlyWithConsentAndUntilDestroyed)
{
    // The actions found at the start are the measure, not SIG_DFL, since a sanitizer or the test
    // runner may have installed handlers of its own.
    std::vector<void*> before;
    for (int s : XqPlatform::Crash::HandledSignals())
        before.push_back(ActionOf(s));
    {
        auto reporter = StartCrashReporter(Info());
        EXPECT_FALSE(reporter->IsActive());
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(ActionOf(XqPlatform::Crash::HandledSignals()[i]), before[i]);
        EXPECT_FALSE(fs::exists(Database()));
        EXPECT_EQ(XqPlatform::Crash::HandlerProcess(), 0);
    }
    Maker().SetBool("EnableAnalytics", true);
    pid_t handler = 0;
    {
        auto reporter = StartCrashReporter(Info());
        ASSERT_TRUE(reporter->IsActive());
        // before[0] stands for SIGSEGV here and below, so the test relies on HandledSignals
        // listing that signal first.
        EXPECT_NE(ActionOf(SIGSEGV), before[0]);
        // The handler program may appear some time after the start, so its process is polled up to
        // 200 times at 25 ms, 5 seconds in all.
        for (int i = 0; i < 200 && (handler = XqPlatform::Crash::HandlerProcess()) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        // Must stop the test on 0: kill with process 0 would send SIGKILL to this test's own
        // process group.
        ASSERT_GT(handler, 0);
        // Killed, the handler program is started again.
        ::kill(handler, SIGKILL);
        for (int i = 0; i < 200 && (XqPlatform::Crash::HandlerStarts() < 2 || XqPlatform::Crash::HandlerProcess() == 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        EXPECT_EQ(XqPlatform::Crash::HandlerStarts(), 2);
        handler = XqPlatform::Crash::HandlerProcess();
        EXPECT_GT(handler, 0);
    }
    EXPECT_FALSE(XqPlatform::Crash::IsInstalled());
    EXPECT_EQ(ActionOf(SIGSEGV), before[0]);
    // Signal 0 merely asks whether the process exists. A zombie still answers, so the handler must
    // have ended and been reaped by the time the reporter is gone.
    EXPECT_NE(::kill(handler, 0), 0);
}

// ---- the handler program ----

std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::size_t n = std::fread(buffer, 1, sizeof(buffer), pipe))
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// Runs a program to its end and returns the raw wait status, not the exit code: exit code 1 gives
// 256, and 0 means a normal exit with code 0. The result is -1 when the program could not be
// started. The descriptor fd3, if given, becomes the child's number 3.
int Spawn(const std::vector<std::string>& argv, int fd3 = -1)
{
    std::vector<std::string> copy = argv;
    std::vector<char*> args;
    for (auto& a : copy)
        args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (fd3 >= 0)
        posix_spawn_file_actions_adddup2(&actions, fd3, 3);
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// Leaves one crash report of the test program in the folder.
void Crash(const std::string& folder)
{
    const char* child = XqTest::FindConfiguredPath("XQ_CRASH_CHILD");
    ASSERT_NE(child, nullptr);
    const int status = Spawn({child, "segv", folder});
    // The child has to die of the signal itself; a handler that wrote the report and then exited
    // would hide the crash from its parent.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV);
}

// One run of the handler program whose program has already gone: it completes, sends and ends.
int RunHandler(const std::vector<std::string>& arguments)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    std::vector<std::string> argv{XqTest::ConfiguredPath("XQ_CRASH_HANDLER")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The number matches the descriptor that Spawn sets up. The write end is closed before the
    // spawn, so the handler finds end of file at once; a copy inherited by the child would keep
    // the pipe open and could leave it waiting.
    argv.push_back("--wake-fd=3");
    ::close(pipeFds[1]);
    const int status = Spawn(argv, pipeFds[0]);
    ::close(pipeFds[0]);
    return status;
}

std::size_t FilesEndingIn(const std::string& folder, const std::string& extension)
{
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        n += entry.path().extension() == extension;
    return n;
}

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(CrashReportingThreaded, HandlerNamesTheFramesAsTheToolchainsOwnToolsDo)
{
    XqTest::TempFolder temp;
    Crash(temp.Join("db"));
    fs::path crash;
    for (const auto& entry : fs::directory_iterator(temp.Join("db")))
        crash = entry.path();
    const auto completed = CrashReports::CompleteReport(Read(crash));
    ASSERT_TRUE(completed);
    const std::string child = XqTest::FindConfiguredPath("XQ_CRASH_CHILD");
    const std::string buildId = Output("readelf -n '" + child + "' | sed -n 's/.*Build ID: //p'");

    std::istringstream in(*completed);
    std::uint64_t base = 0;
    std::vector<std::string> symbols;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("symbol ", 0) == 0)
            symbols.push_back(line);
        // The same line is also tried as a memory mapping. The first mapping of the child with a
        // file offset of zeros marks its load address: 55d0c000-55d0d000 r--p 00000000 with the
        // child's path at the end gives base 0x55d0c000.
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, file;
        if (!base && fields >> range >> perms >> offset >> device >> inode >> file && file == child &&
            offset.find_first_not_of('0') == std::string::npos)
            base = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
    }
    ASSERT_GE(symbols.size(), 2u);
    ASSERT_NE(base, 0u);
    int checked = 0;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        std::istringstream fields(symbols[i]);
        std::string word, address, id, function, module;
        fields >> word >> address >> id >> function >> module;
        if (module != child)
            continue;
        SCOPED_TRACE(symbols[i]);
        EXPECT_EQ(id + "\n", buildId);
        // addr2line wants addresses relative to the load base. Frame 0 is the faulting
        // instruction; the later ones are return addresses, which point past the call and may
        // already belong to the next line or function, so 1 is taken off: 0x55d0d1a5 becomes
        // 0x11a4.
        const std::uint64_t lookup = std::stoull(address, nullptr, 16) - base - (i > 0 ? 1 : 0);
        char hex[32];
        std::snprintf(hex, sizeof(hex), "0x%llx", static_cast<unsigned long long>(lookup));
        const std::string oracle = Output("addr2line -f -e '" + child + "' " + hex);
        // addr2line prints the function on its first line and the source position on the next; the
        // report's name loses its offset, so main+0x1f is compared as main.
        EXPECT_EQ(function.substr(0, function.find("+0x")), oracle.substr(0, oracle.find('\n')));
        ++checked;
    }
    EXPECT_GE(checked, 2); // the faulting function and main
    EXPECT_EQ(symbols[0].find("CrashChildWriteToBadAddress+0x") != std::string::npos, true) << symbols[0];
}

TEST_F(CrashReportingThreaded, HandlerSendsEachReportOnceOnlyWithConsentAndAnEndpoint)
{
    XqTest::TempFolder received;
    XqTest::PythonServer server(std::string(XqTest::ConfiguredPath("XQ_TEST_DIR")) + "/CrashUploadServer.py",
                                {received.Path()});
    if (!server.IsRunning())
        GTEST_SKIP() << "the upload server did not start";
    XqTest::TempFolder temp;
    const std::string db = temp.Join("db");
    Crash(db);
    Crash(db);
    const std::string url = "--url=" + server.BaseUrl() + "/api/upload";
    const std::string product = std::string("--product=") + kProduct;
    const std::string database = "--database=" + db;

    // No endpoint: completed, kept, nothing sent.
    Maker().SetBool("EnableAnalytics", true);
    EXPECT_EQ(RunHandler({database, product}), 0);
    EXPECT_EQ(FilesEndingIn(db, ".report"), 2u);
    EXPECT_EQ(FilesEndingIn(db, ".crash"), 0u);
    EXPECT_EQ(FilesEndingIn(received.Path(), ".body"), 0u);

    // An endpoint without consent.
    Program().SetBool("EnableAnalytics", false);
    RunHandler({database, product, url, "--no-rate-limit"});
    EXPECT_EQ(FilesEndingIn(received.Path(), ".body"), 0u);
    Program().DeleteValue("EnableAnalytics");

    // Consent and an endpoint: one an hour, each once.
    RunHandler({database, product, url});
    EXPECT_EQ(FilesEndingIn(received.Path(), ".body"), 1u);
    // Each run is a new process, so the hourly limit must be remembered outside it, and here it
    // holds back the second report.
    RunHandler({database, product, url});
    EXPECT_EQ(FilesEndingIn(received.Path(), ".body"), 1u);
    RunHandler({database, product, url, "--no-rate-limit"});
    EXPECT_EQ(FilesEndingIn(received.Path(), ".body"), 2u);
    RunHandler({database, product, url, "--no-rate-limit"});
    EXPECT_EQ(FilesEndingIn(received.Path(), ".body"), 2u);
    EXPECT_EQ(FilesEndingIn(db, ".sent"), 2u);

    const std::string head = Read(received.Join("0.head"));
    EXPECT_EQ(head.substr(0, head.find('\n')), "/api/upload");
    EXPECT_NE(head.find("multipart/form-data; boundary="), std::string::npos);
    const std::string body = Read(received.Join("0.body"));
    // The product comes from the crashed program's report, not from the --product argument, which
    // names another.
    EXPECT_NE(body.find("name=\"Product\"\r\n\r\nCrashChild\r\n"), std::string::npos);
    EXPECT_NE(body.find("name=\"report\"; filename=\""), std::string::npos);
    EXPECT_NE(body.find("\nsymbol 0x"), std::string::npos);
    EXPECT_NE(body.find("CrashChildWriteToBadAddress"), std::string::npos);
}

} // namespace
