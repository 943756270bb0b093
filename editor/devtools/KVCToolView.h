#pragma once

#include "editor/devtools/DebugEditor.h"
#include "glass/core/Window.h"

#include <boost/variant.hpp>

#include <memory>
#include <vector>

namespace UI {
class Canvas;
}

namespace XqCore::Private {
class ConfigFileImpl;
}

// The value-tree tool: a resizable utility window over the owner with the browser of the canvas's
// key-value tree on its left half and the debug editor of the pressed leaf on its right half. The
// caller shows the window and keeps it; the window keeps the canvas, whose tree it browses, alive.
// UI thread only.
namespace GlassAudio {

using ToolWindowOwner = boost::variant<Glass::Window::NativeWindow, std::shared_ptr<Glass::Window>>;

// The extra creators are asked before the editor's own, the last first.
std::shared_ptr<Glass::Window> MakeKVCToolView(const Glass::Geometry::RectType<float>& frame,
                                               std::shared_ptr<UI::Canvas> canvas,
                                               std::shared_ptr<XqCore::Private::ConfigFileImpl> configuration,
                                               ToolWindowOwner owner,
                                               const std::vector<EditorViewCreator>& extraEditorCreators);

} // namespace GlassAudio
