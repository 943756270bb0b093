#include <dlfcn.h>

// Leaks the leak checker is told to ignore in every test program: each is a library's own
// one-time allocation that it never frees and that our code cannot reach.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    // fontconfig 2.14 loses a character set while it parses its configuration files (once per
    // process, on the first font look-up).
    return "leak:libfontconfig.so\n";
}

namespace {

// pixman makes its implementation tables while it loads and never frees them. A test that loads
// the plug-in module and unloads it before the core has started (as a host reading only the
// factory does) would unload pixman with it and leave the tables behind; the core keeps pixman
// loaded only once it has started. Held here for the whole test program, so every load shares one.
[[maybe_unused]] void* const g_pixman = dlopen("libpixman-1.so.0", RTLD_NOW | RTLD_NODELETE);

} // namespace
