#pragma once

#include "PluginCore/Context/ConnectionSelection.h"
#include "PluginCore/Context/ContextSubsystems.h"
#include "XqBase/Util/Dictionary.h"
#include "XqBase/common/String.h"
#include "assistant/ContinuousAnalysisController.h"
#include "assistant/WebViewStateDocument.h"
#include "controller/ArrayRef.h"
#include "controller/ConstantValueReporter.h"
#include "controller/KeyValueCoding.h"
#include "controller/Param.h"
#include "controller/SerializedParamsHolder.h"
#include "controller/ValueReporter.h"
#include "dsp/chain/CircularAudioRecorder.h"
#include "targets/GenericReferenceCollection.h"
#include "targets/ReferenceAnalysis.h"
#include "targets/TargetMetadata.h"

#include <boost/any.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Util {
class TaskQueue;
}
namespace XqBase {
class Store;
}

namespace Controller {

// The value-tree node "oqagent" through which the assistant's web page talks to one instance:
//   "webview-state"               the page's own opaque text, saved with the UI state (at most
//                                 kMaxWebViewStateBytes; a longer text is refused)
//   "show-oqagent"                whether the chat tray is shown, kept in the settings store
//   "continuous-analysis-request" mutation: a msgpack text, the page's id of a new analysis
//   "continuous-analysis-state"   JSON of the analysis and its comparison with the selected target
//   "available-connections"       JSON of the connections to other instances
//   "current-connection"          the current connection's id; only an id of the list is accepted
//   "send-analytics"              mutation: a usage event, handed to the instance's action store
//   "version"                     "0.0.0"
// Everything the page sends is outside input: what does not decode changes nothing.
// Threads: everything (construction, the page's calls, the reporters' updates, Update,
// destruction) on the thread that uses the instance's value tree (the UI thread); nothing locks.
// The analyses run on the task queue. A request or destruction that abandons a running analysis
// blocks until its tasks have stopped.
class OqAgentController : public Context::AssistantInterface {
public:
    using String = XqCore::Private::String;
    using Result = Referencing::ReferenceAnalysisResult;
    using ContinuousAnalysis = Tavi::ContinuousAnalysis::ContinuousAnalysisController<Result, Tavi::CircularAudioRecorder>;
    using SelectedTarget = ValueReporter<Plumbline::TargetMetadata>;
    using ConnectionList = ValueReporter<std::vector<Context::ConnectionSelection>>;
    // The action that a "send-analytics" payload stands for; nothing when it does not decode. The
    // analytics layer supplies it, as the event types are its own.
    using WebViewEventReader = std::function<std::optional<boost::any>(array_ref<char> payload)>;

    static constexpr std::size_t kMaxWebViewStateBytes = std::size_t{1} << 20;

    // The selected target, the connection list and the current connection are the creator's and
    // must outlive the controller, except that a source that announces its destruction is
    // followed no further; any of them may be null (the selected target then reads as an unnamed
    // built-in target, the list as empty, and there is no "current-connection").
    OqAgentController(XqCore::Private::ConfigFileImpl* settings, std::shared_ptr<Util::TaskQueue> taskQueue,
                      std::function<Tavi::CircularAudioRecorder*()> recorder,
                      std::shared_ptr<Referencing::ReferenceCollection> collection, std::weak_ptr<XqBase::Store> store,
                      SelectedTarget* selectedTarget, Tavi::ContinuousAnalysis::CurrentTargetCurve currentTargetCurve,
                      ConnectionList* connections, Param<String>* currentConnection, WebViewEventReader readEvent);
    ~OqAgentController() override;
    OqAgentController(const OqAgentController&) = delete;
    OqAgentController& operator=(const OqAgentController&) = delete;

    KeyValueCodingMap& GetKeyValueCoding() { return m_node; }
    KeyValueCoding* GetValueNode() override { return &m_node; }
    Util::Dictionary GetDefaultUIState() override;
    Util::Dictionary GetUIState() override;
    // A saved page state longer than kMaxWebViewStateBytes is not restored.
    void SetUIState(Util::Dictionary state) override;
    // Publishes a finished analysis.
    void Update() override;

    ContinuousAnalysis* GetContinuousAnalysis() const { return m_analysis.get(); }

private:
    class CurrentConnection;

    KeyValueCodingMap m_node;
    SerializedParamsHolder m_params;
    // Stand in for the sources the creator did not give.
    ValueReporter_detail::ConstantValueReporter<Plumbline::TargetMetadata> m_noTarget{Plumbline::TargetMetadata{}};
    ValueReporter_detail::ConstantValueReporter<std::vector<Context::ConnectionSelection>> m_noConnections{{}};
    std::unique_ptr<ContinuousAnalysis> m_analysis;
    std::shared_ptr<ValueReporter<String>> m_stateDocument;
    std::shared_ptr<ValueReporter<String>> m_connectionsDocument;
    std::unique_ptr<CurrentConnection> m_currentConnection;
    std::weak_ptr<XqBase::Store> m_store;
    WebViewEventReader m_readEvent;
    ValueReporter_detail::ConstantValueReporter<String> m_version{String("0.0.0")};
};

// The factory the plug-in context's makeAssistant is installed with: a controller over the
// context's recorder, collection, store, target list, connections and current connection.
std::unique_ptr<Context::AssistantInterface> MakeOqAgentController(const Context::AssistantSetup& setup,
                                                                   OqAgentController::WebViewEventReader readEvent);

} // namespace Controller
