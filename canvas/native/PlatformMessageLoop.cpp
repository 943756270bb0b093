/*
 * Forwards the application's run and quit requests to whichever platform services are installed at
 * the time of each call, keeping no state.
 */
#include "canvas/native/PlatformMessageLoop.h"

#include "canvas/native/PlatformSupport.h"

namespace UI::Native {

int PlatformMessageLoop::Run()
{
    return GetPlatformSupport()->RunMessageLoop();
}

void PlatformMessageLoop::PostQuit(int code)
{
    GetPlatformSupport()->PostQuitMessage(code);
}

void PlatformMessageLoop::Install()
{
    static PlatformMessageLoop loop;
    Application::SetMessageLoop(&loop);
}

} // namespace UI::Native
