/*
 * Runs eight threads that repeatedly look up the Windows Media module and load, call and release
 * the REX library, counting unexpected results in one atomic. The file names are set before the
 * threads start, and the totals are checked after they have all been joined.
 */
#include "audio/decode/REXLibrary.h"
#include "audio/decode/RuntimeModules.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace RuntimeModulesThreadedTests {

using namespace Audio::Decode;

// Decoders are made and dropped on task threads: the process-wide bindings serve them all at once.
TEST(RuntimeModulesThreaded, BindingsServeManyThreadsAtOnce)
{
    const std::string folder = std::string(XqTest::ConfiguredPath("XQ_REX_STANDINS")) + "/rex-1.2.0/";
    REX::Library::SetFileNames((folder + "libREX Shared Library Beta.so").c_str(),
                               (folder + "libREX Shared Library.so").c_str());
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&failures] {
            for (int i = 0; i < 50; ++i) {
                if (!RuntimeModules::GetWindowsMediaModule())
                    ++failures;
                const auto result = REX::Library::Initialise();
                // Which of the two results a thread gets depends on whether another one holds the
                // library at that moment.
                if (result != REX::Library::kOk && result != REX::Library::kAlreadyLoaded)
                    ++failures;
                REX::Library::Info info{};
                (void)REX::Library::GetInfo(0, &info);
                REX::Library::Release();
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_FALSE(REX::Library::IsLoaded());
}

} // namespace RuntimeModulesThreadedTests
