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

PluginFactory::CanvasThemeHook& ThemeHook()
{
    static PluginFactory::CanvasThemeHook hook;
    return hook;
}

} // namespace

PluginFactory::~PluginFactory() = default;

PluginFactoryImpl* PluginFactory::Instance()
{
    static std::once_flag once;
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
    if (canvas && ThemeHook())
        ThemeHook()(*canvas);
}

UI::MainWindow* PluginFactoryImpl::CreateMainWindow(const std::weak_ptr<UI::CanvasOwner>& owner,
                                                                    void*, void*, void*, void*)
{
    // An expired owner is a caller error, as for any weak reference turned into an owner.
    if (owner.expired())
        throw std::bad_weak_ptr();
    // The main window comes with the window layer; without it there is no window to build.
    return nullptr;
}

PluginCoreInstance* PluginFactoryImpl::CreatePlugin(PluginHookCallbackFn hookCallback,
                                                    PluginHookInstance* hookInstance, const String& corePath,
                                                    const CoreStaticInfoParams& staticInfo, float sampleRate,
                                                    DSP::ChannelConfig channelConfig, bool flag1, bool flag2)
{
    PluginCore* plugin =
        new PlumblinePlugin(hookCallback, hookInstance, corePath, staticInfo, sampleRate, channelConfig, flag1, flag2);
    return ToCoreInstance(plugin);
}

std::unique_ptr<Context::ContextBase> PluginFactoryImpl::CreateContext(std::shared_ptr<UI::CanvasUICodeToken> token)
{
    return std::make_unique<Context::PlumblineContext>(token);
}

} // namespace XqPluginCore
