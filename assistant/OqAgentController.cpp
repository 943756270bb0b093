#include "assistant/OqAgentController.h"

#include "PluginCore/Context/Store.h"
#include "XqBase/Util/MsgpackRecord.h"
#include "controller/AppliedFunctionValueReporter.h"
#include "controller/StringParam.h"
#include "messaging/LiteMutation.h"
#include "tasks/TaskQueue.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace Controller {
namespace {

using Tavi::ContinuousAnalysis::AnalysisStatePointer;
using Tavi::ContinuousAnalysis::MakeAnalysisStateDocument;
using Tavi::ContinuousAnalysis::MakeConnectionsDocument;

// Made on the heap and never destroyed: instances that a host ends from an exit handler still
// read it, also when the core was loaded after that handler was set.
const XqCore::Private::String& kWebViewState = *new XqCore::Private::String("webview-state");

KVCAny Entry(KVCObject* object)
{
    return KVCAny(object);
}

bool IsOversizedPageState(const XqCore::Private::String& text)
{
    return text.StdString().size() > OqAgentController::kMaxWebViewStateBytes;
}

// The step function of one background analysis as the continuous analysis polls it: nothing while
// it runs, then the result (a failure included) as a new shared object.
OqAgentController::ContinuousAnalysis::AnalysisFactory MakeAnalysisFactory(std::shared_ptr<Util::TaskQueue> queue)
{
    using Result = OqAgentController::Result;
    return [queue = std::move(queue)](const std::shared_ptr<Tavi::AudioCache>& audio) {
        return OqAgentController::ContinuousAnalysis::Poll(
            [queue, step = Referencing::AnalyzeReferenceInBackground(*audio, *queue)]() -> std::shared_ptr<const Result> {
                Referencing::ReferenceAnalysisStatus status = step();
                if (auto* result = std::get_if<Result>(&status))
                    return std::make_shared<const Result>(std::move(*result));
                return nullptr;
            });
    };
}

// A payload that is one msgpack text (str or bin); nothing for anything else.
std::optional<std::string> ReadText(array_ref<char> bytes)
{
    return Util::Msgpack::Decode<std::string>(
        bytes, [](const msgpack::object& o, std::string& text) { text = std::string(Util::Msgpack::ReadText(o)); });
}

} // namespace

// The creator's current-connection parameter as the page sees it: reads and announcements pass
// through; a write of an id that the connection list does not hold is refused (it throws, which
// the remote-value transport answers as a failed write) and changes nothing.
class OqAgentController::CurrentConnection final : public Param<String> {
public:
    CurrentConnection(Param<String>& target, ConnectionList& connections)
        : Param<String>(nullptr), m_target(&target), m_connections(&connections)
    {
        const Trackable& self = *this;
        target.GetValueChangedSignal().Connect(self, [this](const String&) { NotifyValueChanged(); });
        target.DestroyedSignal().Connect(self, [this] { m_target = nullptr; });
        connections.DestroyedSignal().Connect(self, [this] { m_connections = nullptr; });
    }

protected:
    String LoadValue() const override { return m_target ? m_target->GetValue() : String(); }
    void StoreValue(String id) override
    {
        bool listed = false;
        if (m_connections)
            for (const Context::ConnectionSelection& connection : m_connections->GetValue())
                listed = listed || connection.id == id;
        if (!listed || !m_target)
            throw std::invalid_argument("not an available connection");
        m_target->SetValue(id);
    }

private:
    Param<String>* m_target;
    ConnectionList* m_connections;
};

OqAgentController::OqAgentController(XqCore::Private::ConfigFileImpl* settings,
                                     std::shared_ptr<Util::TaskQueue> taskQueue,
                                     std::function<Tavi::CircularAudioRecorder*()> recorder,
                                     std::shared_ptr<Referencing::ReferenceCollection> collection,
                                     std::weak_ptr<XqBase::Store> store, SelectedTarget* selectedTarget,
                                     Tavi::ContinuousAnalysis::CurrentTargetCurve currentTargetCurve,
                                     ConnectionList* connections, Param<String>* currentConnection,
                                     WebViewEventReader readEvent)
    : m_params("oqagent"), m_store(std::move(store)), m_readEvent(std::move(readEvent))
{
    m_params.RegisterStringParam(kWebViewState, String());
    if (auto* pageState = GetParam<StringParam>(m_params, kWebViewState)) {
        pageState->AddValueConstraint([](String& text) {
            // Refused rather than cut: a shortened text would be a different page state.
            if (IsOversizedPageState(text))
                throw std::length_error("page state too long");
            return true;
        });
        m_node.emplace(kWebViewState, Entry(pageState));
    }
    m_params.RegisterBoolParamConfigFile("show-oqagent", false, settings);
    if (auto* show = GetParam<BoolParam>(m_params, "show-oqagent"))
        m_node.emplace("show-oqagent", Entry(show));

    // An ended analysis may still be letting go of its tasks: that wait happens on the queue.
    // The job empties the one holder, so no copy of the job can be left as the last reference.
    ContinuousAnalysis::Retire retire = [queue = taskQueue](ContinuousAnalysis::Poll&& ended) {
        auto holder = std::make_shared<ContinuousAnalysis::Poll>(std::move(ended));
        queue->Submit([holder] { *holder = nullptr; });
    };
    m_analysis = std::make_unique<ContinuousAnalysis>(std::move(recorder), MakeAnalysisFactory(taskQueue),
                                                      std::move(retire));

    m_node.emplace("continuous-analysis-request",
                   RKVCLite::WrapAsMutation(RKVCLite::Mutation([this](array_ref<char> bytes) -> std::optional<std::vector<char>> {
                       std::optional<std::string> id = ReadText(bytes);
                       if (!id)
                           return std::nullopt;
                       if (m_analysis)
                           m_analysis->RequestAnalysis(std::move(id));
                       return std::vector<char>();
                   })));

    using StateDocument =
        ValueReporter_detail::AppliedFunctionValueReporter<MakeAnalysisStateDocument, AnalysisStatePointer,
                                                           Plumbline::TargetMetadata>;
    m_stateDocument = std::make_shared<StateDocument>(
        MakeAnalysisStateDocument(std::move(collection), std::move(currentTargetCurve)), m_analysis->GetStateReporter(),
        selectedTarget ? selectedTarget : &m_noTarget);
    m_node.emplace("continuous-analysis-state", Entry(m_stateDocument.get()));

    ConnectionList* list = connections ? connections : &m_noConnections;
    using ConnectionsDocument =
        ValueReporter_detail::AppliedFunctionValueReporter<String (*)(std::vector<Context::ConnectionSelection>),
                                                           std::vector<Context::ConnectionSelection>>;
    m_connectionsDocument = std::make_shared<ConnectionsDocument>(&MakeConnectionsDocument, list);
    m_node.emplace("available-connections", Entry(m_connectionsDocument.get()));

    if (currentConnection) {
        m_currentConnection = std::make_unique<CurrentConnection>(*currentConnection, *list);
        m_node.emplace("current-connection", Entry(m_currentConnection.get()));
    }

    m_node.emplace("send-analytics",
                   RKVCLite::WrapAsMutation(RKVCLite::Mutation([this](array_ref<char> bytes) -> std::optional<std::vector<char>> {
                       std::optional<boost::any> action = m_readEvent ? m_readEvent(bytes) : std::nullopt;
                       if (!action)
                           return std::nullopt;
                       // Once the instance's store is gone the event has nowhere to go.
                       if (const std::shared_ptr<XqBase::Store> live = m_store.lock())
                           live->DispatchAny(*action);
                       return std::vector<char>();
                   })));

    m_node.emplace("version", Entry(&m_version));
}

OqAgentController::~OqAgentController() = default;

Util::Dictionary OqAgentController::GetDefaultUIState()
{
    return m_params.GetDefaultSerializedState();
}

Util::Dictionary OqAgentController::GetUIState()
{
    return m_params.GetSerializedState();
}

void OqAgentController::SetUIState(Util::Dictionary state)
{
    // Saved states are outside input too; an oversized page state stays out and the current one stays.
    if (const auto entry = state.find(kWebViewState); entry != state.end())
        if (const XqCore::Private::String* text = entry->second.GetString(); text && IsOversizedPageState(*text))
            state.erase(entry);
    m_params.ApplySerializedState(state);
}

void OqAgentController::Update()
{
    if (m_analysis)
        m_analysis->Update();
}

std::unique_ptr<Context::AssistantInterface> MakeOqAgentController(const Context::AssistantSetup& setup,
                                                                   OqAgentController::WebViewEventReader readEvent)
{
    if (!setup.taskQueue)
        return nullptr;
    Context::TargetListInterface* targetList = setup.targetList;
    ValueReporter<std::optional<Plumbline::TargetCurve>>* curve =
        targetList ? targetList->GetCurrentTargetCurveReporter() : nullptr;
    // The list and its reporters are the context's and outlive the controller it owns.
    auto currentTargetCurve = [curve]() -> const std::optional<Plumbline::TargetCurve> {
        return curve ? curve->GetValue() : std::nullopt;
    };
    return std::make_unique<OqAgentController>(
        setup.settings, setup.taskQueue, setup.recorder,
        setup.references ? setup.references->GetReferenceCollection() : nullptr, setup.store,
        targetList ? targetList->GetSelectedTargetReporter() : nullptr, std::move(currentTargetCurve),
        setup.connectionList, setup.selectedEQ, std::move(readEvent));
}

} // namespace Controller
