/*
 * Drives the assistant's state machine to capture a reference and publishes its progress as a
 * key-value map with commands. The commands call the controller, which reaches back through the
 * callbacks from MakeProduct: one finds the recorder, the other starts the analysis of a finished
 * recording. Progress needs repeated Tick calls, since the analysis is polled there. Each state of
 * the controller is translated by FromAssistant, and that value feeds both the debug text and,
 * through ToContext, the signal of the plug-in context.
 */
#include "assistant/CaptureContext.h"

#include "XqBase/common/Enum.h"
#include "assistant/TaviController.h"
#include "controller/AppliedFunctionValueReporter.h"
#include "controller/Param.h"
#include "controller/ParamMemoryStorage.h"
#include "dsp/chain/AudioRecorder.h"
#include "dsp/chain/DSPSet.h"
#include "tasks/TaskQueue.h"

#include <optional>
#include <stdexcept>
#include <utility>

namespace Plumbline {

namespace {

// Thrown by the recorder access while the DSP set has no recorder; the controller's operation
// then changes nothing, and the capture context catches it at its edge.
struct NoRecorder : std::runtime_error {
    NoRecorder() : std::runtime_error("no system audio recorder") {}
};

CaptureState::Value FromAssistant(const Tavi::State& state)
{
    if (const auto* adjusting = state.Get<Tavi::State::UserAdjustment>()) {
        // Get matches the held type exactly, so this finds only what Learn boxed as
        // SharedReferenceData. An empty box or another type still gives AwaitingSave, with a null
        // record.
        const auto* record = adjusting->learnedData.value.Get<Referencing::SharedReferenceData>();
        return CaptureState::AwaitingSave{record ? *record : nullptr};
    }
    // Goes by position in Tavi::State: 2, 3 and 4 become alternatives 1, 2 and 3 of Value.
    // Reordering that state's alternatives would still compile but publish the wrong phase.
    switch (state.index()) {
    case 2:
        return CaptureState::WaitingForAudio{};
    case 3:
        return CaptureState::CapturingAudio{};
    case 4:
        return CaptureState::AnalyzingAudio{};
    default:
        return CaptureState::Idle{};
    }
}

Context::CaptureState ToContext(const CaptureState::Value& state)
{
    Context::CaptureState out;
    // The cast relies on Phase numbering its values in the order of the variant's alternatives, so
    // AwaitingSave must be 4 in both.
    out.phase = static_cast<Context::CaptureState::Phase>(state.index());
    if (const auto* awaiting = std::get_if<CaptureState::AwaitingSave>(&state))
        out.capturedRecord = awaiting->record;
    return out;
}

} // namespace

std::string CaptureStateText(const CaptureState::Value& state)
{
    switch (state.index()) {
    case 1:
        return "waiting";
    case 2:
        return "capturing";
    case 3:
        return "analyzing";
    case 4: {
        const auto& record = std::get<CaptureState::AwaitingSave>(state).record;
        // A null record, an undetected instrument and a value without a name all end as "unknown
        // reference captured".
        const char* name = record && record->detectedInstrument ? XqCore::EnumName(*record->detectedInstrument) : nullptr;
        return std::string(name ? name : "unknown") + " reference captured";
    }
    default:
        return "idle";
    }
}

class CaptureContext::Impl {
public:
    Impl(RecorderAccess recorder, Analysis analysis)
        : m_recorder(std::move(recorder)), m_analysis(std::move(analysis)),
          m_queue(std::make_unique<Util::TaskQueue>(false)), m_controller(MakeProduct())
    {
        using namespace Controller::ValueReporter_detail;
        // The reporters form a chain: the controller's state gives the capture state, which in
        // turn gives the text, so the two published values derive from one source.
        m_stateReporter = std::make_shared<AppliedFunctionValueReporter<CaptureState::Value (*)(const Tavi::State&), Tavi::State>>(
            &FromAssistant, &m_controller.GetStateReporter());
        m_textReporter = std::make_shared<AppliedFunctionValueReporter<std::string (*)(const CaptureState::Value&), CaptureState::Value>>(
            &CaptureStateText, m_stateReporter.get());
        m_capture = [this] { Capture(); };
        m_stop = [this] { Stop(); };
        m_cancel = [this] { (void)m_controller.Cancel(); };
        m_save = [this] { (void)m_controller.Accept(); };
        m_map.emplace("state", static_cast<Controller::KVCObject*>(m_stateReporter.get()));
        m_map.emplace("state-debug-string", static_cast<Controller::KVCObject*>(m_textReporter.get()));
        m_map.emplace("error", static_cast<Controller::KVCObject*>(&m_error));
        // The map gets the address of the member, so the command objects must stay where they are
        // while the map is in use.
        m_map.emplace("capture", &m_capture);
        m_map.emplace("stop", &m_stop);
        m_map.emplace("cancel", &m_cancel);
        m_map.emplace("save", &m_save);
    }

    void Tick()
    {
        try {
            m_controller.Update();
        } catch (const NoRecorder&) {
            // The set has no recorder at the moment: asked again at the next tick.
        }
        // Set by the poll during the Update above. Cancelling waits until here because the poll
        // runs inside the controller, which would otherwise be re-entered in mid-update.
        if (m_failure) {
            const std::string message = std::move(*m_failure);
            // A moved-from optional still counts as set; without the reset every later tick would
            // cancel again.
            m_failure.reset();
            (void)m_controller.Cancel();
            // Published after the cancel, so observers of the message find the failed capture
            // already closed.
            m_error.SetValue(message);
        }
    }

    Controller::KeyValueCodingMap m_map;
    std::shared_ptr<Controller::ValueReporter<CaptureState::Value>> m_stateReporter;
    std::shared_ptr<Controller::ValueReporter<std::string>> m_textReporter;
    Controller::Param<std::string> m_error{Controller::MakeParamMemoryStorage(std::string())};

private:
    Tavi::ProductInterface MakeProduct()
    {
        Tavi::ProductInterface product;
        product.learnFromAudio = [this](const std::shared_ptr<Tavi::AudioCache>& recording) { return Learn(recording); };
        // The controller expects a reference, which cannot say "none", so a missing recorder
        // leaves by exception to Tick or Capture.
        product.getRecorder = [this]() -> Tavi::AudioRecorder& {
            Tavi::AudioRecorder* recorder = m_recorder ? m_recorder() : nullptr;
            if (!recorder)
                throw NoRecorder();
            return *recorder;
        };
        product.hasPreAssistant = false;
        product.learnedDataOnClose = Tavi::LearnedDataOnClose::ClearLearnedState;
        return product;
    }

    Tavi::LearnedDataPoll Learn(const std::shared_ptr<Tavi::AudioCache>& recording)
    {
        // Shared so that copies of the returned function step the same analysis. The function also
        // holds the recording, which the analysis receives only by reference.
        auto poll = std::make_shared<Referencing::ReferenceAnalysisPoll>(m_analysis(*recording, *m_queue));
        // The poll runs inside the controller's Update, called from Tick only.
        return [this, recording, poll]() -> std::optional<Tavi::LearnedData> {
            Referencing::ReferenceAnalysisStatus status = (*poll)();
            auto* result = std::get_if<Referencing::ReferenceAnalysisResult>(&status);
            if (!result)
                return std::nullopt;
            // The box must hold exactly SharedReferenceData, or FromAssistant would not find the
            // record.
            if (result->has_value())
                return Tavi::LearnedData{Daraz::AnyEqualityComparable(Referencing::SharedReferenceData(result->value()))};
            // To the controller a failure looks like an analysis still running; the message left
            // here is what makes Tick end it.
            m_failure = result->error().GetFormattedMessage().StdString();
            return std::nullopt;
        };
    }

    void Capture()
    {
        try {
            // The old message is cleared only if Open succeeds; a refused capture or a missing
            // recorder leaves it standing.
            if (m_controller.Open())
                m_error.SetValue(std::string());
        } catch (const NoRecorder&) {
        }
    }

    void Stop()
    {
        const auto state = m_stateReporter->GetValue();
        const bool recording = std::holds_alternative<CaptureState::WaitingForAudio>(state) ||
                               std::holds_alternative<CaptureState::CapturingAudio>(state);
        // The recorder is looked up afresh, as it may have gone since the capture began; then
        // there is nothing to stop.
        if (Tavi::AudioRecorder* recorder = m_recorder ? m_recorder() : nullptr; recorder && recording)
            recorder->StopRecording();
    }

    RecorderAccess m_recorder;
    Analysis m_analysis;
    std::optional<std::string> m_failure;
    std::function<void()> m_capture, m_stop, m_cancel, m_save;
    // Declared after what the controller's state may reach (the queue runs its analysis).
    std::unique_ptr<Util::TaskQueue> m_queue;
    Tavi::TaviController m_controller;
};

CaptureContext::CaptureContext(DSP::DSPSet* dspSet)
    : CaptureContext([dspSet] { return dspSet ? dspSet->GetSystemAudioRecorder() : nullptr; },
                     [](const Tavi::AudioCache& audio, Util::TaskQueue& queue) {
                         return Referencing::AnalyzeReferenceInBackground(audio, queue);
                     })
{
}

CaptureContext::CaptureContext(RecorderAccess recorder, Analysis analysis)
    : m_impl(std::make_unique<Impl>(std::move(recorder), std::move(analysis)))
{
    // m_tracker is declared after m_impl and so is destroyed first, which ends the connection
    // before the controller is torn down.
    m_impl->m_stateReporter->GetValueChangedSignal().Connect(
        m_tracker, [this](const CaptureState::Value& state) { m_stateChanged.Emit(ToContext(state)); });
}

// Defined here because destroying the unique_ptr needs the complete Impl.
CaptureContext::~CaptureContext() = default;

void CaptureContext::Tick()
{
    m_impl->Tick();
}

Controller::KeyValueCodingMap& CaptureContext::GetKeyValueMap()
{
    return m_impl->m_map;
}

Controller::ValueReporter<CaptureState::Value>& CaptureContext::GetStateReporter()
{
    return *m_impl->m_stateReporter;
}

Controller::ValueReporter<std::string>& CaptureContext::GetStateText()
{
    return *m_impl->m_textReporter;
}

Controller::ValueReporter<std::string>& CaptureContext::GetErrorText()
{
    return m_impl->m_error;
}

std::unique_ptr<Context::CaptureInterface> MakeCaptureContext(DSP::DSPSetBase* dspSet)
{
    // A null pointer also fails the cast, so no set gives no context.
    auto* set = dynamic_cast<DSP::DSPSet*>(dspSet);
    if (!set)
        return nullptr;
    return std::make_unique<CaptureContext>(set);
}

} // namespace Plumbline
