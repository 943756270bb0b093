#pragma once

#include "assistant/AnyEqualityComparable.h"
#include "assistant/ProductInterface.h"
#include "assistant/State.h"
#include "controller/ArrayRef.h"
#include "controller/KeyValueCoding.h"
#include "controller/ValueReporter.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// The assistant as a product drives it: one cycle of recording, learning from the recording and
// letting the user adjust what was learned, with snapshots of the product's settings around it.
// Operations return true when the current state accepted them (a transition was made) and false
// when they do not apply (nothing is called, changed or reported).
// Threads: everything (construction, the operations, Update, the recorder's callbacks, the state
// reporter's listeners, destruction) runs on the UI thread, never concurrently; nothing locks.
// Each transition allocates one state object. Must stay at one address: create it on the heap.
namespace Tavi {

class TaviController {
public:
    class Impl;

    explicit TaviController(ProductInterface&& product);
    ~TaviController();
    TaviController(const TaviController&) = delete;
    TaviController& operator=(const TaviController&) = delete;

    bool Open();
    bool StartWaiting();
    // Closes; learned data survives only under the product's PreserveLearnedState.
    bool Cancel();
    // Closes and always forgets the learned data.
    bool CancelAndForget();
    bool Accept();
    bool Relearn();
    bool EnterProductSpecificState(std::string id, Daraz::AnyEqualityComparable value);
    bool Back();
    // Periodic: picks up a finished learning result, restarts a recording whose recorder has gone.
    void Update();

    // Lives as long as the controller.
    Controller::ValueReporter<State>& GetStateReporter();
    // A new map on every call, pointing into this controller: "open", "startWaiting", "cancel",
    // "accept", "relearn", "enterProductSpecificState", "back" and "state".
    Controller::KeyValueCodingMap GetKeyValueCoding();

    // The current state as one msgpack record; empty when it holds product values but the product
    // gave no serialization interface. Throws what the product's serializers throw.
    std::vector<std::byte> Serialize() const;
    // Makes a saved record the current state; false, with the state unchanged, for bytes that are
    // no valid record, a product reader that refuses its bytes, or product values without a
    // serialization interface. Throws what the product's readers throw.
    bool Deserialize(array_ref<std::byte> bytes);

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace Tavi
