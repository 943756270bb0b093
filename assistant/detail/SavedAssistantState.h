#pragma once

#include "assistant/detail/TaviControllerImpl.h"

#include <cstddef>
#include <optional>
#include <vector>

// The saved form of the assistant's state: [alternative index, {member: value}], with the product's
// values as bytes made by its serialization interface. A recording or learning phase is saved as
// a plain closed assistant. Stateless; the caller's thread.
namespace Tavi::SavedAssistantState {

// Empty when the state holds product values and `product` is null. Throws what the product's
// serializers throw, and msgpack::container_size_overflow for a field of 4 GiB or more.
std::vector<std::byte> Encode(const InternalState& state, SerializationInterface* product);

// The state a record describes; nothing for bytes that are no record, a reader that refuses its
// bytes, or product values without an interface to read them. Throws what the product's readers
// throw.
std::optional<InternalState> Decode(array_ref<std::byte> bytes, SerializationInterface* product);

} // namespace Tavi::SavedAssistantState
