/*
 * Moves the assistant from closed, through recording and learning, to the user's adjustments and
 * back to closed. An operation reads the current state, does nothing where that state does not
 * allow it, and otherwise moves the snapshot and any learned data worth keeping into a successor
 * for Publish. The recorder's two callbacks lead from WaitingForAudio to Listening and on to
 * CreatingSuggestions; from there Update must be called until the poll yields a result. The
 * snapshot taken in Open travels along, so Cancel and Back can restore it.
 */
#include "assistant/detail/TaviControllerImpl.h"

#include "controller/AppliedFunctionValueReporter.h"
#include "controller/ParamMemoryStorage.h"

#include <utility>

namespace Tavi {

using namespace Internal;

namespace {

// Null when another alternative is held. The pointer leads into the shared object, so the caller's
// shared_ptr must outlive it, and moving from it empties the current state itself.
template <class T> T* As(const std::shared_ptr<InternalState>& state)
{
    return std::get_if<T>(state.get());
}

} // namespace

TaviController::Impl::Impl(ProductInterface&& product)
    : m_product(std::move(product)),
      m_state(Controller::MakeParamMemoryStorage(std::make_shared<InternalState>(Closed{}))),
      m_reporter(std::make_unique<Controller::ValueReporter_detail::AppliedFunctionValueReporter<
                     State (*)(const std::shared_ptr<InternalState>&), std::shared_ptr<InternalState>>>(&ToPublic,
                                                                                                         &m_state))
{
}

TaviController::Impl::~Impl() = default;

// The two alternatives with a public payload are picked by type, the rest by variant index, so
// reordering InternalState without changing these numbers would report the wrong state. Index 3
// gives Listening; index 0 falls to the default.
State TaviController::Impl::ToPublic(const std::shared_ptr<InternalState>& state)
{
    if (const auto* s = std::get_if<UserAdjustment>(state.get()))
        return State::UserAdjustment{s->learnedData};
    if (const auto* s = std::get_if<ProductSpecific>(state.get()))
        return State::ProductSpecific{s->id, s->data};
    switch (state->index()) {
    case 1:
        return State::PreAssistant{};
    case 2:
        return State::WaitingForAudio{};
    case 3:
        return State::Listening{};
    case 4:
        return State::CreatingSuggestions{};
    default:
        return State::Closed{};
    }
}

void TaviController::Impl::Publish(InternalState next)
{
    // The old state goes only after the set, so a token it still holds is withdrawn once its
    // successor is current.
    const std::shared_ptr<InternalState> previous = m_state.GetValue();
    m_state.SetValue(std::make_shared<InternalState>(std::move(next)));
}

void TaviController::Impl::SetState(InternalState state)
{
    Publish(std::move(state));
}

// The snapshot comes by rvalue reference and is moved only in the return, after the request has
// succeeded. Taken by value, it would already be gone from the caller's state if getRecorder or
// RequestRecording threw.
WaitingForAudio TaviController::Impl::StartRecording(Snapshot&& snapshot)
{
    // The request comes first: if the product's function is missing nothing has moved yet.
    AudioRecorder& recorder = m_product.getRecorder();
    Token token = recorder.RequestRecording([this] { OnCaptureStarted(); },
                                            [this](const std::shared_ptr<AudioCache>& recording) {
                                                OnCaptureComplete(recording);
                                            });
    return WaitingForAudio{std::move(token), std::move(snapshot)};
}

void TaviController::Impl::Restore(const Snapshot& snapshot)
{
    if (snapshot && m_product.snapshotter)
        m_product.snapshotter->RestoreSnapshot(*snapshot);
}

bool TaviController::Impl::Preserves(std::optional<LearnedDataOnClose> policy) const
{
    const LearnedDataOnClose inForce = policy ? *policy : m_product.learnedDataOnClose;
    return inForce._to_integral() == LearnedDataOnClose::PreserveLearnedState;
}

bool TaviController::Impl::Open()
{
    const auto state = m_state.GetValue();
    auto* closed = As<Closed>(state);
    if (!closed)
        return false;
    Snapshot snapshot;
    if (m_product.snapshotter)
        snapshot = m_product.snapshotter->TakeSnapshot();
    // Learned data leads straight back to adjustment only if the assistant was closed from there.
    // Data kept from PreAssistant or ProductSpecific has the flag false: it goes to PreAssistant,
    // or is dropped for a new recording when the product has no such state.
    if (closed->learnedData && closed->closedFromUserAdjustment)
        Publish(UserAdjustment{std::move(*closed->learnedData), std::move(snapshot)});
    else if (m_product.hasPreAssistant)
        Publish(PreAssistant{std::move(closed->learnedData), std::move(snapshot)});
    else
        Publish(StartRecording(std::move(snapshot)));
    return true;
}

bool TaviController::Impl::StartWaiting()
{
    const auto state = m_state.GetValue();
    auto* pre = As<PreAssistant>(state);
    if (!pre)
        return false;
    if (pre->learnedData)
        Publish(UserAdjustment{std::move(*pre->learnedData), std::move(pre->snapshot)});
    else
        Publish(StartRecording(std::move(pre->snapshot)));
    return true;
}

bool TaviController::Impl::Cancel(std::optional<LearnedDataOnClose> policy)
{
    const bool preserve = Preserves(policy);
    const auto state = m_state.GetValue();
    if (As<Closed>(state))
        return false;
    // The visitor is compiled for Closed too, which has no snapshot, hence the compile-time test;
    // at run time Closed has already returned. Restoring comes first, so the product is back in
    // place by the time Closed is published.
    std::visit([this](const auto& s) {
        if constexpr (requires { s.snapshot; })
            Restore(s.snapshot);
    }, *state);
    Closed next;
    if (auto* s = As<PreAssistant>(state); s && preserve)
        next.learnedData = std::move(s->learnedData);
    if (auto* s = As<UserAdjustment>(state)) {
        if (preserve)
            next.learnedData = std::move(s->learnedData);
        // Set even when the data is dropped. Open asks for both the flag and the data, so the flag
        // alone changes nothing there.
        next.closedFromUserAdjustment = true;
    }
    if (auto* s = As<ProductSpecific>(state); s && preserve)
        next.learnedData = std::move(s->learnedData);
    Publish(std::move(next));
    return true;
}

// Unlike Cancel, this restores no snapshot, so what changed while the assistant was open stays;
// the snapshot goes with the old state.
bool TaviController::Impl::Accept()
{
    const bool preserve = Preserves(std::nullopt);
    const auto state = m_state.GetValue();
    Closed next;
    if (auto* adjusting = As<UserAdjustment>(state)) {
        if (preserve)
            next.learnedData = std::move(adjusting->learnedData);
        next.closedFromUserAdjustment = true;
    } else if (auto* specific = As<ProductSpecific>(state)) {
        if (preserve)
            next.learnedData = std::move(specific->learnedData);
    } else {
        return false;
    }
    Publish(std::move(next));
    return true;
}

bool TaviController::Impl::Relearn()
{
    const auto state = m_state.GetValue();
    auto* adjusting = As<UserAdjustment>(state);
    if (!adjusting)
        return false;
    Publish(StartRecording(std::move(adjusting->snapshot)));
    return true;
}

bool TaviController::Impl::EnterProductSpecificState(std::string id, Daraz::AnyEqualityComparable data)
{
    const auto state = m_state.GetValue();
    if (auto* pre = As<PreAssistant>(state)) {
        Publish(ProductSpecific{std::move(id), std::move(data), std::move(pre->learnedData), std::move(pre->snapshot)});
        return true;
    }
    if (auto* specific = As<ProductSpecific>(state)) {
        Publish(ProductSpecific{std::move(id), std::move(data), std::move(specific->learnedData),
                                std::move(specific->snapshot)});
        return true;
    }
    return false;
}

bool TaviController::Impl::Back()
{
    const auto state = m_state.GetValue();
    if (As<Closed>(state) || As<PreAssistant>(state))
        return false;
    Snapshot* snapshot = std::visit([](auto& s) -> Snapshot* {
        if constexpr (requires { s.snapshot; })
            return &s.snapshot;
        else
            return nullptr;
    }, *state);
    // Closed was turned away above and the other alternatives all have a snapshot, so the pointer
    // is not null. Restore only reads it, leaving it to be moved on.
    Restore(*snapshot);
    if (!m_product.hasPreAssistant) {
        Publish(StartRecording(std::move(*snapshot)));
        return true;
    }
    std::optional<LearnedData> learned;
    if (auto* adjusting = As<UserAdjustment>(state))
        learned = std::move(adjusting->learnedData);
    else if (auto* specific = As<ProductSpecific>(state))
        learned = std::move(specific->learnedData);
    Publish(PreAssistant{std::move(learned), std::move(*snapshot)});
    return true;
}

void TaviController::Impl::Update()
{
    const auto state = m_state.GetValue();
    if (auto* creating = As<CreatingSuggestions>(state)) {
        if (std::optional<LearnedData> learned = creating->poll())
            Publish(UserAdjustment{std::move(*learned), std::move(creating->snapshot)});
        return;
    }
    // A recorder that is gone will not finish the request, so a new one is made on whichever
    // recorder getRecorder returns now. Listening also falls back to WaitingForAudio and starts
    // its capture afresh.
    if (auto* waiting = As<WaitingForAudio>(state); waiting && !waiting->recording.IsRecorderAlive()) {
        Publish(StartRecording(std::move(waiting->snapshot)));
        return;
    }
    if (auto* listening = As<Listening>(state); listening && !listening->recording.IsRecorderAlive())
        Publish(StartRecording(std::move(listening->snapshot)));
}

void TaviController::Impl::OnCaptureStarted()
{
    const auto state = m_state.GetValue();
    // The token moves along because the same request still has to deliver its completion; left
    // behind, it would withdraw the request together with the old state.
    if (auto* waiting = As<WaitingForAudio>(state))
        Publish(Listening{std::move(waiting->recording), std::move(waiting->snapshot)});
}

void TaviController::Impl::OnCaptureComplete(const std::shared_ptr<AudioCache>& recording)
{
    const auto state = m_state.GetValue();
    auto* listening = As<Listening>(state);
    if (!listening)
        return;
    // Learning starts before the snapshot is moved, so if it throws the state is still Listening
    // with its snapshot intact.
    LearnedDataPoll poll = m_product.learnFromAudio(recording);
    Publish(CreatingSuggestions{std::move(poll), std::move(listening->snapshot)});
}

} // namespace Tavi
