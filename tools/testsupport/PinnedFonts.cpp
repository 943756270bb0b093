#include "tools/testsupport/ConfiguredPaths.h"

#include <cstdlib>

namespace {

// fontconfig reads the variable once, when it first starts, so it is set before any test runs;
// programs the tests start inherit it.
[[maybe_unused]] const bool kPinnedFonts = [] {
    if (const char* file = XqTest::FindConfiguredPath("XQ_FONTCONFIG_FILE"))
        setenv("FONTCONFIG_FILE", file, 1);
    return true;
}();

} // namespace
