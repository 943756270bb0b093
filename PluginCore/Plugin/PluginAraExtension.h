#pragma once

// An ARA plug-in extension bound to a host document controller. The plug-in owns it until the next
// successful binding or its own destruction. UI thread, under both plug-in locks.
class PluginAraExtension {
public:
    virtual ~PluginAraExtension() = default;
    // What the host receives as the extension instance.
    virtual void* GetInstance() = 0;
};
