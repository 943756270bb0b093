#include "XqBase/common/ConfigFileImpl.h"
#include "platform/shell/Process.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// What a peer finds in one process, from a probe's report: each instance's publisher id and the
// document of the other instances it offers.
std::vector<std::pair<std::string, std::string>> Listed(const std::string& report)
{
    std::ifstream in(report);
    std::vector<std::pair<std::string, std::string>> instances;
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            instances.emplace_back(line.substr(0, line.find('\t')), line.substr(line.rfind('\t') + 1));
    return instances;
}

// Instances meet only inside one host process: two offline hosts started together, each with a
// probe of the multiplexer their core loaded, each find their own instance and never the other's.
TEST(CoreLibraryThreaded, TwoHostProcessesEachFindOnlyTheirOwnInstance)
{
    const XqTest::TempFolder temp;
    const std::string library = XqTest::ConfiguredPath("XQ_DATAMUX_LIBRARY");
    std::string preload = XqTest::ConfiguredPath("XQ_PEER_PROBE");
    if (const char* runtime = XqTest::FindConfiguredPath("XQ_SANITIZER_RUNTIME"))
        preload = std::string(runtime) + ":" + preload;
    const auto command = [&](int host) {
        const std::string settings = temp.Join("settings" + std::to_string(host));
        return std::vector<std::string>{
            "XQ_REGISTRY_USER_ROOT=" + settings + "/user",
            "XQ_REGISTRY_MACHINE_ROOT=" + settings + "/machine",
            "LD_PRELOAD=" + preload,
            "ASAN_OPTIONS=detect_leaks=0",
            "XQ_PEER_PROBE_DATAMUX=" + library,
            "XQ_PEER_PROBE_OUT=" + temp.Join("peers" + std::to_string(host) + ".txt"),
            XqTest::ConfiguredPath("XQ_COREHOST"),
            "--core", XqTest::ConfiguredPath("XQ_CORE_LIBRARY"),
            "--seconds", "0.2",
            "--hold", "4",
            "--out", temp.Join("out" + std::to_string(host) + ".wav")};
    };
    // Each host's settings name the library.
    for (int host = 0; host < 2; ++host) {
        ::setenv("XQ_REGISTRY_USER_ROOT", (temp.Join("settings" + std::to_string(host)) + "/user").c_str(), 1);
        ASSERT_TRUE(XqCore::Private::ConfigFileImpl("SOFTWARE/Korvane/SharedDataMux3")
                        .SetString("SharedLibraryPath", library));
    }
    ::unsetenv("XQ_REGISTRY_USER_ROOT");

    std::set<std::string> seen[2];
    std::size_t most[2] = {0, 0};
    std::set<std::string> offered;
    bool together = false;
    const auto look = [&] {
        std::size_t counts[2];
        for (int host = 0; host < 2; ++host) {
            const auto instances = Listed(temp.Join("peers" + std::to_string(host) + ".txt"));
            counts[host] = instances.size();
            most[host] = std::max(most[host], instances.size());
            for (const auto& [id, others] : instances) {
                seen[host].insert(id);
                // An instance still starting or already ending may not answer.
                if (!others.empty())
                    offered.insert(others);
            }
        }
        together = together || (counts[0] == 1 && counts[1] == 1);
    };
    XqPlatform::ProgramOutput first;
    std::thread other([&] { first = XqPlatform::RunProgram("/usr/bin/env", command(0), 1 << 20); });
    const XqPlatform::ProgramOutput second = XqPlatform::RunProgram("/usr/bin/env", command(1), 1 << 20, look);
    other.join();
    look();

    EXPECT_EQ(first.exitCode, 0) << first.output;
    EXPECT_EQ(second.exitCode, 0) << second.output;
    // Both instances were up at once; each probe only ever found its own, which offered no other
    // instance, only its own built-in equalizer.
    EXPECT_TRUE(together);
    EXPECT_EQ(most[0], 1u);
    EXPECT_EQ(most[1], 1u);
    for (const std::string& id : seen[0])
        EXPECT_EQ(seen[1].count(id), 0u) << id;
    EXPECT_EQ(offered, std::set<std::string>{
                           R"({"connections":[{"mothershipUUID":"","name":"Built-in Equalizer","type":"eq","uuid":"__builtin__"}]})"});
}

} // namespace
