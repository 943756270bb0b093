#pragma once

#include "PluginCore/Protocol/CoreRecords.h"
#include "hook/VST3EditController.h"
#include "platform/vst3/Vst3.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace Hook {

class VST3Plugin;

// The editor view the edit controller hands to the host. It draws nothing itself: attached to the
// host's X11 window it asks the core to open the product's editor inside that window, then
// forwards sizes and content scale (and, in one host, keys and wheel) to the core. Linux hosts run
// plug-in editors on their own loop: the view registers the descriptors the core names with the
// plug frame's run loop and lets the core dispatch what they signal; everything is unregistered
// before the editor closes.
//
// Threads: the host's UI thread only (run-loop callbacks included). No exception leaves a VST 3
// method.
class VST3Editor final : public Vst3::IPlugView,
                         public Vst3::IParameterFinder,
                         public Vst3::IPlugFrame,
                         public Vst3::IPlugViewContentScaleSupport,
                         public VST3AttachedView {
public:
    // A view with one reference, keeping a reference to the controller; `plugin` comes with a
    // reference the view takes over. Null when it cannot be made.
    static VST3Editor* Create(VST3EditController* controller, VST3Plugin* plugin, const Vst3::ViewRect& rect);

    Vst3::tresult queryInterface(const Vst3::TUID iid, void** obj) override;
    Vst3::uint32 addRef() override;
    Vst3::uint32 release() override;

    Vst3::tresult isPlatformTypeSupported(Vst3::FIDString type) override;
    Vst3::tresult attached(void* parent, Vst3::FIDString type) override;
    Vst3::tresult removed() override;
    Vst3::tresult onWheel(float distance) override;
    Vst3::tresult onKeyDown(Vst3::char16 key, Vst3::int16 keyCode, Vst3::int16 modifiers) override;
    Vst3::tresult onKeyUp(Vst3::char16 key, Vst3::int16 keyCode, Vst3::int16 modifiers) override;
    Vst3::tresult getSize(Vst3::ViewRect* size) override;
    Vst3::tresult onSize(Vst3::ViewRect* newSize) override;
    Vst3::tresult onFocus(Vst3::TBool state) override;
    Vst3::tresult setFrame(Vst3::IPlugFrame* frame) override;
    Vst3::tresult canResize() override;
    Vst3::tresult checkSizeConstraint(Vst3::ViewRect* rect) override;

    Vst3::tresult findParameter(Vst3::int32 xPos, Vst3::int32 yPos, Vst3::ParamID& resultTag) override;
    Vst3::tresult resizeView(Vst3::IPlugView* view, Vst3::ViewRect* newSize) override;
    Vst3::tresult setContentScaleFactor(ScaleFactor factor) override;

    // VST3AttachedView
    Vst3::IPlugView* PlugView() override { return this; }
    Vst3::ViewRect CurrentRect() const override { return m_rect; }
    float ContentScale() const override { return m_scale; }
    bool RequestResize(const Vst3::ViewRect& rect) override;

    bool IsAttached() const { return m_attached; }
    // The core's scale value by host: from the host program's lower-cased file name and host kind.
    static std::uint32_t HostFlavour(const std::string& programName, std::uint32_t hostKind);
    // The key code the core takes for a host key (virtual key, else character); 0: not sent.
    static std::uint32_t KeyCode(Vst3::char16 key, Vst3::int16 virtualKey);
    static std::uint32_t Modifiers(Vst3::int16 modifiers);

private:
    class DescriptorHandler;

    VST3Editor(VST3EditController* controller, VST3Plugin* plugin, const Vst3::ViewRect& rect);
    ~VST3Editor();
    friend class DescriptorHandler;

    Vst3::tresult SendKey(std::uint32_t kind, Vst3::char16 key, Vst3::int16 keyCode, Vst3::int16 modifiers);
    std::uint32_t SendEditorOperation(std::uint32_t subOperation, EditorOperationData& data);
    void RegisterEventHandlers();
    void UnregisterEventHandlers();
    void Dispatch();
    // The host's pixels in the core's units: the core sizes its window in pixels at scale 1.
    // Rounded half away from zero, as the core's window rounds its own pixels into units:
    // truncated, an odd number of pixels at scale 2 named a unit less than the window then took,
    // and the editor and a host that holds its window's size traded sizes for ever.
    std::int32_t Unscaled(Vst3::int32 pixels) const
    {
        return static_cast<std::int32_t>(std::lround(static_cast<float>(pixels) / m_scale));
    }

    std::atomic<Vst3::uint32> m_refCount{1};
    VST3EditController* m_controller;  // one reference
    VST3Plugin* m_plugin;              // one reference
    Vst3::IPtr<Vst3::IPlugFrame> m_frame;
    Vst3::IPtr<Vst3::Linux::IRunLoop> m_runLoop;  // while handlers are registered
    std::vector<DescriptorHandler*> m_handlers;   // one reference each
    Vst3::ViewRect m_sdkRect;
    Vst3::ViewRect m_rect;
    void* m_parent = nullptr;
    bool m_attached = false;
    bool m_forwardInput = false;
    float m_scale = 1.0f;
    // The host's content scale, which the core's editor draws at; 0 until the host names one.
    float m_hostScale = 0.0f;
};

} // namespace Hook
