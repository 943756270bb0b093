#pragma once

#include "canvas/core/Application.h"

namespace UI::Native {

// The program's message loop over the platform services in force: Application::Run and Quit use
// it once installed. UI thread.
class PlatformMessageLoop : public Application::MessageLoop {
public:
    int Run() override;
    void PostQuit(int code) override;

    // Makes the process's loop the application runs; idempotent.
    static void Install();
};

} // namespace UI::Native
