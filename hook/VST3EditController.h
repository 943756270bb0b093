#pragma once

#include "hook/HookMutex.h"
#include "hook/VST3ObjectRegistry.h"
#include "platform/vst3/Vst3.h"

#include <cstdint>
#include <vector>

namespace Hook {

class VST3Plugin;

// Private interfaces of the module, for its own tools.
namespace PluginHooks {

class IXqDebugTransport : public Vst3::FUnknown {
public:
    using Receive = void (*)(void* context, const std::uint8_t* data, std::size_t byteCount);
    virtual Vst3::int32 SetSink(Receive function, void* context) = 0;
    virtual Vst3::int32 Send(const void* data, Vst3::int32 size) = 0;

    static constexpr Vst3::Uid iid{0xDC6120A3, 0xAAEC441B, 0xA3D3C70D, 0xCCD30490};

protected:
    ~IXqDebugTransport() = default;
};

class IXqoPresets : public Vst3::FUnknown {
public:
    virtual Vst3::int32 LoadPreset(const void* data, Vst3::int32 size, Vst3::TBool flag) = 0;

    static constexpr Vst3::Uid iid{0x9070DD80, 0x43524631, 0x8FBACFC9, 0xE1C28206};

protected:
    ~IXqoPresets() = default;
};

} // namespace PluginHooks

// What the edit controller needs of an attached editor view; the editor view implements it.
class VST3AttachedView {
public:
    virtual Vst3::IPlugView* PlugView() = 0;
    virtual Vst3::ViewRect CurrentRect() const = 0;
    virtual float ContentScale() const = 0;
    // Asks the host's plug frame to resize the view; false without a frame or on refusal.
    virtual bool RequestResize(const Vst3::ViewRect& rect) = 0;

protected:
    ~VST3AttachedView() = default;
};

// The VST 3 edit controller. It owns no parameter data: once the audio component has sent
// "VST_PLUGIN_PTR" it reaches the component's parameter table and the core through it. Before
// that it answers as a controller without parameters.
//
// Threads: the host's UI thread; the audio component takes the controller mutex from its own
// calls (gestures, latency restart, resize), possibly on another thread. The controller mutex is
// never held while calling into the component or the core. No exception leaves a VST 3 method.
class VST3EditController final : public Vst3::IEditController,
                                 public Vst3::IEditController2,
                                 public Vst3::IUnitInfo,
                                 public Vst3::IConnectionPoint,
                                 public Vst3::IMidiMapping,
                                 public PluginHooks::IXqDebugTransport,
                                 public PluginHooks::IXqoPresets,
                                 public Vst3::ChannelContext::IInfoListener,
                                 public VST3RegisteredObject {
public:
    // The factory's create function: a new controller with one reference.
    static Vst3::FUnknown* Create();

    Vst3::tresult queryInterface(const Vst3::TUID iid, void** obj) override;
    Vst3::uint32 addRef() override;
    Vst3::uint32 release() override;

    Vst3::tresult initialize(Vst3::FUnknown* context) override;
    Vst3::tresult terminate() override;

    Vst3::tresult setComponentState(Vst3::IBStream* state) override;
    Vst3::tresult setState(Vst3::IBStream* state) override;
    Vst3::tresult getState(Vst3::IBStream* state) override;
    Vst3::int32 getParameterCount() override;
    Vst3::tresult getParameterInfo(Vst3::int32 paramIndex, Vst3::ParameterInfo& info) override;
    Vst3::tresult getParamStringByValue(Vst3::ParamID id, Vst3::ParamValue valueNormalized,
                                        Vst3::String128 string) override;
    Vst3::tresult getParamValueByString(Vst3::ParamID id, Vst3::TChar* string,
                                        Vst3::ParamValue& valueNormalized) override;
    Vst3::ParamValue normalizedParamToPlain(Vst3::ParamID id, Vst3::ParamValue valueNormalized) override;
    Vst3::ParamValue plainParamToNormalized(Vst3::ParamID id, Vst3::ParamValue plainValue) override;
    Vst3::ParamValue getParamNormalized(Vst3::ParamID id) override;
    Vst3::tresult setParamNormalized(Vst3::ParamID id, Vst3::ParamValue value) override;
    Vst3::tresult setComponentHandler(Vst3::IComponentHandler* handler) override;
    Vst3::IPlugView* createView(Vst3::FIDString name) override;

    Vst3::tresult setKnobMode(Vst3::KnobMode mode) override;
    Vst3::tresult openHelp(Vst3::TBool onlyCheck) override;
    Vst3::tresult openAboutBox(Vst3::TBool onlyCheck) override;

    Vst3::int32 getUnitCount() override;
    Vst3::tresult getUnitInfo(Vst3::int32 unitIndex, Vst3::UnitInfo& info) override;
    Vst3::int32 getProgramListCount() override;
    Vst3::tresult getProgramListInfo(Vst3::int32 listIndex, Vst3::ProgramListInfo& info) override;
    Vst3::tresult getProgramName(Vst3::ProgramListID listId, Vst3::int32 programIndex,
                                 Vst3::String128 name) override;
    Vst3::tresult getProgramInfo(Vst3::ProgramListID listId, Vst3::int32 programIndex,
                                 Vst3::CString attributeId, Vst3::String128 attributeValue) override;
    Vst3::tresult hasProgramPitchNames(Vst3::ProgramListID listId, Vst3::int32 programIndex) override;
    Vst3::tresult getProgramPitchName(Vst3::ProgramListID listId, Vst3::int32 programIndex,
                                      Vst3::int16 midiPitch, Vst3::String128 name) override;
    Vst3::UnitID getSelectedUnit() override;
    Vst3::tresult selectUnit(Vst3::UnitID unitId) override;
    Vst3::tresult getUnitByBus(Vst3::MediaType type, Vst3::BusDirection dir, Vst3::int32 busIndex,
                               Vst3::int32 channel, Vst3::UnitID& unitId) override;
    Vst3::tresult setUnitProgramData(Vst3::int32 listOrUnitId, Vst3::int32 programIndex,
                                     Vst3::IBStream* data) override;

    Vst3::tresult connect(Vst3::IConnectionPoint* other) override;
    Vst3::tresult disconnect(Vst3::IConnectionPoint* other) override;
    Vst3::tresult notify(Vst3::IMessage* message) override;

    Vst3::tresult getMidiControllerAssignment(Vst3::int32 busIndex, Vst3::int16 channel,
                                              Vst3::CtrlNumber midiControllerNumber, Vst3::ParamID& id) override;

    Vst3::int32 SetSink(Receive function, void* context) override;
    Vst3::int32 Send(const void* data, Vst3::int32 size) override;
    Vst3::int32 LoadPreset(const void* data, Vst3::int32 size, Vst3::TBool flag) override;

    Vst3::tresult setChannelContextInfos(Vst3::IAttributeList* list) override;

    // View bookkeeping, called by the editor view (UI thread).
    void EditorAttached(VST3AttachedView* view);
    void EditorRemoved(VST3AttachedView* view);

    // For the audio component: the controller mutex, the handler and the one attached view.
    HookMutex& ControllerMutex() { return m_mutex; }
    Vst3::IPtr<Vst3::IComponentHandler> ComponentHandler();
    // The view with a reference when exactly one is attached; null otherwise.
    VST3AttachedView* SingleAttachedView(Vst3::IPtr<Vst3::IPlugView>& keepAlive);

    bool IsLinked();

    ~VST3EditController() override;

private:
    VST3EditController();
    // The linked component with a reference of the caller's, or null.
    VST3Plugin* AcquirePlugin();
    void ReleasePluginLink();

    HookMutex m_mutex;
    VST3Plugin* m_plugin = nullptr; // one reference while linked
    std::vector<VST3AttachedView*> m_views;
    Vst3::IPtr<Vst3::FUnknown> m_hostContext;
    Vst3::IPtr<Vst3::IComponentHandler> m_handler;
    Vst3::IPtr<Vst3::IComponentHandler2> m_handler2;
    Vst3::IPtr<Vst3::IConnectionPoint> m_peer;
    Vst3::UnitID m_selectedUnit = Vst3::kRootUnitId;
};

} // namespace Hook
