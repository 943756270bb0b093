#include "PluginCore/Context/ContextSubsystems.h"

namespace Context {

namespace {
ContextSubsystems& Installed()
{
    static ContextSubsystems subsystems;
    return subsystems;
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
