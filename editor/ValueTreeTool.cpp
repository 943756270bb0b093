#include "editor/ValueTreeTool.h"

#include "PluginCore/Context/ContextSubsystems.h"
#include "PluginCore/Context/PluginHost.h"
#include "PluginCore/Plugin/PluginEditorWindow.h"
#include "canvas/core/Canvas.h"
#include "editor/MainPluginWindow.h"
#include "editor/devtools/KVCToolView.h"

#include <memory>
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

void InstallValueTreeTool()
{
    Context::ContextSubsystems subsystems = Context::GetContextSubsystems();
    subsystems.makeValueTreeTool = [](Canvas* canvas, Context::PluginHost& host) -> std::shared_ptr<Context::ToolWindow> {
        auto* editor = dynamic_cast<MainPluginWindow*>(static_cast<PluginEditorWindow*>(host.GetOpenEditorWindow()));
        if (!canvas || !editor || !editor->GetHostWindow())
            return nullptr;
        // The canvas is shared by the instance; the tool keeps it while it lives.
        std::shared_ptr<Canvas> shared = canvas->weak_from_this().lock();
        if (!shared)
            return nullptr;
        auto window = GlassAudio::MakeKVCToolView(Glass::Geometry::RectType<float>(0.0f, 0.0f, 300.0f, 500.0f),
                                                  std::move(shared), host.GetConfigFile(),
                                                  editor->GetHostWindow()->GetHandle(), {});
        return std::make_shared<ValueTreeToolWindow>(std::move(window));
    };
    Context::InstallContextSubsystems(std::move(subsystems));
}

} // namespace UI
