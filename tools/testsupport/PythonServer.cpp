#include "tools/testsupport/PythonServer.h"

#include <signal.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace XqTest {

namespace {

// Runs the script as its own main module, its folder first on the module path, and ends the
// interpreter once its standard input reaches its end: the test program holds the only writer, so
// the server dies with the program, also when a sanitizer halts it or it crashes (the server's
// standard error is the program's, and a server left behind would keep the test's output open).
constexpr const char* kWatchedScript = R"PY(
import os, runpy, sys, threading
def watch():
    while os.read(0, 4096):
        pass
    os._exit(0)
threading.Thread(target=watch, daemon=True).start()
sys.argv = sys.argv[1:]
sys.path.insert(0, os.path.dirname(os.path.abspath(sys.argv[0])))
runpy.run_path(sys.argv[0], run_name="__main__")
)PY";

} // namespace

PythonServer::PythonServer(const std::string& script, const std::vector<std::string>& arguments)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return;
    int life[2];
    if (pipe2(life, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, life[0], 0);
    std::vector<std::string> argv{"/usr/bin/python3", "-c", kWatchedScript, script};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(life[0]);
    if (rc != 0) {
        close(out[0]);
        close(life[1]);
        return;
    }
    pid_ = pid;
    life_ = life[1];
    std::string line;
    char c = 0;
    pollfd fd{out[0], POLLIN, 0};
    while (poll(&fd, 1, 10000) > 0) {
        const ssize_t n = read(out[0], &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        line += c;
    }
    close(out[0]);
    port_ = std::atoi(line.c_str());
}

PythonServer::~PythonServer()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    close(life_);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

std::string PythonServer::BaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

} // namespace XqTest
