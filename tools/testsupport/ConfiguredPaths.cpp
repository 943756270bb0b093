/*
 * Searches the program's generated table by name, up to its null-named end entry. SourceDir and
 * TestDir use the lookup that aborts, so their callers need not handle null.
 */
#include "tools/testsupport/ConfiguredPaths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace XqTest {

const char* FindConfiguredPath(const char* name)
{
    for (const detail::ConfiguredPathEntry* entry = detail::kConfiguredPaths; entry->name != nullptr; ++entry) {
        if (std::strcmp(entry->name, name) == 0)
            return entry->value;
    }
    return nullptr;
}

const char* ConfiguredPath(const char* name)
{
    // An entry present with a null value also falls through to the abort.
    if (const char* value = FindConfiguredPath(name))
        return value;
    std::fprintf(stderr, "test program was not configured with the path %s\n", name);
    std::abort();
}

const char* SourceDir()
{
    return ConfiguredPath("XQ_SOURCE_DIR");
}

const char* TestDir()
{
    return ConfiguredPath("XQ_TEST_DIR");
}

} // namespace XqTest
