/*
 * Serves the host's controller calls by borrowing the linked component for the length of each
 * call; it keeps no parameter values itself. Linking goes through messages: connect stores the
 * peer and announces this controller's address, and notify receives the component's address and
 * links it. From then on parameter queries, the debug transport and preset loading go through a
 * PluginRef, while createView passes its reference on to the new editor view. disconnect,
 * terminate and the destructor undo the link. m_mutex guards the link, the host's handlers and the
 * list of attached views.
 */
#include "hook/VST3EditController.h"

#include "hook/VST3Editor.h"

#include "hook/VST3Factory.h"
#include "hook/VST3Message.h"
#include "hook/VST3Plugin.h"

#include "hook/detail/VST3PeerLink.h"
#include "hook/detail/VST3RefCounted.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace Hook {

namespace {

// SetSink, Send and LoadPreset return this while no component is linked. With a link they return
// the core's own result, or CoreRetval::Failed when something throws.
constexpr std::int32_t kNoPlugin = 1;

// Releases the component reference that AcquirePlugin handed out.
struct PluginRef {
    VST3Plugin* plugin;
    explicit PluginRef(VST3Plugin* p) : plugin(p) {}
    ~PluginRef()
    {
        if (plugin)
            plugin->ReleaseReference();
    }
    // A copy would release the same reference a second time, so the guard can be neither copied
    // nor assigned.
    PluginRef(const PluginRef&) = delete;
    PluginRef& operator=(const PluginRef&) = delete;
    // There is no null check here, so callers test the guard with operator bool before they use
    // the arrow.
    VST3Plugin* operator->() const { return plugin; }
    explicit operator bool() const { return plugin != nullptr; }
};

} // namespace

// An exception must not reach the caller through the VST 3 interface, so a failed allocation or
// constructor comes back as null.
Vst3::FUnknown* VST3EditController::Create()
{
    try {
        return static_cast<Vst3::IEditController*>(new VST3EditController);
    } catch (...) {
        return nullptr;
    }
}

// The Controller kind tells this object apart from components, the only kind that notify agrees to
// link.
VST3EditController::VST3EditController() : VST3RegisteredObject(Kind::Controller) {}

// Covers a controller that is destroyed without terminate or disconnect: a link that is still set
// would keep its component reference for good.
VST3EditController::~VST3EditController()
{
    ReleasePluginLink();
}

// Each base sits at its own address inside the object, so found must come from a static_cast to
// the interface asked for; the void pointer can't be adjusted later. FUnknown and IPluginBase go
// through IEditController, which gives a host comparing FUnknown pointers the same address each
// time. An unknown id leaves found null for AnswerQuery.
Vst3::tresult VST3EditController::queryInterface(const Vst3::TUID iid, void** obj)
{
    if (!obj)
        return Vst3::kInvalidArgument;
    void* found = nullptr;
    if (Vst3::FUnknown::iid.Matches(iid) || Vst3::IPluginBase::iid.Matches(iid) ||
        Vst3::IEditController::iid.Matches(iid))
        found = static_cast<Vst3::IEditController*>(this);
    else if (Vst3::IEditController2::iid.Matches(iid))
        found = static_cast<Vst3::IEditController2*>(this);
    else if (Vst3::IUnitInfo::iid.Matches(iid))
        found = static_cast<Vst3::IUnitInfo*>(this);
    else if (Vst3::IConnectionPoint::iid.Matches(iid))
        found = static_cast<Vst3::IConnectionPoint*>(this);
    else if (Vst3::IMidiMapping::iid.Matches(iid))
        found = static_cast<Vst3::IMidiMapping*>(this);
    else if (PluginHooks::IXqDebugTransport::iid.Matches(iid))
        found = static_cast<PluginHooks::IXqDebugTransport*>(this);
    else if (PluginHooks::IXqoPresets::iid.Matches(iid))
        found = static_cast<PluginHooks::IXqoPresets*>(this);
    else if (Vst3::ChannelContext::IInfoListener::iid.Matches(iid))
        found = static_cast<Vst3::ChannelContext::IInfoListener*>(this);
    return Detail::AnswerQuery(*this, found, obj);
}

// This one override serves all the interface bases, so references taken through different
// interfaces share a single count.
Vst3::uint32 VST3EditController::addRef()
{
    return AddReference();
}

Vst3::uint32 VST3EditController::release()
{
    return ReleaseReference();
}

// The reference keeps the component alive once the mutex is let go, even if another call unlinks
// it meanwhile. Each non-null result needs exactly one ReleaseReference: PluginRef does it at the
// end of a scope, and createView leaves it to the view.
VST3Plugin* VST3EditController::AcquirePlugin()
{
    return Detail::AcquireLinked(m_mutex, m_plugin);
}

void VST3EditController::ReleasePluginLink()
{
    Detail::Unlink(m_mutex, m_plugin);
}

bool VST3EditController::IsLinked()
{
    std::lock_guard lock(m_mutex);
    return m_plugin != nullptr;
}

Vst3::tresult VST3EditController::initialize(Vst3::FUnknown* context)
{
    try {
        // A held host context marks the controller as initialized; terminate clears it, after
        // which initialize is accepted again.
        if (m_hostContext)
            return Vst3::kResultFalse;
        m_hostContext = Vst3::IPtr<Vst3::FUnknown>::Share(context);
        return Vst3::kResultOk;
    } catch (...) {
        return Vst3::kInternalError;
    }
}

Vst3::tresult VST3EditController::terminate()
{
    try {
        // These two locals outlive the locked block, so the host's handlers are released only on
        // return. Releasing them under the lock would run host code that could call back into a
        // method that takes m_mutex.
        Vst3::IPtr<Vst3::IComponentHandler> handler;
        Vst3::IPtr<Vst3::IComponentHandler2> handler2;
        {
            std::lock_guard lock(m_mutex);
            handler = std::move(m_handler);
            handler2 = std::move(m_handler2);
        }
        m_hostContext.reset();
        Detail::DropPeer(m_peer, this);
        // A host that never disconnects would otherwise leave us and the component holding each other.
        ReleasePluginLink();
        return Vst3::kResultOk;
    } catch (...) {
        return Vst3::kInternalError;
    }
}

// The saved state travels through the audio component only.
Vst3::tresult VST3EditController::setComponentState(Vst3::IBStream*)
{
    return Vst3::kResultOk;
}

Vst3::tresult VST3EditController::setState(Vst3::IBStream*)
{
    return Vst3::kResultOk;
}

// Reports success and leaves the stream untouched, so a host that saves the controller's state
// stores nothing from here.
Vst3::tresult VST3EditController::getState(Vst3::IBStream*)
{
    return Vst3::kResultOk;
}

Vst3::int32 VST3EditController::getParameterCount()
{
    try {
        PluginRef plugin(AcquirePlugin());
        return plugin ? static_cast<Vst3::int32>(plugin->GetParameterTableSize()) : 0;
    } catch (...) {
        return 0;
    }
}

// The index is passed on as the host gave it; no range check happens on this side.
Vst3::tresult VST3EditController::getParameterInfo(Vst3::int32 paramIndex, Vst3::ParameterInfo& info)
{
    try {
        PluginRef plugin(AcquirePlugin());
        return plugin ? plugin->GetParameterInfo(paramIndex, info) : Vst3::kResultFalse;
    } catch (...) {
        return Vst3::kInternalError;
    }
}

Vst3::tresult VST3EditController::getParamStringByValue(Vst3::ParamID id, Vst3::ParamValue valueNormalized,
                                                        Vst3::String128 string)
{
    try {
        PluginRef plugin(AcquirePlugin());
        // Without a link there are no parameters to show.
        return plugin ? plugin->GetParameterText(id, valueNormalized, string) : Vst3::kResultFalse;
    } catch (...) {
        return Vst3::kInternalError;
    }
}

// Text typed by the user is not converted, and the output value stays untouched.
Vst3::tresult VST3EditController::getParamValueByString(Vst3::ParamID, Vst3::TChar*, Vst3::ParamValue&)
{
    return Vst3::kResultFalse;
}

// Without a link, or when something throws, the value comes back unchanged: 0.25 stays 0.25.
// plainParamToNormalized falls back the same way, so a round trip through the two fallbacks
// changes nothing.
Vst3::ParamValue VST3EditController::normalizedParamToPlain(Vst3::ParamID id, Vst3::ParamValue valueNormalized)
{
    try {
        PluginRef plugin(AcquirePlugin());
        return plugin ? plugin->NormalizedToPlain(id, valueNormalized) : valueNormalized;
    } catch (...) {
        return valueNormalized;
    }
}

Vst3::ParamValue VST3EditController::plainParamToNormalized(Vst3::ParamID id, Vst3::ParamValue plainValue)
{
    try {
        PluginRef plugin(AcquirePlugin());
        return plugin ? plugin->PlainToNormalized(id, plainValue) : plainValue;
    } catch (...) {
        return plainValue;
    }
}

Vst3::ParamValue VST3EditController::getParamNormalized(Vst3::ParamID id)
{
    try {
        PluginRef plugin(AcquirePlugin());
        return plugin ? plugin->GetParameterNormalized(id) : 0.0;
    } catch (...) {
        return 0.0;
    }
}

Vst3::tresult VST3EditController::setParamNormalized(Vst3::ParamID, Vst3::ParamValue)
{
    // No parameter is registered on this side; the core is not told.
    return Vst3::kResultFalse;
}

Vst3::tresult VST3EditController::setComponentHandler(Vst3::IComponentHandler* handler)
{
    try {
        // Declared before the lock so that they are destroyed after it: locals go in reverse
        // order, and the old handlers are therefore released with m_mutex already free. Moving
        // these lines below the lock would release host objects while it is held.
        Vst3::IPtr<Vst3::IComponentHandler> oldHandler;
        Vst3::IPtr<Vst3::IComponentHandler2> oldHandler2;
        std::lock_guard lock(m_mutex);
        // Setting the same handler again keeps the references already held and skips the new
        // interface query.
        if (handler == m_handler.get())
            return Vst3::kResultTrue;
        oldHandler = std::move(m_handler);
        oldHandler2 = std::move(m_handler2);
        m_handler = Vst3::IPtr<Vst3::IComponentHandler>::Share(handler);
        m_handler2 = Vst3::QueryInterface<Vst3::IComponentHandler2>(handler);
        return Vst3::kResultTrue;
    } catch (...) {
        return Vst3::kInternalError;
    }
}

Vst3::IPlugView* VST3EditController::createView(Vst3::FIDString name)
{
    try {
        if (!name || std::strcmp(name, Vst3::kEditorViewName) != 0)
            return nullptr;
        // A plain pointer rather than a PluginRef, because the reference must outlive this call.
        // VST3Editor::Create owns it from the moment it is called and gives it back if it can't
        // make the view.
        VST3Plugin* plugin = AcquirePlugin();
        if (!plugin)
            return nullptr;
        // This is the description's unscaled size; the view's constructor multiplies it by the
        // desktop scale when the core reports one.
        const PluginInfo& info = plugin->GetDescription();
        const Vst3::ViewRect rect{0, 0, info.editorWidth, info.editorHeight};
        // The view takes over the reference AcquirePlugin added.
        return VST3Editor::Create(this, plugin, rect);
    } catch (...) {
        return nullptr;
    }
}

Vst3::tresult VST3EditController::setKnobMode(Vst3::KnobMode)
{
    return Vst3::kResultOk;
}

Vst3::tresult VST3EditController::openHelp(Vst3::TBool)
{
    return Vst3::kResultFalse;
}

Vst3::tresult VST3EditController::openAboutBox(Vst3::TBool)
{
    return Vst3::kResultFalse;
}

// Units: none are registered, so only the root unit is selected.

Vst3::int32 VST3EditController::getUnitCount()
{
    return 0;
}

Vst3::tresult VST3EditController::getUnitInfo(Vst3::int32, Vst3::UnitInfo&)
{
    return Vst3::kResultFalse;
}

Vst3::int32 VST3EditController::getProgramListCount()
{
    return 0;
}

Vst3::tresult VST3EditController::getProgramListInfo(Vst3::int32, Vst3::ProgramListInfo&)
{
    return Vst3::kResultFalse;
}

Vst3::tresult VST3EditController::getProgramName(Vst3::ProgramListID, Vst3::int32, Vst3::String128)
{
    return Vst3::kResultFalse;
}

Vst3::tresult VST3EditController::getProgramInfo(Vst3::ProgramListID, Vst3::int32, Vst3::CString, Vst3::String128)
{
    return Vst3::kResultFalse;
}

Vst3::tresult VST3EditController::hasProgramPitchNames(Vst3::ProgramListID, Vst3::int32)
{
    return Vst3::kResultFalse;
}

Vst3::tresult VST3EditController::getProgramPitchName(Vst3::ProgramListID, Vst3::int32, Vst3::int16, Vst3::String128)
{
    return Vst3::kResultFalse;
}

Vst3::UnitID VST3EditController::getSelectedUnit()
{
    return m_selectedUnit;
}

// The id is stored without a check. getSelectedUnit hands it back, and nothing else in this class
// reads it.
Vst3::tresult VST3EditController::selectUnit(Vst3::UnitID unitId)
{
    m_selectedUnit = unitId;
    return Vst3::kResultTrue;
}

Vst3::tresult VST3EditController::getUnitByBus(Vst3::MediaType, Vst3::BusDirection, Vst3::int32, Vst3::int32,
                                               Vst3::UnitID&)
{
    return Vst3::kResultFalse;
}

Vst3::tresult VST3EditController::setUnitProgramData(Vst3::int32, Vst3::int32, Vst3::IBStream*)
{
    return Vst3::kResultFalse;
}

Vst3::tresult VST3EditController::connect(Vst3::IConnectionPoint* other)
{
    try {
        if (!other)
            return Vst3::kInvalidArgument;
        const Vst3::tresult result = Detail::KeepPeer(m_peer, other);
        // The address travels as an integer, so the base it points to must be fixed first. With
        // several bases, the VST3RegisteredObject part lies at a different address from the
        // IEditController part, and a receiver that casts the number back needs the agreed one.
        const auto address = reinterpret_cast<std::uintptr_t>(static_cast<VST3RegisteredObject*>(this));
        SendAddressMessage(m_hostContext.get(), m_peer.get(), Detail::kControllerPointerMessage, address);
        return result;
    } catch (...) {
        return Vst3::kInternalError;
    }
}

// The component link goes first and whatever peer is passed, so parameter queries answer as
// unlinked from here on, even if ForgetPeer reports a failure.
Vst3::tresult VST3EditController::disconnect(Vst3::IConnectionPoint* other)
{
    try {
        ReleasePluginLink();
        return Detail::ForgetPeer(m_peer, other);
    } catch (...) {
        return Vst3::kInternalError;
    }
}

Vst3::tresult VST3EditController::notify(Vst3::IMessage* message)
{
    try {
        if (!message)
            return Vst3::kInvalidArgument;
        // Only a live component that this module made is linked.
        VST3RegisteredObject* found = Detail::AcquireAnnouncedObject(message, Detail::kPluginPointerMessage,
                                                                     VST3RegisteredObject::Kind::Component);
        // Other messages, and addresses that don't lead to a live component, are accepted silently
        // and leave the current link as it is.
        if (!found)
            return Vst3::kResultOk;
        // The downcast rests on the Kind::Component filter in the lookup above; without it the
        // pointer could be another kind of registered object.
        Detail::Relink(m_mutex, m_plugin, static_cast<VST3Plugin*>(found));
        return Vst3::kResultOk;
    } catch (...) {
        return Vst3::kInternalError;
    }
}

// Controller parameters follow the core's own in the table, so the id is the controller number
// plus the core's parameter count. With 10 core parameters, controller 7 gives id 17, valid only
// if the table has at least 18 entries. Bus and channel are ignored, so each channel gets the same
// id. On failure id is left unwritten.
Vst3::tresult VST3EditController::getMidiControllerAssignment(Vst3::int32, Vst3::int16,
                                                              Vst3::CtrlNumber midiControllerNumber, Vst3::ParamID& id)
{
    try {
        PluginRef plugin(AcquirePlugin());
        if (!plugin || midiControllerNumber < 0 ||
            static_cast<std::uint32_t>(midiControllerNumber) >= VST3ParameterTable::kMidiControllerCount)
            return Vst3::kResultFalse;
        const std::uint32_t candidate = static_cast<std::uint32_t>(midiControllerNumber) + plugin->GetCoreParameterCount();
        if (candidate >= plugin->GetParameterTableSize())
            return Vst3::kResultFalse;
        id = candidate;
        return Vst3::kResultTrue;
    } catch (...) {
        return Vst3::kInternalError;
    }
}

Vst3::int32 VST3EditController::SetSink(Receive function, void* context)
{
    try {
        PluginRef plugin(AcquirePlugin());
        if (!plugin)
            return kNoPlugin;
        // The structure lives on this stack frame, so the core has to take what it needs from it
        // before CallCore returns.
        DebugTransportSinkData data{function, context};
        return static_cast<Vst3::int32>(plugin->CallCore(CoreCallbackSelector::SetDebugTransportSink, kUIThread, &data));
    } catch (...) {
        return static_cast<Vst3::int32>(CoreRetval::Failed);
    }
}

Vst3::int32 VST3EditController::Send(const void* data, Vst3::int32 size)
{
    try {
        PluginRef plugin(AcquirePlugin());
        if (!plugin)
            return kNoPlugin;
        ByteSpanData span{};
        // An empty send passes null instead of the caller's pointer, which may point at nothing
        // readable when size is 0.
        span.data = size == 0 ? nullptr : static_cast<const std::uint8_t*>(data);
        span.byteCount = size;
        return static_cast<Vst3::int32>(plugin->CallCore(CoreCallbackSelector::DebugTransportReceive, kUIThread, &span));
    } catch (...) {
        return static_cast<Vst3::int32>(CoreRetval::Failed);
    }
}

Vst3::int32 VST3EditController::LoadPreset(const void* data, Vst3::int32 size, Vst3::TBool flag)
{
    try {
        PluginRef plugin(AcquirePlugin());
        if (!plugin)
            return kNoPlugin;
        PresetDataData preset{};
        preset.data = static_cast<const std::uint8_t*>(data);
        preset.byteCount = size;
        preset.presetFlags = flag;
        // Taken after the PluginRef, so it is unlocked before the component reference is dropped;
        // the mutex belongs to the component and must not disappear while locked.
        std::lock_guard lock(plugin->GetHookMutex());
        return static_cast<Vst3::int32>(plugin->CallCore(CoreCallbackSelector::LoadPresetData, kUIThread, &preset));
    } catch (...) {
        return static_cast<Vst3::int32>(CoreRetval::Failed);
    }
}

Vst3::tresult VST3EditController::setChannelContextInfos(Vst3::IAttributeList* list)
{
    try {
        if (!list)
            return Vst3::kResultFalse;
        Vst3::String128 name{};
        // The size is in bytes: 255 of the 256 in a 128-character buffer, which leaves room for at
        // most 127 whole characters. Setting name[127] below then guarantees a terminator even if
        // the host fills the buffer without one.
        const Vst3::tresult read = list->getString(Vst3::ChannelContext::kChannelNameKey, name, sizeof name - 1);
        if (read != Vst3::kResultOk)
            return read;
        name[127] = 0;
        PluginRef plugin(AcquirePlugin());
        // The name is not kept for later: if no component is linked yet it is dropped, and the
        // host still gets success.
        if (plugin)
            plugin->UpdateTrackName(XqCore::Private::String::FromWide(name, 1));
        return Vst3::kResultOk;
    } catch (...) {
        return Vst3::kInternalError;
    }
}

// The list holds plain pointers without references, so a view has to call EditorRemoved before it
// goes away. Adding a view twice lists it once, which SingleAttachedView relies on for its count.
// If the list can't grow, the view simply stays unlisted.
void VST3EditController::EditorAttached(VST3AttachedView* view)
{
    if (!view)
        return;
    try {
        std::lock_guard lock(m_mutex);
        if (std::find(m_views.begin(), m_views.end(), view) == m_views.end())
            m_views.push_back(view);
    } catch (...) {
    }
}

void VST3EditController::EditorRemoved(VST3AttachedView* view)
{
    std::lock_guard lock(m_mutex);
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

// The copy carries its own reference, so the caller can use the handler without the mutex even if
// setComponentHandler replaces it meanwhile.
Vst3::IPtr<Vst3::IComponentHandler> VST3EditController::ComponentHandler()
{
    std::lock_guard lock(m_mutex);
    return m_handler;
}

// With two views open there is no single one to resize, so the answer is null until one is
// removed. keepAlive is filled under the same mutex that EditorRemoved needs; the returned pointer
// may be used only as long as keepAlive is held.
VST3AttachedView* VST3EditController::SingleAttachedView(Vst3::IPtr<Vst3::IPlugView>& keepAlive)
{
    std::lock_guard lock(m_mutex);
    if (m_views.size() != 1)
        return nullptr;
    keepAlive = Vst3::IPtr<Vst3::IPlugView>::Share(m_views.front()->PlugView());
    return m_views.front();
}

} // namespace Hook

Vst3::FUnknown* Hook::CreateVST3EditControllerInstance()
{
    return VST3EditController::Create();
}
