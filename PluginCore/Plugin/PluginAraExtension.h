#pragma once

// An ARA plug-in extension bound to a host document controller. The plug-in owns it until the next
// successful binding or its own destruction. Made and destroyed on the thread the host binds on,
// under neither plug-in lock: the processing and the UI of the same instance may run meanwhile.
class PluginAraExtension {
public:
    virtual ~PluginAraExtension() = default;
    // What the host receives as the extension instance.
    virtual void* GetInstance() = 0;
};
