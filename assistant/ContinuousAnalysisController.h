#pragma once

#include "controller/AppliedFunctionValueReporter.h"
#include "controller/Param.h"
#include "controller/ParamMemoryStorage.h"
#include "controller/ValueReporter.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace Tavi {
class AudioCache;
}

namespace Tavi::ContinuousAnalysis {

// The published state of the analyses the assistant's page asks for. Each request carries the
// page's identifier unchanged through all of its states.
namespace State {

struct Idle {
};
struct WaitingForAudio {
    std::optional<std::string> analysisId;
};
struct Analyzing {
    std::optional<std::string> analysisId;
};
// The result object is the one the analysis produced, shared, never copied.
template <class Result> struct HasResult {
    std::shared_ptr<const Result> result;
    std::optional<std::string> analysisId;
};
struct Error {
    std::string message;
    std::optional<std::string> analysisId;
};

} // namespace State

template <class Result>
using PublicState =
    std::variant<State::Idle, State::WaitingForAudio, State::Analyzing, State::HasResult<Result>, State::Error>;

namespace ContinuousAnalysis_detail::InternalState {

using Idle = State::Idle;
// Owns the recorder registration: dropping the state withdraws it.
template <class Token> struct WaitingForAudio {
    Token token;
    std::optional<std::string> analysisId;
};
// Holds its analysis; dropping the last reference cancels it and waits for its tasks.
template <class Result> struct Analyzing {
    std::function<std::shared_ptr<const Result>()> poll;
    std::optional<std::string> analysisId;
};
template <class Result> using HasResult = State::HasResult<Result>;
using Error = State::Error;

} // namespace ContinuousAnalysis_detail::InternalState

// Serves the page's requests for an analysis of what the plug-in has just played: each request
// waits for the recorder's window of recent audio, analyses it in the background and holds the
// result until the next request. A new request replaces whatever the previous one was doing,
// except that a running analysis is never stopped by it: it runs on unseen, its result is
// dropped, and the newest of the requests made meanwhile starts when it has ended. However often
// the page asks, at most one analysis runs at a time.
// A failed analysis is a result too (Result carries the error); nothing here makes State::Error.
// Every transition stores a new immutable state object, so holders of an old one keep a
// consistent snapshot.
// Threads: everything (requests, Update, the recorder's delivery, destruction) on the UI thread;
// nothing locks. Requests and Update never wait: an analysis that has ended is handed to the
// retire function. Only destruction, which cancels a running analysis, blocks until its tasks
// have stopped. Each transition allocates.
template <class Result, class Recorder> class ContinuousAnalysisController {
public:
    using Token = typename Recorder::CallbackToken;
    using Poll = std::function<std::shared_ptr<const Result>()>;
    // The recorder at the moment of use; null while there is none.
    using RecorderAccess = std::function<Recorder*()>;
    // Starts nothing yet: gives the poll of one analysis of the audio (empty until the result).
    using AnalysisFactory = std::function<Poll(const std::shared_ptr<AudioCache>&)>;
    // Takes the last reference to an analysis that has ended, so that what it still holds is
    // released away from the UI thread; the default drops it where it is.
    using Retire = std::function<void(Poll&&)>;
    using Public = PublicState<Result>;
    using PublicPointer = std::shared_ptr<const Public>;

    ContinuousAnalysisController(RecorderAccess&& recorder, AnalysisFactory&& analysis, Retire&& retire = {})
        : m_recorder(std::move(recorder)), m_analysis(std::move(analysis)), m_retire(std::move(retire)),
          m_state(Controller::MakeParamMemoryStorage<InternalPointer>(std::make_shared<const Internal>())),
          m_public(MakePublicReporter(m_state))
    {
    }
    ~ContinuousAnalysisController() = default;
    ContinuousAnalysisController(const ContinuousAnalysisController&) = delete;
    ContinuousAnalysisController& operator=(const ContinuousAnalysisController&) = delete;

    // Accepted in every state. The earlier state is released only after the new one is
    // published: its registration is withdrawn or its result dropped; a running analysis goes on
    // unseen, and this request waits (as WaitingForAudio) until it has ended.
    void RequestAnalysis(std::optional<std::string> analysisId)
    {
        const InternalPointer previous = m_state.GetValue();
        if (const auto* running = std::get_if<Running>(previous.get()))
            m_superseded = running->poll;
        if (m_superseded) {
            m_pending = analysisId;
            m_state.SetValue(std::make_shared<const Internal>(std::in_place_index<1>,
                                                              Waiting{Token(), std::move(analysisId)}));
            return;
        }
        Token token;
        if (Recorder* recorder = m_recorder())
            token = recorder->RequestAudio([] {},
                                           [this, analysisId](const std::shared_ptr<AudioCache>& audio) {
                                               StartAnalysis(audio, analysisId);
                                           });
        m_state.SetValue(std::make_shared<const Internal>(
            std::in_place_index<1>, Waiting{std::move(token), std::move(analysisId)}));
    }

    // Publishes a finished analysis. A request whose recorder has been replaced (a rebuilt chain)
    // would never be answered, so it is registered again with the recorder there is now.
    void Update()
    {
        if (m_superseded) {
            if (!m_superseded())
                return;
            Release(std::exchange(m_superseded, Poll()));
            if (m_pending) {
                std::optional<std::string> newest = std::move(*m_pending);
                m_pending.reset();
                RequestAnalysis(std::move(newest));
            }
            return;
        }
        InternalPointer current = m_state.GetValue();
        if (const auto* analyzing = std::get_if<Running>(current.get())) {
            std::shared_ptr<const Result> result = analyzing->poll();
            if (result) {
                Poll ended = analyzing->poll;
                m_state.SetValue(std::make_shared<const Internal>(
                    std::in_place_index<3>, Finished{std::move(result), analyzing->analysisId}));
                current.reset();
                Release(std::move(ended));
            }
        } else if (const auto* waiting = std::get_if<Waiting>(current.get())) {
            if (waiting->token.IsRecorderGone() && m_recorder())
                RequestAnalysis(waiting->analysisId);
        }
    }

    // Owned by the controller and valid while it lives.
    Controller::ValueReporter<PublicPointer>* GetStateReporter() const { return m_public.get(); }

private:
    using Waiting = ContinuousAnalysis_detail::InternalState::WaitingForAudio<Token>;
    using Running = ContinuousAnalysis_detail::InternalState::Analyzing<Result>;
    using Finished = ContinuousAnalysis_detail::InternalState::HasResult<Result>;
    using Internal = std::variant<ContinuousAnalysis_detail::InternalState::Idle, Waiting, Running, Finished,
                                  ContinuousAnalysis_detail::InternalState::Error>;
    using InternalPointer = std::shared_ptr<const Internal>;

    void Release(Poll&& ended)
    {
        if (m_retire)
            m_retire(std::move(ended));
    }

    // Only ever reached through the registration of the current WaitingForAudio state: leaving
    // that state withdraws it, and the recorder answers a registration once.
    void StartAnalysis(const std::shared_ptr<AudioCache>& audio, std::optional<std::string> analysisId)
    {
        Poll poll = m_analysis(audio);
        m_state.SetValue(
            std::make_shared<const Internal>(std::in_place_index<2>, Running{std::move(poll), std::move(analysisId)}));
    }

    static PublicPointer ToPublic(const InternalPointer& state)
    {
        return std::visit(
            [](const auto& s) -> PublicPointer {
                using S = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<S, Waiting>)
                    return std::make_shared<const Public>(State::WaitingForAudio{s.analysisId});
                else if constexpr (std::is_same_v<S, Running>)
                    return std::make_shared<const Public>(State::Analyzing{s.analysisId});
                else
                    return std::make_shared<const Public>(s);
            },
            *state);
    }

    static std::shared_ptr<Controller::ValueReporter<PublicPointer>>
    MakePublicReporter(Controller::Param<InternalPointer>& state)
    {
        using Reporter = Controller::ValueReporter_detail::AppliedFunctionValueReporter<
            PublicPointer (*)(const InternalPointer&), InternalPointer>;
        return std::make_shared<Reporter>(&ToPublic, &state);
    }

    RecorderAccess m_recorder;
    AnalysisFactory m_analysis;
    Retire m_retire;
    // The analysis a request replaced while it ran, polled until it ends; and the newest request
    // made since, started then.
    Poll m_superseded;
    std::optional<std::optional<std::string>> m_pending;
    Controller::Param<InternalPointer> m_state;
    std::shared_ptr<Controller::ValueReporter<PublicPointer>> m_public;
};

} // namespace Tavi::ContinuousAnalysis
