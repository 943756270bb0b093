#pragma once

#include "PluginCore/Context/ContextSubsystems.h"
#include "controller/KeyValueCoding.h"
#include "controller/Signal.h"
#include "controller/Trackable.h"
#include "controller/ValueReporter.h"
#include "targets/ReferenceAnalysis.h"
#include "targets/ReferenceData.h"

#include <functional>
#include <memory>
#include <string>
#include <variant>

namespace DSP {
class DSPSet;
}
namespace Tavi {
class AudioRecorder;
}

namespace Plumbline {

struct CaptureIdle {
    bool operator==(const CaptureIdle&) const = default;
};
struct CaptureWaitingForAudio {
    bool operator==(const CaptureWaitingForAudio&) const = default;
};
struct CaptureCapturingAudio {
    bool operator==(const CaptureCapturingAudio&) const = default;
};
struct CaptureAnalyzingAudio {
    bool operator==(const CaptureAnalyzingAudio&) const = default;
};
// Holds the analysed record, shared with the assistant's state (never copied).
struct CaptureAwaitingSave {
    Referencing::SharedReferenceData record;
    bool operator==(const CaptureAwaitingSave&) const = default;
};

// Where a live capture of a reference stands. Reporters publish the plain variant (Value), so
// observers need only the five alternatives.
struct CaptureState
    : std::variant<CaptureIdle, CaptureWaitingForAudio, CaptureCapturingAudio, CaptureAnalyzingAudio, CaptureAwaitingSave> {
    using Idle = CaptureIdle;
    using WaitingForAudio = CaptureWaitingForAudio;
    using CapturingAudio = CaptureCapturingAudio;
    using AnalyzingAudio = CaptureAnalyzingAudio;
    using AwaitingSave = CaptureAwaitingSave;
    using Value = variant;
    using variant::variant;
};

// Turns what the plug-in hears into a reference record: the assistant's state machine records
// from the DSP set's system audio recorder, learns by analysing the recording in the background,
// and holds the record until "save" or "cancel". Publishes one map: "state", "state-debug-string"
// and "error" (the last analysis failure's message; empty once a new capture starts) and the
// commands "capture", "stop" (forwarded only while waiting for audio or capturing, so a stop
// pressed earlier cannot end a later capture), "cancel" and "save". An analysis that fails closes
// to idle.
// Threads: everything (construction, commands, Tick, the reporters' notifications, destruction)
// on the UI thread; the analysis runs on the context's own task queue. Commands and Tick allocate;
// destruction (and "cancel" during an analysis) may block until the analysis tasks stop.
class CaptureContext : public Context::CaptureInterface {
public:
    // The system audio recorder at the moment of use; null while there is none.
    using RecorderAccess = std::function<Tavi::AudioRecorder*()>;
    using Analysis = std::function<Referencing::ReferenceAnalysisPoll(const Tavi::AudioCache&, Util::TaskQueue&)>;

    // Records from the set's current system audio recorder; the set must outlive the context.
    explicit CaptureContext(DSP::DSPSet* dspSet);
    CaptureContext(RecorderAccess recorder, Analysis analysis);
    ~CaptureContext() override;
    CaptureContext(const CaptureContext&) = delete;
    CaptureContext& operator=(const CaptureContext&) = delete;

    // Picks up the analysis result or failure and re-requests a recording whose recorder has gone.
    void Tick() override;

    Controller::KeyValueCodingMap& GetKeyValueMap();
    Controller::ValueReporter<CaptureState::Value>& GetStateReporter();
    Controller::ValueReporter<std::string>& GetStateText();
    Controller::ValueReporter<std::string>& GetErrorText();

    // The plug-in context's face: the map, and each change of the state.
    Controller::KeyValueCoding* GetValueNode() override { return &GetKeyValueMap(); }
    Connectable<const Context::CaptureState&>& StateChanged() override { return m_stateChanged; }

private:
    class Impl;

    std::unique_ptr<Impl> m_impl;
    Signal<const Context::CaptureState&> m_stateChanged;
    Trackable m_tracker;
};

// The text "state-debug-string" shows for a state.
std::string CaptureStateText(const CaptureState::Value& state);

// The plug-in context's factory: a capture context over the set (null for a set of another kind).
std::unique_ptr<Context::CaptureInterface> MakeCaptureContext(DSP::DSPSetBase* dspSet);

} // namespace Plumbline
