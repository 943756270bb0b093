/*
 * Passes each operation on to Impl, which holds the state machine, and offers the same operations
 * as key-value slots. A slot calls the public method and drops its bool, so a caller going through
 * the map learns of a transition only from "state". Saving and restoring go through
 * SavedAssistantState with the product's serialization interface.
 */
#include "assistant/TaviController.h"

#include "assistant/detail/SavedAssistantState.h"
#include "assistant/detail/TaviControllerImpl.h"

#include <utility>

namespace Tavi {

TaviController::TaviController(ProductInterface&& product) : m_impl(std::make_unique<Impl>(std::move(product)))
{
    // Each slot keeps only this controller's address, which never changes.
    m_impl->open = [this] { (void)Open(); };
    m_impl->startWaiting = [this] { (void)StartWaiting(); };
    m_impl->cancel = [this] { (void)Cancel(); };
    m_impl->accept = [this] { (void)Accept(); };
    m_impl->relearn = [this] { (void)Relearn(); };
    m_impl->enterProductSpecificState = [this](std::string id, Daraz::AnyEqualityComparable value) {
        (void)EnterProductSpecificState(std::move(id), std::move(value));
    };
    m_impl->back = [this] { (void)Back(); };
}

// Defaulted here, where Impl is a complete type, because unique_ptr must see the definition to
// delete it.
TaviController::~TaviController() = default;

bool TaviController::Open()
{
    return m_impl->Open();
}

bool TaviController::StartWaiting()
{
    return m_impl->StartWaiting();
}

bool TaviController::Cancel()
{
    // No override is given, so the product's learnedDataOnClose decides.
    return m_impl->Cancel(std::nullopt);
}

bool TaviController::CancelAndForget()
{
    // The explicit value takes the place of the product's own setting for this one close.
    return m_impl->Cancel(LearnedDataOnClose::ClearLearnedState);
}

bool TaviController::Accept()
{
    return m_impl->Accept();
}

bool TaviController::Relearn()
{
    return m_impl->Relearn();
}

bool TaviController::EnterProductSpecificState(std::string id, Daraz::AnyEqualityComparable value)
{
    return m_impl->EnterProductSpecificState(std::move(id), std::move(value));
}

bool TaviController::Back()
{
    return m_impl->Back();
}

void TaviController::Update()
{
    m_impl->Update();
}

Controller::ValueReporter<State>& TaviController::GetStateReporter()
{
    return m_impl->GetStateReporter();
}

Controller::KeyValueCodingMap TaviController::GetKeyValueCoding()
{
    // The entries are raw pointers to members of Impl, so a map must not be used after the
    // controller is gone.
    Controller::KeyValueCodingMap map;
    map.emplace("open", &m_impl->open);
    map.emplace("startWaiting", &m_impl->startWaiting);
    map.emplace("cancel", &m_impl->cancel);
    map.emplace("accept", &m_impl->accept);
    map.emplace("relearn", &m_impl->relearn);
    map.emplace("enterProductSpecificState", &m_impl->enterProductSpecificState);
    map.emplace("back", &m_impl->back);
    map.emplace("state", static_cast<Controller::KVCObject*>(&m_impl->GetStateReporter()));
    return map;
}

std::vector<std::byte> TaviController::Serialize() const
{
    return SavedAssistantState::Encode(*m_impl->GetState(), m_impl->GetProduct().serialization.get());
}

bool TaviController::Deserialize(array_ref<std::byte> bytes)
{
    // Decoding builds a complete state before SetState runs, so a refusal or an exception from a
    // product reader leaves the current state as it was.
    std::optional<InternalState> state = SavedAssistantState::Decode(bytes, m_impl->GetProduct().serialization.get());
    if (!state)
        return false;
    m_impl->SetState(std::move(*state));
    return true;
}

} // namespace Tavi
