#include "XqBase/common/ConfigFileImpl.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/PulseServer.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"
#include "tools/testsupport/WindowManager.h"
#include "tools/testsupport/XvfbServer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace VeltraneAppProgramTests {

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The program installed once per test program into a prefix of its own, the way the install
// step puts it anywhere: the prefix is moved after installing, so what runs is the relocated tree.
const std::string& InstalledPrefix()
{
    static XqTest::TempFolder folder;
    static const std::string prefix = [] {
        const std::string staged = folder.Join("staged");
        const XqTest::PythonResult install =
            XqTest::RunProgram({XqTest::ConfiguredPath("XQ_CMAKE_COMMAND"), "--install",
                                XqTest::ConfiguredPath("XQ_BUILD_ROOT"), "--component", "VeltraneApp", "--prefix", staged});
        if (install.exitCode != 0) {
            ADD_FAILURE() << "cmake --install failed: " << install.out << install.err;
            return std::string();
        }
        const std::string moved = folder.Join("moved");
        fs::rename(staged, moved);
        return moved;
    }();
    return prefix;
}

// One run of the installed program with its own HOME, settings and XDG folders and the given
// extra environment; standard output and error go to files.
class ProgramRun {
public:
    // Unless firstRun, the user has answered the usage-data question in an earlier run.
    // `launcher` (a program and its arguments) runs the program when given.
    ProgramRun(const std::vector<std::string>& arguments, std::map<std::string, std::string> environment,
               const std::vector<std::string>& unset = {}, bool firstRun = false,
               const std::vector<std::string>& launcher = {})
    {
        if (!firstRun && !environment.count("XQ_REGISTRY_USER_ROOT"))
            AnswerUsageQuestion(SettingsRoot());
        std::map<std::string, std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            const auto eq = entry.find('=');
            if (eq != std::string::npos)
                env[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        for (const std::string& name : unset)
            env.erase(name);
        const std::string home = m_folder.Join("home");
        fs::create_directories(home);
        env["HOME"] = home;
        for (const auto& [variable, name] : std::map<std::string, std::string>{
                 {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"}, {"XDG_STATE_HOME", "state"},
                 {"XDG_CACHE_HOME", "cache"}}) {
            fs::create_directories(home + "/" + name);
            env[variable] = home + "/" + name;
        }
        env["XQ_REGISTRY_USER_ROOT"] = SettingsRoot();
        env["XQ_REGISTRY_MACHINE_ROOT"] = m_folder.Join("machine");
        for (auto& [name, value] : environment)
            env[name] = value;
        std::vector<std::string> entries;
        for (const auto& [name, value] : env)
            entries.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (std::string& entry : entries)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        std::vector<std::string> argv = launcher;
        argv.push_back(InstalledPrefix() + "/bin/VeltraneApp");
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const std::string program = argv.front();
        std::vector<char*> args;
        for (std::string& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, OutPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, ErrPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, args.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ProgramRun()
    {
        if (m_pid > 0 && !m_status) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    pid_t Pid() const { return m_pid; }
    // The exit status once the program ended within the time, else nothing.
    std::optional<int> Wait(std::chrono::seconds limit = std::chrono::seconds(30))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!m_status && m_pid > 0 && std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_status = status;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return m_status;
    }
    bool IsRunning()
    {
        if (m_status || m_pid <= 0)
            return false;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_status = status;
            return false;
        }
        return true;
    }
    std::string Out() const { return ReadFile(OutPath()); }
    std::string Err() const { return ReadFile(ErrPath()); }
    std::string SettingsRoot() const { return m_folder.Join("settings"); }
    std::string StateFolder() const { return m_folder.Join("home") + "/state"; }
    // A value of the program's settings as another reader finds them now.
    bool ReadProgramBool(const char* name) const
    {
        XqTest::EnvScope root("XQ_REGISTRY_USER_ROOT", SettingsRoot());
        return XqCore::Private::ConfigFileImpl(XqCore::Private::String("SOFTWARE/Korvane/VLT3APP"))
            .GetBool(XqCore::Private::String(name), false);
    }
    // The program's settings under a root as a run that answered the usage-data question leaves
    // them.
    static void AnswerUsageQuestion(const std::string& settingsRoot)
    {
        XqTest::EnvScope root("XQ_REGISTRY_USER_ROOT", settingsRoot);
        XqCore::Private::ConfigFileImpl(XqCore::Private::String("SOFTWARE/Korvane/VLT3APP"))
            .SetBool(XqCore::Private::String("AnalyticsDecisionMade"), true);
    }

private:
    std::string OutPath() const { return m_folder.Join("out.txt"); }
    std::string ErrPath() const { return m_folder.Join("err.txt"); }

    XqTest::TempFolder m_folder;
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

int ExitCode(const std::optional<int>& status)
{
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1000;
}

// The options answer without a display; without one the program says so and ends with 1.
TEST(VeltraneAppCommandLine, AnswersItsOptionsAndSaysWhenThereIsNoDisplay)
{
    ASSERT_FALSE(InstalledPrefix().empty());
    struct Case {
        std::vector<std::string> arguments;
        int code;
        std::string out;  // a part of standard output
        std::string err;  // a part of standard error
    };
    const std::vector<Case> cases = {
        {{"--help"}, 0, "Usage: VeltraneApp", ""},
        {{"-h"}, 0, "--version", ""},
        {{"--version"}, 0, "Korvane Veltrane 3 v3.0.0.886.LINUX64\n", ""},
        {{"--bogus"}, 2, "", "unknown option '--bogus'"},
        {{"--version", "extra"}, 0, "v3.0.0.886.LINUX64", ""},
        {{}, 1, "", "DISPLAY is not set"},
    };
    for (const Case& c : cases) {
        ProgramRun run(c.arguments, {}, {"DISPLAY"});
        const std::string what = c.arguments.empty() ? "(no arguments)" : c.arguments.front();
        EXPECT_EQ(ExitCode(run.Wait()), c.code) << what << ": " << run.Err();
        EXPECT_NE(run.Out().find(c.out), std::string::npos) << what << ": " << run.Out();
        EXPECT_NE(run.Err().find(c.err), std::string::npos) << what << ": " << run.Err();
    }
    EXPECT_EQ(ProgramRun({"--version"}, {}).Wait().has_value(), true);
    ProgramRun version({"--version"}, {});
    version.Wait();
    EXPECT_EQ(version.Out(), "Korvane Veltrane 3 v3.0.0.886.LINUX64\n");
}

// The installed tree: the entry passes the freedesktop validator and names the program's window
// class and icon; every icon has its declared size; the handler sits in libexec.
TEST(VeltraneAppInstall, TheDesktopEntryValidatesAndTheIconsHaveTheirSizes)
{
    const std::string prefix = InstalledPrefix();
    ASSERT_FALSE(prefix.empty());
    const std::string entry = prefix + "/share/applications/com.korvane.VeltraneApp.desktop";
    ASSERT_TRUE(fs::is_regular_file(entry));
    EXPECT_TRUE(fs::is_regular_file(prefix + "/libexec/veltrane/veltrane-crash-handler"));
    const XqTest::PythonResult validate = XqTest::RunProgram({"/usr/bin/desktop-file-validate", entry});
    EXPECT_EQ(validate.exitCode, 0) << validate.out << validate.err;
    const std::string text = ReadFile(entry);
    EXPECT_NE(text.find("\nStartupWMClass=VeltraneApp\n"), std::string::npos);
    EXPECT_NE(text.find("\nIcon=com.korvane.VeltraneApp\n"), std::string::npos);
    EXPECT_NE(text.find("\nExec=VeltraneApp\n"), std::string::npos);

    const XqTest::PythonResult sizes = XqTest::RunPython(R"PY(
import subprocess, sys
from PIL import Image
from lxml import etree
root = sys.argv[1] + '/share/icons/hicolor'
for n in (48, 128, 256):
    path = '%s/%dx%d/apps/com.korvane.VeltraneApp.png' % (root, n, n)
    if subprocess.run(['pngcheck', '-q', path], capture_output=True).returncode != 0:
        print('pngcheck refuses', path)
    image = Image.open(path)
    if image.size != (n, n) or image.mode != 'RGBA':
        print(path, image.size, image.mode)
    # Drawn, not empty: the tile covers most of the square.
    alpha = image.getchannel('A')
    covered = sum(1 for a in alpha.getdata() if a > 200) / float(n * n)
    if covered < 0.7:
        print(path, 'covers', covered)
svg = etree.parse(root + '/scalable/apps/com.korvane.VeltraneApp.svg', etree.XMLParser(resolve_entities=False)).getroot()
if svg.get('viewBox') != '0 0 128 128':
    print('viewBox', svg.get('viewBox'))
)PY",
                                                         {prefix});
    ASSERT_EQ(sizes.exitCode, 0) << sizes.err;
    EXPECT_EQ(sizes.out, "");
}

// The program on a display and a sound server of the test's own, as a user meets it.
class VeltraneAppOnX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(InstalledPrefix().empty());
        server = std::make_unique<X11Test::XvfbServer>(dpi, "1920x1080x24", randr);
        if (server->Display().empty())
            GTEST_SKIP() << "Xvfb is not available or did not start";
        pulse = std::make_unique<PulseTest::PulseServer>();
        XQ_SKIP_WITHOUT_PULSE(*pulse);
        display = std::make_unique<XqTest::EnvScope>("DISPLAY", server->Display());
    }

    std::unique_ptr<ProgramRun> Start(bool firstRun = false)
    {
        return std::make_unique<ProgramRun>(std::vector<std::string>{},
                                            std::map<std::string, std::string>{{"DISPLAY", server->Display()},
                                                                               {"PULSE_SERVER", pulse->Address()}},
                                            std::vector<std::string>{}, firstRun);
    }
    // The program's top-level window, once it is mapped.
    std::string FindWindow()
    {
        const XqTest::PythonResult found = XqTest::RunProgram(
            {"/usr/bin/timeout", "20", "/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--class", "VeltraneApp"});
        const std::vector<std::string> lines = XqTest::OutputLines(found.out);
        return lines.empty() ? std::string() : lines.front();
    }
    struct Geometry {
        int x = -1, y = -1, width = -1, height = -1;
        friend std::ostream& operator<<(std::ostream& out, const Geometry& g)
        {
            return out << "(" << g.x << ", " << g.y << ") " << g.width << "x" << g.height;
        }
    };
    Geometry GeometryOf(const std::string& window)
    {
        const XqTest::PythonResult shell =
            XqTest::RunProgram({"/usr/bin/xdotool", "getwindowgeometry", "--shell", window});
        Geometry g;
        for (const std::string& line : XqTest::OutputLines(shell.out)) {
            const auto eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            const std::string key = line.substr(0, eq);
            const int value = std::atoi(line.c_str() + eq + 1);
            if (key == "X")
                g.x = value;
            else if (key == "Y")
                g.y = value;
            else if (key == "WIDTH")
                g.width = value;
            else if (key == "HEIGHT")
                g.height = value;
        }
        return g;
    }
    std::string Xprop(const std::string& window, const std::string& property)
    {
        return XqTest::RunProgram({"/usr/bin/xprop", "-id", window, property}).out;
    }
    // Waits until the pixel at (x, y) of the screen has the colour (each channel within 8): the
    // view there is drawn, so a click reaches what it shows.
    bool WaitForPixel(int x, int y, int red, int green, int blue)
    {
        const XqTest::PythonResult r = XqTest::RunPython(R"PY(
import sys, time
from PIL import ImageGrab
display, x, y, r, g, b = sys.argv[1], *map(int, sys.argv[2:])
end = time.monotonic() + 30
while time.monotonic() < end:
    p = ImageGrab.grab(xdisplay=display).getpixel((x, y))
    if all(abs(a - e) <= 8 for a, e in zip(p, (r, g, b))):
        sys.exit(0)
    time.sleep(0.05)
print(p)
sys.exit(1)
)PY",
                                                         {server->Display(), std::to_string(x), std::to_string(y),
                                                          std::to_string(red), std::to_string(green), std::to_string(blue)});
        return r.exitCode == 0;
    }
    // Clicks the footer's extra-meters button (10 points from the left of the 44-point footer)
    // once it is drawn.
    void ClickExtraMeters(const std::string& window, const Geometry& at)
    {
        ASSERT_TRUE(WaitForPixel(at.x + 20, at.y + 578, 0x25, 0x2c, 0x36));
        ASSERT_TRUE(server->Xdotool("mousemove --window " + window + " 70 578 click 1"));
    }
    // Types a console line: Shift, Control and Alt held over a click in the window's corner (once
    // the window is drawn) open the entry; the line and Return go in once another window holds
    // the keyboard.
    void TypeConsoleLine(const std::string& window, const std::string& line)
    {
        const Geometry at = GeometryOf(window);
        ASSERT_TRUE(WaitForPixel(at.x + 20, at.y + 578, 0x25, 0x2c, 0x36));
        ASSERT_TRUE(server->Xdotool("mousemove --window " + window +
                                    " 20 5 keydown shift keydown ctrl keydown alt click 1 keyup alt keyup ctrl keyup shift"));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool entry = false;
        while (!entry && std::chrono::steady_clock::now() < end) {
            const std::string focus = XqTest::RunProgram({"/usr/bin/xdotool", "getwindowfocus"}).out;
            entry = !focus.empty() && focus.find(window) != 0 && std::atoi(focus.c_str()) > 1;
            if (!entry)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(entry) << "the console's entry did not take the keyboard";
        ASSERT_TRUE(server->Xdotool("type --delay 20 " + line));
        ASSERT_TRUE(server->Xdotool("key Return"));
    }
    // Waits until the window's geometry is the one asked for; the last one seen.
    Geometry WaitForGeometry(const std::string& window, int width, int height)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        Geometry g = GeometryOf(window);
        while ((g.width != width || g.height != height) && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            g = GeometryOf(window);
        }
        return g;
    }

    int dpi = 96;
    bool randr = true;
    std::unique_ptr<X11Test::XvfbServer> server;
    std::unique_ptr<PulseTest::PulseServer> pulse;
    std::unique_ptr<XqTest::EnvScope> display;
};

// Centred on a 1920 x 1080 screen at 96 DPI, with its class, icons and minimum size for the window
// manager; the first run asks about usage data ("Don't Share" answers); the footer's extra-meters
// button heightens it by the tray and raises the minimum; closing the window ends it with 0, the
// switch and the answer in the program's settings.
TEST_F(VeltraneAppOnX11, ItOpensCentredAndClosingTheWindowEndsItWithTheTraySwitchSaved)
{
    std::unique_ptr<ProgramRun> app = Start(true);
    const std::string window = FindWindow();
    ASSERT_FALSE(window.empty()) << app->Err();
    const Geometry g = GeometryOf(window);
    EXPECT_EQ(g.x, 560);
    EXPECT_EQ(g.y, 240);
    EXPECT_EQ(g.width, 800);
    EXPECT_EQ(g.height, 600);
    EXPECT_NE(Xprop(window, "WM_CLASS").find("= \"VeltraneApp\", \"VeltraneApp\""), std::string::npos);
    EXPECT_NE(Xprop(window, "WM_NAME").find("\"Korvane Veltrane 3\""), std::string::npos);
    EXPECT_NE(Xprop(window, "WM_NORMAL_HINTS").find("minimum size: 800 by 600"), std::string::npos);
    // xprop shows a long property only in part unless told its length.
    const std::string icon = XqTest::RunProgram({"/usr/bin/xprop", "-len", "2000000", "-id", window, "_NET_WM_ICON"}).out;
    for (const char* size : {"Icon (48 x 48):", "Icon (128 x 128):", "Icon (256 x 256):"})
        EXPECT_NE(icon.find(size), std::string::npos) << size;

    // The question's card, centred over the window: "Share" at its right, "Don't Share" beside it.
    ASSERT_TRUE(WaitForPixel(g.x + 540, g.y + 445, 0x31, 0x3a, 0x42));
    ASSERT_TRUE(server->Xdotool("mousemove --window " + window + " 309 457 click 1"));
    ClickExtraMeters(window, g);
    const Geometry taller = WaitForGeometry(window, 800, 675);
    EXPECT_EQ(taller.x, 560);
    EXPECT_EQ(taller.y, 240);
    EXPECT_EQ(taller.height, 675);
    EXPECT_NE(Xprop(window, "WM_NORMAL_HINTS").find("minimum size: 800 by 675"), std::string::npos);

    ASSERT_TRUE(server->Xdotool("windowclose " + window));
    EXPECT_EQ(ExitCode(app->Wait()), 0) << app->Err();
    EXPECT_TRUE(app->ReadProgramBool("Show Extra Meters Tray"));
    EXPECT_TRUE(app->ReadProgramBool("AnalyticsDecisionMade"));
    EXPECT_FALSE(app->ReadProgramBool("EnableAnalytics"));
}

// A settings file the program cannot use (damaged, cut short, empty, unreadable, another user's)
// does not stop it and is not lost: the program starts with its defaults, the first value it writes
// keeps the file aside under a name of its own and starts a sound one, standard error says so once,
// and the usage-data question answered in that run is not asked again.
TEST_F(VeltraneAppOnX11, ABadSettingsFileIsKeptAsideAndASoundOneWritten)
{
    // Root reads and writes past file permissions; the program then runs without the capabilities
    // that let it, so that unreadable means unreadable.
    const bool root = geteuid() == 0;
    const std::vector<std::string> launcher =
        root ? std::vector<std::string>{"/usr/bin/setpriv", "--bounding-set", "-dac_override,-dac_read_search", "--"}
             : std::vector<std::string>{};
    std::string sound;
    {
        XqTest::TempFolder made;
        XqTest::EnvScope scope("XQ_REGISTRY_USER_ROOT", made.Join("settings"));
        XqCore::Private::ConfigFileImpl(XqCore::Private::String("SOFTWARE/Korvane/VLT3APP"))
            .SetString(XqCore::Private::String("An Earlier Setting"), XqCore::Private::String("kept"));
        sound = ReadFile(made.Join("settings/SOFTWARE/Korvane/VLT3APP/.values"));
    }
    ASSERT_GT(sound.size(), 20u);
    struct Case {
        const char* name;
        std::string bytes;
        mode_t mode;
        bool foreign; // owned by another user (root only can make it)
    };
    const std::vector<Case> cases = {
        {"damaged", std::string("XQRG\x01\0\0\0\xFF\xFF\xFF\x7F", 12) + "garbage", 0600, false},
        {"cut short", sound.substr(0, sound.size() - 3), 0600, false},
        {"empty", "", 0600, false},
        {"unreadable", sound, 0000, false},
        {"another user's", sound, 0600, true},
    };
    for (const Case& c : cases) {
        if (c.foreign && !root) {
            std::printf("%s: only root can give the file to another user; not tried\n", c.name);
            continue;
        }
        XqTest::TempFolder folder;
        const std::string settings = folder.Join("settings");
        const std::string key = settings + "/SOFTWARE/Korvane/VLT3APP";
        fs::create_directories(key);
        std::ofstream(key + "/.values", std::ios::binary) << c.bytes;
        ASSERT_EQ(chmod((key + "/.values").c_str(), c.mode), 0);
        if (c.foreign) {
            ASSERT_EQ(chown((key + "/.values").c_str(), 65534, 65534), 0);
        }
        const std::map<std::string, std::string> env{
            {"DISPLAY", server->Display()}, {"PULSE_SERVER", pulse->Address()}, {"XQ_REGISTRY_USER_ROOT", settings}};
        const auto keptAside = [&] {
            std::vector<std::string> found;
            for (const auto& entry : fs::directory_iterator(key))
                if (entry.path().filename().string().rfind(".values.unreadable-", 0) == 0)
                    found.push_back(entry.path().string());
            return found;
        };
        const auto said = [](const std::string& err) {
            std::size_t count = 0;
            for (std::size_t at = err.find("could not be read"); at != std::string::npos;
                 at = err.find("could not be read", at + 1))
                ++count;
            return count;
        };
        {
            ProgramRun first({}, env, {}, true, launcher);
            const std::string window = FindWindow();
            ASSERT_FALSE(window.empty()) << c.name << ": " << first.Err();
            const Geometry g = GeometryOf(window);
            // The question's card; "Don't Share" answers.
            ASSERT_TRUE(WaitForPixel(g.x + 540, g.y + 445, 0x31, 0x3a, 0x42)) << c.name;
            ASSERT_TRUE(server->Xdotool("mousemove --window " + window + " 309 457 click 1"));
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (keptAside().empty() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ASSERT_EQ(kill(first.Pid(), SIGTERM), 0);
            EXPECT_EQ(ExitCode(first.Wait()), 0) << c.name << ": " << first.Err();
            EXPECT_EQ(said(first.Err()), 1u) << c.name << ": " << first.Err();
        }
        const std::vector<std::string> aside = keptAside();
        ASSERT_EQ(aside.size(), 1u) << c.name;
        EXPECT_EQ(ReadFile(aside[0]), c.bytes) << c.name << ": the bad file is kept as it was";
        {
            XqTest::EnvScope scope("XQ_REGISTRY_USER_ROOT", settings);
            const XqCore::Private::ConfigFileImpl program(XqCore::Private::String("SOFTWARE/Korvane/VLT3APP"));
            EXPECT_TRUE(program.GetBool(XqCore::Private::String("AnalyticsDecisionMade"), false)) << c.name;
        }
        {
            ProgramRun second({}, env, {}, true, launcher);
            const std::string window = FindWindow();
            ASSERT_FALSE(window.empty()) << c.name << ": " << second.Err();
            const Geometry g = GeometryOf(window);
            // Drawn (the footer's colour), without the question's card.
            ASSERT_TRUE(WaitForPixel(g.x + 20, g.y + 578, 0x25, 0x2c, 0x36)) << c.name;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const XqTest::PythonResult card = XqTest::RunPython(R"PY(
import sys
from PIL import ImageGrab
p = ImageGrab.grab(xdisplay=sys.argv[1]).getpixel((int(sys.argv[2]), int(sys.argv[3])))
print('card' if all(abs(a - e) <= 8 for a, e in zip(p, (0x31, 0x3a, 0x42))) else 'none')
)PY",
                                                                {server->Display(), std::to_string(g.x + 540),
                                                                 std::to_string(g.y + 445)});
            EXPECT_EQ(card.out, "none\n") << c.name << ": the question is asked again";
            ASSERT_EQ(kill(second.Pid(), SIGTERM), 0);
            EXPECT_EQ(ExitCode(second.Wait()), 0) << c.name << ": " << second.Err();
            EXPECT_EQ(said(second.Err()), 0u) << c.name << ": " << second.Err();
        }
        EXPECT_EQ(keptAside().size(), 1u) << c.name;
    }
}

// Settings the program cannot write (a file its owner made read-only, a folder no one may write
// in) are not replaced or changed: the program runs, opening a tray writes its switch, and
// standard error says once, naming the file, that the settings cannot be saved.
TEST_F(VeltraneAppOnX11, SettingsThatCannotBeWrittenAreLeftAsTheyAreAndSaidOnce)
{
    // Root writes past permission bits; the program then runs without the capabilities that let it.
    const std::vector<std::string> launcher =
        geteuid() == 0 ? std::vector<std::string>{"/usr/bin/setpriv", "--bounding-set", "-dac_override,-fowner", "--"}
                       : std::vector<std::string>{};
    const struct {
        const char* name;
        mode_t fileMode;
        mode_t folderMode;
    } cases[] = {
        {"a read-only file", 0444, 0700},
        {"a read-only folder", 0600, 0555},
    };
    for (const auto& c : cases) {
        XqTest::TempFolder folder;
        const std::string settings = folder.Join("settings");
        const std::string key = settings + "/SOFTWARE/Korvane/VLT3APP";
        ProgramRun::AnswerUsageQuestion(settings);
        const std::string file = key + "/.values";
        const std::string before = ReadFile(file);
        ASSERT_FALSE(before.empty());
        ASSERT_EQ(chmod(file.c_str(), c.fileMode), 0);
        ASSERT_EQ(chmod(key.c_str(), c.folderMode), 0);
        std::string err;
        {
            ProgramRun app({}, {{"DISPLAY", server->Display()}, {"PULSE_SERVER", pulse->Address()},
                                {"XQ_REGISTRY_USER_ROOT", settings}},
                           {}, false, launcher);
            const std::string window = FindWindow();
            ASSERT_FALSE(window.empty()) << c.name << ": " << app.Err();
            ClickExtraMeters(window, GeometryOf(window));
            EXPECT_EQ(WaitForGeometry(window, 800, 675).height, 675) << c.name;
            ASSERT_EQ(kill(app.Pid(), SIGTERM), 0);
            EXPECT_EQ(ExitCode(app.Wait()), 0) << c.name << ": " << app.Err();
            err = app.Err();
        }
        ASSERT_EQ(chmod(key.c_str(), 0700), 0);
        std::size_t said = 0;
        for (std::size_t at = err.find("the settings cannot be saved"); at != std::string::npos;
             at = err.find("the settings cannot be saved", at + 1))
            ++said;
        EXPECT_EQ(said, 1u) << c.name << ": " << err;
        // The first file the program could not write, in the program's key.
        const std::regex line("settings: " + key + "/([^ ]*/)?\\.values cannot be written \\([^)\n]*\\); the "
                              "settings cannot be saved\n");
        EXPECT_TRUE(std::regex_search(err, line)) << c.name << ": " << err;
        EXPECT_EQ(ReadFile(file), before) << c.name;
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.fileMode) << c.name;
        for (const auto& entry : fs::directory_iterator(key))
            EXPECT_NE(entry.path().filename().string().rfind(".values.", 0), 0u)
                << c.name << ": " << entry.path() << " beside the settings file";
    }
}

// SIGTERM and SIGINT close the window as its close button does: the settings are written and the
// program ends with 0.
TEST_F(VeltraneAppOnX11, TerminationSignalsCloseTheWindowAndEndItWithZero)
{
    for (int signal : {SIGTERM, SIGINT}) {
        std::unique_ptr<ProgramRun> app = Start();
        const std::string window = FindWindow();
        ASSERT_FALSE(window.empty()) << app->Err();
        ClickExtraMeters(window, GeometryOf(window));
        WaitForGeometry(window, 800, 675);
        ASSERT_EQ(kill(app->Pid(), signal), 0);
        EXPECT_EQ(ExitCode(app->Wait()), 0) << signal << ": " << app->Err();
        EXPECT_TRUE(app->ReadProgramBool("Show Extra Meters Tray")) << signal;
    }
}

// A display that goes away ends the program with 1 at once rather than leaving it spinning, and
// standard error says why.
TEST_F(VeltraneAppOnX11, LosingTheDisplayEndsItWithOneAndSaysSo)
{
    std::unique_ptr<ProgramRun> app = Start();
    ASSERT_FALSE(FindWindow().empty()) << app->Err();
    const std::string display = server->Display();
    server->Kill();
    EXPECT_EQ(ExitCode(app->Wait(std::chrono::seconds(20))), 1) << app->Err();
    EXPECT_NE(app->Err().find("VeltraneApp: the connection to the X display \"" + display +
                              "\" was lost; the program ends\n"),
              std::string::npos)
        << app->Err();
}

// "kvctool" in the program's console opens the value browser, a window of the program that names
// the main window as the one it is transient for.
TEST_F(VeltraneAppOnX11, TheConsoleOpensTheValueBrowserOverTheWindow)
{
    std::unique_ptr<ProgramRun> app = Start();
    const std::string window = FindWindow();
    ASSERT_FALSE(window.empty()) << app->Err();
    TypeConsoleLine(window, "kvctool");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool transient = false;
    while (!transient && std::chrono::steady_clock::now() < end) {
        for (const std::string& other :
             XqTest::OutputLines(XqTest::RunProgram({"/usr/bin/xdotool", "search", "--onlyvisible", "--class", "VeltraneApp"}).out)) {
            if (other == window)
                continue;
            const std::string owner = Xprop(other, "WM_TRANSIENT_FOR");
            char hex[32];
            std::snprintf(hex, sizeof hex, "0x%lx", std::strtoul(window.c_str(), nullptr, 10));
            if (owner.find(hex) != std::string::npos)
                transient = true;
        }
        if (!transient)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(transient);
    ASSERT_EQ(kill(app->Pid(), SIGTERM), 0);
    EXPECT_EQ(ExitCode(app->Wait()), 0) << app->Err();
}

// With the user's consent the crash handler runs: "crash2001" leaves a report in the program's
// report folder, standard error names it, and the program ends by signal 11.
TEST_F(VeltraneAppOnX11, WithConsentACrashLeavesAReport)
{
    // Consent is written where the program reads its settings before it starts.
    XqTest::TempFolder settingsFolder;
    const std::string root = settingsFolder.Join("settings");
    {
        XqTest::EnvScope settings("XQ_REGISTRY_USER_ROOT", root);
        XqCore::Private::ConfigFileImpl(XqCore::Private::String("SOFTWARE/Korvane/VLT3APP"))
            .SetBool(XqCore::Private::String("EnableAnalytics"), true);
    }
    ProgramRun::AnswerUsageQuestion(root);
    ProgramRun crashing({}, {{"DISPLAY", server->Display()}, {"PULSE_SERVER", pulse->Address()},
                             {"XQ_REGISTRY_USER_ROOT", root}});
    const std::string window = FindWindow();
    ASSERT_FALSE(window.empty()) << crashing.Err();
    TypeConsoleLine(window, "crash2001");
    const std::optional<int> status = crashing.Wait(std::chrono::seconds(60));
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFSIGNALED(*status)) << *status << crashing.Err();
    EXPECT_EQ(WTERMSIG(*status), SIGSEGV);
    const std::string db = crashing.StateFolder() + "/Korvane/VLT3APP/Crash Reporter/db";
    std::size_t reports = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (reports == 0 && std::chrono::steady_clock::now() < end) {
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(db, error))
            if (entry.path().extension() == ".report")
                ++reports;
        if (reports == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_GE(reports, 1u) << db;
    // Standard error named the report, and the handler completed it under the name it gave.
    const std::regex notice("VeltraneApp: crashed with SIGSEGV; crash report written to (.*)/([^/]*)\\.crash; the crash "
                            "handler completes it as ([^/\n]*)\n");
    std::smatch said;
    const std::string err = crashing.Err();
    ASSERT_TRUE(std::regex_search(err, said, notice)) << err;
    EXPECT_EQ(said[1].str(), db);
    EXPECT_EQ(said[3].str(), said[2].str() + ".report");
    EXPECT_TRUE(fs::is_regular_file(db + "/" + said[3].str())) << said[3].str();
}

struct PlacementCase {
    bool openbox;
    // The screen's DPI; the server's RandR monitor says 96 whatever it is.
    int dpi;
    const char* name;
};

// The program's window reopens where the user left it, with and without a reparenting window
// manager and on a screen whose DPI is not its monitor's: after a move, after a resize and over
// five restarts without either, within 2 pixels.
class VeltraneAppPlacement : public VeltraneAppOnX11, public ::testing::WithParamInterface<PlacementCase> {
protected:
    VeltraneAppPlacement() { dpi = GetParam().dpi; }
    void SetUp() override
    {
        VeltraneAppOnX11::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ProgramRun::AnswerUsageQuestion(settingsFolder.Join("settings"));
        if (GetParam().openbox) {
            manager = std::make_unique<X11Test::WindowManager>(server->Display(), settingsFolder.Join("wm"));
            ASSERT_TRUE(manager->Running()) << "openbox did not start";
        }
    }
    std::unique_ptr<ProgramRun> StartKept()
    {
        return std::make_unique<ProgramRun>(
            std::vector<std::string>{},
            std::map<std::string, std::string>{{"DISPLAY", server->Display()},
                                               {"PULSE_SERVER", pulse->Address()},
                                               {"XQ_REGISTRY_USER_ROOT", settingsFolder.Join("settings")}});
    }
    // The client area's place on the root and its size, as the server has them.
    Geometry ClientGeometry(const std::string& window)
    {
        Geometry g;
        for (const std::string& line :
             XqTest::OutputLines(XqTest::RunProgram({"/usr/bin/xwininfo", "-id", window}).out)) {
            const auto colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            const int value = std::atoi(line.c_str() + colon + 1);
            if (line.find("Absolute upper-left X") != std::string::npos)
                g.x = value;
            else if (line.find("Absolute upper-left Y") != std::string::npos)
                g.y = value;
            else if (line.find("  Width") == 0)
                g.width = value;
            else if (line.find("  Height") == 0)
                g.height = value;
        }
        return g;
    }
    // Waits until the window's client area is where `done` wants it (ten seconds at most).
    Geometry WaitForClient(const std::string& window, const std::function<bool(const Geometry&)>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        Geometry g = ClientGeometry(window);
        while (!done(g) && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            g = ClientGeometry(window);
        }
        return g;
    }
    static bool Near(const Geometry& a, const Geometry& b)
    {
        return std::abs(a.x - b.x) <= 2 && std::abs(a.y - b.y) <= 2 && std::abs(a.width - b.width) <= 2 &&
               std::abs(a.height - b.height) <= 2;
    }
    void Close(ProgramRun& run)
    {
        ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
        ASSERT_EQ(ExitCode(run.Wait()), 0) << run.Err();
    }

    XqTest::TempFolder settingsFolder;
    std::unique_ptr<X11Test::WindowManager> manager;
};

TEST_P(VeltraneAppPlacement, TheWindowReopensWhereItWasClosed)
{
    Geometry left;
    {
        std::unique_ptr<ProgramRun> app = StartKept();
        const std::string window = FindWindow();
        ASSERT_FALSE(window.empty()) << app->Err();
        const bool centred = GetParam().dpi == 96;
        const Geometry opened =
            WaitForClient(window, [centred](const Geometry& g) { return !centred || (g.x == 560 && g.y == 240); });
        if (centred) {
            EXPECT_TRUE(Near(opened, {560, 240, 800, 600})) << opened;
        }
        // A user moves a framed window by its title bar; without a manager a program moves it.
        if (manager) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (Xprop(window, "_NET_FRAME_EXTENTS").find(" = ") == std::string::npos &&
                   std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // The manager starts its move once the pointer has gone far enough with the button down.
            for (int attempt = 0; attempt < 3 && ClientGeometry(window).x == opened.x; ++attempt) {
                ASSERT_TRUE(server->Xdotool("mousemove " + std::to_string(opened.x + 300) + " " +
                                            std::to_string(opened.y - 8) +
                                            " sleep 0.2 mousedown 1 sleep 0.2 mousemove_relative -- -20 10 sleep 0.1 "
                                            "mousemove_relative -- -80 50 sleep 0.1 mousemove_relative -- -200 110 "
                                            "sleep 0.2 mouseup 1"));
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        } else {
            ASSERT_TRUE(server->Xdotool("windowmove " + window + " 260 410"));
        }
        left = WaitForClient(window, [](const Geometry& g) { return g.x == 260 && g.y == 410; });
        EXPECT_TRUE(Near(left, {260, 410, 800, 600})) << left;
        Close(*app);
    }
    {
        std::unique_ptr<ProgramRun> app = StartKept();
        const std::string window = FindWindow();
        ASSERT_FALSE(window.empty()) << app->Err();
        const Geometry opened = WaitForClient(window, [&](const Geometry& g) { return Near(g, left); });
        EXPECT_TRUE(Near(opened, left)) << "after the move: " << opened << " for " << left;
        ASSERT_TRUE(server->Xdotool("windowsize " + window + " 900 640"));
        left = WaitForClient(window, [](const Geometry& g) { return g.width == 900 && g.height == 640; });
        EXPECT_TRUE(Near(left, {opened.x, opened.y, 900, 640})) << left;
        Close(*app);
    }
    for (int restart = 1; restart <= 5; ++restart) {
        std::unique_ptr<ProgramRun> app = StartKept();
        const std::string window = FindWindow();
        ASSERT_FALSE(window.empty()) << app->Err();
        const Geometry opened = WaitForClient(window, [&](const Geometry& g) { return Near(g, left); });
        EXPECT_TRUE(Near(opened, left)) << "restart " << restart << ": " << opened << " for " << left;
        // Settled: no late move of the manager's or the program's.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(Near(ClientGeometry(window), left)) << "restart " << restart;
        Close(*app);
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, VeltraneAppPlacement,
                         ::testing::Values(PlacementCase{false, 96, "WithoutWindowManager"},
                                           PlacementCase{true, 96, "UnderOpenbox"},
                                           PlacementCase{false, 100, "OnAScreenOf100Dpi"}),
                         [](const ::testing::TestParamInfo<PlacementCase>& param) { return std::string(param.param.name); });

// A screen whose own DPI (100) is not its monitor's (96): what the window manager or the server
// reports at either scale must give the same window.
class VeltraneAppOnX11At100Dpi : public VeltraneAppOnX11 {
protected:
    VeltraneAppOnX11At100Dpi() { dpi = 100; }
};

// Reopened with both trays shown, the whole 1020 x 675 window is on the screen and drawn: no black
// column on its right or row at its bottom, and the maker's logo at the top right is there whole.
// The first start comes from a place saved in the screen's bottom-right corner and partly past it,
// where restarts at a mixed-up scale had left the window; the second from what the first saved.
TEST_F(VeltraneAppOnX11At100Dpi, AfterARestartWithBothTraysShownTheWholeWindowIsDrawn)
{
    XqTest::TempFolder kept;
    const std::string settings = kept.Join("settings");
    ProgramRun::AnswerUsageQuestion(settings);
    {
        XqTest::EnvScope root("XQ_REGISTRY_USER_ROOT", settings);
        const XqCore::Private::ConfigFileImpl program(XqCore::Private::String("SOFTWARE/Korvane/VLT3APP"));
        program.SetBool(XqCore::Private::String("Show Target Menu"), true);
        program.SetBool(XqCore::Private::String("Show Extra Meters Tray"), true);
        program.SetString(XqCore::Private::String("HostWindowGeometry/.Geometry"),
                          XqCore::Private::String("[(910,410)-(1929,1084) 1020x675]"));
    }
    const std::map<std::string, std::string> env{
        {"DISPLAY", server->Display()}, {"PULSE_SERVER", pulse->Address()}, {"XQ_REGISTRY_USER_ROOT", settings}};
    for (int run = 1; run <= 2; ++run) {
        ProgramRun app({}, env);
        const std::string window = FindWindow();
        ASSERT_FALSE(window.empty()) << app.Err();
        const Geometry g = WaitForGeometry(window, 1020, 675);
        ASSERT_EQ(g.width, 1020) << "run " << run;
        ASSERT_EQ(g.height, 675) << "run " << run;
        EXPECT_TRUE(g.x >= 0 && g.y >= 0 && g.x + g.width <= 1920 && g.y + g.height <= 1080)
            << "run " << run << ": the window reaches past the screen at " << g;
        // Drawn: the footer's extra-meters button, switched on, right of the target menu.
        ASSERT_TRUE(WaitForPixel(g.x + 240, g.y + 578, 15, 89, 101)) << app.Err();
        const XqTest::PythonResult edges = XqTest::RunPython(R"PY(
import sys, time
from PIL import ImageGrab
display, x, y, w, h = sys.argv[1], *map(int, sys.argv[2:])
time.sleep(0.5)
im = ImageGrab.grab(xdisplay=display).crop((x, y, x + w, y + h)).convert('RGB')
px = im.load()
black = lambda p: max(p) < 6
# A column or row left undrawn, or past the screen's edge, is black along most of its length.
right = sum(1 for i in range(w - 28, w) if sum(black(px[i, j]) for j in range(h)) > h // 2)
bottom = sum(1 for j in range(h - 18, h) if sum(black(px[i, j]) for i in range(w)) > w // 2)
# The logo's letters at the top right are light on the header's dark ground.
logo = sum(1 for j in range(8, 30) for i in range(w - 50, w - 10) if min(px[i, j]) > 150)
print(right, bottom, logo)
)PY",
                                                             {server->Display(), std::to_string(g.x), std::to_string(g.y),
                                                              std::to_string(g.width), std::to_string(g.height)});
        ASSERT_EQ(edges.exitCode, 0) << edges.err;
        int right = -1, bottom = -1, logo = -1;
        std::istringstream(edges.out) >> right >> bottom >> logo;
        EXPECT_EQ(right, 0) << "run " << run << ": black columns among the right 28";
        EXPECT_EQ(bottom, 0) << "run " << run << ": black rows among the bottom 18";
        EXPECT_GT(logo, 20) << "run " << run << ": the logo's light pixels at the top right";
        ASSERT_EQ(kill(app.Pid(), SIGTERM), 0);
        EXPECT_EQ(ExitCode(app.Wait()), 0) << app.Err();
    }
}

// The desktop's scale (Xft.dpi; RandR's monitor says 96 whatever it is) draws the window and
// places it, centred in logical units. Where the window with both trays open would not fit the
// work area (the screen's, or the one a panel leaves), the largest quarter step that fits is
// taken and standard error says so once; opening the target menu and then the extra meters keeps
// the window inside the work area.
TEST_F(VeltraneAppOnX11, TheDesktopsScaleDrawsTheWindowAsLargeAsTheWorkAreaTakesWithItsTrays)
{
    const struct {
        const char* xftDpi;
        const char* workArea; // _NET_WORKAREA as x, y, width, height; null: none
        double scale;
        bool said;
    } cases[] = {
        {"96", nullptr, 1.0, false},
        {"144", nullptr, 1.5, false},
        {"192", nullptr, 1.5, true},  // 1.75 would make 675 units 1182 pixels high
        {"192", "0, 60, 1920, 960", 1.25, true},
    };
    for (const auto& c : cases) {
        const std::string name = std::string("Xft.dpi ") + c.xftDpi + (c.workArea ? " below a panel" : "");
        ASSERT_TRUE(server->SetDesktopDpi(c.xftDpi)) << name;
        int area[4] = {0, 0, 1920, 1080};
        if (c.workArea) {
            const XqTest::PythonResult set = XqTest::RunProgram(
                {"/usr/bin/xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", c.workArea});
            ASSERT_EQ(set.exitCode, 0) << set.err;
            std::sscanf(c.workArea, "%d, %d, %d, %d", &area[0], &area[1], &area[2], &area[3]);
        }
        const auto inside = [&](const Geometry& g) {
            return g.x >= area[0] && g.y >= area[1] && g.x + g.width <= area[0] + area[2] &&
                   g.y + g.height <= area[1] + area[3];
        };
        const auto scaled = [&](double units) { return static_cast<int>(std::lround(units * c.scale)); };
        std::unique_ptr<ProgramRun> app = Start();
        const std::string window = FindWindow();
        ASSERT_FALSE(window.empty()) << name << ": " << app->Err();
        const Geometry g = WaitForGeometry(window, scaled(800), scaled(600));
        // Centred on the screen in logical units.
        EXPECT_EQ(g.x, scaled(std::lround(1920 / c.scale / 2 - 400))) << name;
        EXPECT_EQ(g.y, scaled(std::lround(1080 / c.scale / 2 - 300))) << name;
        EXPECT_EQ(g.width, scaled(800)) << name;
        EXPECT_EQ(g.height, scaled(600)) << name;
        EXPECT_TRUE(inside(g)) << name << ": " << g;
        // The footer is drawn; the target menu's button sits in the header.
        ASSERT_TRUE(WaitForPixel(g.x + scaled(20), g.y + scaled(578), 0x25, 0x2c, 0x36)) << name;
        ASSERT_TRUE(server->Xdotool("mousemove --window " + window + " " + std::to_string(scaled(445)) + " " +
                                    std::to_string(scaled(19)) + " click 1"));
        const Geometry menu = WaitForGeometry(window, scaled(1020), scaled(600));
        EXPECT_EQ(menu.width, scaled(1020)) << name;
        EXPECT_TRUE(inside(menu)) << name << ", with the target menu: " << menu;
        ASSERT_TRUE(WaitForPixel(menu.x + scaled(240), menu.y + scaled(578), 0x25, 0x2c, 0x36)) << name;
        ASSERT_TRUE(server->Xdotool("mousemove --window " + window + " " + std::to_string(scaled(290)) + " " +
                                    std::to_string(scaled(578)) + " click 1"));
        const Geometry both = WaitForGeometry(window, scaled(1020), scaled(675));
        EXPECT_EQ(both.height, scaled(675)) << name;
        EXPECT_TRUE(inside(both)) << name << ", with both trays: " << both;
        ASSERT_TRUE(server->Xdotool("windowclose " + window));
        EXPECT_EQ(ExitCode(app->Wait()), 0) << app->Err();
        const std::string err = app->Err();
        std::size_t said = 0;
        for (std::size_t at = err.find("does not fit"); at != std::string::npos; at = err.find("does not fit", at + 1))
            ++said;
        EXPECT_EQ(said, c.said ? 1u : 0u) << name << ": " << err;
        if (c.workArea)
            XqTest::RunProgram({"/usr/bin/xprop", "-root", "-remove", "_NET_WORKAREA"});
    }
}

} // namespace

} // namespace VeltraneAppProgramTests
