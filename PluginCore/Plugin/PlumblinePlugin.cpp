/*
 * Runs each state tree through UpgradeStateTree before the base class applies its DSP, context and
 * session parts.
 */
#include "PluginCore/Plugin/PlumblinePlugin.h"

#include "PluginCore/Plugin/StateTreeUpgrade.h"

#include <utility>

PlumblinePlugin::~PlumblinePlugin() = default;

void PlumblinePlugin::applyStateTree(StateTree tree)
{
    StateTree upgraded = ::PluginCore::UpgradeStateTree(std::move(tree));
    Plugin::applyStateTree(std::move(upgraded));
}
