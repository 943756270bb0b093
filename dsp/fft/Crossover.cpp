/*
 * Splits a signal into frequency bands that add up to the delayed input. Setup designs a
 * linear-phase filter for each band but the last and builds the convolvers of the chosen engine;
 * the last band is the delayed input minus the sum of the others. The block methods share
 * ProcessInto and differ mainly in where results go, while SplitSignal runs a whole signal through
 * Process. Prepare has to come before Setup, which reads the channel count and block size, and
 * Setup has to run again after a change of channels or engine.
 */
#include "dsp/fft/Crossover.h"

#include <algorithm>
#include <cmath>
#include <cstring>

Crossover::Crossover()
    : m_designer(std::make_shared<Fir>(std::vector<unsigned>{1024}, std::vector<unsigned>{}))
{
}

// Called from Prepare and from Setup, as the sizes depend on both channels and bands.
// m_outputPointers is flat: band b of channel c is entry b * channels + c.
void Crossover::SizeTables()
{
    const auto channels = static_cast<std::size_t>(std::max(m_numChannels, 0));
    const auto bands = static_cast<std::size_t>(std::max(m_numBands, 1));
    m_outputPointers.resize(bands * channels);
    m_bandTables.resize(bands);
    m_inputPointers.resize(channels);
}

void Crossover::Prepare(std::int32_t numChannels, std::int32_t sampleRate, std::int32_t maxBlockSize)
{
    AudioProcessor::Prepare(numChannels, sampleRate, maxBlockSize);
    m_inputCopy.resize(static_cast<std::size_t>(std::max(numChannels, 0)));
    for (auto& channel : m_inputCopy) {
        channel.assign(static_cast<std::size_t>(std::max(maxBlockSize, 0)), 0.0f);
    }
    SizeTables();
}

void Crossover::SetMaxBlockSize(std::int32_t numFrames)
{
    // The base class calls the virtual Prepare, so m_inputCopy grows here as well.
    AudioProcessor::SetMaxBlockSize(numFrames);
    // The delay line must hold the delay plus a whole block; keep the delayed samples it holds.
    if (m_delaySet && static_cast<std::uint32_t>(numFrames) > m_delayCapacity) {
        m_delayCapacity = static_cast<std::uint32_t>(numFrames);
        for (auto& channel : m_delayLine) {
            channel.resize(m_delay + m_delayCapacity, 0.0f);
        }
    }
}

// Each line holds `delay` past samples and then room for one block. An unchanged shape returns
// early and keeps the samples, so a Setup that only moves the crossover frequencies does not cut
// the delayed signal.
void Crossover::SetupDelayLine(std::uint32_t delay)
{
    const auto capacity = static_cast<std::uint32_t>(std::max(m_maxBlockSize, 0));
    if (m_delaySet && m_delay == delay && m_delayCapacity == capacity &&
        m_delayLine.size() == static_cast<std::size_t>(m_numChannels)) {
        return;
    }
    m_delay = delay;
    m_delayCapacity = capacity;
    m_delaySet = true;
    m_delayLine.resize(static_cast<std::size_t>(std::max(m_numChannels, 0)));
    for (auto& channel : m_delayLine) {
        channel.assign(delay + capacity, 0.0f);
    }
}

// Afterwards index j of a line is the input at frame j - m_delay of this block. numFrames must not
// exceed m_delayCapacity.
void Crossover::AppendDelayed(const float* const* input, std::uint32_t numFrames)
{
    for (std::size_t c = 0; c < m_delayLine.size(); ++c) {
        std::memcpy(m_delayLine[c].data() + m_delay, input[c], sizeof(float) * numFrames);
    }
}

// With a delay of 511 and a block of 256, samples 256 to 766 move to 0 to 510. The ranges overlap,
// hence memmove.
void Crossover::ConsumeDelayed(std::uint32_t numFrames)
{
    for (auto& channel : m_delayLine) {
        std::memmove(channel.data(), channel.data() + numFrames, sizeof(float) * m_delay);
    }
}

// Reads numBands - 1 frequencies, which have to ascend because entry b - 1 is the lower edge of
// band b. A length above 1000000 is ignored and the former set-up stays. With one band or fewer no
// filter is built and Process just copies.
void Crossover::Setup(std::int32_t numBands, std::uint32_t filterLength, const float* crossoverFrequencies,
                      float sampleRate, float smoothingWidth, float kaiserBeta, bool)
{
    if (filterLength > 1000000) {
        return;
    }
    if (numBands != m_numBands) {
        m_numBands = numBands;
        const auto bands = static_cast<std::size_t>(std::max(numBands, 0));
        m_bandConvolvers.resize(bands);
        m_bandPartConvs.resize(bands);
        m_bandFilters.resize(bands);
        SizeTables();
    }
    if (numBands <= 1) {
        m_latency = 0;
        return;
    }
    const std::uint32_t length = filterLength;
    const std::uint32_t half = length / 2;
    IPP::Vector<float> mask(half + 1, 0.0f);
    IPP::Vector<float> filter(length, 0.0f);
    // Has to precede SetFilter, which sizes only the histories that already exist.
    if (m_engine == Direct) {
        m_directConvolver.SetChannels(static_cast<std::uint32_t>(m_numChannels));
    }
    std::vector<float> smoothing(half + 1, 1.0f);
    // Gives a one-pole coefficient per bin. A width of 8 makes the bandwidth 1, so bin 10 gets 1 -
    // exp(-1 / 10), about 0.095; higher bins are smoothed more, roughly in proportion to
    // frequency. A coefficient of 1 leaves a bin as it is.
    const float bandwidth = std::pow(2.0f, smoothingWidth / 8.0f) - 1.0f;
    for (std::uint32_t i = 0; i <= half; ++i) {
        const float w = bandwidth * static_cast<float>(i);
        smoothing[i] = w > 0.0f ? 1.0f - std::exp(-1.0f / w) : 1.0f;
    }
    // The block size as a power of two, rounded to the nearest: 512 gives 9, and so does 480.
    const int exponent =
        static_cast<int>(std::lround(std::log2(static_cast<double>(std::max(m_maxBlockSize, 1)))));
    const float fl = static_cast<float>(length);
    const float fh = static_cast<float>(half);
    for (std::int32_t b = 0; b + 1 < numBands; ++b) {
        const float lower = b == 0 ? 0.0f : crossoverFrequencies[b - 1];
        const float upper = crossoverFrequencies[b];
        std::fill(mask.begin(), mask.end(), 0.0f);
        // Band edges as fractional bins, clamped to the mask: 1000 Hz at 48000 Hz with length 1024
        // is 21.33.
        const float lo = std::clamp(fl * lower / sampleRate, 0.0f, fh);
        const float hi = std::clamp(fl * upper / sampleRate, 0.0f, fh);
        const auto iLo = static_cast<std::uint32_t>(std::nearbyint(lo));
        const auto iHi = static_cast<std::uint32_t>(std::nearbyint(hi));
        // An edge bin gets the share of its width that lies inside the band. For an edge at 21.33,
        // the band below gives bin 21 the value 21.33 + 0.5 - 21 = 0.83 and the band above 21 +
        // 0.5 - 21.33 = 0.17, together 1. Edges at 0 or at the top bin count in full.
        mask[iLo] = lo == 0.0f ? 1.0f : static_cast<float>(iLo) + 0.5f - lo;
        for (std::uint32_t i = iLo + 1; i < iHi; ++i) {
            mask[i] = 1.0f;
        }
        mask[iHi] = hi == fh ? 1.0f : hi + 0.5f - static_cast<float>(iHi);
        if (smoothingWidth != 0.0f) {
            // The forward pass smears edges upward and the backward pass downward, which counters
            // the shift a single direction would leave.
            for (int pass = 0; pass < 2; ++pass) {
                for (std::uint32_t i = 1; i <= half; ++i) {
                    mask[i] = mask[i - 1] + smoothing[i] * (mask[i] - mask[i - 1]);
                }
                for (std::uint32_t i = half; i-- > 0;) {
                    mask[i] = mask[i + 1] + smoothing[i] * (mask[i] - mask[i + 1]);
                }
            }
        }
        m_designer->Prepare(length);
        m_designer->Prepare(2 * length);
        m_designer->DesignLinearPhase(mask.data(), length, kaiserBeta, filter.data(), 0);
        const float* response = filter.data();
        if (m_engine == Direct) {
            m_directConvolver.SetFilter(static_cast<std::uint32_t>(b), response,
                                        static_cast<std::uint32_t>(numBands - 1), length);
        } else if (m_engine == Partitioned) {
            auto convolver = std::make_shared<PartConv>();
            convolver->Prepare(m_numChannels, m_sampleRate, m_maxBlockSize);
            if (m_numChannels != 0) {
                convolver->SetImpulseResponse(&response, static_cast<std::int32_t>(length), 1);
            }
            // The input is transformed once, by the first band, for all of them.
            if (b == 0) {
                convolver->SetSpectraExport(true);
            } else {
                convolver->SetSpectraSource(true, m_bandPartConvs[0].get());
            }
            m_bandPartConvs[static_cast<std::size_t>(b)] = std::move(convolver);
        } else {
            auto convolver =
                std::make_shared<DSP::PartConvNoLock>(length, static_cast<std::uint32_t>(m_numChannels), 1,
                                                      exponent, exponent, nullptr, nullptr, false);
            if (m_numChannels != 0) {
                convolver->SetImpulseResponse(length, &response);
            }
            m_bandConvolvers[static_cast<std::size_t>(b)] = std::move(convolver);
        }
        m_bandFilters[static_cast<std::size_t>(b)].assign(filter.begin(), filter.end());
    }
    // A linear-phase filter delays by (length - 1) / 2, so the delayed input lines up with the
    // filtered bands. For length 1024 this and m_latency are both 511.
    SetupDelayLine((length - 1) / 2);
    m_latency = static_cast<std::int32_t>(length / 2) - 1;
}

// dest(b, c) gives the address for band b of channel c. The subtraction comes last because it
// reads the finished bands back from their outputs, so the output buffers must not overlap one
// another.
template <typename Destination>
void Crossover::ProcessInto(const float* const* input, std::int32_t numFrames, Destination dest)
{
    const auto n = static_cast<std::uint32_t>(numFrames);
    const auto channels = static_cast<std::uint32_t>(m_numChannels);
    const std::int32_t filtered = m_numBands - 1;
    AppendDelayed(input, n);
    // Ascending order matters for Partitioned: band 0 transforms the input, and the later bands
    // use its spectra.
    for (std::int32_t b = 0; b < filtered; ++b) {
        float** table = m_outputPointers.data() + static_cast<std::size_t>(b) * channels;
        for (std::uint32_t c = 0; c < channels; ++c) {
            table[c] = dest(b, c);
        }
        m_bandTables[static_cast<std::size_t>(b)] = table;
        if (m_engine == PartitionedNoLock) {
            m_bandConvolvers[static_cast<std::size_t>(b)]->Process(n, input, table);
        } else if (m_engine == Partitioned) {
            m_bandPartConvs[static_cast<std::size_t>(b)]->Process(input, numFrames, table);
        }
    }
    if (m_engine == Direct) {
        // Mode 2 runs every filter on each channel and writes filter b's result to
        // m_bandTables[b][c]. It stands after the loop because one call needs all the tables
        // filled.
        m_directConvolver.Process(input, n, m_bandTables.data(), 0, 2, true);
    }
    for (std::uint32_t c = 0; c < channels; ++c) {
        float* last = dest(filtered, c);
        const float* delayed = m_delayLine[c].data();
        for (std::uint32_t j = 0; j < n; ++j) {
            float sum = 0.0f;
            for (std::int32_t b = 0; b < filtered; ++b) {
                sum += m_outputPointers[static_cast<std::size_t>(b) * channels + c][j];
            }
            // The bands add up to the delayed input, up to rounding, whatever the filters' shape:
            // 0.5 delayed with bands of 0.3 and 0.1 leaves 0.1.
            last[j] = delayed[j] - sum;
        }
    }
    ConsumeDelayed(n);
}

// The bands of channel c lie one after the other in output[c], which needs numBands * numFrames
// floats: with 256 frames, band 2 starts at 512. A null output means in place.
void Crossover::Process(const float* const* input, std::int32_t numFrames, float* const* output)
{
    const auto channels = static_cast<std::uint32_t>(m_numChannels);
    if (output == nullptr) {
        output = const_cast<float* const*>(input);
    }
    if (m_numBands <= 1) {
        for (std::uint32_t c = 0; c < channels; ++c) {
            if (output[c] != input[c]) {
                std::memmove(output[c], input[c], sizeof(float) * static_cast<std::size_t>(numFrames));
            }
        }
        return;
    }
    if (numFrames > m_maxBlockSize) {
        SetMaxBlockSize(numFrames);
    }
    const float* const* source = input;
    // Output written in place would destroy input that is still to be read, so the input is copied
    // first. This goes by equal pointer tables; with separate tables the buffers must not overlap
    // the input.
    if (static_cast<const void*>(output) == static_cast<const void*>(input)) {
        for (std::uint32_t c = 0; c < channels; ++c) {
            std::memcpy(m_inputCopy[c].data(), input[c], sizeof(float) * static_cast<std::size_t>(numFrames));
            m_inputPointers[c] = m_inputCopy[c].data();
        }
        source = m_inputPointers.data();
    }
    ProcessInto(source, numFrames, [&](std::int32_t b, std::uint32_t c) {
        return output[c] + static_cast<std::size_t>(b) * static_cast<std::size_t>(numFrames);
    });
}

// Results go to perChannel[c][b]. As in the two variants below there is no one-band path, so Setup
// with at least two bands must have run.
void Crossover::ProcessIntoChannelTables(const float* const* input, std::int32_t numFrames,
                                         float* const* const* perChannel, std::uint32_t offset)
{
    if (numFrames > m_maxBlockSize) {
        SetMaxBlockSize(numFrames);
    }
    ProcessInto(input, numFrames, [&](std::int32_t b, std::uint32_t c) { return perChannel[c][b] + offset; });
}

void Crossover::ProcessIntoBandTables(const float* const* input, std::int32_t numFrames,
                                      float* const* const* perBand, std::uint32_t offset)
{
    if (numFrames > m_maxBlockSize) {
        SetMaxBlockSize(numFrames);
    }
    ProcessInto(input, numFrames, [&](std::int32_t b, std::uint32_t c) { return perBand[b][c] + offset; });
}

void Crossover::ProcessIntoPointerTable(const float* const* input, std::int32_t numFrames,
                                        float* const* pointers, std::uint32_t offset)
{
    if (numFrames > m_maxBlockSize) {
        SetMaxBlockSize(numFrames);
    }
    const auto channels = static_cast<std::uint32_t>(m_numChannels);
    // The flat table runs by band and then by channel: with 2 channels, band 1 of channel 0 is
    // entry 2.
    ProcessInto(input, numFrames, [&](std::int32_t b, std::uint32_t c) {
        return pointers[static_cast<std::uint32_t>(b) * channels + c] + offset;
    });
}

// Removes the latency, so sample t of each band lines up with input sample t. It runs on the live
// filter state without clearing it, so starting from silence takes a Reset beforehand.
void Crossover::SplitSignal(const float* const* input, std::uint32_t length, float* const* const* perBand)
{
    const auto block = static_cast<std::uint32_t>(std::max(m_maxBlockSize, 1));
    const auto channels = static_cast<std::uint32_t>(m_numChannels);
    const auto bands = static_cast<std::uint32_t>(std::max(m_numBands, 1));
    const auto latency = static_cast<std::uint32_t>(std::max(m_latency, 0));
    std::vector<std::vector<float>> in(channels, std::vector<float>(block));
    std::vector<std::vector<float>> out(channels,
                                        std::vector<float>(static_cast<std::size_t>(bands) * block));
    std::vector<const float*> inPointers(channels);
    std::vector<float*> outPointers(channels);
    for (std::uint32_t c = 0; c < channels; ++c) {
        inPointers[c] = in[c].data();
        outPointers[c] = out[c].data();
    }
    // Rounds up so that the delayed tail comes out too: length 1000, latency 511 and block 512
    // give 2022 / 512 = 3 blocks, or 1536 frames for the 1511 needed.
    const std::uint64_t blocks = (static_cast<std::uint64_t>(length) + block + latency - 1) / block;
    for (std::uint64_t i = 0; i < blocks; ++i) {
        const std::uint64_t start = i * block;
        for (std::uint32_t c = 0; c < channels; ++c) {
            for (std::uint32_t l = 0; l < block; ++l) {
                in[c][l] = start + l < length ? input[c][start + l] : 0.0f;
            }
        }
        Process(inPointers.data(), static_cast<std::int32_t>(block), outPointers.data());
        for (std::uint32_t b = 0; b < bands; ++b) {
            for (std::uint32_t c = 0; c < channels; ++c) {
                for (std::uint32_t l = 0; l < block; ++l) {
                    const std::uint64_t t = start + l;
                    if (t >= latency && t < static_cast<std::uint64_t>(length) + latency) {
                        perBand[b][c][t - latency] = out[c][static_cast<std::size_t>(b) * block + l];
                    }
                }
            }
        }
    }
}

// An index out of range leaves `out` as it was. Setup designs no filter for the last band, which
// comes from the subtraction.
void Crossover::GetBandFilter(std::vector<float>& out, std::uint32_t band) const
{
    if (band < m_bandFilters.size()) {
        out = m_bandFilters[band];
    }
}

// Clears signal state and keeps the filters. Convolvers and delay line have to be cleared
// together, as the last band is the difference of the two.
void Crossover::Reset()
{
    if (m_engine == Direct) {
        // Setting the channel count again zeroes the convolver's histories.
        m_directConvolver.SetChannels(static_cast<std::uint32_t>(m_numChannels));
    } else if (m_engine == Partitioned) {
        for (auto& convolver : m_bandPartConvs) {
            if (convolver) {
                convolver->Reset();
            }
        }
    } else {
        for (auto& convolver : m_bandConvolvers) {
            // Setup creates no convolver for the last band, so a slot can be null.
            if (convolver) {
                convolver->Reset();
            }
        }
    }
    for (auto& channel : m_delayLine) {
        std::fill(channel.begin(), channel.end(), 0.0f);
    }
}
