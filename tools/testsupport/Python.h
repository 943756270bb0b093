#pragma once

#include <string>
#include <vector>

namespace XqTest {

// Result of one run of Debian's /usr/bin/python3, the independent oracle of the tests.
struct PythonResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs `script` (Python source text) with `args` as sys.argv[1:], feeding `input` on stdin.
PythonResult RunPython(const std::string& script, const std::vector<std::string>& args = {},
                       const std::string& input = {});

// Same, for a script file under the folder's tests/ directory or any absolute path.
PythonResult RunPythonFile(const std::string& path, const std::vector<std::string>& args = {},
                           const std::string& input = {});

// Runs any program (argv[0] is its absolute path) the same way: another oracle such as node.
PythonResult RunProgram(std::vector<std::string> argv, const std::string& input = {});

// An oracle's output cut into its lines, without the line feeds.
std::vector<std::string> OutputLines(const std::string& out);

} // namespace XqTest
