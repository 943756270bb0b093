/*
 * Convolves each channel with a long impulse response without adding delay, using overlap-save FFT
 * blocks. A stage handles the start of the response in blocks of a frames and hands the rest to a
 * nested stage working in blocks of 2a. Configure derives the split and sizes the buffers from
 * block size, response length and quality shift. Process gathers input for the tail, convolves the
 * head at once and mixes in what the tail left in m_tailOutput. The last stage can run in small
 * steps through ProcessIncremental, which Advance drives from the top stage, so correctness
 * depends on the order of steps inside Process.
 */
#include "dsp/fft/PartConv.h"

#include "dsp/fft/detail/SpectrumMath.h"

#include <algorithm>
#include <cstring>

namespace {

// Starts at 2, so the result is at least 2; an exact power is returned as it is (512 gives 512,
// 513 gives 1024). The 64-bit loop variable keeps the doubling from overflowing before the final
// cast.
std::int32_t NextPowerOfTwo(std::int64_t n)
{
    std::int64_t p = 2;
    while (p < n) {
        p *= 2;
    }
    return static_cast<std::int32_t>(p);
}

} // namespace

PartConv::PartConv()
{
    m_maxBlockSize = 4096;
}

PartConv::~PartConv() = default;

void PartConv::Prepare(std::int32_t numChannels, std::int32_t sampleRate, std::int32_t maxBlockSize)
{
    // An unchanged format only clears the history, which keeps a repeated Prepare free of
    // allocation and of new response transforms.
    if (m_configured && numChannels == m_numChannels && sampleRate == m_sampleRate &&
        maxBlockSize == m_maxBlockSize) {
        Reset();
        return;
    }
    // The stored time-domain responses survive, so Configure can cut and transform them again for
    // the new block size.
    Free(true);
    AudioProcessor::Prepare(numChannels, sampleRate, maxBlockSize);
    Configure();
    // Free released the export buffers, so an enabled export has to be set up again for the new
    // transform size.
    SetSpectraExport(m_exportSpectra);
}

// A higher shift lowers the block sizes up to which stages are split: shift 1 gives limits of
// 32768 and 8192. The stage layout depends on these limits, so a configured convolver is rebuilt
// from its kept responses, which also clears its history.
void PartConv::SetQuality(std::int32_t shift)
{
    if (shift == m_qualityShift) {
        return;
    }
    m_qualityShift = shift;
    m_splitLimit = 65536 >> shift;
    m_quickLimit = 16384 >> shift;
    if (m_configured) {
        Free(true);
        Configure();
    }
}

// Drops all that Configure builds. m_deepest points into the chain owned by m_tail, so it must be
// cleared together with it. With keepResponses the samples stay, and a following Configure can
// restore the same filter.
void PartConv::Free(bool keepResponses)
{
    m_tail.reset();
    m_hasTail = false;
    m_deepest = nullptr;
    m_inputCollector.Free();
    m_tailOutput.Free();
    m_fft.reset();
    m_timeBuffer.clear();
    m_spectrumBuffer.clear();
    m_delayLine.clear();
    m_responseSpectra.clear();
    m_inputBuffers.clear();
    m_incrementalAccumulators.clear();
    m_incrementalOutputs.clear();
    m_exportedSpectra.Free();
    if (!keepResponses) {
        m_responses.clear();
    }
    m_headBlocks = 2;
    m_configured = false;
}

// Chooses the layout for a = block size and l = response length, allocates it, and transforms the
// responses if there are any. It relies on Free having run before, since it sets m_hasTail and
// m_deepest but does not clear an old m_deepest.
void PartConv::Configure()
{
    const std::int64_t a = m_maxBlockSize;
    const std::int64_t l = m_responseLength;
    const auto channels = static_cast<std::uint32_t>(std::max(m_numChannels, 0));
    m_headBlocks = 2;
    if (a <= 0) {
        return;
    }
    // With one head block the tail's result is due in the same call that completes its input; with
    // two there is one block of slack. For a = 512, l = 48000 and shift 0, 4096 is below both
    // limits and 47488 > 4096, so the head is one block.
    if (8 * a <= m_splitLimit && l - a > 8 * a && (8 * a < m_quickLimit || l >= 40 * a)) {
        m_headBlocks = 1;
    }
    // Splitting goes on recursively in the tail. For a = 512 and l = 48000 the stages have blocks
    // of 512, 1024, 2048 and 4096 with heads of 512, 1024, 4096 and 42368 samples; the last does
    // not split because 4a = 16384 is not below the quick limit and 42368 < 20a.
    if (m_splitAllowed && 4 * a <= m_splitLimit && l > 4 * a && (4 * a < m_quickLimit || l >= 20 * a)) {
        m_hasTail = true;
        m_tail = std::make_unique<PartConv>();
        m_tail->m_topLevel = false;
        m_tail->m_incrementalAllowed = m_incrementalAllowed;
        m_tail->m_partitioningAllowed = m_partitioningAllowed;
        // Quality and the permission flags must be in place before Prepare, because Prepare
        // already runs the tail's own Configure.
        m_tail->SetQuality(m_qualityShift);
        m_tail->Prepare(m_numChannels, m_sampleRate, static_cast<std::int32_t>(2 * a));
        const auto skip = static_cast<std::size_t>(m_headBlocks * a);
        // The tail needs its real response length here: the search for the deepest stage below
        // reads the tail's stage layout and partition count.
        if (!m_responses.empty()) {
            std::vector<const float*> rest(m_responses.size());
            for (std::size_t r = 0; r < m_responses.size(); ++r) {
                rest[r] = m_responses[r].data() + skip;
            }
            m_tail->SetImpulseResponse(rest.data(),
                                       static_cast<std::int32_t>(l - static_cast<std::int64_t>(skip)),
                                       m_numResponseChannels);
        }
        m_headLength = static_cast<std::int32_t>(m_headBlocks * a);
        m_inputCollector.Setup(channels, static_cast<std::uint32_t>(2 * a));
        // One block more than the head: the tail delivers 2a samples that start (m_headBlocks - 1)
        // * a into the buffer, so two head blocks need 3a.
        m_tailOutput.Setup(channels, static_cast<std::uint32_t>((m_headBlocks + 1) * a));
        m_tailPointers.assign(channels, nullptr);
        if (m_incrementalAllowed && m_topLevel) {
            PartConv* stage = m_tail.get();
            // The number of top-level calls per block of the deepest stage. Each nesting level
            // doubles it: 512 at the top and 4096 at the bottom give 8.
            std::int32_t ratio = 2;
            while (stage->m_hasTail) {
                stage = stage->m_tail.get();
                ratio *= 2;
            }
            m_deepest = stage;
            m_deepestRatio = ratio;
            m_deepestPartitions = stage->m_numPartitions;
        }
    } else {
        m_hasTail = false;
        m_headLength = static_cast<std::int32_t>(l);
    }
    // A partition spans about d blocks while the hop stays one block. For a power-of-two a, d = 3
    // gives a transform of 4a and partitions of 3a, so larger transforms buy fewer spectrum
    // products. Only a long head without a tail uses this.
    std::int64_t d = 1;
    if (!m_hasTail) {
        const int s = m_qualityShift / 2;
        if (m_headLength > ((250 * a) << s)) {
            d = 7;
        } else if (m_headLength > ((30 * a) << s)) {
            d = 3;
        }
    }
    if (m_partitioningAllowed && d * a < m_headLength) {
        m_partitioned = true;
        // The transform must hold one partition plus one new block. Rounding up may leave room for
        // more blocks per partition than d asked for: a = 85 gives 256 points and (256 - 85) / 85
        // = 2 blocks.
        m_fftSize = NextPowerOfTwo(a + d * a);
        m_blocksPerPartition = static_cast<std::int32_t>((m_fftSize - a) / a);
        m_partitionSize = static_cast<std::int32_t>(a * m_blocksPerPartition);
        m_numPartitions = (m_headLength + m_partitionSize - 1) / m_partitionSize;
        // A spectrum is stored for every block, but neighbouring partitions lie
        // m_blocksPerPartition blocks apart, so the line must reach back over their product.
        m_delayLineBlocks = m_blocksPerPartition * m_numPartitions;
        m_inputLength = m_fftSize;
    } else {
        m_partitioned = false;
        m_partitionSize = m_headLength;
        // A single transform holds m_headLength samples of history and one new block, which keeps
        // the wrapped part of the result out of the samples that are read.
        m_fftSize = NextPowerOfTwo(m_headLength + a);
        m_blocksPerPartition = 1;
        m_numPartitions = m_delayLineBlocks = 1;
        m_inputLength = std::max<std::int32_t>(m_fftSize, static_cast<std::int32_t>(m_headLength + a));
    }
    const auto n = static_cast<std::size_t>(m_fftSize);
    m_fft = std::make_unique<DSP::FFTImpl<float>>(static_cast<unsigned>(m_fftSize));
    // A real transform of n points has n / 2 + 1 complex bins, hence n + 2 floats.
    m_timeBuffer.assign(n + 2, 0.0f);
    m_spectrumBuffer.assign(n + 2, 0.0f);
    if (m_incrementalAllowed && !m_hasTail) {
        m_incrementalAccumulators.resize(channels);
        for (auto& acc : m_incrementalAccumulators) {
            acc.assign(n + 2, 0.0f);
        }
        m_incrementalOutputs.assign(channels, nullptr);
    }
    m_inputBuffers.resize(channels);
    for (auto& buffer : m_inputBuffers) {
        buffer.assign(static_cast<std::size_t>(m_inputLength), 0.0f);
    }
    m_delayLine.resize(channels);
    for (auto& line : m_delayLine) {
        line.assign(static_cast<std::size_t>(m_delayLineBlocks) * (n + 2), 0.0f);
    }
    m_responseSpectra.resize(static_cast<std::size_t>(std::max(m_numResponseChannels, 1)));
    for (auto& spectra : m_responseSpectra) {
        spectra.assign(static_cast<std::size_t>(m_numPartitions) * (n + 2), 0.0f);
    }
    m_pointerScratch.assign(std::max<std::size_t>(channels, m_responseSpectra.size()), nullptr);
    // Must be set before the spectra are computed, because ComputeResponseSpectra returns at once
    // on an unconfigured stage.
    m_configured = true;
    if (!m_responses.empty()) {
        ComputeResponseSpectra();
    }
    Reset();
}

// Cuts the head into partitions, zero-pads each to the transform size and stores its spectrum.
// What lies beyond the head goes to the tail with the same length as in Configure, so the tail
// refills its existing buffers too.
void PartConv::ComputeResponseSpectra()
{
    if (!m_configured) {
        return;
    }
    const std::int32_t n = m_fftSize;
    const std::int32_t p = m_partitionSize;
    for (std::size_t rc = 0; rc < m_responses.size() && rc < m_responseSpectra.size(); ++rc) {
        const float* response = m_responses[rc].data();
        for (std::int32_t j = 0; j < m_numPartitions; ++j) {
            std::fill(m_timeBuffer.begin(), m_timeBuffer.end(), 0.0f);
            // The second condition stops at the end of the head; the last partition is usually
            // shorter and keeps zeros behind it.
            for (std::int32_t k = 0; k < p && k + j * p < m_headLength; ++k) {
                m_timeBuffer[k] = response[k + j * p];
            }
            m_fft->Forward(m_timeBuffer.data(),
                           m_responseSpectra[rc].data() + static_cast<std::size_t>(j) * (n + 2));
        }
    }
    if (m_hasTail && !m_responses.empty()) {
        const auto skip = static_cast<std::size_t>(m_numPartitions) * static_cast<std::size_t>(p);
        std::vector<const float*> rest(m_responses.size());
        for (std::size_t r = 0; r < m_responses.size(); ++r) {
            rest[r] = m_responses[r].data() + skip;
        }
        m_tail->SetImpulseResponse(rest.data(), m_responseLength - static_cast<std::int32_t>(skip),
                                   m_numResponseChannels);
    }
}

// The same shape overwrites samples and spectra in place and leaves the audio history alone, so
// the new filter takes effect on running audio. Another shape rebuilds all stages and starts from
// silence. A length or count of zero or less leaves the current response in force.
void PartConv::SetImpulseResponse(const float* const* responses, std::int32_t length, std::int32_t count)
{
    if (length <= 0 || count <= 0) {
        return;
    }
    // The size check matters on the first call: the default length and count are both 1, yet no
    // storage exists to copy into.
    if (length == m_responseLength && count == m_numResponseChannels &&
        m_responses.size() == static_cast<std::size_t>(count)) {
        for (std::int32_t r = 0; r < count; ++r) {
            std::copy(responses[r], responses[r] + length, m_responses[r].begin());
        }
        ComputeResponseSpectra();
    } else {
        Free(false);
        m_responseLength = m_headLength = length;
        m_numResponseChannels = count;
        m_responses.resize(static_cast<std::size_t>(count));
        for (std::int32_t r = 0; r < count; ++r) {
            m_responses[r].assign(responses[r], responses[r] + length);
        }
        Configure();
    }
    SetSpectraExport(m_exportSpectra);
}

void PartConv::SetSpectraExport(bool enable)
{
    m_exportSpectra = enable;
    if (enable && m_configured && m_numChannels != 0 && m_fftSize != 0) {
        const auto size = static_cast<std::uint32_t>(m_fftSize + 2);
        if (m_exportedSpectra.ChannelCount() != static_cast<std::size_t>(m_numChannels) ||
            m_exportedSpectra.Capacity() != size) {
            m_exportedSpectra.Setup(static_cast<std::uint32_t>(m_numChannels), size);
        }
        // The tail exports as well, so another convolver can pair with this one stage by stage.
        if (m_tail) {
            m_tail->SetSpectraExport(true);
        }
    }
}

// Pairs the stages by depth. The walk follows the tails that exist now, so both convolvers need
// their final shape first. The source is not owned and has to outlive its use here; a null partner
// makes that stage transform its own input.
void PartConv::SetSpectraSource(bool enable, PartConv* source)
{
    m_importSpectra = enable;
    if (enable) {
        m_spectraSource = source;
        if (m_tail) {
            m_tail->SetSpectraSource(true, source != nullptr ? source->m_tail.get() : nullptr);
        }
    } else {
        m_spectraSource = nullptr;
    }
}

// Silences the whole chain but keeps the responses. Setting m_incrementalStep back to 1 drops a
// half-finished block; its accumulators are cleared when the next block starts.
void PartConv::Reset()
{
    for (auto& buffer : m_inputBuffers) {
        std::fill(buffer.begin(), buffer.end(), 0.0f);
    }
    for (auto& line : m_delayLine) {
        std::fill(line.begin(), line.end(), 0.0f);
    }
    m_delayLineHead = 0;
    if (m_hasTail) {
        m_inputCollector.Clear();
        m_tailOutput.Clear();
        m_tail->Reset();
    }
    m_blockCounter = 0;
    m_skipFirstFinish = true;
    m_incrementalStep = 1;
}

// The newest input spectrum of channel c into target: transformed here, or taken from the source.
void PartConv::TransformInput(std::uint32_t c, const float* input, std::int32_t n, float* target)
{
    const auto size = static_cast<std::size_t>(m_fftSize + 2);
    // Spectra are only taken over if channel and transform size match, otherwise the stage
    // computes its own. The source must already have processed the same block, or the spectrum
    // would be one block old.
    const bool importing = m_importSpectra && m_spectraSource != nullptr &&
                           c < m_spectraSource->m_exportedSpectra.ChannelCount() &&
                           m_spectraSource->m_exportedSpectra.Capacity() == size;
    if (importing) {
        std::memcpy(target, m_spectraSource->m_exportedSpectra.Channel(c), sizeof(float) * size);
        return;
    }
    float* buffer = m_inputBuffers[c].data();
    if (m_partitioned) {
        if (input != nullptr) {
            // The buffer is a sliding window over the last m_fftSize samples, with the newest
            // block at its end.
            std::memmove(buffer, buffer + n, sizeof(float) * static_cast<std::size_t>(m_fftSize - n));
            std::memcpy(buffer + m_fftSize - n, input, sizeof(float) * static_cast<std::size_t>(n));
        }
        m_fft->Forward(buffer, target);
    } else {
        if (input != nullptr) {
            // Layout: m_headLength samples of history, the new block, then zeros, which matters
            // when n is shorter than the prepared block.
            std::memcpy(buffer + m_headLength, input, sizeof(float) * static_cast<std::size_t>(n));
            std::fill(buffer + m_headLength + n, buffer + m_fftSize, 0.0f);
        }
        m_fft->Forward(buffer, target);
        // Only after the transform may the window move on; the last m_headLength samples become
        // the history of the next block.
        std::memmove(buffer, buffer + n, sizeof(float) * static_cast<std::size_t>(m_headLength));
    }
    if (m_exportSpectra && c < m_exportedSpectra.ChannelCount()) {
        std::memcpy(m_exportedSpectra.Channel(c), target, sizeof(float) * size);
    }
}

// Spreads the products of the deepest stage over r top-level calls. Calls with (k + 1) % half == 0
// are left out because the next shallower stage runs its own block there; with k = 0 this leaves r
// - 3 calls. For r = 8 and 11 partitions the step is 2, and s goes 1, 4, 7 at k = 1, 2, then 10,
// 11 at k = 4, 5.
void PartConv::Advance()
{
    if (m_deepest == nullptr || m_deepestRatio <= 0) {
        return;
    }
    const std::int32_t c = m_deepestPartitions;
    const std::int32_t r = m_deepestRatio;
    const std::int32_t k = m_blockCounter;
    const std::int32_t s = m_deepest->m_incrementalStep;
    const std::int32_t half = r / 2;
    if (s < c && half > 0 && (k + 1) % half != 0 && k > 0) {
        const std::int32_t step = r > 3 ? c / (r - 3) : c;
        m_deepest->ProcessIncremental(nullptr, 0, nullptr, std::min(c, s + 1 + step));
    } else if (k == 0 && m_deepest->m_incrementalStep > m_deepest->m_numPartitions) {
        // A block of the deepest stage waits for its last steps: finish it.
        m_deepest->ProcessIncremental(nullptr, 0, nullptr, c + 3);
    }
    m_blockCounter = (k + 1) % r;
}

void PartConv::Process(const float* const* input, std::int32_t numFrames, float* const* output)
{
    if (output == nullptr) {
        output = const_cast<float* const*>(input);
    }
    if (numFrames <= 0) {
        return;
    }
    // A partitioned or split layout is built around one exact block size, as its delay-line slots
    // are one block apart. A lone single-transform head also takes shorter blocks.
    if (numFrames > m_maxBlockSize) {
        SetMaxBlockSize(numFrames);
    }
    if ((m_partitioned || m_hasTail) && numFrames != m_maxBlockSize) {
        Prepare(m_numChannels, m_sampleRate, numFrames);
    }
    if (!m_configured) {
        return;
    }
    const std::int32_t n = numFrames;
    const std::int32_t a = m_maxBlockSize;
    const auto channels = static_cast<std::uint32_t>(m_numChannels);
    const auto size = static_cast<std::size_t>(m_fftSize + 2);
    const auto bins = static_cast<std::uint32_t>(m_fftSize / 2 + 1);
    // With fewer responses than channels, the remaining channels share the last response.
    const auto lastResponse = static_cast<std::uint32_t>(m_responseSpectra.size() - 1);
    if (m_hasTail) {
        // Must come before the collector is written: a postponed last step of the tail still reads
        // the previous block from the collector's storage.
        if (m_incrementalAllowed && m_topLevel) {
            Advance();
        }
        // The input is gathered before any output is written, which makes in-place calls work.
        m_inputCollector.Write(input, 0, static_cast<std::uint32_t>(n));
        if (m_inputCollector.Count() >= static_cast<std::uint32_t>(2 * a)) {
            if (m_incrementalAllowed && !m_tail->m_hasTail) {
                // With one head block all steps must finish now (3). With two, the result is due
                // in the next call, so only the input is noted (1), or also transformed when
                // partitions span more than two blocks (2); Advance does the rest.
                const std::int32_t extra = m_headBlocks == 1 ? 3 : (m_tail->m_blocksPerPartition > 2 ? 2 : 1);
                m_tail->ProcessIncremental(m_inputCollector.Channels(), 2 * a, m_tailOutput.Channels(),
                                           m_tail->m_numPartitions + extra);
            } else {
                for (std::uint32_t c = 0; c < channels; ++c) {
                    // The tail skips m_headBlocks * a samples of the response and its input began
                    // one block ago, so its output starts (m_headBlocks - 1) * a after the current
                    // block.
                    m_tailPointers[c] = m_tailOutput.Channel(c) + (m_headBlocks - 1) * a;
                }
                m_tail->Process(m_inputCollector.Channels(), 2 * a, m_tailPointers.data());
            }
            m_inputCollector.SetCount(0);
            m_tailOutput.SetCount(static_cast<std::uint32_t>((m_headBlocks + 1) * a));
        }
    }
    for (std::uint32_t c = 0; c < channels; ++c) {
        const float* response = m_responseSpectra[std::min(c, lastResponse)].data();
        float* line = m_delayLine[c].data();
        if (m_partitioned) {
            TransformInput(c, input[c], n, line + static_cast<std::size_t>(m_delayLineHead) * size);
            std::fill(m_spectrumBuffer.begin(), m_spectrumBuffer.end(), 0.0f);
            for (std::int32_t j = 0; j < m_numPartitions; ++j) {
                // The head slot holds the newest spectrum and higher slots hold older ones. With 6
                // slots, 2 blocks per partition and the head at 5, partitions 0, 1 and 2 read
                // slots 5, 1 and 3.
                const std::int32_t slot = (m_delayLineHead + j * m_blocksPerPartition) % m_delayLineBlocks;
                DSP::FftDetail::MultiplyAccumulate(line + static_cast<std::size_t>(slot) * size,
                                                   response + static_cast<std::size_t>(j) * size,
                                                   m_spectrumBuffer.data(), bins);
            }
            m_fft->Inverse(m_spectrumBuffer.data(), m_timeBuffer.data());
            // Circular wrap-around spoils only the front of the result; the last n samples lie
            // behind a full partition and are exact.
            std::memcpy(output[c], m_timeBuffer.data() + m_fftSize - n,
                        sizeof(float) * static_cast<std::size_t>(n));
        } else {
            TransformInput(c, input[c], n, line);
            DSP::FftDetail::Multiply(line, response, m_spectrumBuffer.data(), bins);
            m_fft->Inverse(m_spectrumBuffer.data(), m_timeBuffer.data());
            std::memcpy(output[c], m_timeBuffer.data() + m_headLength,
                        sizeof(float) * static_cast<std::size_t>(n));
        }
    }
    if (m_partitioned) {
        // Stepping backwards makes the oldest slot the next to be overwritten and ages all others
        // by one block.
        m_delayLineHead = (m_delayLineHead - 1 + m_delayLineBlocks) % m_delayLineBlocks;
    }
    if (m_hasTail) {
        for (std::uint32_t c = 0; c < channels; ++c) {
            const float* pending = m_tailOutput.Channel(c);
            for (std::int32_t i = 0; i < n; ++i) {
                output[c][i] += pending[i];
            }
        }
        // Moves the next block of tail output to the front. When only one block is left it stays,
        // because the next call still reads it and then the tail delivers again.
        if (m_tailOutput.Count() >= static_cast<std::uint32_t>(2 * a)) {
            m_tailOutput.Consume(static_cast<std::uint32_t>(a));
            m_tailOutput.SetCount(
                std::min(m_tailOutput.Count(), static_cast<std::uint32_t>(m_headBlocks * a)));
        }
    }
}

// A resumable form of Process for a stage without a tail. Steps 1 to np - 1 add the older
// partitions, np notes the input, np + 1 transforms it and adds partition 0, np + 2 writes the
// output and returns to step 1. Work stops when the counter reaches targetStep, so np + 3
// completes a block.
void PartConv::ProcessIncremental(const float* const* input, std::int32_t numFrames, float* const* outputs,
                                  std::int32_t targetStep)
{
    const auto channels = static_cast<std::uint32_t>(m_numChannels);
    // A new block may begin only here; the buffers are not reshaped while a block is half done.
    if (m_incrementalStep <= 1) {
        if (input != nullptr) {
            if (numFrames > m_maxBlockSize) {
                SetMaxBlockSize(numFrames);
            }
            if (numFrames != m_maxBlockSize) {
                Prepare(m_numChannels, m_sampleRate, numFrames);
            }
        }
        if (!m_configured || m_incrementalAccumulators.size() < channels) {
            return;
        }
        for (auto& acc : m_incrementalAccumulators) {
            std::fill(acc.begin(), acc.end(), 0.0f);
        }
        m_incrementalStep = 1;
    }
    const auto size = static_cast<std::size_t>(m_fftSize + 2);
    const auto bins = static_cast<std::uint32_t>(m_fftSize / 2 + 1);
    const auto lastResponse = static_cast<std::uint32_t>(m_responseSpectra.size() - 1);
    const std::int32_t np = m_numPartitions;
    std::int32_t& s = m_incrementalStep;
    if (s > 0 && s < np) {
        const std::int32_t end = std::min(np, targetStep);
        for (std::uint32_t c = 0; c < channels; ++c) {
            const float* response = m_responseSpectra[std::min(c, lastResponse)].data();
            const float* line = m_delayLine[c].data();
            // These partitions need only spectra of earlier blocks, so they can be computed before
            // the new input exists.
            for (std::int32_t j = s; j < end; ++j) {
                const std::int32_t slot = (m_delayLineHead + j * m_blocksPerPartition) % m_delayLineBlocks;
                DSP::FftDetail::MultiplyAccumulate(line + static_cast<std::size_t>(slot) * size,
                                                   response + static_cast<std::size_t>(j) * size,
                                                   m_incrementalAccumulators[c].data(), bins);
            }
        }
        // A target behind the current progress must not turn the counter back, or partitions would
        // be added twice.
        s = std::max(s, end);
    }
    if (s == np && s < targetStep) {
        if (input == nullptr) {
            return; // the block's input has not arrived yet
        }
        // Only pointers are kept. The caller's input must stay intact until the transform step and
        // its output memory until the last step, possibly across calls.
        for (std::uint32_t c = 0; c < channels; ++c) {
            m_incrementalOutputs[c] = outputs != nullptr ? outputs[c] : const_cast<float*>(input[c]);
            m_pointerScratch[c] = input[c];
        }
        m_incrementalFrames = numFrames;
        s = np + 1;
        // The samples are shifted in together with the transform below.
    }
    if (s == np + 1 && s < targetStep) {
        for (std::uint32_t c = 0; c < channels; ++c) {
            const float* response = m_responseSpectra[std::min(c, lastResponse)].data();
            float* slot = m_delayLine[c].data() + static_cast<std::size_t>(m_delayLineHead) * size;
            TransformInput(c, m_pointerScratch[c], m_incrementalFrames, slot);
            DSP::FftDetail::MultiplyAccumulate(slot, response, m_incrementalAccumulators[c].data(), bins);
        }
        s = np + 2;
    }
    if (s == np + 2 && s < targetStep) {
        const std::int32_t n = m_incrementalFrames;
        const std::int32_t from = m_partitioned ? m_fftSize - n : m_headLength;
        for (std::uint32_t c = 0; c < channels; ++c) {
            m_fft->Inverse(m_incrementalAccumulators[c].data(), m_timeBuffer.data());
            std::memcpy(m_incrementalOutputs[c], m_timeBuffer.data() + from,
                        sizeof(float) * static_cast<std::size_t>(n));
        }
        // The head moves only once the block is complete, since each earlier step addresses the
        // delay line relative to it.
        m_delayLineHead = (m_delayLineHead - 1 + m_delayLineBlocks) % m_delayLineBlocks;
        s = 1;
    }
}
