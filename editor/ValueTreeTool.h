#pragma once

#include "PluginCore/Context/ContextSubsystems.h"
#include "editor/devtools/KVCToolView.h"

#include <memory>

namespace XqCore::Private {
class ConfigFileImpl;
}

namespace UI {

class Canvas;

// The value-tree tool as the contexts keep it: 300 x 500, a utility window over `owner`, browsing
// the canvas's tree (the window keeps the canvas). Null when the canvas is not held by a shared
// pointer. UI thread.
std::shared_ptr<Context::ToolWindow> MakeValueTreeToolWindow(Canvas& canvas,
                                                             std::shared_ptr<XqCore::Private::ConfigFileImpl> settings,
                                                             GlassAudio::ToolWindowOwner owner);

// Makes the value-tree tool (over the open editor's window, on the editor's canvas) the plug-in
// context's tool factory. Start-up; contexts made afterwards use it.
void InstallValueTreeTool();

} // namespace UI
