#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The library as a module loads it: calls through ctypes, records read with struct, exports
// listed by nm.
TEST(CoreLibrary, CallbackRecordsAndExportsSeenFromOutside)
{
    std::optional<XqTest::EnvScope> preload, options;
#ifdef XQ_SANITIZER_RUNTIME
    preload.emplace("LD_PRELOAD", XQ_SANITIZER_RUNTIME);
    options.emplace("ASAN_OPTIONS", "detect_leaks=0"); // the interpreter's own allocations
#endif
    const XqTest::PythonResult result = XqTest::RunPythonFile(XQ_TEST_DIR "/core_library.py", {XQ_CORE_LIBRARY});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
}

} // namespace
