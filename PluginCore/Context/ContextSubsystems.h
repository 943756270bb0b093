#pragma once

#include "PluginCore/Context/IPCInterface.h"
#include "PluginCore/Context/PendingReference.h"
#include "XqBase/Util/Dictionary.h"
#include "XqBase/Util/Uuid.h"
#include "XqBase/common/String.h"
#include "controller/BoolParam.h"
#include "controller/KeyValueCoding.h"
#include "controller/Signal.h"
#include "controller/StringParam.h"
#include "controller/ValueReporter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The subsystems the context drives but that live in later layers (reference collection, target
// list, capture, assistant, equalizer view controllers, canvas and value-tree tool). Each is reached
// through the small interface below; the layer that builds it installs its factory once at start-up
// with InstallContextSubsystems. A factory that is not installed leaves that part of the context
// empty, and the context skips what needs it.
// Threads: the context's UI thread.

namespace DSP {
class DSPSetBase;
}
namespace IPC {
class MessageClientInterface;
}
namespace UI {
class Canvas;
}
namespace Util {
class TaskQueue;
}
namespace Tasks {
class TaskMaster;
}
namespace Tavi {
class CircularAudioRecorder;
}
namespace Plumbline {
struct FactoryTargetMetadata;
struct ReferenceTargetMetadata;
struct TargetCurve;
} // namespace Plumbline
namespace XqBase {
class Store;
}
namespace XqCore::Private {
class ConfigFileImpl;
}
namespace Referencing {
struct ReferenceData;
template <class Record> class GenericReferenceCollection;
} // namespace Referencing
namespace Controller {
class SerializedParamsHolder;
template <class T> class Param;
} // namespace Controller

namespace Context {

class PluginHost;
struct ConnectionSelection;

using XqCore::Private::String;

// Display names of a stored reference's detected classes; empty when it has none.
struct DetectedClasses {
    String genre;
    String instrument;
};

class ReferenceControllerInterface {
public:
    virtual ~ReferenceControllerInterface() = default;
    virtual Controller::ValueReporter<PendingReference>& PendingReferenceReporter() = 0;
    virtual Controller::ValueReporter<std::vector<std::string>>& ReferenceNamesReporter() = 0;
    virtual Connectable<const String&>& ReferenceSaved() = 0;
    virtual Connectable<const String&>& ReferenceRemoved() = 0;
    virtual Connectable<const String&>& CustomTargetCreationStarted() = 0;
    // The record of that name, nothing when there is none.
    virtual std::optional<DetectedClasses> FindDetectedClasses(const String& name) = 0;
    // Sets the pending reference (the controller names it "New Reference").
    virtual void SetPendingReference(PendingReference reference) = 0;
    // Progress shown while busy and pending updates.
    virtual void Tick() = 0;
    // The user's collection of custom targets that the controller owns; null when it has none.
    virtual std::shared_ptr<Referencing::GenericReferenceCollection<Referencing::ReferenceData>>
    GetReferenceCollection() = 0;
};

// The target-list model.
class TargetListInterface {
public:
    virtual ~TargetListInterface() = default;
    virtual void UpdateReferenceList(std::vector<std::string> names) = 0;
    // Selects the first user-reference entry of that name, when the list has a selection value.
    virtual void SelectUserReference(const String& name) = 0;
    // Drops the per-target controllers of "ref:" and the name.
    virtual void DropReferenceControllers(const String& name) = 0;
    virtual Util::Dictionary GetState() = 0;
    virtual void SetState(const Util::Dictionary& state) = 0;
    virtual void Tick() = 0;
    // What the assistant follows: the selected target and the current target curve, owned by the
    // list; null while the list has none.
    virtual Controller::ValueReporter<std::variant<Plumbline::FactoryTargetMetadata, Plumbline::ReferenceTargetMetadata>>*
    GetSelectedTargetReporter()
    {
        return nullptr;
    }
    virtual Controller::ValueReporter<std::optional<Plumbline::TargetCurve>>* GetCurrentTargetCurveReporter()
    {
        return nullptr;
    }
};

// The capture context's state, Idle to AwaitingSave; AwaitingSave carries the record made from
// the captured audio.
struct CaptureState {
    enum class Phase : std::uint8_t { Idle = 0, WaitingForAudio, CapturingAudio, AnalyzingAudio, AwaitingSave };
    Phase phase = Phase::Idle;
    Referencing::SharedReferenceData capturedRecord;
};

class CaptureInterface {
public:
    virtual ~CaptureInterface() = default;
    virtual Controller::KeyValueCoding* GetValueNode() = 0;
    virtual Connectable<const CaptureState&>& StateChanged() = 0;
    virtual void Tick() = 0;
};

class AssistantInterface {
public:
    virtual ~AssistantInterface() = default;
    virtual Controller::KeyValueCoding* GetValueNode() = 0;
    // The page's parameters, saved under "oqagent" of the UI state.
    virtual Util::Dictionary GetDefaultUIState() = 0;
    virtual Util::Dictionary GetUIState() = 0;
    // Applies the entries it accepts; the parameters without one keep their values.
    virtual void SetUIState(Util::Dictionary state) = 0;
    // The context's periodic tick.
    virtual void Update() = 0;
};

// An equalizer view controller in use by the editor (built-in or remote).
class EqualizerViewController {
public:
    virtual ~EqualizerViewController() = default;
    // The controller's view state, an opaque 8-byte value kept across a reconnection; nothing for a
    // controller that has none.
    virtual std::optional<std::uint64_t> GetViewState() const { return std::nullopt; }
    virtual void SetViewState(std::uint64_t) {}
};

// A tool window the context keeps open.
class ToolWindow {
public:
    virtual ~ToolWindow() = default;
    virtual void Show() = 0;
};

// The editor's canvas as the context prepares it and publishes its values to it.
class EditorCanvas {
public:
    virtual ~EditorCanvas() = default;
    // The canvas's standard fonts, registered with the given options.
    virtual void RegisterStandardFonts(int options) = 0;
    // Replaces the canvas font of that number.
    virtual void SetFont(int number, const String& family, float size) = 0;
    // Replaces the canvas palette with the product's.
    virtual void InstallProductPalette() = 0;
    virtual void SetHoverHelpDelay(int milliseconds) = 0;
    // The product family's window classes and the Glass view types.
    virtual void RegisterWindowClasses() = 0;
    // The canvas's value tree.
    virtual void AddValue(const String& key, const Controller::KVCAny& value) = 0;
    virtual void RemoveValue(const String& key) = 0;
};

// The editor's main view, as far as the visibility test needs it.
class EditorView {
public:
    virtual ~EditorView() = default;
    virtual bool IsMinimised() const = 0;
    virtual bool IsObscured() const = 0;
};

struct TargetListSetup {
    DSP::DSPSetBase* dspSet = nullptr;
    Controller::KeyValueCodingMap* valueTree = nullptr;
    ReferenceControllerInterface* references = nullptr;
    Controller::BoolParam* showBlender = nullptr;
    bool hasAltSolo = false;
};

struct AssistantSetup {
    XqCore::Private::ConfigFileImpl* settings = nullptr;
    std::shared_ptr<Util::TaskQueue> taskQueue;
    DSP::DSPSetBase* dspSet = nullptr;
    // The DSP set's "Analysis Circular Audio Recorder", looked up anew on every call; null while
    // there is none.
    std::function<Tavi::CircularAudioRecorder*()> recorder;
    ReferenceControllerInterface* references = nullptr;
    std::weak_ptr<XqBase::Store> store;
    TargetListInterface* targetList = nullptr;
    Controller::ValueReporter<std::vector<ConnectionSelection>>* connectionList = nullptr;
    // The current connection, by id.
    Controller::Param<String>* selectedEQ = nullptr;
};

using ProcessingPredicate = std::function<bool()>;

struct ContextSubsystems {
    std::function<std::shared_ptr<IPCInterface>(std::shared_ptr<Controller::KeyValueCodingMap> valueTree,
                                                std::shared_ptr<IPC::MessageClientInterface> messageClient,
                                                std::vector<String> keys,
                                                IPCInterface::PeerFilter filter)>
        makeIPCInterface;
    std::function<std::unique_ptr<ReferenceControllerInterface>(std::shared_ptr<Util::TaskQueue>, Tasks::TaskMaster&)>
        makeReferenceController;
    std::function<std::unique_ptr<TargetListInterface>(const TargetListSetup&)> makeTargetList;
    std::function<std::unique_ptr<CaptureInterface>(DSP::DSPSetBase*)> makeCapture;
    std::function<std::unique_ptr<AssistantInterface>(const AssistantSetup&)> makeAssistant;
    std::function<std::shared_ptr<EqualizerViewController>(Controller::KeyValueCodingMap& valueTree,
                                                           ProcessingPredicate isProcessing, float samplingRate)>
        makeBuiltInEqualizerController;
    std::function<std::shared_ptr<EqualizerViewController>(const std::shared_ptr<IPCInterface>&, Util::Uuid target,
                                                           ProcessingPredicate isProcessing,
                                                           std::optional<String> pluginType)>
        connectToRemoteEqualizer;
    // The face of an editor canvas; null for a canvas it does not know.
    std::function<EditorCanvas*(UI::Canvas*)> editorCanvas;
    // The value-hierarchy tool window (300 x 500) over the canvas, parented to the open editor.
    std::function<std::shared_ptr<ToolWindow>(UI::Canvas*, PluginHost&)> makeValueTreeTool;
};

// Replaces the installed factories; contexts created afterwards use them. Start-up and tests.
void InstallContextSubsystems(ContextSubsystems subsystems);
const ContextSubsystems& GetContextSubsystems();

} // namespace Context
