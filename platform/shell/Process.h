#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace XqPlatform {

// Starts `program` (looked up on PATH when it has no '/') with the argument vector (argv[0] is the
// program itself), the caller's environment and folder; never through a shell. Does not wait for
// the program: a detached reaper thread collects its exit status so that no zombie stays behind.
// Any thread; blocks only for the spawn itself; allocates.
bool LaunchDetached(const std::string& program, const std::vector<std::string>& arguments);
// The same; `ended` then receives the program's exit status (-1 when it ended by a signal) on the
// reaper thread once it has ended. Never called when the program could not be started.
bool LaunchDetached(const std::string& program, const std::vector<std::string>& arguments,
                    std::function<void(int exitCode)> ended);

// What a program run to its end gave back.
struct ProgramOutput {
    // False when the program could not be started (not found, not executable).
    bool started = false;
    // The exit status; -1 when the program ended by a signal.
    int exitCode = -1;
    // Its standard output, cut at the limit (the rest is read and dropped).
    std::string output;
};

// Runs `program` (looked up on PATH when it has no '/') with the argument vector and the caller's
// environment, never through a shell; standard input reads nothing, standard error is the caller's.
// Waits until it ends, calling `whileWaiting` (when set) about every 50 ms meanwhile. The calling
// thread blocks; allocates.
ProgramOutput RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         std::size_t outputLimit, const std::function<void()>& whileWaiting = {});

// The program that opens files, folders and addresses with the user's preferred application:
// "xdg-open" unless SetOpenCommand named another. Any thread.
std::string OpenCommand();
// Replaces that program for the whole process (tests install a stand-in); empty restores
// "xdg-open". Any thread.
void SetOpenCommand(std::string program);

} // namespace XqPlatform
