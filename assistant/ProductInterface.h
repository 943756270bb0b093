#pragma once

#include "XqBase/common/Enum.h"
#include "assistant/AnyEqualityComparable.h"
#include "controller/ArrayRef.h"
#include "dsp/chain/AudioCache.h"
#include "dsp/chain/AudioRecorder.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// What a product hands the assistant (how to record, how to learn from a recording, how to keep
// and restore its own settings, how to turn its values into bytes) and the payloads the assistant
// carries for it. Every member is called on the thread that drives the assistant (the UI thread),
// never concurrently.
namespace Tavi {

// Whether learned data survives closing the assistant. Any value but 0 acts as ClearLearnedState.
XQ_ENUM_CLASS(LearnedDataOnClose, std::uint32_t, PreserveLearnedState = 0, ClearLearnedState = 1);

// What the assistant learned from one recording; the product chooses the held type.
struct LearnedData {
    Daraz::AnyEqualityComparable value;

    friend bool operator==(const LearnedData&, const LearnedData&) = default;
};

// The product's record of its own settings: an owning pointer to a holder that clones itself.
// Copying clones the holder; snapshots are never compared.
class StateSnapshot {
public:
    struct Holder {
        virtual ~Holder() = default;
        virtual std::unique_ptr<Holder> Clone() const = 0;
    };
    template <class T> struct Value final : Holder {
        explicit Value(T v) : value(std::move(v)) {}
        std::unique_ptr<Holder> Clone() const override { return std::make_unique<Value>(value); }
        T value;
    };

    StateSnapshot() = default;
    explicit StateSnapshot(std::unique_ptr<Holder> holder) : m_holder(std::move(holder)) {}
    template <class T> static StateSnapshot Of(T value) { return StateSnapshot(std::make_unique<Value<T>>(std::move(value))); }
    StateSnapshot(const StateSnapshot& other) : m_holder(other.m_holder ? other.m_holder->Clone() : nullptr) {}
    StateSnapshot(StateSnapshot&&) noexcept = default;
    StateSnapshot& operator=(const StateSnapshot& other)
    {
        if (this != &other)
            m_holder = other.m_holder ? other.m_holder->Clone() : nullptr;
        return *this;
    }
    StateSnapshot& operator=(StateSnapshot&&) noexcept = default;

    const Holder* GetHolder() const { return m_holder.get(); }
    // The held value when the holder is a Value<T>; null otherwise.
    template <class T> const T* Get() const
    {
        const auto* v = dynamic_cast<const Value<T>*>(m_holder.get());
        return v ? &v->value : nullptr;
    }

private:
    std::unique_ptr<Holder> m_holder;
};

// Takes and restores snapshots of the product's settings.
class StateSnapshotInterface {
public:
    virtual ~StateSnapshotInterface() = default;
    virtual StateSnapshot TakeSnapshot() = 0;
    virtual void RestoreSnapshot(const StateSnapshot& snapshot) = 0;
};

// Turns the product's values into bytes and back for the saved assistant state. An empty optional
// from a reader means the bytes hold no valid value; a reader gets a null pointer for no bytes.
class SerializationInterface {
public:
    virtual ~SerializationInterface() = default;
    virtual std::vector<std::byte> SerializeProductSpecificData(const Daraz::AnyEqualityComparable&) { return {}; }
    virtual std::optional<Daraz::AnyEqualityComparable> DeserializeProductSpecificData(array_ref<std::byte>)
    {
        return std::nullopt;
    }
    virtual std::vector<std::byte> SerializeSnapshot(const StateSnapshot&) { return {}; }
    virtual std::optional<StateSnapshot> DeserializeSnapshot(array_ref<std::byte>) { return std::nullopt; }
    virtual std::vector<std::byte> SerializeLearnedData(const LearnedData& data) = 0;
    virtual std::optional<LearnedData> DeserializeLearnedData(array_ref<std::byte> bytes) = 0;
};

// Yields nothing while the product is still learning, then what it learned.
using LearnedDataPoll = std::function<std::optional<LearnedData>()>;

// The product's description of itself, moved into the assistant's controller; the product keeps
// nothing of it. learnFromAudio and getRecorder must be set (calling an empty one throws
// std::bad_function_call out of the assistant's operation, before anything changes).
struct ProductInterface {
    ProductInterface() = default;
    ProductInterface(ProductInterface&&) noexcept = default;
    ProductInterface& operator=(ProductInterface&&) noexcept = default;
    ProductInterface(const ProductInterface&) = delete;
    ProductInterface& operator=(const ProductInterface&) = delete;

    // Called once per cycle with the finished recording; starts learning and returns its poll.
    std::function<LearnedDataPoll(const std::shared_ptr<AudioCache>&)> learnFromAudio;
    // The recorder to record with, asked at every start of a recording.
    std::function<AudioRecorder&()> getRecorder;
    // Empty: no snapshot is ever taken or restored.
    std::unique_ptr<StateSnapshotInterface> snapshotter;
    // Opening and stepping back go to the pre-assistant step instead of recording at once.
    bool hasPreAssistant = false;
    LearnedDataOnClose learnedDataOnClose = LearnedDataOnClose::PreserveLearnedState;
    // Empty for a product that never saves or restores the assistant's state.
    std::unique_ptr<SerializationInterface> serialization;
};

} // namespace Tavi
