/*
 * Starts programs with posix_spawnp and an argument vector, so no shell parses the arguments.
 * LaunchDetached leaves the waiting to a detached thread that reaps the child and passes on its
 * status, while RunProgram reads the child's output through a pipe on the calling thread and reaps
 * it there. The opener's name is state of the whole process, and both its getter and its setter
 * take the same mutex.
 */
#include "platform/shell/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>

extern char** environ;

namespace XqPlatform {

namespace {

// The program and its arguments as the NULL-ended vector exec takes; argv[0] is the program.
class ArgumentVector {
public:
    ArgumentVector(const std::string& program, const std::vector<std::string>& arguments)
    {
        m_storage.reserve(arguments.size() + 1);
        m_storage.push_back(program);
        m_storage.insert(m_storage.end(), arguments.begin(), arguments.end());
        // The pointers lead into m_storage, so it is filled completely before the first is taken.
        // A later reallocation would move the strings and leave m_argv dangling.
        for (auto& item : m_storage)
            m_argv.push_back(item.data());
        m_argv.push_back(nullptr);
    }
    char* const* Get() { return m_argv.data(); }

private:
    std::vector<std::string> m_storage;
    std::vector<char*> m_argv;
};

} // namespace

bool LaunchDetached(const std::string& program, const std::vector<std::string>& arguments)
{
    return LaunchDetached(program, arguments, {});
}

bool LaunchDetached(const std::string& program, const std::vector<std::string>& arguments,
                    std::function<void(int exitCode)> ended)
{
    if (program.empty())
        return false;
    ArgumentVector args(program, arguments);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, args.Get(), environ) != 0)
        return false;
    try {
        std::thread([pid, ended = std::move(ended)] {
            int status = 0;
            pid_t waited = 0;
            while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
            }
            // When waitpid fails, as with ECHILD, status tells nothing about the child, so ended
            // is not called.
            if (!ended || waited != pid)
                return;
            try {
                ended(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            } catch (...) {
                // Nothing leaves the reaper thread.
            }
        }).detach();
    } catch (...) {
        // No thread for the reaper: the child still runs; it stays a zombie until we exit.
    }
    return true;
}

ProgramOutput RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         std::size_t outputLimit, const std::function<void()>& whileWaiting)
{
    ProgramOutput result;
    if (program.empty())
        return result;
    ArgumentVector args(program, arguments);

    int pipeFds[2];
    // O_CLOEXEC keeps both ends out of programs that other threads start meanwhile; an inherited
    // write end would hold back the end of file. The copy that dup2 makes on descriptor 1 lacks
    // the flag and stays open in the child.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, args.Get(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // Our write end is closed by now. If it stayed open, read would never return 0 and the loop
    // below would not end.
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return result;
    }
    result.started = true;
    char buffer[4096];
    for (;;) {
        pollfd p{pipeFds[0], POLLIN, 0};
        // After 50 ms without output poll returns 0, the read is skipped and whileWaiting still
        // gets its turn.
        const int ready = ::poll(&p, 1, 50);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0) {
            const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
            if (n == 0)
                break;
            if (n < 0 && errno != EINTR && errno != EAGAIN)
                break;
            // With a limit of 3 and "abcdef" read at once, min(6, 3 - 0) keeps "abc". Reading goes
            // on past the limit so that the child does not block on a full pipe.
            if (n > 0 && result.output.size() < outputLimit)
                result.output.append(buffer, std::min(static_cast<std::size_t>(n), outputLimit - result.output.size()));
        }
        if (whileWaiting)
            whileWaiting();
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

namespace {

std::mutex& OpenProgramLock()
{
    static std::mutex lock;
    return lock;
}

std::string& OpenProgram()
{
    static std::string program;
    return program;
}

} // namespace

std::string OpenCommand()
{
    std::lock_guard guard(OpenProgramLock());
    // The copy is made while the lock is held, so a later SetOpenCommand cannot change what the
    // caller got.
    return OpenProgram().empty() ? std::string("xdg-open") : OpenProgram();
}

void SetOpenCommand(std::string program)
{
    std::lock_guard guard(OpenProgramLock());
    OpenProgram() = std::move(program);
}

} // namespace XqPlatform
