// Leaks the leak checker is told to ignore in every test program: each is a library's own
// one-time allocation that it never frees and that our code cannot reach.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    // fontconfig 2.14 loses a character set while it parses its configuration files (once per
    // process, on the first font look-up).
    return "leak:libfontconfig.so\n";
}
