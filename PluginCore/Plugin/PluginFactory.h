#pragma once

#include "PluginCore/Plugin/PluginDefinition.h"
#include "PluginCore/Protocol/CoreProtocol.h"
#include "PluginCore/Protocol/CoreRecords.h"
#include "XqBase/Util/ChannelConfig.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Context {
class ContextBase;
}
namespace DSP {
class TransformBase;
class TransformOwner;
} // namespace DSP
namespace UI {
class Canvas;
class CanvasUICodeToken;
class MainPluginWindow;
class MainPluginWindowNativeState;
struct Point;
struct Size;
} // namespace UI
class Plugin;

namespace XqPluginCore {

// Creates the objects that make up a running plug-in and owns the product's definition. One per
// process (Instance); any thread may use it, its definition is immutable.
class PluginFactory {
public:
    virtual ~PluginFactory();

    virtual const PluginDefinition& GetDefinition() const = 0;
    // A new top DSP transform for the instance that owns it.
    virtual std::unique_ptr<DSP::TransformBase> CreateTransform(DSP::TransformOwner* owner) = 0;
    // Installs the product's theme into `canvas`; nothing for a null canvas.
    virtual void SetCanvasTheme(UI::Canvas* canvas) = 0;
    // The canvas layers sit above this one: the editor registers what theming a canvas means,
    // once at start-up, before any canvas exists. UI thread.
    using CanvasThemeHook = std::function<void(UI::Canvas&)>;
    static void SetCanvasThemeHook(CanvasThemeHook hook);
    // The product's editor window over the instance's canvas inside the host's parent window (the
    // caller owns it); null until the editor's layer has installed its maker. Throws
    // std::bad_weak_ptr when no shared pointer holds the canvas. `size` is the host's (none: the
    // size rule's). UI thread.
    virtual UI::MainPluginWindow* CreateMainWindow(UI::Canvas* canvas, void* parentWindow, const UI::Point& position,
                                                   Plugin* plugin,
                                                   const std::shared_ptr<UI::MainPluginWindowNativeState>& state,
                                                   const UI::Size& size) = 0;
    // The editor's layer sits above this one: it registers how the product's window is made, once
    // at start-up.
    using MainWindowHook = std::function<UI::MainPluginWindow*(
        UI::Canvas*, void*, const UI::Point&, Plugin*,
        const std::shared_ptr<UI::MainPluginWindowNativeState>&, const UI::Size&)>;
    static void SetMainWindowHook(MainWindowHook hook);
    // A new instance for CreateInstance; the module owns it until DestroyInstance.
    virtual PluginCoreInstance* CreatePlugin(PluginHookCallbackFn hookCallback,
                                             PluginHookInstance* hookInstance, const String& corePath,
                                             const CoreStaticInfoParams& staticInfo, float sampleRate,
                                             DSP::ChannelConfig channelConfig, bool flag1, bool flag2) = 0;
    // The product's per-instance context on the instance's UI code token.
    virtual std::unique_ptr<Context::ContextBase> CreateContext(std::shared_ptr<UI::CanvasUICodeToken> token) = 0;

    // The process-wide factory, created on first use from any thread (once).
    static class PluginFactoryImpl* Instance();
    static const PluginDefinition& DefinitionInstance();
};

// The product's factory; its definition lives exactly as long as the factory.
class PluginFactoryImpl : public PluginFactory {
public:
    PluginFactoryImpl();
    ~PluginFactoryImpl() override;

    const PluginDefinition& GetDefinition() const override { return m_definition; }
    std::unique_ptr<DSP::TransformBase> CreateTransform(DSP::TransformOwner* owner) override;
    void SetCanvasTheme(UI::Canvas* canvas) override;
    UI::MainPluginWindow* CreateMainWindow(UI::Canvas* canvas, void* parentWindow, const UI::Point& position,
                                           Plugin* plugin, const std::shared_ptr<UI::MainPluginWindowNativeState>& state,
                                           const UI::Size& size) override;
    PluginCoreInstance* CreatePlugin(PluginHookCallbackFn hookCallback, PluginHookInstance* hookInstance,
                                     const String& corePath, const CoreStaticInfoParams& staticInfo,
                                     float sampleRate, DSP::ChannelConfig channelConfig, bool flag1,
                                     bool flag2) override;
    std::unique_ptr<Context::ContextBase> CreateContext(std::shared_ptr<UI::CanvasUICodeToken> token) override;

private:
    PluginDefinitionImpl m_definition;
};

} // namespace XqPluginCore
