#pragma once

#include "canvas/x11/PlatformSupportX11.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

namespace X11Test {

// Runs a shell command on the display in another thread while this one dispatches, so that our
// end of a selection can answer; its standard output, or nothing when it failed or hung.
inline std::optional<std::string> RunWhileDispatching(UI::Native::PlatformSupportFactoryX11& platform,
                                                      const std::string& command)
{
    std::atomic<bool> done{false};
    std::string output;
    int status = -1;
    std::thread runner([&] {
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[256];
            std::size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
                output.append(buffer, n);
            status = pclose(pipe);
        }
        done = true;
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < end)
        platform.WaitAndDispatch(20);
    runner.join();
    if (status != 0)
        return std::nullopt;
    return output;
}

} // namespace X11Test
