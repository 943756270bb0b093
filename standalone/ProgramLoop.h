#pragma once

#include <functional>
#include <string>
#include <vector>

namespace UI::Native {
class PlatformSupportFactoryX11;
}

namespace XqPlatform::Events {
class SignalEvent;
}

namespace Plumbline {

// The program's message loop on its X11 connection: it waits on the connection, the posted
// messages, the canvas's timers and the termination signals, and dispatches until a quit request,
// which answers its code. A termination signal runs `terminate` (the program closes its window as
// its close button does); a connection that breaks ends the loop with 1 at once instead of
// waiting on a descriptor that stays readable. UI thread.
int RunProgramLoop(UI::Native::PlatformSupportFactoryX11& platform, XqPlatform::Events::SignalEvent& signals,
                   const std::function<void()>& terminate);

// The program's command line (without the program's own name): what it asks for.
struct ProgramOptions {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    // For Error: the option that was not understood.
    std::string unknown;
};
ProgramOptions ParseProgramOptions(const std::vector<std::string>& arguments);
// The text of --help, ending in a line break.
std::string ProgramUsage();

} // namespace Plumbline
