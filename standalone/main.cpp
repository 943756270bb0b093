/*
 * Runs the desktop program from its command line to its exit code. Options that only print are
 * answered first, then the X connection is opened and handed over as the process-wide platform
 * support. The application lives in an inner scope, where the program loop runs, so that it is
 * destroyed before the connection is released.
 */
#include "XqBase/common/String.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "platform/events/SignalEvent.h"
#include "standalone/Application.h"
#include "standalone/ProductInfo.h"
#include "standalone/ProgramLoop.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    // With an argc of 0 both ends are argv, which gives an empty list instead of a range that
    // starts past its end.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const Plumbline::ProgramOptions options = Plumbline::ParseProgramOptions(arguments);
    // Handled before the display is opened, so help and version also work without an X server.
    switch (options.action) {
    case Plumbline::ProgramOptions::Action::Help: std::fputs(Plumbline::ProgramUsage().c_str(), stdout); return 0;
    case Plumbline::ProgramOptions::Action::Version: {
        const Plumbline::ProductInfo& info = Plumbline::GetProductInfo();
        std::printf("%s %s\n", info.fullProductName.StdString().c_str(), info.versionText.StdString().c_str());
        return 0;
    }
    case Plumbline::ProgramOptions::Action::Error:
        std::fprintf(stderr, "VeltraneApp: unknown option '%s'\nTry 'VeltraneApp --help' for the options.\n",
                     options.unknown.c_str());
        return 2;
    case Plumbline::ProgramOptions::Action::Run: break;
    }

    // Before any thread starts, so that every thread leaves the signals to the loop.
    XqPlatform::Events::SignalEvent signals({SIGINT, SIGTERM});
    std::unique_ptr<UI::Native::PlatformSupportFactoryX11> connection = UI::Native::PlatformSupportFactoryX11::Connect();
    if (!connection) {
        const char* display = std::getenv("DISPLAY");
        if (display && *display)
            std::fprintf(stderr, "VeltraneApp: cannot open the X display \"%s\"\n", display);
        else
            std::fprintf(stderr, "VeltraneApp: no X display to open (DISPLAY is not set)\n");
        return 1;
    }
    // Taken before the move below leaves the pointer null; the loop and the check for a broken
    // connection still need the object.
    UI::Native::PlatformSupportFactoryX11& platform = *connection;
    UI::Native::SetPlatformSupport(std::move(connection));

    int code = 1;
    {
        Plumbline::Application application;
        application.SetUIThreadId(std::this_thread::get_id());
        application.Launch();
        // Without a main window there is nothing to run a loop for, so the program ends with code
        // 1.
        if (!application.IsLaunched() || !application.GetMainWindow())
            return 1;
        code = Plumbline::RunProgramLoop(platform, signals, [&application] {
            // The window is looked up at each call, as it may have gone since the launch. One with
            // a handle is asked to close; otherwise no window could take the request, and the
            // application is told to quit directly.
            UI::Native::HostWindow* host =
                application.GetMainWindow() ? application.GetMainWindow()->GetHostWindow() : nullptr;
            if (host && host->GetHandle())
                host->RequestClose();
            else
                ::Application::Quit();
        });
        if (platform.IsConnectionBroken()) {
            const char* display = std::getenv("DISPLAY");
            // A null pointer must not reach %s, so an unset DISPLAY is printed as an empty name.
            std::fprintf(stderr, "VeltraneApp: the connection to the X display \"%s\" was lost; the program ends\n",
                         display ? display : "");
            std::fflush(stderr);
        }
    }
    // The connection goes now, while the clipboard and the other process-wide services it
    // unregisters from still exist; at exit their order of destruction is not ours to choose.
    UI::Native::SetPlatformSupport(nullptr);
    return code;
}
