#pragma once

#include "platform/shell/Process.h"
#include "tools/testsupport/TempFolder.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace XqTest {

// The platform's opener replaced by a script that appends each address it is given to a log and
// ends with `exitStatus`, as a desktop's opener that finds no application for it does with one
// other than 0.
class FakeOpener {
public:
    explicit FakeOpener(int exitStatus = 0)
    {
        const std::string script = m_folder.Join("opener.sh");
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << Log() << "'\nexit " << exitStatus
                              << "\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        XqPlatform::SetOpenCommand(script);
    }
    ~FakeOpener() { XqPlatform::SetOpenCommand({}); }
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    std::string Log() const { return m_folder.Join("opened"); }
    // What the log holds now.
    std::string Read() const
    {
        std::ifstream in(Log());
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The log once it holds the line, or what it held when waiting gave up.
    std::string AwaitLine(const std::string& line) const
    {
        std::string seen;
        for (int i = 0; i < 200; ++i) {
            seen = Read();
            if (seen.find(line + "\n") != std::string::npos)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return seen;
    }

private:
    TempFolder m_folder;
};

} // namespace XqTest
