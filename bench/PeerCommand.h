#pragma once

#include <cstdio>
#include <string>

// Runs a peer's command line (a Python timing script and the like) and returns what it printed;
// empty when it cannot be started.
inline std::string RunPeerCommand(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        ::pclose(pipe);
    }
    return out;
}
