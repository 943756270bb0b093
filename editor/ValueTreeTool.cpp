/*
 * Makes the value-tree tool window and plugs its factory into the plug-in context.
 * InstallValueTreeTool registers a callback; given a canvas and a host, it finds the open editor's
 * window and passes its handle as the owner to MakeValueTreeToolWindow, which wraps the finished
 * window for the context.
 */
#include "editor/ValueTreeTool.h"

#include "PluginCore/Context/PluginHost.h"
#include "PluginCore/Plugin/PluginEditorWindow.h"
#include "canvas/core/Canvas.h"
#include "editor/MainPluginWindow.h"
#include "editor/PluginEditorHolder.h"

#include <utility>

namespace UI {

namespace {

class ValueTreeToolWindow : public Context::ToolWindow {
public:
    explicit ValueTreeToolWindow(std::shared_ptr<Glass::Window> window) : m_window(std::move(window)) {}
    void Show() override { m_window->Show(); }

private:
    std::shared_ptr<Glass::Window> m_window;
};

} // namespace

std::shared_ptr<Context::ToolWindow> MakeValueTreeToolWindow(Canvas& canvas,
                                                             std::shared_ptr<XqCore::Private::ConfigFileImpl> settings,
                                                             GlassAudio::ToolWindowOwner owner)
{
    // The tool keeps the canvas while it lives.
    std::shared_ptr<Canvas> shared = canvas.weak_from_this().lock();
    if (!shared)
        return nullptr;
    auto window = GlassAudio::MakeKVCToolView(Glass::Geometry::RectType<float>(0.0f, 0.0f, 300.0f, 500.0f),
                                              std::move(shared), std::move(settings), std::move(owner), {});
    return std::make_shared<ValueTreeToolWindow>(std::move(window));
}

void InstallValueTreeTool()
{
    // Changes one entry in a copy of the present set and installs the whole, so the other
    // subsystems stay as they were.
    Context::ContextSubsystems subsystems = Context::GetContextSubsystems();
    subsystems.makeValueTreeTool = [](Canvas* canvas, Context::PluginHost& host) -> std::shared_ptr<Context::ToolWindow> {
        auto* open = static_cast<PluginEditorWindow*>(host.GetOpenEditorWindow());
        // The open window may be a holder around the editor or the editor itself. A holder that
        // has let its tree go returns null, and then no tool is made.
        auto* holder = dynamic_cast<PluginEditorHolder*>(open);
        MainPluginWindow* editor = holder ? holder->GetWindow() : dynamic_cast<MainPluginWindow*>(open);
        if (!canvas || !editor || !editor->GetHostWindow())
            return nullptr;
        return MakeValueTreeToolWindow(*canvas, host.GetConfigFile(), editor->GetHostWindow()->GetHandle());
    };
    Context::InstallContextSubsystems(std::move(subsystems));
}

} // namespace UI
