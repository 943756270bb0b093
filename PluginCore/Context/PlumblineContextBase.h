#pragma once

#include "PluginCore/Context/ConnectionSelection.h"
#include "PluginCore/Context/ContextSubsystems.h"
#include "PluginCore/Context/IPCInterface.h"
#include "PluginCore/Context/MessageClient_SharedDataMux.h"
#include "PluginCore/Context/OneToOneConnection.h"
#include "PluginCore/Context/PlumblineUIState.h"
#include "PluginCore/Context/RemoteOutputGainParam.h"
#include "PluginCore/Context/Store.h"
#include "XqBase/Util/Dictionary.h"
#include "XqBase/Util/Uuid.h"
#include "XqBase/common/String.h"
#include "controller/BoolParam.h"
#include "controller/ConstantValueReporter.h"
#include "controller/ContextBase.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "controller/SerializedParamsHolder.h"
#include "controller/SettableValueReporter.h"
#include "controller/Signal.h"
#include "controller/StringParam.h"
#include "controller/Trackable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Tasks {
class TaskMaster;
}
namespace Util {
class TaskQueue;
}

namespace Context {

using XqCore::Private::String;

// One plug-in instance's context: its value tree, the action store, the message client and the
// link to one other instance, the task machinery, the persisted UI state and window size.
// Threads: created, used and destroyed on the plug-in's UI thread; its handlers also run on a
// multiplexer callback thread with the instance's UI-code token entered. Background work reaches
// it only through the task master and the task queue, which teardown stops first.
class PlumblineContextBase : public Context::ContextBase, public Trackable {
public:
    using StateTree = Util::Dictionary;

    explicit PlumblineContextBase(const std::shared_ptr<UI::CanvasUICodeToken>& token);
    ~PlumblineContextBase() override;

    // Hooks of the plug-in object.
    void OnPostInit(DSP::DSPSetBase* dspSet, XqCore::Private::ConfigFileImpl* settings) override;
    virtual void SetupPalette(UI::Canvas* canvas);
    virtual StateTree GetState();
    virtual StateTree GetDefaultState();
    virtual void SetState(StateTree tree);
    void ApplyState(const StateTree& tree)
    {
        StateTree copy = tree;
        SetState(std::move(copy));
    }
    void OnIdle() override;
    virtual void ReconnectLinks();
    void OnEditorOpened() override;
    void OnEditorClosed() override;
    // Publishes the track's new name to the peers.
    void OnHostTrackInfoChanged() override;

    // The same hooks under the names of the controller layer's base.
    void OnCanvasCreated(UI::Canvas* canvas) override { SetupPalette(canvas); }
    StateTree GetUIState() override { return GetState(); }
    StateTree GetDefaultUIState() override { return GetDefaultState(); }
    void SetUIState(StateTree tree) override { SetState(std::move(tree)); }
    void OnDSPDidReconfigure() override { ReconnectLinks(); }

    // Links to other modules.
    void RefreshConnectionList();
    void ApplySelection(const String& id, const String& mothershipId);
    void UpdateLinkMode();
    void SetLinkMode(std::int32_t mode);
    void DisconnectRemoteEQ();
    ConnectionInfo GetConnectionInfo() const;
    struct Colour {
        float red, green, blue, alpha;
    };
    std::optional<Colour> GetRemoteSpectrumColour() const;
    float GetRemoteSamplingRate() const;
    static String RemoteKeyPath(const Util::Uuid& instance, const String& key);
    // Alpha in the top byte, then red, green, blue.
    static std::optional<std::uint32_t> ParseColour(const String& text);
    // Whether a remote instance is followed: its "veltrane2.version" begins with "2" before any '.'.
    static bool AcceptPeer(IPCInterface& ipc, Util::Uuid instance);
    // What this instance publishes under "veltrane2" for AcceptPeer and the peers' name lookup.
    static const String& kPeerValuesKey; // "veltrane2"
    static const String& kPeerVersion;   // "2.0"

    // The editor's main view; the editor sets it once the view exists.
    void SetEditorWindow(std::weak_ptr<EditorView> view);

    // Accessors.
    const std::shared_ptr<Controller::KeyValueCodingMap>& GetValueTree() const { return m_valueTree; }
    const std::shared_ptr<XqBase::Store>& GetStore() const { return m_store; }
    const Util::Uuid& GetInstanceUUID() const { return m_instanceUUID; }
    Tasks::TaskMaster& GetTaskMaster() { return *m_taskMaster; }
    const std::shared_ptr<Util::TaskQueue>& GetTaskQueue() const { return m_taskQueue; }
    ReferenceControllerInterface* GetReferenceController() const { return m_referenceController.get(); }
    TargetListInterface* GetViewController() const { return m_viewController.get(); }
    PlumblineUIState* GetUIStateHolder() const { return m_uiState.get(); }
    AssistantInterface* GetAssistant() const { return m_agent.get(); }
    CaptureInterface* GetCapture() const { return m_capture.get(); }
    Controller::SerializedParamsHolder& GetGlobalUI() { return m_globalUI; }
    Controller::SerializedParamsHolder* GetFeatureFlags() const { return m_featureFlags.get(); }
    Controller::KeyValueCodingMap* GetOptions() const { return m_options.get(); }
    Controller::StringParam& GetSelectedEQ() { return m_selectedEQ; }
    Controller::Param<std::vector<ConnectionSelection>>& GetConnectionList() { return m_connectionList; }
    const String& GetSelectedMothership() const { return m_selectedMothership; }
    Controller::EnumParamMemory& GetSpectrumType() { return m_spectrumType; }
    RemoteOutputGainParam& GetOutputGain() { return m_outputGain; }
    Controller::BoolParamMemory& GetEditorVisible() { return m_editorVisible; }
    const std::shared_ptr<IPCInterface>& GetIPC() const { return m_ipc; }
    const std::shared_ptr<IPC::MessageClient_SharedDataMux>& GetMessageClient() const { return m_messageClient; }
    const std::shared_ptr<OneToOneConnection>& GetEQConnection() const { return m_eqConnection; }
    std::int32_t GetLinkMode() const { return m_linkMode; }
    bool IsEditorOpen() const { return m_editorOpen; }
    UI::Canvas* GetCanvas() const { return m_canvas; }
    DSP::DSPSetBase* GetDSPSet() const { return m_dspSet; }
    const std::shared_ptr<ToolWindow>& GetKVCToolWindow() const { return m_kvcToolWindow; }
    const std::function<void()>& GetKVCTool() const { return m_kvcTool; }
    // The plug-in object from the host value, null when there is none.
    PluginHost* GetPluginHost() const;

    Connectable<>& EditorOpened() { return m_editorOpened; }
    Connectable<>& EditorClosed() { return m_editorClosed; }
    Connectable<const ConnectionInfo&>& ConnectionChanged() { return m_connectionChanged; }

protected:
    PlumblineContextBase(const std::shared_ptr<UI::CanvasUICodeToken>& token,
                         std::shared_ptr<Controller::KeyValueCodingMap> valueMap);

    void SetupExtraMetersProcessingEnabled(DSP::DSPSetBase* dspSet);
    // The user's analytics choice, made on the value tree's switch, to the action store.
    void PostAnalyticsChoice(bool enabled) const;
    void SetKVCTool(std::function<void()> tool) { m_kvcTool = std::move(tool); }
    void SetKVCToolWindow(std::shared_ptr<ToolWindow> window) { m_kvcToolWindow = std::move(window); }
    // Stops every background task; safe to call again. The product class calls it first thing in
    // its destructor, before its own members go.
    void ShutDownTasks();

private:
    // The linked peer's values and the subscriptions that keep them current, dropped together.
    struct RemotePaths {
        String keyPath;
        std::vector<Controller::KVCAny> values;
        std::vector<std::shared_ptr<void>> subscriptions;
    };
    struct RemoteGainState {
        Util::Uuid target;
        std::uint64_t value;
    };

    void OnSelectedEQChanged(const String& text);
    void ConnectRemoteSpectrum();
    void ConnectRemoteEQ();
    bool IsProcessingAudio() const;
    bool IsEditorViewVisible() const;
    EditorCanvas* GetEditorCanvas() const;
    void PostAction(boost::any action) const;

    // Built first and destroyed last: the store and the instance id.
    std::shared_ptr<XqBase::Store> m_store;
    Util::Uuid m_instanceUUID;
    // Read by other instances through the publisher until it is gone: "version" and "name", which
    // peers may read and subscribe to but never write.
    Controller::KeyValueCodingMap m_peerValues;
    Controller::ValueReporter_detail::ConstantValueReporter<String> m_peerVersion;
    Controller::ValueReporter_detail::SettableValueReporter<String> m_peerName;

    Signal<> m_editorOpened;
    Signal<> m_editorClosed;
    Signal<const ConnectionInfo&> m_connectionChanged;
    std::shared_ptr<Controller::KeyValueCodingMap> m_valueTree;
    std::unique_ptr<Controller::KeyValueCodingMap> m_options;
    std::shared_ptr<ToolWindow> m_kvcToolWindow;
    std::function<void()> m_kvcTool;
    UI::Canvas* m_canvas = nullptr;
    DSP::DSPSetBase* m_dspSet = nullptr;
    std::unique_ptr<TargetListInterface> m_viewController;
    std::shared_ptr<IPC::MessageClient_SharedDataMux> m_messageClient;
    std::shared_ptr<IPCInterface> m_ipc;
    std::shared_ptr<OneToOneConnection> m_eqConnection;
    std::optional<RemotePaths> m_remotePaths;
    std::int32_t m_linkMode = 0;
    std::shared_ptr<EqualizerViewController> m_remoteEQController;
    std::shared_ptr<EqualizerViewController> m_builtInEQController;
    std::unique_ptr<PlumblineUIState> m_uiState;
    bool m_editorOpen = false;
    std::shared_ptr<Util::TaskQueue> m_taskQueue;
    std::unique_ptr<Tasks::TaskMaster> m_taskMaster;
    std::unique_ptr<CaptureInterface> m_capture;
    std::unique_ptr<ReferenceControllerInterface> m_referenceController;
    std::unique_ptr<AssistantInterface> m_agent;
    Controller::StringParam m_selectedEQ;
    Controller::Param<std::vector<ConnectionSelection>> m_connectionList;
    String m_selectedMothership;
    Controller::EnumParamMemory m_spectrumType;
    std::optional<Trackable> m_remoteTrackable;
    Controller::SerializedParamsHolder m_globalUI;
    RemoteOutputGainParam m_outputGain;
    std::optional<RemoteGainState> m_lastRemoteGainState;
    std::unique_ptr<Controller::SerializedParamsHolder> m_featureFlags;
    std::weak_ptr<EditorView> m_editorWindow;
    Controller::BoolParamMemory m_editorVisible;
    float m_samplingRate = 0.0f;
    bool m_tasksShutDown = false;
};

} // namespace Context
