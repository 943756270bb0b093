/*
 * Plans which worker takes the next window of spectrogram frames, and warps the bin axis before
 * the model and back after it. BuildSlotSchedule gives each worker a position within a common
 * period, RealignSlotSchedule brings the first one to its turn, and AdvanceSlotSchedule moves on
 * to the next turn while shifting the window by as many frames. DueSlot reports the worker whose
 * position is 0. The scratch buffer that WarpSpectrogram fills must stay untouched until
 * UnwarpSpectrogram, which restores the input from it.
 */
#include "ml/SeparatorSlotSchedule.h"

#include "ml/SeparationModelRunner.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <random>
#include <stdexcept>

namespace SourceSepTFLite {

// The cast cuts toward zero, so the half is added with the sign of x: 2.5 gives 3 and -2.5 gives
// -3.
std::int32_t RoundHalfAway(float x)
{
    return static_cast<std::int32_t>(x >= 0.0f ? x + 0.5f : x - 0.5f);
}

SlotSchedule BuildSlotSchedule(const SlotScheduleOptions& options, std::int32_t frames)
{
    if (options.workerCount < 1 || options.workerCount > kMaxSlots)
        throw std::invalid_argument("the separator runs 1 to 8 workers");
    std::int32_t period = frames;
    if (options.overlapWindows) {
        const float product = static_cast<float>(frames) * options.periodFraction;
        // Written as negations so that NaN is refused as well. The bounds are those that round to
        // a period of 1 and of `frames`.
        if (!(product >= 0.5f) || !(product < static_cast<float>(frames) + 0.5f))
            throw std::invalid_argument("overlapping windows need a period of 1 to the window length");
        period = RoundHalfAway(product);
    }
    if (period < 1)
        throw std::invalid_argument("the separator's window period must be at least 1");
    // Sets the wait before the first window: 64 frames with period 48 give 32, so 16 frames remain
    // to the first turn. Without overlap it is 0 and the wait is a whole window.
    const std::int32_t base = (2 * period - frames) % period;
    SlotSchedule schedule;
    const std::int32_t g = options.workerCount;
    if (g == 1) {
        schedule.entries[0] = {period, base, base};
        schedule.count = 1;
        return schedule;
    }
    // The spread of evenly spaced workers, used as the upper limit: 4 workers in a period of 48
    // give 36, as in 0, 12, 24, 36. A larger spread would bring the last worker close to the first
    // one's next turn.
    const std::int32_t d = ((g - 1) * period) / g;
    const std::array<std::int32_t, kMaxSlots> offsets = DrawSlotOffsets(std::min(options.maxSlotSpread, d), g);
    for (std::int32_t k = 0; k < g; ++k) {
        const std::int32_t p = (base + offsets[static_cast<std::size_t>(k)]) % period;
        schedule.entries[static_cast<std::size_t>(k)] = {period, p, p};
    }
    schedule.count = g;
    return schedule;
}

std::array<std::int32_t, kMaxSlots> DrawSlotOffsets(std::int32_t spread, std::int32_t count)
{
    if (count < 1 || count > kMaxSlots)
        throw std::bad_alloc();
    std::array<std::int32_t, kMaxSlots> offsets{};
    if (count == 1)
        return offsets;
    // The fixed seed makes the offsets repeatable for the same spread and count.
    std::mt19937 generator(888u);
    std::array<float, kMaxSlots> sums{};
    for (std::int32_t k = 1; k < count; ++k) {
        // A float holds the 24 bits kept here exactly, so c stays below 1. Each step is then about
        // 4.1 to 5, which makes the gaps nearly even but not equal.
        const float c = static_cast<float>(generator() >> 8) * 0x1p-24f;
        const float u = 0.9f * c + 0.1f;
        sums[static_cast<std::size_t>(k)] = sums[static_cast<std::size_t>(k - 1)] + (u + 4.0f);
    }
    // Dividing by the last sum puts the first offset at 0 and the last at `spread`. A single
    // worker has returned above, where this sum would be 0.
    const float last = sums[static_cast<std::size_t>(count - 1)];
    for (std::int32_t k = 0; k < count; ++k)
        offsets[static_cast<std::size_t>(k)] =
            RoundHalfAway(sums[static_cast<std::size_t>(k)] / last * static_cast<float>(spread));
    return offsets;
}

namespace {

// The entry with the smallest period − position, earliest on a tie.
std::int32_t NextDue(const SlotSchedule& schedule, std::int32_t& diff)
{
    std::int32_t best = 0;
    // A position of 0 is a turn already reached, so that entry waits a whole period. Positions 0,
    // 12, 24 and 36 in a period of 48 give a diff of 12. Needs at least one entry.
    diff = schedule.entries[0].period - schedule.entries[0].position;
    for (std::int32_t k = 1; k < schedule.count; ++k) {
        const SlotScheduleEntry& e = schedule.entries[static_cast<std::size_t>(k)];
        if (e.period - e.position < diff) {
            diff = e.period - e.position;
            best = k;
        }
    }
    return best;
}

// With the diff from NextDue, the entry that is due lands exactly on 0.
void Step(SlotSchedule& schedule, std::int32_t diff)
{
    for (std::int32_t k = 0; k < schedule.count; ++k) {
        SlotScheduleEntry& e = schedule.entries[static_cast<std::size_t>(k)];
        e.position = (e.position + diff) % e.period;
    }
}

} // namespace

void RealignSlotSchedule(SlotSchedule& schedule, std::int32_t frames, std::int32_t& framesWritten)
{
    if (schedule.count < 1)
        return;
    for (std::int32_t k = 0; k < schedule.count; ++k)
        schedule.entries[static_cast<std::size_t>(k)].position = schedule.entries[static_cast<std::size_t>(k)].phase;
    std::int32_t diff = 0;
    NextDue(schedule, diff);
    // Counts the frames before the first turn as already written, so the window is full just when
    // that turn comes: 64 frames and a diff of 16 start at 48.
    framesWritten = frames - diff;
    Step(schedule, diff);
}

void AdvanceSlotSchedule(SlotSchedule& schedule, std::int32_t frames, std::int32_t& framesWritten,
                         std::span<float> window, std::size_t frameSize)
{
    if (schedule.count < 1)
        return;
    std::int32_t diff = 0;
    NextDue(schedule, diff);
    framesWritten -= diff;
    // Drops the oldest `diff` frames and moves the rest to the front: of 64 frames and a diff of
    // 48, the last 16 stay. The ranges may overlap, hence memmove. A window that is too small is
    // not moved, yet the schedule still advances.
    if (diff < frames) {
        const std::size_t keep = static_cast<std::size_t>(frames - diff) * frameSize;
        const std::size_t from = static_cast<std::size_t>(diff) * frameSize;
        if (from + keep <= window.size())
            std::memmove(window.data(), window.data() + from, keep * sizeof(float));
    }
    Step(schedule, diff);
}

std::int32_t DueSlot(const SlotSchedule& schedule)
{
    for (std::int32_t k = 0; k < schedule.count; ++k)
        if (schedule.entries[static_cast<std::size_t>(k)].position == 0)
            return k;
    // No worker is due; the count is no valid index.
    return schedule.count;
}

// A cubic between b at t = 0 and c at t = 1, with a and d shaping the slopes. It can leave the
// range of its inputs: 1, 0, 0, 1 at t = 0.5 gives -0.125.
float CatmullRom(float a, float b, float c, float d, float t)
{
    float inner = (3.0f * (b - c) + d - a) * t + (2.0f * a - 5.0f * b + 4.0f * c - d);
    inner = inner * t + (c - a);
    return inner * 0.5f * t + b;
}

namespace {

// Destination bin j of one frame from source position position(j).
template <class Position>
void ResampleFrame(const float* source, float* destination, std::int32_t bins, std::int32_t values,
                   Position&& position)
{
    for (std::int32_t j = 0; j < bins; ++j) {
        float p = position(j);
        if (!std::isfinite(p))
            p = 0.0f;
        // A position past the end reads the last bin: with 100 bins, 105.3 gives e = 99 and t = 1.
        // Without the cap on t the cubic would extrapolate.
        const std::int32_t e = std::min(static_cast<std::int32_t>(std::floor(p)), bins - 1);
        const float t = std::min(p - static_cast<float>(e), 1.0f);
        const std::int32_t i0 = std::max(e - 1, 0);
        const std::int32_t i2 = std::min(e + 1, bins - 1);
        const std::int32_t i3 = std::min(e + 2, bins - 1);
        for (std::int32_t k = 0; k < values; ++k) {
            const float v = CatmullRom(source[i0 * values + k], source[e * values + k], source[i2 * values + k],
                                       source[i3 * values + k], t);
            // Squaring undoes the root the callers took. An undershoot below zero would turn
            // positive by it, so it becomes 0, as does NaN.
            destination[j * values + k] = v >= 0.0f ? v * v : 0.0f;
        }
    }
}

} // namespace

void WarpSpectrogram(std::span<float> x, std::span<float> scratch, float factor, std::int32_t frames,
                     std::int32_t bins, std::int32_t values)
{
    const std::size_t frameSize = static_cast<std::size_t>(bins) * static_cast<std::size_t>(values);
    const std::size_t total = static_cast<std::size_t>(frames) * frameSize;
    if (bins < 1 || x.size() < total || scratch.size() < total)
        return;
    for (std::size_t i = 0; i < total; ++i)
        scratch[i] = std::sqrt(x[i]);
    // Bin j reads from (c * j + 1) * j, which stretches more toward the top: 8 bins and factor 3
    // give c = 0.25, so bin 2 reads position 3.
    const float c = (factor - 1.0f) / static_cast<float>(bins);
    for (std::int32_t f = 0; f < frames; ++f) {
        const std::size_t at = static_cast<std::size_t>(f) * frameSize;
        ResampleFrame(scratch.data() + at, x.data() + at, bins, values, [c](std::int32_t j) {
            const auto fj = static_cast<float>(j);
            return (c * fj + 1.0f) * fj;
        });
    }
}

void UnwarpSpectrogram(std::span<float> x, std::span<const std::span<float>> outputs, std::span<float> scratch,
                       float factor, std::int32_t frames, std::int32_t bins, std::int32_t values)
{
    const std::size_t frameSize = static_cast<std::size_t>(bins) * static_cast<std::size_t>(values);
    const std::size_t total = static_cast<std::size_t>(frames) * frameSize;
    if (bins < 1 || x.size() < total || scratch.size() < total)
        return;
    // Must come first: scratch still holds the roots of the unwarped input, and the loop below
    // reuses it for the outputs.
    for (std::size_t i = 0; i < total; ++i)
        x[i] = scratch[i] * scratch[i];
    const float c = (factor - 1.0f) / static_cast<float>(bins);
    const float c4 = 4.0f * c;
    // Solves (c * p + 1) * p = j for p. With c = 0.25, bin 3 gives (sqrt(4) - 1) * 2 = 2, the
    // reverse of the example in WarpSpectrogram.
    const float half = 0.5f / c;
    for (const std::span<float> y : outputs) {
        if (y.size() < total)
            continue;
        for (std::size_t i = 0; i < total; ++i)
            scratch[i] = std::sqrt(y[i]);
        for (std::int32_t f = 0; f < frames; ++f) {
            const std::size_t at = static_cast<std::size_t>(f) * frameSize;
            ResampleFrame(scratch.data() + at, y.data() + at, bins, values, [c4, half](std::int32_t j) {
                return (std::sqrt(c4 * static_cast<float>(j) + 1.0f) - 1.0f) * half;
            });
        }
    }
}

std::size_t FindOutputTensorByName(const ModelRunner& runner, std::string_view name)
{
    const std::size_t count = runner.OutputCount();
    for (std::size_t i = 0; i < count; ++i)
        if (runner.OutputName(i) == name)
            return i;
    // The output count stands for "not found", so callers compare with it before using the index.
    return count;
}

} // namespace SourceSepTFLite
