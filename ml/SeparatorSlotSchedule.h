#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// When the separator's model windows end, which worker slot takes each window, and the frequency
// warp that gives each slot a differently pitched view of the same window. Pure functions on the
// caller's data: no allocation, no shared state; any thread.
namespace SourceSepTFLite {

class ModelRunner;

inline constexpr std::int32_t kMaxSlots = 8;

struct SlotScheduleEntry {
    std::int32_t period = 0;   // frames between two windows of this slot
    std::int32_t phase = 0;    // position right after a realignment
    std::int32_t position = 0; // frames into the current period; 0: this slot takes the next window
};

struct SlotSchedule {
    std::array<SlotScheduleEntry, kMaxSlots> entries{};
    std::int32_t count = 0;
};

struct SlotScheduleOptions {
    bool overlapWindows = false;
    float periodFraction = 1.0f; // read only with overlapWindows
    std::int32_t workerCount = 1;
    std::int32_t maxSlotSpread = 0;
};

// Half away from zero, in single precision.
std::int32_t RoundHalfAway(float x);

// Throws std::invalid_argument for a worker count outside 1..8 or a period below 1 (or above L).
SlotSchedule BuildSlotSchedule(const SlotScheduleOptions& options, std::int32_t frames);
// count offsets from 0 to spread, a fixed irregular spacing; count outside 1..8 throws std::bad_alloc.
std::array<std::int32_t, kMaxSlots> DrawSlotOffsets(std::int32_t spread, std::int32_t count);
void RealignSlotSchedule(SlotSchedule& schedule, std::int32_t frames, std::int32_t& framesWritten);
// window: frames × frameSize floats; the frames still shared with the next window move to its front.
void AdvanceSlotSchedule(SlotSchedule& schedule, std::int32_t frames, std::int32_t& framesWritten,
                         std::span<float> window, std::size_t frameSize);
// The first slot whose position is 0; count when none.
std::int32_t DueSlot(const SlotSchedule& schedule);

float CatmullRom(float a, float b, float c, float d, float t);

// x: frames × bins × values floats; scratch at least as many. Moves content down in frequency for a
// factor above 1, up below 1, interpolating magnitudes (square roots of the stored powers).
void WarpSpectrogram(std::span<float> x, std::span<float> scratch, float factor, std::int32_t frames,
                     std::int32_t bins, std::int32_t values);
// Restores x from the scratch left by WarpSpectrogram and maps every output back.
void UnwarpSpectrogram(std::span<float> x, std::span<const std::span<float>> outputs, std::span<float> scratch,
                       float factor, std::int32_t frames, std::int32_t bins, std::int32_t values);

// The position of the runner's output named exactly `name`; the output count when none is.
std::size_t FindOutputTensorByName(const ModelRunner& runner, std::string_view name);

} // namespace SourceSepTFLite
