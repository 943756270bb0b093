// The crash handler program: started by the program with its report folder and a pipe (fd 3)
// that carries one byte per crash and ends when the program has gone. It completes the reports
// and, with consent and an endpoint, sends them; it ends when the pipe ends.
//   veltrane-crash-handler --database=<folder> --wake-fd=<fd> [--product=<id>] [--url=<endpoint>]
//                          [--no-rate-limit]
#include "platform/crash/CrashHandler.h"
#include "standalone/crashhandler/CrashReportProcessor.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool Take(const std::string& argument, const char* name, std::string& value)
{
    const std::string prefix = std::string(name) + "=";
    if (argument.rfind(prefix, 0) != 0)
        return false;
    value = argument.substr(prefix.size());
    return true;
}

std::int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace

int main(int argc, char** argv)
{
    Plumbline::CrashReports::HandlerSettings settings;
    std::string wakeFd;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--no-rate-limit")
            settings.rateLimit = false;
        else if (!Take(argument, "--database", settings.database) && !Take(argument, "--wake-fd", wakeFd) &&
                 !Take(argument, "--product", settings.product) && !Take(argument, "--url", settings.uploadUrl)) {
            std::fprintf(stderr, "veltrane-crash-handler: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (settings.database.empty() || settings.database.front() != '/')
        return 2;
    const int fd = wakeFd.empty() ? -1 : std::atoi(wakeFd.c_str());

    for (;;) {
        Plumbline::CrashReports::CompletePendingReports(settings.database);
        Plumbline::CrashReports::UploadReports(settings, Now());
        if (fd < 0 || XqPlatform::Crash::WaitForWake(fd) != XqPlatform::Crash::Wake::Crash) {
            // The program has gone; its last report may only now be finished.
            if (fd >= 0) {
                Plumbline::CrashReports::CompletePendingReports(settings.database);
                Plumbline::CrashReports::UploadReports(settings, Now());
            }
            return 0;
        }
    }
}
