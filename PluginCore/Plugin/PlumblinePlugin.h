#pragma once

#include "PluginCore/Plugin/Plugin.h"

// The product's plug-in class, what the factory creates for CreateInstance: the plug-in object
// whose restored state trees first pass the product's upgrade of older trees. Threads as Plugin.
class PlumblinePlugin : public Plugin {
public:
    using Plugin::Plugin;
    ~PlumblinePlugin() override;

    // The tree is upgraded, then applied by the plug-in object.
    void applyStateTree(StateTree tree) override;
};
