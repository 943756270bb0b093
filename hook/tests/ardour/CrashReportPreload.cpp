// Preloaded into a host process by run.sh: installs the project's own crash handler for the whole
// process, so that a crash anywhere in the host leaves a report (the dying thread's return
// addresses and the process's maps) in $XQ_HOST_CRASH_REPORTS, from which the script tells a crash
// in the plug-in's files from one in the host's own, with no debugger at run time.
#include "platform/crash/CrashHandler.h"

#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void InstallCrashHandler()
{
    const char* folder = std::getenv("XQ_HOST_CRASH_REPORTS");
    if (folder == nullptr || *folder == '\0')
        return;
    XqPlatform::Crash::Options options;
    options.reportFolder = folder;
    if (!XqPlatform::Crash::Install(options))
        std::fprintf(stderr, "crash reports: cannot install the handler for %s\n", folder);
}

} // namespace
