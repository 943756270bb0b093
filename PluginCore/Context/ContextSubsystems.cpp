#include "PluginCore/Context/ContextSubsystems.h"

namespace Context {

namespace {
ContextSubsystems& Installed()
{
    // Never destroyed: instances that a host ends from an exit handler still reach it.
    static auto* const subsystems = new ContextSubsystems;
    return *subsystems;
}
} // namespace

void InstallContextSubsystems(ContextSubsystems subsystems)
{
    Installed() = std::move(subsystems);
}

const ContextSubsystems& GetContextSubsystems()
{
    return Installed();
}

} // namespace Context
