/*
 * Checks value behaviour of the assistant's public state and of the type-erased holders inside it.
 * States are compared pairwise for equality, and copies of the holders must own a separate value
 * instead of sharing one.
 */
#include "assistant/State.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tavi::State;

// Equality of the public state: the same alternative, and for the two with payloads, equal
// payloads by the empty / non-empty / same held type and value rule.
TEST(AssistantPayloads, PublicStatesCompareByAlternativeAndPayload)
{
    const Daraz::AnyEqualityComparable none;
    // Neighbouring entries differ in one respect each: an empty against a filled payload, the
    // integer 1 against the double 1.0, "page" against its prefix "pag", and "page" against the
    // same text with a fifth, null character.
    const std::vector<State> distinct{
        State::Closed{},
        State::PreAssistant{},
        State::WaitingForAudio{},
        State::Listening{},
        State::CreatingSuggestions{},
        State::UserAdjustment{Tavi::LearnedData{}},
        State::UserAdjustment{Tavi::LearnedData{1}},
        State::UserAdjustment{Tavi::LearnedData{2}},
        State::UserAdjustment{Tavi::LearnedData{1.0}},
        State::ProductSpecific{"page", none},
        State::ProductSpecific{"pag", none},
        State::ProductSpecific{"page", std::string("x")},
        State::ProductSpecific{std::string("page\0", 5), none},
    };
    // Runs all 13 by 13 pairs, so each comparison is made in both directions and each state is
    // also compared with itself.
    for (std::size_t i = 0; i < distinct.size(); ++i)
        for (std::size_t j = 0; j < distinct.size(); ++j)
            EXPECT_EQ(distinct[i] == distinct[j], i == j) << i << " " << j;
    // Built separately, so equality here has to come from the contents and not from comparing an
    // object with itself.
    EXPECT_EQ(State(State::UserAdjustment{Tavi::LearnedData{}}), State(State::UserAdjustment{Tavi::LearnedData{}}));
    EXPECT_EQ(State(State::ProductSpecific{"page", std::string("x")}),
              State(State::ProductSpecific{"page", std::string("x")}));
}

// A holder that counts its clones.
struct Counted {
    static inline int clones = 0;
    Counted() = default;
    // Copy construction is what counts as a clone; moves and assignments leave the counter alone.
    Counted(const Counted&) { ++clones; }
    Counted(Counted&&) noexcept = default;
    Counted& operator=(const Counted&) = default;
    Counted& operator=(Counted&&) noexcept = default;
    int value = 3;
};

TEST(AssistantPayloads, CopiesCloneTheHeldValue)
{
    const Tavi::StateSnapshot empty;
    EXPECT_EQ(Tavi::StateSnapshot(empty).GetHolder(), nullptr);
    const Tavi::StateSnapshot full = Tavi::StateSnapshot::Of(Counted{});
    // Reset after the snapshot is built, so whatever Of() did to store the value is not counted.
    Counted::clones = 0;
    const Tavi::StateSnapshot copy = full;
    EXPECT_EQ(Counted::clones, 1);
    ASSERT_NE(copy.Get<Counted>(), nullptr);
    EXPECT_NE(copy.Get<Counted>(), full.Get<Counted>());
    // Asking for a type other than the held one gives null, not a conversion.
    EXPECT_EQ(copy.Get<int>(), nullptr);

    const Daraz::AnyEqualityComparable text(std::string("abc"));
    Daraz::AnyEqualityComparable other = text;
    EXPECT_EQ(other, text);
    EXPECT_NE(other.Get<std::string>(), text.Get<std::string>());
    // Assigning to the copy must leave the original at "abc".
    other = Daraz::AnyEqualityComparable(std::string("abd"));
    EXPECT_NE(other, text);
    EXPECT_NE(Daraz::AnyEqualityComparable(), text);
}

} // namespace
