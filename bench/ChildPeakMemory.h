#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace Bench {

// Resident memory in KiB: "VmRSS:" the current value, "VmHWM:" the peak since the process began.
inline long StatusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::string(field).size(), nullptr, 10);
    return 0;
}

// One run of the work in a forked child: how far its resident memory rose above where it began,
// in MiB; -1 when the child could not run. The child has only the calling thread, so the work
// must not rely on threads the parent started (make a thread pool of its own instead).
template <class Work> double PeakMiBInChild(Work&& work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const long before = StatusKiB("VmRSS:");
        work();
        const double added = double(StatusKiB("VmHWM:") - before) / 1024.0;
        (void)!write(fds[1], &added, sizeof added);
        _exit(0);
    }
    close(fds[1]);
    double added = -1;
    if (child > 0) {
        (void)!read(fds[0], &added, sizeof added);
        waitpid(child, nullptr, 0);
    }
    close(fds[0]);
    return added;
}

} // namespace Bench
