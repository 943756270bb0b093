#pragma once

#include <string>
#include <vector>

namespace XqPlatform {

// Starts `program` (looked up on PATH when it has no '/') with the argument vector (argv[0] is the
// program itself), the caller's environment and folder; never through a shell. Does not wait for
// the program: a detached reaper thread collects its exit status so that no zombie stays behind.
// Any thread; blocks only for the spawn itself; allocates.
bool LaunchDetached(const std::string& program, const std::vector<std::string>& arguments);

// The program that opens files, folders and addresses with the user's preferred application
// ("xdg-open"); the environment variable XQ_OPEN_COMMAND replaces it (tests use this).
std::string OpenCommand();

} // namespace XqPlatform
