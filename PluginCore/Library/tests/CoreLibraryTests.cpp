#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

namespace {

// The library as a module loads it: calls through ctypes, records read with struct, exports
// listed by nm.
TEST(CoreLibrary, CallbackRecordsAndExportsSeenFromOutside)
{
    const XqTest::PythonResult result = XqTest::RunPythonFile(XQ_TEST_DIR "/core_library.py", {XQ_CORE_LIBRARY});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
}

} // namespace
