#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace X11Test {

// A virtual X server of the test's own, at 96 DPI unless asked otherwise, without a window manager
// (kept running while clients come and go), stopped with the object. Display() is empty when Xvfb
// is missing or does not start.
class XvfbServer {
public:
    // `screen` is the server's screen as Xvfb takes it (width x height x depth). Without RandR the
    // screen's own DPI is every window's (the server's RandR monitor keeps 96 whatever -dpi says).
    explicit XvfbServer(int dpi = 96, const std::string& screen = "800x600x24", bool randr = true)
    {
        const std::string resolution = std::to_string(dpi);
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            // The server ends with the test program, also when that one dies.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            std::vector<const char*> argv{
                "Xvfb",      "-displayfd", fd.c_str(), "-dpi", resolution.c_str(), "-noreset",
                "-nolisten", "tcp",        "-screen",  "0",    screen.c_str()};
            if (!randr) {
                argv.push_back("-extension");
                argv.push_back("RANDR");
            }
            argv.push_back(nullptr);
            execvp("Xvfb", const_cast<char* const*>(argv.data()));
            _exit(127);
        }
        close(fds[1]);
        if (m_pid < 0) {
            close(fds[0]);
            return;
        }
        // The server writes its display number once it accepts connections; on a machine loaded far
        // past its cores that can take tens of seconds, which is no reason to skip a test.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 60000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number.push_back(c);
        close(fds[0]);
        if (!number.empty())
            m_display = ":" + number;
    }
    ~XvfbServer()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        // A server that does not end on request (seen once, idle after its last client) is
        // killed, so that no test program waits for it for ever.
        for (int i = 0; i < 500; ++i) {
            if (waitpid(m_pid, nullptr, WNOHANG) != 0)
                return;
            usleep(10000);
        }
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& Display() const { return m_display; }
    // Ends the server at once, as a crash would; its clients lose their connection.
    void Kill()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

    // Sets the desktop's scale setting as desktops do: "Xft.dpi" in the root window's resource
    // database (the RESOURCE_MANAGER property), read by clients that connect from then on. Other
    // resources are not kept. `value` goes in as written ("192", "144.5", "junk").
    [[nodiscard]] bool SetDesktopDpi(const std::string& value) const
    {
        const std::string command = "DISPLAY=" + m_display +
                                    " /usr/bin/xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "
                                    "\"$(printf 'Xft.dpi:\\t%s\\n' '" + value + "')\" >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    // Runs xdotool on this display; false when it fails or is missing.
    bool Xdotool(const std::string& arguments) const
    {
        const std::string command = "DISPLAY=" + m_display + " xdotool " + arguments + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

} // namespace X11Test
