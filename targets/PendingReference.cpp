/*
 * Keeps one record that waits to be stored, with its name, and hands it to the collection on
 * request. Saving clears the holder only after the collection has accepted the record. The pane
 * variants wrap Save and Clear and, for captured audio, pass the outcome on through an action in
 * the value tree.
 */
#include "targets/PendingReference.h"

#include "controller/ParamMemoryStorage.h"

#include <fmt/format.h>

#include <functional>

namespace Plumbline {

namespace {

// A missing tree, a value of another type or an empty function makes this a quiet no-op.
void InvokeCaptureAction(const Controller::KeyValueCoding* valueTree, std::string_view action)
{
    if (!valueTree) {
        return;
    }
    const Controller::KVCAny value = valueTree->LookupKeyPath(fmt::format("capture.{}", action));
    if (auto* function = value.GetAs<std::function<void()>>(); function && *function) {
        (*function)();
    }
}

} // namespace

PendingReferenceHolder::PendingReferenceHolder()
    : m_pending(std::make_shared<Controller::Param<PendingReference>>(
          Controller::MakeParamMemoryStorage(PendingReference{}))),
      m_name(std::make_shared<Controller::Param<std::string>>(
          Controller::MakeParamMemoryStorage(std::string(DefaultName))))
{
}

void PendingReferenceHolder::Set(PendingReference value)
{
    m_pending->SetValue(value);
    m_name->SetValue(std::string(DefaultName));
}

void PendingReferenceHolder::Clear()
{
    Set(PendingReference{});
}

std::optional<XqCore::expected<std::string, Util::FileError>>
PendingReferenceHolder::Save(Referencing::ReferenceCollection& collection)
{
    // A copy, so the record does not hang on the param that Clear overwrites below.
    const PendingReference pending = m_pending->GetValue();
    const Referencing::SharedReferenceData& record = pending.GetRecord();
    if (!record) {
        return std::nullopt;
    }
    auto stored = collection.AddReportingError(m_name->GetValue(), record);
    if (stored) {
        Clear();
    }
    return stored;
}

std::optional<XqCore::expected<std::string, Util::FileError>>
PendingReferenceHolder::SaveFromPane(Referencing::ReferenceCollection& collection,
                                     const Controller::KeyValueCoding* valueTree)
{
    // Asked before Save, which on success clears the value being asked about.
    const bool captured = std::holds_alternative<PendingReference::CapturedAudio>(m_pending->GetValue());
    auto stored = Save(collection);
    // Both levels are tested: a record was waiting, and storing it succeeded.
    if (captured && stored && *stored) {
        InvokeCaptureAction(valueTree, "save");
    }
    return stored;
}

void PendingReferenceHolder::CancelFromPane(const Controller::KeyValueCoding* valueTree)
{
    const bool captured = std::holds_alternative<PendingReference::CapturedAudio>(m_pending->GetValue());
    Clear();
    if (captured) {
        InvokeCaptureAction(valueTree, "cancel");
    }
}

} // namespace Plumbline
