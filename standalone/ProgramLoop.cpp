/*
 * Runs the program's event loop and reads its command line. Each pass of the loop looks for a
 * reason to stop, sleeps until a descriptor is readable, collects the signals and dispatches
 * events. The loop ends only at the top of a pass, so a quit requested during dispatch or by the
 * termination callback is noticed before the next wait.
 */
#include "standalone/ProgramLoop.h"

#include "canvas/x11/PlatformSupportX11.h"
#include "platform/events/SignalEvent.h"
#include "platform/events/WakeEvent.h"

namespace Plumbline {

int RunProgramLoop(UI::Native::PlatformSupportFactoryX11& platform, XqPlatform::Events::SignalEvent& signals,
                   const std::function<void()>& terminate)
{
    for (;;) {
        // Tested before the connection, so a requested quit code wins over the 1 of a broken
        // connection.
        if (const std::optional<int> code = platform.GetQuitCode())
            return *code;
        if (platform.IsConnectionBroken())
            return 1;
        // Dispatching flushed the requests it made; what the termination made goes out below.
        XqPlatform::Events::WaitForReadable({platform.GetConnectionDescriptor(), platform.GetPostedMessageDescriptor(),
                                             platform.GetTimerDescriptor(), signals.Descriptor()},
                                            -1);
        // Taking signals until none is left folds several pending ones into a single termination
        // per pass.
        bool terminated = false;
        while (signals.Take() != 0)
            terminated = true;
        // What the server said before the signal (a move, a resize) counts for what is saved.
        platform.DispatchEvents();
        if (terminated && terminate) {
            terminate();
            // Without this second dispatch the next wait could begin with the requests made by the
            // callback still unsent.
            platform.DispatchEvents();
        }
    }
}

ProgramOptions ParseProgramOptions(const std::vector<std::string>& arguments)
{
    ProgramOptions options;
    // Every branch leads to a return, so only the first argument is looked at: "--version --foo"
    // gives Version, "--foo --help" gives Error with "--foo". With no arguments the body is
    // skipped and the default action, Run, remains.
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h")
            options.action = ProgramOptions::Action::Help;
        else if (argument == "--version")
            options.action = ProgramOptions::Action::Version;
        else
            return {ProgramOptions::Action::Error, argument};
        // The first of them decides.
        return options;
    }
    return options;
}

std::string ProgramUsage()
{
    return "Usage: VeltraneApp [--help | --version]\n"
           "Analyses what the computer plays: the default output's sound, captured from the sound\n"
           "server, through the loudness, crest factor, phase and spectrum meters.\n"
           "\n"
           "  -h, --help   show this text and exit\n"
           "  --version    show the version and exit\n"
           "\n"
           "SIGINT and SIGTERM close the window as its close button does.\n";
}

} // namespace Plumbline
