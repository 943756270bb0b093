/*
 * Convolves every input channel with every response without delay, for calls of any length, using
 * partitions that double in size and then repeat at the largest size. PlanPartitions lays out the
 * partitions and LoadImpulseResponse fills their spectra; Process overlap-adds all results into
 * one accumulator per channel and response. The first partition is applied to each piece at once,
 * while a larger one runs whenever its level has gathered a full block in the input ring.
 * Partitions of the largest size share one spectrum delay line. Nothing here locks, so loading,
 * resetting and processing must not overlap.
 */
#include "dsp/fft/PartConvNoLock.h"

#include "dsp/fft/FFTImpl.h"
#include "dsp/fft/detail/SpectrumMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DSP {


namespace {

// Transforms run fastest on 64-byte aligned arrays; each scratch request carries the slack to
// align itself wherever the pool's stack top happens to be.
constexpr std::uint32_t kScratchAlignment = 64;

// The slack of 68 bytes covers the at most 63 bytes lost by rounding up to a 64-byte boundary.
std::uint32_t ScratchBytes(std::uint32_t count)
{
    return count * 4 + kScratchAlignment + 4;
}

// Delay-line slots hold 2 * Pmax + 2 floats, padded so that every slot starts 64-byte aligned.
std::uint32_t SlotStride(std::uint32_t pmax)
{
    // For a largest block of 64 this turns 130 floats into 144.
    return (2 * pmax + 2 + 15) / 16 * 16;
}

} // namespace

namespace {
// Without a host the result is null, and the main constructor then falls back to pools of its own.
std::shared_ptr<ElementHostPools> PoolsOf(ElementHost* host)
{
    return host != nullptr ? std::make_shared<ElementHostPools>(host) : nullptr;
}
} // namespace

PartConvNoLock::PartConvNoLock(std::uint32_t capacityLength, std::uint32_t numChannels,
                               std::uint32_t numResponses, std::uint32_t minExponent,
                               std::uint32_t maxExponent, ElementHost* host, bool useHostPools)
    : PartConvNoLock(capacityLength, numChannels, numResponses, minExponent, maxExponent, PoolsOf(host),
                     useHostPools, std::true_type{})
{
}

// The tag argument only selects this overload. The parameter keeps the pools alive while the
// delegated constructor uses the raw pointers; afterwards m_hostPools holds them for the life of
// the object.
PartConvNoLock::PartConvNoLock(std::uint32_t capacityLength, std::uint32_t numChannels,
                               std::uint32_t numResponses, std::uint32_t minExponent,
                               std::uint32_t maxExponent, std::shared_ptr<ElementHostPools> pools,
                               bool useHostPools, std::true_type)
    : PartConvNoLock(capacityLength, numChannels, numResponses, minExponent, maxExponent, pools.get(),
                     pools.get(), useHostPools)
{
    m_hostPools = std::move(pools);
}

// Reserves for the longest expected response and prepares all transforms, so that later loads up
// to capacityLength and Process need not allocate. The object starts with a one-sample response.
PartConvNoLock::PartConvNoLock(std::uint32_t capacityLength, std::uint32_t numChannels,
                               std::uint32_t numResponses, std::uint32_t minExponent,
                               std::uint32_t maxExponent, ProcessingMemoryPool* memoryPool,
                               ProcessingFFTPool* fftPool, bool useHostPools)
    : m_memoryPool(memoryPool), m_fftPool(fftPool), m_numChannels(numChannels), m_numResponses(numResponses),
      m_minExponent(minExponent), m_maxExponent(std::max(minExponent, maxExponent))
{
    m_localFftPool = std::make_shared<Util::FFTPool>("PartConvNoLockLocalFFTPool");
    for (std::uint32_t k = m_minExponent; k <= m_maxExponent; ++k) {
        // A block of 2^k samples needs a transform twice as long, so that the convolution tail
        // does not wrap around.
        m_fftSizes.push_back(2u << k);
    }
    m_firstSize = 1u << m_minExponent;
    m_maxSize = 1u << m_maxExponent;
    const std::uint32_t pmax = m_maxSize;

    m_inputRing.resize(numChannels);
    for (auto& ring : m_inputRing) {
        ring.reserve(pmax);
    }
    m_outputAccumulators.resize(static_cast<std::size_t>(numChannels) * numResponses);
    for (auto& acc : m_outputAccumulators) {
        acc.reserve(2 * pmax);
    }

    if (m_memoryPool == nullptr) {
        m_ownMemoryPool = std::make_shared<SimpleProcessingMemoryPool>();
        m_ownMemoryPool->ReserveProcessingMemory(GetScratchSize());
        m_memoryPool = m_ownMemoryPool.get();
    }
    // Both scratch requests of Process (GetScratchSize).
    m_memoryPool->ReserveProcessingMemory(GetScratchSize());

    // The count for the capacity length is an upper bound for any shorter response, and a length
    // of 0 is treated as 1.
    const std::uint32_t m = PartitionCount(std::max<std::uint32_t>(capacityLength, 1));
    m_partitionSizes.reserve(m);
    m_spectrumOffsets.reserve(m);
    m_delayLineOffsets.reserve(m);
    m_tailSlots.reserve(m);
    m_tailPartitions.reserve(m);
    m_levelSizes.reserve(m);
    m_levelReadPositions.reserve(m);
    m_responseSpectra.resize(numResponses);
    for (auto& spectra : m_responseSpectra) {
        // Budgets each partition at the largest size, which is more than the growing layout uses.
        spectra.reserve(static_cast<std::size_t>(m) * (pmax + 1) * 2);
    }
    m_delayLine.resize(numChannels);
    for (auto& line : m_delayLine) {
        line.reserve(static_cast<std::size_t>(m) * SlotStride(pmax));
    }
    m_delayLineAccumulators.resize(static_cast<std::size_t>(numChannels) * numResponses);
    for (auto& acc : m_delayLineAccumulators) {
        acc.reserve(2 * pmax + 2);
    }
    m_loadBuffer.resize(2 * pmax);

    // Transforms come from where they were prepared, so Process never makes one.
    m_transformsFromHost = m_fftPool != nullptr && useHostPools;
    for (std::uint32_t size : m_fftSizes) {
        const unsigned order = FFTOrder(size);
        if (m_transformsFromHost) {
            m_fftPool->Reserve(order);
        } else {
            m_localFftPool->Prepare(order);
        }
    }

    // A single sample of 1 for each response makes the convolver pass its input through until a
    // real response is set.
    const float unit = 1.0f;
    std::vector<const float*> units(numResponses, &unit);
    m_plannedLength = 1;
    PlanPartitions();
    LoadImpulseResponse(1, units.data(), useHostPools);
    Reset();
}

// Mirrors the size sequence of PlanPartitions and must stay in step with it, or the reserved space
// could be too small. For sizes 64 to 256 and length 1000 the partitions are 64, 64, 128, 256,
// 256, 256, so 6.
std::uint32_t PartConvNoLock::PartitionCount(std::uint32_t length) const
{
    std::uint32_t count = 1;
    std::uint64_t covered = m_firstSize;
    std::uint32_t size = m_firstSize;
    while (covered < length) {
        covered += size;
        ++count;
        if (size < m_maxSize) {
            size *= 2;
        }
    }
    return count;
}

// Process holds both scratch blocks at the same time, so the sum is needed. A largest block of 256
// gives 2116 + 2124 = 4240 bytes.
std::uint32_t PartConvNoLock::GetScratchSize() const
{
    return ScratchBytes(2 * m_maxSize) + ScratchBytes(2 * m_maxSize + 2);
}

std::uint32_t PartConvNoLock::GetRingLength() const
{
    return m_inputRing.empty() ? 0 : static_cast<std::uint32_t>(m_inputRing[0].size());
}

void PartConvNoLock::PreparePools(ProcessingMemoryPool* memoryPool, ProcessingFFTPool* fftPool) const
{
    if (memoryPool != nullptr) {
        memoryPool->ReserveProcessingMemory(GetScratchSize());
    }
    if (fftPool != nullptr) {
        for (std::uint32_t k = m_minExponent; k <= m_maxExponent; ++k) {
            fftPool->Reserve(k + 1);
        }
    }
}

// Lays out sizes, levels and offsets for m_plannedLength and clears all audio state. The first
// size appears twice: once for immediate output and once as level 0. After that each level's
// partition begins at a response offset equal to its own size, so its result is due exactly when
// its input block is complete.
void PartConvNoLock::PlanPartitions()
{
    const std::uint32_t length = m_plannedLength;
    m_partitionSizes.clear();
    m_partitionSizes.push_back(m_firstSize);
    std::uint32_t tail = 0;
    std::uint32_t levels = 0;
    if (m_firstSize < length) {
        std::uint64_t covered = m_firstSize;
        std::uint32_t size = m_firstSize;
        std::uint32_t exponent = m_minExponent;
        do {
            m_partitionSizes.push_back(size);
            // Partitions of the largest size all belong to one level and are counted for the delay
            // line. With sizes 64 to 256 and length 1000 there are three of them.
            if (exponent == m_maxExponent) {
                ++tail;
            }
            covered += size;
            // Grows only while response samples remain, so a short response gets no levels it does
            // not need.
            if (covered < length && exponent < m_maxExponent) {
                ++exponent;
                size = 1u << exponent;
                ++levels;
            }
        } while (covered < length);
    }
    ++levels;
    // The ring is as long as the largest level in use, and therefore a multiple of every smaller
    // one; level blocks never straddle its end.
    const std::uint32_t ringLength = 1u << (m_minExponent + levels - 1);
    for (auto& ring : m_inputRing) {
        ring.assign(ringLength, 0.0f);
    }
    m_levelSizes.clear();
    m_levelReadPositions.clear();
    for (std::uint32_t k = 0; k < levels; ++k) {
        m_levelSizes.push_back(1u << (m_minExponent + k));
        m_levelReadPositions.push_back(0);
    }
    const std::uint32_t pmax = m_maxSize;
    for (auto& acc : m_outputAccumulators) {
        acc.assign(2 * pmax, 0.0f);
    }
    m_spectrumOffsets.clear();
    std::uint32_t total = 0;
    for (std::uint32_t size : m_partitionSizes) {
        m_spectrumOffsets.push_back(total);
        // A partition of size samples has size + 1 complex bins after zero-padding to twice its
        // length.
        total += 2 * size + 2;
    }
    for (auto& spectra : m_responseSpectra) {
        spectra.assign(total, 0.0f);
    }
    m_tailCount = tail;
    m_tailSlots.assign(tail, nullptr);
    m_tailPartitions.assign(tail, nullptr);
    m_delayLineOffsets.clear();
    for (std::uint32_t k = 0; k < tail; ++k) {
        m_delayLineOffsets.push_back(k * SlotStride(pmax));
    }
    m_delayLineHead = 0;
    for (auto& line : m_delayLine) {
        line.assign(static_cast<std::size_t>(tail) * SlotStride(pmax), 0.0f);
    }
    for (auto& acc : m_delayLineAccumulators) {
        acc.assign(2 * pmax + 2, 0.0f);
    }
}

// The work buffer has to come from the same pool as the transform.
PartConvNoLock::Transform PartConvNoLock::GetTransform(std::uint32_t size) const
{
    const unsigned order = FFTOrder(size);
    if (m_transformsFromHost) {
        return {m_fftPool->Get(order), m_fftPool->GetWorkBuffer()};
    }
    return {m_localFftPool->Get(order), m_localFftPool->GetWorkBuffer()};
}

// Expects a layout planned for this length. Each partition is zero-padded to twice its size before
// its transform, as overlap-add needs.
void PartConvNoLock::LoadImpulseResponse(std::uint32_t length, const float* const* responses, bool)
{
    // The transforms were prepared at construction in the pool this convolver uses; loading needs
    // no temporary pool and, up to the capacity length, no allocation.
    float* time = m_loadBuffer.data();
    std::uint32_t offset = 0;
    for (std::size_t j = 0; j < m_partitionSizes.size(); ++j) {
        const std::uint32_t size = m_partitionSizes[j];
        // The last partition may be only partly filled: with length 1000 and an offset of 768 it
        // takes 232 samples and keeps 24 zeros. Once the response is used up, n is 0 and the
        // spectrum is that of silence.
        const std::uint32_t n = offset < length ? std::min(size, length - offset) : 0;
        const Transform t = GetTransform(2 * size);
        for (std::uint32_t r = 0; r < m_numResponses; ++r) {
            float* spectrum = m_responseSpectra[r].data() + m_spectrumOffsets[j];
            std::fill(time, time + 2 * size, 0.0f);
            if (n != 0) {
                std::memcpy(time, responses[r] + offset, sizeof(float) * n);
            }
            if (t.state != nullptr) {
                IPP::Forward(*t.state, time, spectrum, t.work);
            }
        }
        offset += n;
    }
}

// keepState counts only when the length is unchanged, since then the delay line and rings still
// fit the layout. A different length is planned anew and starts from silence.
void PartConvNoLock::SetImpulseResponse(std::uint32_t length, const float* const* responses, bool keepState,
                                        bool useHostPools)
{
    if (length == m_plannedLength) {
        LoadImpulseResponse(length, responses, useHostPools);
        if (keepState) {
            return;
        }
    } else {
        m_plannedLength = length;
        PlanPartitions();
        LoadImpulseResponse(length, responses, useHostPools);
    }
    Reset();
}

// Clears the audio history and puts all ring positions back to 0 together; they are only
// meaningful relative to one another.
void PartConvNoLock::Reset()
{
    for (auto& ring : m_inputRing) {
        std::fill(ring.begin(), ring.end(), 0.0f);
    }
    for (auto& acc : m_outputAccumulators) {
        std::fill(acc.begin(), acc.end(), 0.0f);
    }
    if (m_tailCount > 0) {
        for (auto& line : m_delayLine) {
            std::fill(line.begin(), line.end(), 0.0f);
        }
        for (auto& acc : m_delayLineAccumulators) {
            std::fill(acc.begin(), acc.end(), 0.0f);
        }
    }
    m_writePosition = 0;
    m_outputReadPosition = 0;
    m_delayLineHead = 0;
    std::fill(m_levelReadPositions.begin(), m_levelReadPositions.end(), 0u);
}

// Returns an aligned pointer inside the allocation and passes the raw pointer back through block,
// which is the one to release. A base of 0x1004, for example, is rounded up to 0x1040.
float* PartConvNoLock::TakeScratch(std::uint32_t count, void*& block)
{
    const std::uint32_t bytes = ScratchBytes(count);
    block = m_memoryPool->AllocateProcessingMemory(bytes);
    const auto base = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t rounded = (base + kScratchAlignment - 1) & ~std::uintptr_t(kScratchAlignment - 1);
    return reinterpret_cast<float*>(rounded + count * 4 <= base + bytes ? rounded : base);
}

// The count must equal the one passed to TakeScratch, because the byte size is computed from it
// again.
void PartConvNoLock::GiveScratch(void* block, std::uint32_t count)
{
    m_memoryPool->ReleaseProcessingMemory(block, ScratchBytes(count));
}

// Works through the call in pieces that end at first-level block boundaries at the latest. For
// each piece it applies partition 0, writes the output, moves the accumulators on and then runs
// the levels whose blocks are now full.
void PartConvNoLock::Process(std::uint32_t numFrames, const float* const* input, float* const* const* outputs,
                             bool accumulate)
{
    const std::uint32_t pmax = m_maxSize;
    void* timeBlock = nullptr;
    void* spectrumBlock = nullptr;
    float* time = TakeScratch(2 * pmax, timeBlock);
    float* spectrum = TakeScratch(2 * pmax + 2, spectrumBlock);
    const std::uint32_t first = m_firstSize;
    const std::uint32_t ringLength = GetRingLength();
    const Transform firstTransform = GetTransform(2 * first);
    const bool hasLevels = m_partitionSizes.size() > 1;

    std::uint32_t done = 0;
    while (done < numFrames) {
        std::uint32_t b = std::min(numFrames - done, m_levelSizes[0]);
        // Keeps a piece from crossing the end of the current first-level block. With a first size
        // of 64, two calls of 100 frames split into 64, 36 and then 28, 64, 8.
        if (m_levelReadPositions[0] <= m_writePosition) {
            b = std::min(b, m_levelSizes[0] - (m_writePosition - m_levelReadPositions[0]));
        }
        // All channels are copied before any output of this piece is written, so input and output
        // may be the same buffers.
        for (std::uint32_t c = 0; c < m_numChannels; ++c) {
            std::memcpy(m_inputRing[c].data() + m_writePosition, input[c] + done, sizeof(float) * b);
        }
        // First partition, applied to the new piece at once. A piece that is a whole first-level
        // block shares its transform with level 0 (the same samples, zero-padded alike).
        const bool wholeBlock = hasLevels && b == first && m_levelReadPositions[0] == m_writePosition;
        // If the first size is also the largest, level 0 is the delay-line level and is served
        // through sharedSlot instead.
        const bool sharedLevel = wholeBlock && first < pmax;
        const bool sharedSlot = wholeBlock && first == pmax && m_tailCount > 0;
        // Clips at the end of the accumulator without losing signal. With both sizes 64 and a read
        // position of 36, the span is 92, while a piece of at most 28 samples gives no more than
        // 28 + 63 = 91.
        const std::uint32_t span = std::min(2 * first, 2 * pmax - m_outputReadPosition);
        for (std::uint32_t c = 0; c < m_numChannels; ++c) {
            const float* piece = m_inputRing[c].data() + m_writePosition;
            // One forward transform serves all responses if its spectrum survives the loop. Below
            // the largest size the product fits into time, and with sharedSlot the spectrum sits
            // in the delay line. Otherwise the spectrum buffer is overwritten by each product and
            // the transform is repeated.
            const bool once = first < pmax || sharedSlot;
            float* x = sharedSlot ? m_delayLine[c].data() + m_delayLineOffsets[m_delayLineHead] : spectrum;
            if (once) {
                std::memcpy(time, piece, sizeof(float) * b);
                std::fill(time + b, time + 2 * first, 0.0f);
                IPP::Forward(*firstTransform.state, time, x, firstTransform.work);
            }
            for (std::uint32_t r = 0; r < m_numResponses; ++r) {
                float* acc = m_outputAccumulators[c * m_numResponses + r].data();
                const float* h0 = m_responseSpectra[r].data();
                if (!once) {
                    std::memcpy(time, piece, sizeof(float) * b);
                    std::fill(time + b, time + 2 * first, 0.0f);
                    IPP::Forward(*firstTransform.state, time, spectrum, firstTransform.work);
                    FftDetail::MultiplyInPlace(h0, spectrum, first + 1);
                    IPP::Inverse(*firstTransform.state, spectrum, time, firstTransform.work);
                } else if (first < pmax) {
                    // The product takes 2 * first + 2 floats, which fit into the 2 * pmax floats
                    // of time only because first is smaller than pmax here.
                    FftDetail::Multiply(x, h0, time, first + 1);
                    IPP::Inverse(*firstTransform.state, time, time, firstTransform.work);
                } else {
                    FftDetail::Multiply(x, h0, spectrum, first + 1);
                    IPP::Inverse(*firstTransform.state, spectrum, time, firstTransform.work);
                }
                // The result starts at the current output position, so the new input is already
                // heard in this same piece.
                float* at = acc + m_outputReadPosition;
                for (std::uint32_t i = 0; i < span; ++i) {
                    at[i] += time[i];
                }
                float* out = outputs[r][c] + done;
                if (accumulate) {
                    for (std::uint32_t i = 0; i < b; ++i) {
                        out[i] += at[i];
                    }
                } else {
                    std::memcpy(out, at, sizeof(float) * b);
                }
                if (sharedLevel) {
                    // Level 0 starts where this block ends: first samples on, before the shift below.
                    FftDetail::Multiply(x, h0 + m_spectrumOffsets[1], time, first + 1);
                    IPP::Inverse(*firstTransform.state, time, time, firstTransform.work);
                    // Offset first becomes offset 0 after the shift below, which is where the
                    // ordinary level pass would have added this result.
                    float* later = acc + first;
                    for (std::uint32_t i = 0; i < 2 * first; ++i) {
                        later[i] += time[i];
                    }
                }
            }
        }

        if (sharedLevel) {
            // Level 0 has already used this block, so its read position moves here and the level
            // loop skips it.
            m_levelReadPositions[0] += first;
            if (m_levelReadPositions[0] >= ringLength) {
                m_levelReadPositions[0] = 0;
            }
        }
        m_outputReadPosition += b;
        m_writePosition += b;
        // Once a first-level block is finished, the accumulators are shifted so that index 0 is
        // the next sample to be output. This must precede the level loop, which adds its results
        // from index 0.
        if (m_outputReadPosition >= first) {
            for (auto& acc : m_outputAccumulators) {
                std::memmove(acc.data(), acc.data() + first, sizeof(float) * (2 * pmax - first));
                std::fill(acc.data() + 2 * pmax - first, acc.data() + 2 * pmax, 0.0f);
            }
            m_outputReadPosition -= first;
        }
        if (hasLevels) {
            // A level runs when it has gathered f new samples. With levels 64, 128 and 256, after
            // 256 samples all three are due in the same pass; after 64 only the first is.
            for (std::size_t k = 0; k < m_levelSizes.size(); ++k) {
                const std::uint32_t f = m_levelSizes[k];
                std::uint32_t& readPosition = m_levelReadPositions[k];
                if ((k == 0 && sharedLevel) ||
                    !(readPosition < m_writePosition && m_writePosition - readPosition >= f)) {
                    continue;
                }
                const Transform t = GetTransform(2 * f);
                if (f < pmax) {
                    const float* partition = nullptr;
                    for (std::uint32_t c = 0; c < m_numChannels; ++c) {
                        for (std::uint32_t r = 0; r < m_numResponses; ++r) {
                            // Partition 0 has no level, so level k uses partition k + 1.
                            partition = m_responseSpectra[r].data() + m_spectrumOffsets[k + 1];
                            std::memcpy(time, m_inputRing[c].data() + readPosition, sizeof(float) * f);
                            std::fill(time + f, time + 2 * f, 0.0f);
                            IPP::Forward(*t.state, time, spectrum, t.work);
                            FftDetail::MultiplyInPlace(partition, spectrum, f + 1);
                            IPP::Inverse(*t.state, spectrum, time, t.work);
                            float* acc = m_outputAccumulators[c * m_numResponses + r].data();
                            for (std::uint32_t i = 0; i < 2 * f; ++i) {
                                acc[i] += time[i];
                            }
                        }
                    }
                    readPosition += f;
                    if (readPosition >= ringLength) {
                        readPosition = 0;
                    }
                } else if (m_tailCount > 0) {
                    const std::uint32_t slotSize = 2 * pmax + 2;
                    for (std::uint32_t c = 0; c < m_numChannels; ++c) {
                        // The input spectrum is the same for every response: transform it once.
                        float* slot = m_delayLine[c].data() + m_delayLineOffsets[m_delayLineHead];
                        // With sharedSlot the first-partition code has already written this
                        // block's spectrum into the same slot.
                        if (!sharedSlot) {
                            std::memcpy(time, m_inputRing[c].data() + readPosition, sizeof(float) * f);
                            std::fill(time + f, time + 2 * f, 0.0f);
                            IPP::Forward(*t.state, time, slot, t.work);
                        }
                        for (std::uint32_t r = 0; r < m_numResponses; ++r) {
                            float* dacc = m_delayLineAccumulators[c * m_numResponses + r].data();
                            for (std::uint32_t rr = 0; rr < m_tailCount; ++rr) {
                                // The slot after the head is the oldest and belongs to the last
                                // partition. With three slots, the head at 0 and k = 2, slots 1, 2
                                // and 0 meet partitions 5, 4 and 3.
                                const std::uint32_t s = (m_delayLineHead + 1 + rr) % m_tailCount;
                                const std::uint32_t partition =
                                    static_cast<std::uint32_t>(k) + m_tailCount - rr;
                                m_tailSlots[rr] = m_delayLine[c].data() + m_delayLineOffsets[s];
                                m_tailPartitions[rr] = m_responseSpectra[r].data() + m_spectrumOffsets[partition];
                            }
                            FftDetail::MultiplyAccumulateSum(m_tailSlots.data(), m_tailPartitions.data(),
                                                             m_tailCount, dacc, pmax + 1);
                            IPP::Inverse(*t.state, dacc, time, t.work);
                            // The sum is added onto this buffer, so it has to be zero again before
                            // the next block.
                            std::fill(dacc, dacc + slotSize, 0.0f);
                            float* acc = m_outputAccumulators[c * m_numResponses + r].data();
                            for (std::uint32_t i = 0; i < 2 * pmax; ++i) {
                                acc[i] += time[i];
                            }
                        }
                    }
                    // Moves on only after all channels and responses have used the slot, and now
                    // points at the oldest spectrum, which is overwritten next.
                    m_delayLineHead = (m_delayLineHead + 1) % m_tailCount;
                    readPosition += f;
                    if (readPosition >= ringLength) {
                        readPosition = 0;
                    }
                }
            }
        }
        // The write position wraps only after the level loop, because the test for a full block
        // needs it to be ahead of the read positions even at the end of the ring.
        if (m_writePosition >= ringLength) {
            m_writePosition = 0;
        }
        done += b;
    }
    // Released in the reverse order of allocation, as a pool that works like a stack requires.
    GiveScratch(spectrumBlock, 2 * pmax + 2);
    GiveScratch(timeBlock, 2 * pmax);
}

// In place, for a convolver with one response: the table has a single entry, and the main method
// reads one entry per response.
void PartConvNoLock::Process(std::uint32_t numFrames, float* const* inOut)
{
    float* const* tables[1] = {inOut};
    Process(numFrames, inOut, tables, false);
}

void PartConvNoLock::Process(std::uint32_t numFrames, const float* const* input, float* const* output)
{
    float* const* tables[1] = {output};
    Process(numFrames, input, tables, false);
}

// Adds to what output already holds, so several convolvers can be mixed into one buffer; it also
// needs exactly one response.
void PartConvNoLock::ProcessAccumulate(std::uint32_t numFrames, const float* const* input,
                                       float* const* output)
{
    float* const* tables[1] = {output};
    Process(numFrames, input, tables, true);
}

// Needs one channel as well as one response, because the channel table has a single entry.
void PartConvNoLock::Process(std::uint32_t numFrames, float* mono)
{
    float* channels[1] = {mono};
    Process(numFrames, channels);
}

} // namespace DSP
