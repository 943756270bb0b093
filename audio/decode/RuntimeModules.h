#pragma once

#include "XqBase/Util/Module.h"

#include <memory>

namespace Audio::Decode {

// The libraries that decoders load by name while the program runs, one process-wide binding each.
// The file names can be changed (tests and installs that keep the libraries elsewhere); a change
// applies from the next load. Any thread; the bindings are guarded by one lock, and loading may
// block on the system's loader.
class RuntimeModules {
public:
    // The Windows Media runtime: the media layer's codec library, shared by every Windows Media
    // decoder; empty when the layer's libraries cannot be loaded (a later call tries again).
    static std::shared_ptr<Util::Module> GetWindowsMediaModule();
    // Forgets the process-wide module; it unloads when its last user lets go.
    static void UnloadWindowsMediaModule();
    // Names the media layer's codec library, so every compressed decoder follows it.
    static void SetWindowsMediaModuleName(const XqCore::Private::String& name);
    static XqCore::Private::String GetWindowsMediaModuleName();
    // The function whose presence shows the runtime usable.
    static XqCore::Private::String GetWindowsMediaEntryPoint();
};

} // namespace Audio::Decode
