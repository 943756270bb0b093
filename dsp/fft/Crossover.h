#pragma once

#include "dsp/fft/AudioProcessor.h"
#include "dsp/fft/Conv.h"
#include "dsp/fft/Fir.h"
#include "dsp/fft/PartConv.h"
#include "dsp/fft/PartConvNoLock.h"

#include <cstdint>
#include <memory>
#include <vector>

// Splits every channel into bands that add up to the input delayed by the filters' group delay:
// linear-phase FIR bands designed from band masks, and a last band that is the delayed input
// minus the others.
// Prepare, Setup, SetMaxBlockSize: set-up (allocate). Process, the ProcessInto* forms and Reset:
// the owner's processing thread, no allocation while frames stay within the maximum block (a larger
// block re-prepares first). SplitSignal: offline, allocates.
class Crossover : public DSP::AudioProcessor {
public:
    enum Engine : std::int32_t { PartitionedNoLock = 0, Partitioned = 1, Direct = 2 };

    Crossover();

    void SetEngine(std::int32_t engine) { m_engine = engine; }
    void Prepare(std::int32_t numChannels, std::int32_t sampleRate, std::int32_t maxBlockSize) override;
    // crossoverFrequencies holds numBands - 1 frequencies in Hz; lengths above 1,000,000 change nothing.
    void Setup(std::int32_t numBands, std::uint32_t filterLength, const float* crossoverFrequencies,
               float sampleRate, float smoothingWidth, float kaiserBeta, bool flag = false);
    // Output channel c holds band b at offset b * numFrames (numBands * numFrames samples); a null
    // output, or the input itself, means in place.
    void Process(const float* const* input, std::int32_t numFrames, float* const* output) override;
    // Bands into caller memory: perChannel[c][b], perBand[b][c], pointers[b * channels + c], each from
    // `offset` on. The destinations must not overlap the input.
    void ProcessIntoChannelTables(const float* const* input, std::int32_t numFrames,
                                  float* const* const* perChannel, std::uint32_t offset);
    void ProcessIntoBandTables(const float* const* input, std::int32_t numFrames,
                               float* const* const* perBand, std::uint32_t offset);
    void ProcessIntoPointerTable(const float* const* input, std::int32_t numFrames, float* const* pointers,
                                 std::uint32_t offset);
    // A whole signal of `length` samples per channel into perBand[b][c] (each holding length samples),
    // every band aligned sample for sample with the input.
    void SplitSignal(const float* const* input, std::uint32_t length, float* const* const* perBand);
    void GetBandFilter(std::vector<float>& out, std::uint32_t band) const;
    void Reset() override;
    void SetMaxBlockSize(std::int32_t numFrames) override;

    std::int32_t GetNumBands() const { return m_numBands; }

private:
    template <typename Destination>
    void ProcessInto(const float* const* input, std::int32_t numFrames, Destination dest);
    void SetupDelayLine(std::uint32_t delay);
    void AppendDelayed(const float* const* input, std::uint32_t numFrames);
    void ConsumeDelayed(std::uint32_t numFrames);
    void SizeTables();

    std::int32_t m_engine = PartitionedNoLock;
    std::vector<std::shared_ptr<DSP::PartConvNoLock>> m_bandConvolvers;
    std::vector<std::shared_ptr<PartConv>> m_bandPartConvs;
    DSP::Conv<float> m_directConvolver;
    std::int32_t m_numBands = 1;
    std::vector<IPP::Vector<float>> m_inputCopy;
    std::vector<IPP::Vector<float>> m_delayLine; // delay + maxBlockSize samples per channel
    std::uint32_t m_delay = 0;
    std::uint32_t m_delayCapacity = 0;
    bool m_delaySet = false;
    std::vector<float*> m_outputPointers;
    std::vector<float* const*> m_bandTables;
    std::vector<const float*> m_inputPointers;
    std::vector<std::vector<float>> m_bandFilters;
    std::shared_ptr<Fir> m_designer;
};
