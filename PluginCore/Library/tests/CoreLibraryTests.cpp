#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

// The library as a module loads it: calls through ctypes, records read with struct, exports
// listed by nm.
TEST(CoreLibrary, CallbackRecordsAndExportsSeenFromOutside)
{
    std::optional<XqTest::EnvScope> preload, options;
    if (const char* runtime = XqTest::FindConfiguredPath("XQ_SANITIZER_RUNTIME")) {
        preload.emplace("LD_PRELOAD", runtime);
        options.emplace("ASAN_OPTIONS", "detect_leaks=0"); // the interpreter's own allocations
    }
    const XqTest::PythonResult result = XqTest::RunPythonFile(std::string(XqTest::TestDir()) + "/core_library.py",
                                                              {XqTest::ConfiguredPath("XQ_CORE_LIBRARY")});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
}

// The opener is replaced only through the interface tests call; no variable of the environment
// reaches it in the shipped library.
TEST(CoreLibrary, ReadsNoOpenerOverrideFromTheEnvironment)
{
    std::ifstream in(XqTest::ConfiguredPath("XQ_CORE_LIBRARY"), std::ios::binary);
    ASSERT_TRUE(in);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 1u << 20);
    EXPECT_EQ(bytes.find("XQ_OPEN_COMMAND"), std::string::npos);
}

} // namespace
