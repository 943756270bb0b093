#pragma once

#include "assistant/TaviController.h"
#include "controller/Param.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

// The assistant's state machine behind TaviController. Threads: as TaviController (UI thread).
namespace Tavi {

namespace Internal {

using Token = AudioRecorder::RequestToken;
using Snapshot = std::optional<StateSnapshot>;

struct Closed {
    std::optional<LearnedData> learnedData;
    bool closedFromUserAdjustment = false;
};
struct PreAssistant {
    std::optional<LearnedData> learnedData;
    Snapshot snapshot;
};
struct WaitingForAudio {
    Token recording;
    Snapshot snapshot;
};
struct Listening {
    Token recording;
    Snapshot snapshot;
};
struct CreatingSuggestions {
    LearnedDataPoll poll;
    Snapshot snapshot;
};
struct UserAdjustment {
    LearnedData learnedData;
    Snapshot snapshot;
};
struct ProductSpecific {
    std::string id;
    Daraz::AnyEqualityComparable data;
    std::optional<LearnedData> learnedData;
    Snapshot snapshot;
};

} // namespace Internal

// In the order of the public State's alternatives.
using InternalState = std::variant<Internal::Closed, Internal::PreAssistant, Internal::WaitingForAudio, Internal::Listening,
                                   Internal::CreatingSuggestions, Internal::UserAdjustment, Internal::ProductSpecific>;

class TaviController::Impl {
public:
    explicit Impl(ProductInterface&& product);
    ~Impl();

    bool Open();
    bool StartWaiting();
    // No policy: the product's learnedDataOnClose applies.
    bool Cancel(std::optional<LearnedDataOnClose> policy);
    bool Accept();
    bool Relearn();
    bool EnterProductSpecificState(std::string id, Daraz::AnyEqualityComparable data);
    bool Back();
    void Update();

    Controller::ValueReporter<State>& GetStateReporter() { return *m_reporter; }
    std::shared_ptr<InternalState> GetState() const { return m_state.GetValue(); }
    // Makes `state` current without any entry action (the saved state's restore).
    void SetState(InternalState state);
    const ProductInterface& GetProduct() const { return m_product; }

    static State ToPublic(const std::shared_ptr<InternalState>& state);

private:
    Internal::WaitingForAudio StartRecording(Internal::Snapshot&& snapshot);
    void Restore(const Internal::Snapshot& snapshot);
    void Publish(InternalState next);
    bool Preserves(std::optional<LearnedDataOnClose> policy) const;
    void OnCaptureStarted();
    void OnCaptureComplete(const std::shared_ptr<AudioCache>& recording);

    // Declared in this order so that destruction drops the action slots, then the reporter, then
    // the current state (withdrawing a pending request, dropping a poll) before the product.
    ProductInterface m_product;
    Controller::Param<std::shared_ptr<InternalState>> m_state;
    std::unique_ptr<Controller::ValueReporter<State>> m_reporter;

public:
    // Filled by TaviController with calls of its own operations; the key-value map points at them.
    std::function<void()> relearn;
    std::function<void()> open;
    std::function<void()> startWaiting;
    std::function<void()> cancel;
    std::function<void()> accept;
    std::function<void(std::string, Daraz::AnyEqualityComparable)> enterProductSpecificState;
    std::function<void()> back;
};

} // namespace Tavi
