/*
 * Creates the parts of a running plug-in and holds, for the whole process, one factory and two
 * hooks. Instance builds the factory on first use, and DefinitionInstance goes through it, so the
 * definition lives exactly as long as the factory. Higher layers register the hooks, which
 * SetCanvasTheme and CreateMainWindow then call. The hooks are plain statics without a lock, so
 * registration has to be finished before another thread can read them.
 */
#include "PluginCore/Plugin/PluginFactory.h"

#include "PluginCore/Context/PlumblineContext.h"
#include "PluginCore/Plugin/PlumblinePlugin.h"
#include "controller/ContextBase.h"
#include "dsp/chain/Transform.h"

#include <mutex>

namespace XqPluginCore {

namespace {

// Lives until the library is unloaded (static destruction), never owned by an instance.
std::shared_ptr<PluginFactoryImpl>& FactoryHolder()
{
    static std::shared_ptr<PluginFactoryImpl> holder;
    return holder;
}

// An empty std::function tests false, which is how the callers notice that nothing has been
// registered yet.
PluginFactory::CanvasThemeHook& ThemeHook()
{
    static PluginFactory::CanvasThemeHook hook;
    return hook;
}

PluginFactory::MainWindowHook& WindowHook()
{
    static PluginFactory::MainWindowHook hook;
    return hook;
}

} // namespace

PluginFactory::~PluginFactory() = default;

PluginFactoryImpl* PluginFactory::Instance()
{
    static std::once_flag once;
    // Concurrent first callers wait here until the factory is stored, so none of them reads an
    // empty holder. If construction throws, the flag stays unset and the next call tries again.
    std::call_once(once, [] { FactoryHolder() = std::make_shared<PluginFactoryImpl>(); });
    return FactoryHolder().get();
}

const PluginDefinition& PluginFactory::DefinitionInstance()
{
    return Instance()->GetDefinition();
}

PluginFactoryImpl::PluginFactoryImpl() = default;
PluginFactoryImpl::~PluginFactoryImpl() = default;

std::unique_ptr<DSP::TransformBase> PluginFactoryImpl::CreateTransform(DSP::TransformOwner* owner)
{
    return std::make_unique<DSP::Transform>(owner);
}

void PluginFactory::SetCanvasThemeHook(CanvasThemeHook hook)
{
    ThemeHook() = std::move(hook);
}

void PluginFactoryImpl::SetCanvasTheme(UI::Canvas* canvas)
{
    // A hook that is not registered leaves the canvas as it is, without an error.
    if (canvas && ThemeHook())
        ThemeHook()(*canvas);
}

void PluginFactory::SetMainWindowHook(MainWindowHook hook)
{
    WindowHook() = std::move(hook);
}

UI::MainPluginWindow* PluginFactoryImpl::CreateMainWindow(UI::Canvas* canvas, void* parentWindow,
                                                          const UI::Point& position, Plugin* plugin,
                                                          const std::shared_ptr<UI::MainPluginWindowNativeState>& state,
                                                          const UI::Size& size)
{
    // The canvas layers are above this one: the maker turns the canvas into its shared owner.
    if (!WindowHook())
        return nullptr;
    return WindowHook()(canvas, parentWindow, position, plugin, state, size);
}

PluginCoreInstance* PluginFactoryImpl::CreatePlugin(PluginHookCallbackFn hookCallback,
                                                    PluginHookInstance* hookInstance, const String& corePath,
                                                    const CoreStaticInfoParams& staticInfo, float sampleRate,
                                                    DSP::ChannelConfig channelConfig, bool flag1, bool flag2)
{
    PluginCore* plugin =
        new PlumblinePlugin(hookCallback, hookInstance, corePath, staticInfo, sampleRate, channelConfig, flag1, flag2);
    // Set once the most derived constructor has returned and before the pointer leaves this
    // method; PluginUICodeToken sends the module nothing until IsConstructed is true.
    plugin->MarkConstructed();
    return ToCoreInstance(plugin);
}

std::unique_ptr<Context::ContextBase> PluginFactoryImpl::CreateContext(std::shared_ptr<UI::CanvasUICodeToken> token)
{
    return std::make_unique<Context::PlumblineContext>(token);
}

} // namespace XqPluginCore
