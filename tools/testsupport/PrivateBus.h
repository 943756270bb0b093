/*
 * Forks a dbus-daemon on a configuration written to the given folder and learns its address
 * through a pipe the daemon inherits. The constructor blocks until the address line ends, the pipe
 * closes or a wait times out. The destructor then ends the daemon and reaps it, so the object must
 * outlive whatever uses the address.
 */
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace XqTest {

// A private message bus of the test's own (dbus-daemon with a permissive configuration), stopped
// with the object. Address() is empty when dbus-daemon is missing or does not start.
class PrivateBus {
public:
    explicit PrivateBus(const std::string& folder)
    {
        const std::string config = folder + "/bus.conf";
        if (FILE* f = std::fopen(config.c_str(), "w")) {
            std::fprintf(f, "<busconfig><type>session</type><listen>unix:dir=%s</listen>"
                            "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n",
                         folder.c_str());
            std::fclose(f);
        }
        int fds[2];
        if (pipe(fds) != 0)
            return;
        // The pipe is made without close-on-exec because its write end has to survive the exec:
        // with descriptors 5 and 6, the daemon is told --print-address=6.
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const std::string print = "--print-address=" + std::to_string(fds[1]);
            const std::string file = "--config-file=" + config;
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            // With --nofork the daemon keeps the forked pid, which the destructor signals and
            // waits for.
            execlp("dbus-daemon", "dbus-daemon", "--nofork", "--nopidfile", file.c_str(), print.c_str(),
                   static_cast<char*>(nullptr));
            // A test may have narrowed PATH to programs of its own.
            execl("/usr/bin/dbus-daemon", "dbus-daemon", "--nofork", "--nopidfile", file.c_str(), print.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        // Once the parent's copy is closed, a child that exits without printing gives end of file
        // here instead of a wait until the timeout.
        close(fds[1]);
        if (m_pid < 0) {
            close(fds[0]);
            return;
        }
        std::string address;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 60000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            address.push_back(c);
        close(fds[0]);
        m_address = address;
    }
    ~PrivateBus()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    const std::string& Address() const { return m_address; }

private:
    pid_t m_pid = -1;
    std::string m_address;
};

} // namespace XqTest
