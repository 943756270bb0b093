#pragma once

namespace XqTest {

// Paths of this checkout and its build tree that a test program was configured with. They live
// in one small source generated for each program, not in the test sources' compile commands, so
// the test sources compile alike in every clone and a fresh clone reuses the compiler cache.

// The checkout's root folder.
const char* SourceDir();
// The tests/ folder of the program's own folder (its oracles and data).
const char* TestDir();
// The value given to the program as `name` (xq_test_paths in CMake); a missing name is a fault
// of the build description, so it stops the program with a message.
const char* ConfiguredPath(const char* name);
// Same, or nullptr where the tree did not give it (values that only some trees have).
const char* FindConfiguredPath(const char* name);

namespace detail {
struct ConfiguredPathEntry {
    const char* name;
    const char* value;
};
// Defined by the generated source; ends with a null name.
extern const ConfiguredPathEntry kConfiguredPaths[];
} // namespace detail

} // namespace XqTest
