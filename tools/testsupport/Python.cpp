/*
 * Runs a child process to its end, feeding it a string and collecting its output, errors and exit
 * code. The public runners build an argument list and hand it to one shared function, which spawns
 * the child, serves its three pipes from a single poll loop and reaps it. The call blocks with no
 * time limit until both outputs are closed and the child has ended.
 */
#include "tools/testsupport/Python.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

extern char** environ;

namespace XqTest {
namespace {

PythonResult Run(std::vector<std::string> argv, const std::string& input)
{
    PythonResult result;
    int inPipe[2], outPipe[2], errPipe[2];
    // Close-on-exec keeps the parent's pipe ends out of the child, while the dup2 copies on 0, 1
    // and 2 stay open. A child that inherited the write end of its own input would never see that
    // input end.
    if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

    // These pointers lead into argv's strings, so argv must stay unchanged until the spawn
    // returns.
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);

    pid_t pid = 0;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends are closed here, or the reads below would never reach end of file.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    // posix_spawn returns the error number itself; exitCode stays -1 and err carries the text.
    if (rc != 0) {
        close(inPipe[1]);
        close(outPipe[0]);
        close(errPipe[0]);
        result.err = std::strerror(rc);
        return result;
    }

    // Feed stdin and drain both outputs together so that large payloads cannot deadlock.
    std::size_t written = 0;
    int inFd = inPipe[1];
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    } else {
        // Poll promises only some room, so a blocking write of a larger remainder could stall
        // while the child waits for its output to be drained.
        fcntl(inFd, F_SETFL, O_NONBLOCK);
    }
    bool outOpen = true, errOpen = true;
    char buffer[65536];
    while (outOpen || errOpen || inFd >= 0) {
        pollfd fds[3];
        int n = 0;
        int outIdx = -1, errIdx = -1, inIdx = -1;
        if (outOpen) { fds[n] = {outPipe[0], POLLIN, 0}; outIdx = n++; }
        if (errOpen) { fds[n] = {errPipe[0], POLLIN, 0}; errIdx = n++; }
        if (inFd >= 0) { fds[n] = {inFd, POLLOUT, 0}; inIdx = n++; }
        if (poll(fds, n, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (inIdx >= 0 && fds[inIdx].revents) {
            ssize_t w = write(inFd, input.data() + written, input.size() - written);
            if (w > 0)
                written += static_cast<std::size_t>(w);
            if (w < 0 && errno != EAGAIN) written = input.size();
            // A write may be partial: if the pipe takes 65536 of 100000 bytes, the next rounds
            // send the other 34464. Closing then tells the child that its input is complete.
            if (written >= input.size()) {
                close(inFd);
                inFd = -1;
            }
        }
        auto drain = [&](int idx, int fd, std::string& into, bool& open) {
            // Any event leads to a read, since a hang-up can arrive without POLLIN; the read
            // returning 0 is what marks the stream closed.
            if (idx < 0 || !fds[idx].revents)
                return;
            ssize_t r = read(fd, buffer, sizeof buffer);
            if (r > 0)
                into.append(buffer, static_cast<std::size_t>(r));
            else if (r == 0 || errno != EINTR)
                open = false;
        };
        drain(outIdx, outPipe[0], result.out, outOpen);
        drain(errIdx, errPipe[0], result.err, errOpen);
    }
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has no exit code and reports -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace

PythonResult RunProgram(std::vector<std::string> argv, const std::string& input)
{
    return Run(std::move(argv), input);
}

PythonResult RunPython(const std::string& script, const std::vector<std::string>& args, const std::string& input)
{
    std::vector<std::string> argv{"/usr/bin/python3", "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    return Run(std::move(argv), input);
}

PythonResult RunPythonFile(const std::string& path, const std::vector<std::string>& args, const std::string& input)
{
    std::vector<std::string> argv{"/usr/bin/python3", path};
    argv.insert(argv.end(), args.begin(), args.end());
    return Run(std::move(argv), input);
}

std::vector<std::string> OutputLines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    // An empty line in the middle is kept and a final line feed adds none: "a\n\nb\n" gives "a",
    // "" and "b".
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace XqTest
