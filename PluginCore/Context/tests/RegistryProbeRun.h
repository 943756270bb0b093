#pragma once

#include "platform/shell/Process.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace ContextTest {

// What one run of the registry probe printed, by key; "exit" holds its exit status.
using ProbeReport = std::map<std::string, std::string>;

// Runs `probe` (the probe program or a copy of it) with `arguments` in a process of its own, in
// the folder `folder` (when not empty), with the settings roots and the loader's library path given
// (an empty library path leaves it unset).
inline ProbeReport RunRegistryProbe(const std::string& probe, const std::vector<std::string>& arguments,
                                    const std::string& settingsRoot, const std::string& folder = {},
                                    const std::string& libraryPath = {})
{
    std::vector<std::string> command{"-u", "LD_LIBRARY_PATH"};
    if (!folder.empty())
        command.insert(command.end(), {"-C", folder});
    if (!libraryPath.empty())
        command.push_back("LD_LIBRARY_PATH=" + libraryPath);
    command.push_back("XQ_REGISTRY_USER_ROOT=" + settingsRoot + "/user");
    command.push_back("XQ_REGISTRY_MACHINE_ROOT=" + settingsRoot + "/machine");
    command.push_back(probe);
    command.insert(command.end(), arguments.begin(), arguments.end());
    const XqPlatform::ProgramOutput run = XqPlatform::RunProgram("/usr/bin/env", command, 1 << 16);
    ProbeReport report;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            report[line.substr(0, equals)] = line.substr(equals + 1);
    }
    report["exit"] = run.started ? std::to_string(run.exitCode) : "not started";
    return report;
}

} // namespace ContextTest
