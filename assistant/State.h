/*
 * Wraps a variant of seven alternatives, so exactly one phase is current and its payload exists
 * only in that phase. Code asks with Is or Get and compares whole states with ==. Two states are
 * equal when they hold the same alternative and, for UserAdjustment and ProductSpecific, equal
 * payloads.
 */
#pragma once

#include "assistant/AnyEqualityComparable.h"
#include "assistant/ProductInterface.h"

#include <cstddef>
#include <string>
#include <utility>
#include <variant>

// The assistant's public state as its controller reports it. A value type; same thread rules as
// the payloads it holds.
namespace Tavi {

struct State {
    struct Closed {
        friend bool operator==(const Closed&, const Closed&) = default;
    };
    struct PreAssistant {
        friend bool operator==(const PreAssistant&, const PreAssistant&) = default;
    };
    struct WaitingForAudio {
        friend bool operator==(const WaitingForAudio&, const WaitingForAudio&) = default;
    };
    struct Listening {
        friend bool operator==(const Listening&, const Listening&) = default;
    };
    struct CreatingSuggestions {
        friend bool operator==(const CreatingSuggestions&, const CreatingSuggestions&) = default;
    };
    struct UserAdjustment {
        LearnedData learnedData;
        friend bool operator==(const UserAdjustment&, const UserAdjustment&) = default;
    };
    struct ProductSpecific {
        std::string id;
        Daraz::AnyEqualityComparable data;
        friend bool operator==(const ProductSpecific&, const ProductSpecific&) = default;
    };
    using Variant =
        std::variant<Closed, PreAssistant, WaitingForAudio, Listening, CreatingSuggestions, UserAdjustment, ProductSpecific>;

    // Starts as Closed, because a variant default-constructs its first alternative; reordering the
    // list would change that.
    State() = default;
    // Without the constraint, copying a non-const State would pick this template over the copy
    // constructor and try to build the variant from a State.
    template <class T>
    requires(!std::is_same_v<std::decay_t<T>, State>) State(T&& alternative) : value(std::forward<T>(alternative)) {}

    std::size_t index() const { return value.index(); }
    template <class T> bool Is() const { return std::holds_alternative<T>(value); }
    // Null when another alternative is held; the pointer aims into this object.
    template <class T> const T* Get() const { return std::get_if<T>(&value); }

    friend bool operator==(const State&, const State&) = default;

    Variant value;
};

} // namespace Tavi
