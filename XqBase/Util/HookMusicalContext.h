#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The transport record that the hook passes with every processing call: 136 bytes, little-endian,
// each value with its own presence word (non-zero: present).
struct HookMusicalContext {
    double tempo = 0;               // beats per minute
    std::int32_t playbackState = 0; // DSP::PlaybackState
    std::int32_t timeSigNumerator = 0;
    std::int32_t timeSigDenominator = 0;
    std::int32_t reserved20 = 0;
    double samplePosition = 0;
    std::int32_t samplePositionValid = 0;
    std::int32_t reserved36 = 0;
    std::int64_t currentBeat = 0;
    std::int32_t currentBeatValid = 0;
    std::int32_t reserved52 = 0;
    double musicalPosition = 0;  // quarter notes
    double barStartPosition = 0; // quarter notes
    double samplesToNextBeat = 0;
    std::int64_t measureDownBeat = 0;
    std::int32_t musicalPositionValid = 0;
    std::int32_t barStartPositionValid = 0;
    std::int32_t samplesToNextBeatValid = 0;
    std::int32_t measureDownBeatValid = 0;
    std::int32_t loopActive = 0;
    std::int32_t loopActiveValid = 0;
    double loopStart = 0;
    double loopEnd = 0;
    std::int32_t loopStartValid = 0;
    std::int32_t loopEndValid = 0;

    static constexpr std::size_t kSize = 136;

    // The record from its bytes; empty unless exactly kSize bytes are given.
    static std::optional<HookMusicalContext> FromBytes(std::span<const std::uint8_t> bytes);
};

static_assert(sizeof(HookMusicalContext) == HookMusicalContext::kSize);
static_assert(offsetof(HookMusicalContext, playbackState) == 8);
static_assert(offsetof(HookMusicalContext, timeSigNumerator) == 12);
static_assert(offsetof(HookMusicalContext, timeSigDenominator) == 16);
static_assert(offsetof(HookMusicalContext, samplePosition) == 24);
static_assert(offsetof(HookMusicalContext, samplePositionValid) == 32);
static_assert(offsetof(HookMusicalContext, currentBeat) == 40);
static_assert(offsetof(HookMusicalContext, currentBeatValid) == 48);
static_assert(offsetof(HookMusicalContext, musicalPosition) == 56);
static_assert(offsetof(HookMusicalContext, barStartPosition) == 64);
static_assert(offsetof(HookMusicalContext, samplesToNextBeat) == 72);
static_assert(offsetof(HookMusicalContext, measureDownBeat) == 80);
static_assert(offsetof(HookMusicalContext, musicalPositionValid) == 88);
static_assert(offsetof(HookMusicalContext, barStartPositionValid) == 92);
static_assert(offsetof(HookMusicalContext, samplesToNextBeatValid) == 96);
static_assert(offsetof(HookMusicalContext, measureDownBeatValid) == 100);
static_assert(offsetof(HookMusicalContext, loopActive) == 104);
static_assert(offsetof(HookMusicalContext, loopActiveValid) == 108);
static_assert(offsetof(HookMusicalContext, loopStart) == 112);
static_assert(offsetof(HookMusicalContext, loopEnd) == 120);
static_assert(offsetof(HookMusicalContext, loopStartValid) == 128);
static_assert(offsetof(HookMusicalContext, loopEndValid) == 132);
