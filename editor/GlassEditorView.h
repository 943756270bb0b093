#pragma once

#include "PluginCore/Context/ContextSubsystems.h"

#include <memory>

namespace Glass {
class Window;
}

namespace UI {

// The context's view of an editor's Glass window: visible while its host window is neither
// minimised nor covered; a window that has gone counts as both.
class GlassEditorView : public Context::EditorView {
public:
    explicit GlassEditorView(std::weak_ptr<Glass::Window> window);
    bool IsMinimised() const override;
    bool IsObscured() const override;

private:
    std::weak_ptr<Glass::Window> m_window;
};

} // namespace UI
