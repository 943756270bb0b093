/*
 * Reads an input at fractional positions through a table of filter branches, one per fraction of a
 * frame. Setup sizes the prototype from the two rates and fills the table; Process then chooses
 * between a plain copy at step 1, direct reads well inside the input, and a per-frame choice of
 * direct or wrapped reads near its ends. Read and ReadWrapped pick the branch nearest to the
 * position and sum its products. ResampleChannels runs this over whole buffers, and ResampleBuffer
 * is its one-channel form. Without a table Process returns with the outputs unwritten.
 */
#include "dsp/filters/PolyphaseResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DSP {

namespace {

// The prototype length of Setup, or 0 when an argument is unusable.
std::uint64_t PrototypeLength(std::uint32_t phases, float zeroCrossings, float sourceRate, float targetRate)
{
    // The negated comparisons also reject NaN, for which an ordered comparison is false.
    if (!(zeroCrossings > 0.0f) || !(sourceRate > 0.0f) || !(targetRate > 0.0f) || phases == 0 ||
        !std::isfinite(zeroCrossings) || !std::isfinite(sourceRate) || !std::isfinite(targetRate)) {
        return 0;
    }
    // Lowering the rate stretches the filter by the ratio. With 256 phases and 16 zero crossings,
    // equal rates give 8192, made odd as 8193 so there is a centre tap; 96000 to 48000 gives
    // 16385.
    const float r = std::max(1.0f, sourceRate / targetRate);
    const double length =
        std::round(static_cast<double>(static_cast<float>(phases) * zeroCrossings * 2.0f * r));
    // Catches lengths too large for the integer conversion, infinity included, and returns a count
    // that Setup refuses.
    if (!(length < 4.0e18)) {
        return kMaxPolyphaseTaps + 1;
    }
    auto n = static_cast<std::uint64_t>(length);
    if (n % 2 == 0) {
        ++n;
    }
    return n;
}

#pragma GCC diagnostic ignored "-Wpsabi"
typedef float V4 __attribute__((vector_size(16)));

__attribute__((always_inline)) inline V4 Load(const float* p)
{
    V4 v;
    // Copying the bytes allows unaligned addresses, which Dot gets because a read may start at any
    // frame.
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// Four-wide sums with four accumulators over sixteen values, then eight, four and the rest.
inline float Dot(const float* x, const float* c, std::size_t n)
{
    V4 a0 = {}, a1 = {}, a2 = {}, a3 = {};
    std::size_t k = 0;
    for (; k + 16 <= n; k += 16) {
        a0 += Load(x + k) * Load(c + k);
        a1 += Load(x + k + 4) * Load(c + k + 4);
        a2 += Load(x + k + 8) * Load(c + k + 8);
        a3 += Load(x + k + 12) * Load(c + k + 12);
    }
    for (; k + 8 <= n; k += 8) {
        a0 += Load(x + k) * Load(c + k);
        a1 += Load(x + k + 4) * Load(c + k + 4);
    }
    for (; k + 4 <= n; k += 4) {
        a0 += Load(x + k) * Load(c + k);
    }
    // The grouping of these sums determines the float rounding; another order can change the last
    // bits of the output.
    const V4 s = (a0 + a1) + (a2 + a3);
    float sum = (s[0] + s[1]) + (s[2] + s[3]);
    for (; k < n; ++k) {
        sum += x[k] * c[k];
    }
    return sum;
}

} // namespace

void SetPolyphaseCutoff(PolyphaseFilterSpec& designSpec, float cutoff)
{
    designSpec.cutoff = std::min(1.0f, cutoff);
}

void SetPolyphaseTapCount(PolyphaseFilterSpec& designSpec, std::int32_t taps)
{
    designSpec.taps = taps;
    designSpec.tapsGiven = true;
}

std::uint32_t PolyphaseBranchReach(std::uint32_t phases, float zeroCrossings, float sourceRate,
                                   float targetRate)
{
    const std::uint64_t l = PrototypeLength(phases, zeroCrossings, sourceRate, targetRate);
    if (l == 0) {
        return 0;
    }
    // For 256 phases and a prototype of 8193 taps this is (8193 / 256 + 1) / 2 + 2 = 18 frames, in
    // integer division.
    return static_cast<std::uint32_t>(((l - (l / 2) % phases) / phases + 1) / 2 + 2);
}

bool PolyphaseResampler::Setup(float zeroCrossings, float sourceRate, float targetRate)
{
    const std::uint64_t length = PrototypeLength(m_phases, zeroCrossings, sourceRate, targetRate);
    if (length == 0 || length > kMaxPolyphaseTaps) {
        return false;
    }
    const float r = std::max(1.0f, sourceRate / targetRate);
    PolyphaseFilterSpec designSpec;
    designSpec.phases = m_phases;
    SetPolyphaseTapCount(designSpec, static_cast<std::int32_t>(length));
    // The cutoff falls with the target rate, 0.5 for 96000 to 48000, and stays at 1 when the rate
    // rises.
    SetPolyphaseCutoff(designSpec, static_cast<float>(1.0 / static_cast<double>(r)));
    designSpec.kaiser = 12.0f;
    m_table = DesignPolyphaseFilter(designSpec);
    return true;
}

float PolyphaseResampler::Read(const float* input, double x) const
{
    // Half a phase is added so that truncation picks the nearest phase, carrying into the next
    // frame where needed: with 4 phases, x = 10.9 becomes 11.025, which is frame 11, phase 0. The
    // casts truncate towards zero, so the shifted position must not be negative, and the whole
    // branch must lie inside the input.
    const double shifted = x + 0.5 / m_phases;
    const auto g = static_cast<std::int64_t>(shifted);
    const auto h = std::min<std::uint32_t>(
        static_cast<std::uint32_t>((shifted - static_cast<double>(g)) * m_phases), m_phases - 1);
    const PolyphaseBranch& branch = m_table.phaseList[h];
    return Dot(input + (g - branch.delay), branch.taps.data(), branch.taps.size());
}

float PolyphaseResampler::ReadWrapped(const float* input, std::uint32_t inputLength, double x) const
{
    double shifted = x + 0.5 / m_phases;
    // Lifts negative positions before the truncating casts. inputLength must not be 0, or this
    // would not end; Process checks that first.
    while (shifted < 0.0) {
        shifted += inputLength;
    }
    const auto g = static_cast<std::int64_t>(shifted);
    const auto h = std::min<std::uint32_t>(
        static_cast<std::uint32_t>((shifted - static_cast<double>(g)) * m_phases), m_phases - 1);
    const PolyphaseBranch& branch = m_table.phaseList[h];
    const auto length = static_cast<std::int64_t>(inputLength);
    std::int64_t start = g - branch.delay;
    const auto count = static_cast<std::int64_t>(branch.taps.size());
    if (start >= 0 && start + count <= length) {
        return Dot(input + start, branch.taps.data(), branch.taps.size());
    }
    // The remainder keeps the sign of start, hence the correction: with length 10, start -3
    // becomes 7. A branch longer than the input simply goes round again, so 16 taps then read 7 to
    // 9, 0 to 9 and 0 to 2.
    start %= length;
    if (start < 0) {
        start += length;
    }
    const float* c = branch.taps.data();
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
    std::int64_t k = 0;
    std::int64_t i = start;
    const auto next = [&]() {
        const std::int64_t j = i;
        if (++i == length) {
            i = 0;
        }
        return input[j];
    };
    for (; k + 4 <= count; k += 4) {
        s0 += next() * c[k];
        s1 += next() * c[k + 1];
        s2 += next() * c[k + 2];
        s3 += next() * c[k + 3];
    }
    for (; k < count; ++k) {
        s0 += next() * c[k];
    }
    return (s0 + s1) + (s2 + s3);
}

double PolyphaseResampler::ProcessContiguous(const float* input, double startPosition, float* output,
                                             std::uint32_t outputFrames, double step) const
{
    for (std::uint32_t i = 0; i < outputFrames; ++i) {
        // Computing the position from i avoids the rounding error that repeated addition would
        // build up. The value returned below can start the next block.
        output[i] = Read(input, startPosition + i * step);
    }
    return startPosition + outputFrames * step;
}

void PolyphaseResampler::Process(const float* const* inputs, std::uint32_t channelCount,
                                 std::uint32_t inputLength, double startPosition, float* const* outputs,
                                 std::uint32_t outputFrames, double step) const
{
    if (outputFrames == 0 || inputLength == 0 || !HasTable()) {
        return;
    }
    // At step 1 the filter is bypassed and the start goes to a whole frame: 2.4 copies from frame
    // 2, 2.6 from frame 3. A fractional offset is therefore not interpolated.
    if (step == 1.0) {
        auto d = static_cast<std::int64_t>(startPosition + 0.5) % static_cast<std::int64_t>(inputLength);
        if (d < 0) {
            d += inputLength;
        }
        for (std::uint32_t c = 0; c < channelCount; ++c) {
            if (d + outputFrames <= inputLength) {
                std::memcpy(outputs[c], inputs[c] + d, sizeof(float) * outputFrames);
            } else {
                std::uint32_t j = static_cast<std::uint32_t>(d);
                for (std::uint32_t i = 0; i < outputFrames; ++i) {
                    outputs[c][i] = inputs[c][j];
                    if (++j == inputLength) {
                        j = 0;
                    }
                }
            }
        }
        return;
    }
    const auto left = static_cast<std::int64_t>(GetLeftExtent());
    const auto right = static_cast<std::int64_t>(GetRightExtent());
    // One test for the whole block spares the per-frame checks. With extents of 18, length 1000,
    // start 20, step 2 and 100 frames, 20 - 18 = 2 and 220 + 18 + 1 = 239 both pass.
    const bool inside = static_cast<std::int64_t>(startPosition) - left >= 1 &&
                        static_cast<std::int64_t>(outputFrames * step + startPosition) + right + 1 <
                            static_cast<std::int64_t>(inputLength);
    if (inside) {
        for (std::uint32_t i = 0; i < outputFrames; ++i) {
            const double x = startPosition + i * step;
            for (std::uint32_t c = 0; c < channelCount; ++c) {
                outputs[c][i] = Read(inputs[c], x);
            }
        }
        return;
    }
    const double half = 0.5 / m_phases;
    // Both limits are moved by half a phase because Read adds it before truncating: with a left
    // extent of 18, x may be read directly once x + half reaches 18.
    const double low = static_cast<double>(left) - half;
    const double high = static_cast<double>(inputLength) - static_cast<double>(right) - 2.0 - half;
    double x = startPosition;
    for (std::uint32_t i = 0; i < outputFrames; ++i) {
        const bool wrap = x < low || x >= high;
        for (std::uint32_t c = 0; c < channelCount; ++c) {
            outputs[c][i] = wrap ? ReadWrapped(inputs[c], inputLength, x) : Read(inputs[c], x);
        }
        x += step;
        // Keeps the running position inside the input; a step longer than the input needs several
        // subtractions.
        while (x >= inputLength) {
            x -= inputLength;
        }
    }
}

bool ResampleChannels(std::uint32_t sourceRate, std::uint32_t targetRate, std::uint32_t frameCount,
                      std::uint32_t channelCount, const float* const* inputs,
                      std::vector<std::vector<float>>& outputs, std::optional<float> quality)
{
    if (sourceRate == 0 || targetRate == 0) {
        return false;
    }
    if (sourceRate == targetRate) {
        outputs.resize(channelCount);
        for (std::uint32_t c = 0; c < channelCount; ++c) {
            outputs[c].assign(inputs[c], inputs[c] + frameCount);
        }
        return true;
    }
    const double frames = std::round(static_cast<double>(
        static_cast<float>(frameCount) * static_cast<float>(targetRate) / static_cast<float>(sourceRate)));
    if (!(frames <= static_cast<double>(1u << 30))) {
        return false;
    }
    PolyphaseResampler converter(8192);
    const float zeroCrossings = std::clamp(quality.value_or(0.5f), 0.0f, 1.0f) * 24.0f + 4.0f;
    // The default quality gives 16 zero crossings. A 64 to 1 reduction then needs 8192 * 16 * 2 *
    // 64 = 16777216 taps, made odd as 16777217, one over the limit, and is refused before outputs
    // is touched.
    if (!converter.Setup(zeroCrossings, static_cast<float>(sourceRate), static_cast<float>(targetRate))) {
        return false;
    }
    outputs.resize(channelCount);
    std::vector<float*> pointers(channelCount);
    for (std::uint32_t c = 0; c < channelCount; ++c) {
        outputs[c].resize(static_cast<std::size_t>(frames), 0.0f);
        pointers[c] = outputs[c].data();
    }
    // Without channels there is no outputs[0] to take the length from. Starting at 0.0 with
    // circular reads, the first frames also draw on the end of the input.
    if (channelCount != 0) {
        converter.Process(inputs, channelCount, frameCount, 0.0, pointers.data(),
                          static_cast<std::uint32_t>(outputs[0].size()),
                          static_cast<double>(sourceRate) / static_cast<double>(targetRate));
    }
    return true;
}

bool ResampleBuffer(std::uint32_t sourceRate, std::uint32_t targetRate, std::uint32_t frameCount,
                    const float* input, std::vector<float>& output, std::optional<float> quality)
{
    std::vector<std::vector<float>> outputs(1);
    // Moving the vector in and back reuses its storage and returns its contents when the
    // conversion is refused. input must not point into output, which is resized before the input
    // is read.
    outputs[0] = std::move(output);
    const bool done = ResampleChannels(sourceRate, targetRate, frameCount, 1, &input, outputs, quality);
    output = std::move(outputs[0]);
    return done;
}

} // namespace DSP
