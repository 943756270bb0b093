/*
 * Holds the interface and state of a multichannel band splitter whose settings can change while
 * audio runs. Options carries the set-up choices into the constructors. Two FilterSet objects each
 * hold a full set of band filters, and m_active says which one is current, so the other can take a
 * new design. Process hands back a BandBuffers view on memory that the core keeps, not a copy.
 * Cutoffs, q, type and the stored designs are shared by the setters, the Apply operations and the
 * processing path, which is why they all belong to one thread.
 */
#pragma once

#include "dsp/blocks/DataTailT.h"
#include "dsp/blocks/MultichannelBuffer.h"
#include "dsp/fft/IIRFilter.h"
#include "dsp/fft/IPPVector.h"
#include "dsp/fft/PartConvNoLock.h"
#include "dsp/fft/ProcessingFFTPool.h"
#include "dsp/fft/ProcessingMemoryPool.h"
#include "dsp/filters/BlockProcessor.h"
#include "dsp/filters/CrossOverBandDesign.h"
#include "dsp/filters/Crossover2band.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

// A forward declaration is enough, because Fir is held here only through shared_ptr, which accepts
// an incomplete type.
class Fir;

namespace DSP::CrossOver {

// Splits a multichannel signal into up to four bands: Analog (Linkwitz-Riley IIR bands), Digital
// (linear-phase FIR kernels by partitioned convolution behind a block processor) or Hybrid
// (cascaded delay-compensated two-band stages). Analog and Hybrid changes are designed into the
// idle filter set and crossfaded over round(fs * 64 / 44100) samples.
// Construction: set-up (allocates). Process, Reset, the setters and the Apply* operations: the one
// processing thread, no lock, no heap allocation (scratch from the memory pool).
class CrossOverCore {
public:
    using BandDesign = CrossOver::BandDesign;
    using StageDesign = CrossOver::StageDesign;

    struct Options {
        std::shared_ptr<Fir> fir;
        std::uint32_t maxBands = kMaxBands;
        std::uint32_t flags = 0; // kNoFirFlag, kNoHybridFlag
        ProcessingFFTPool* fftPool = nullptr;
        ProcessingMemoryPool* memoryPool = nullptr; // null: the core owns a pool
        std::uint32_t maxBlockSize = 8192;

        // Returns the same object, so calls can be chained, as in
        // Options().SetMaxBlockSize(512).SetMemoryPool(pool).
        Options& SetMemoryPool(ProcessingMemoryPool* pool)
        {
            memoryPool = pool;
            return *this;
        }
        Options& SetMaxBlockSize(std::uint32_t frames)
        {
            maxBlockSize = frames;
            return *this;
        }
    };

    // One complete set of band filters for every channel.
    class FilterSet {
    public:
        FilterSet(std::uint32_t channels, float sampleRate, std::uint32_t maxBlockSize, std::uint32_t flags);

        // Gives every channel the same design. A band out of range or fewer than 12 coefficients
        // leaves the filters as they were.
        void LoadBandDesign(const BandDesign& design, std::uint32_t band);
        void LoadStageDesign(const StageDesign& design, std::uint32_t stage);
        void Reset();
        // scratch: the channel tables that carry each stage's high band to the next stage.
        void Process(std::uint32_t frames, const float* const* input, float* const* const* bands,
                     std::uint32_t cutoffCount, float* const* scratch);

        // Written directly by the owner and read by Process, which treats 0 like 1 and then copies
        // the input to band 0.
        std::uint32_t bandCount = 0;
        // The value 2 selects the cascaded stages if they exist; with other values, or without
        // stages, Process runs the parallel filters.
        std::int32_t mode = 0;

        // Returns null for an index past the last stage, and for every index if the set was built
        // with kNoHybridFlag.
        const Crossover2band* GetStage(std::uint32_t s) const
        {
            return s < m_stages.size() ? m_stages[s].get() : nullptr;
        }
        // Indexes without a check: channel must be below the channel count and band below
        // kMaxBands.
        float GetBandGain(std::uint32_t channel, std::uint32_t band) const { return m_gains[channel][band]; }

    private:
        std::uint32_t m_channels;
        // Indexed [channel][band]. Each pair has its own filter, because the delay line belongs to
        // one signal and must not be shared.
        std::vector<std::array<std::unique_ptr<IIRFilter>, kMaxBands>> m_first;
        // Filled for bands 1 and 2 only, the ones that can lie between two cutoffs; the other
        // entries stay null and must be tested before use.
        std::vector<std::array<std::unique_ptr<IIRFilter>, kMaxBands>> m_second;
        std::vector<std::array<float, kMaxBands>> m_gains;
        std::vector<std::unique_ptr<Crossover2band>> m_stages;
        // Tells whether a design has supplied coefficients for the second filter of a band; until
        // then Process leaves that filter out.
        std::array<bool, kMaxBands> m_secondLoaded{};
    };

    // A view without ownership: copying it copies the pointers, not the samples.
    struct BandBuffers {
        std::uint32_t bandCount = 0;
        std::uint32_t channels = 0;
        std::uint32_t frames = 0;
        float* const* const* bands = nullptr; // bands[b][c]
    };

    CrossOverCore(float sampleRate, std::uint32_t channels);
    CrossOverCore(float sampleRate, std::uint32_t channels, Options options);
    CrossOverCore(float sampleRate, std::uint32_t channels, ProcessingMemoryPool* pool, Options options,
                  std::uint32_t maxBlockSize);
    ~CrossOverCore();
    CrossOverCore(const CrossOverCore&) = delete;
    CrossOverCore& operator=(const CrossOverCore&) = delete;

    // frames <= the maximum block size; the buffers stay valid until the next Process.
    BandBuffers Process(const MultichannelBufferView<const float>& input);
    BandBuffers Process(std::uint32_t frames, const float* const* input);
    void Reset();

    void SetCutoffs(std::span<const float> cutoffs);
    void SetQ(float q);
    float GetQ() const { return m_q; }
    void SetType(std::int32_t type, const std::function<void()>& completion = {});
    void SetBufferSize(std::uint32_t index);

    void ApplyAnalogDesign(std::span<const float> cutoffs, float q, std::span<const BandDesign> designs);
    void ApplyHybridDesign(std::span<const float> cutoffs, float q, std::span<const StageDesign> designs);
    void ApplyDigitalDesign(std::span<const float> cutoffs, float q, std::span<const Kernel> kernels,
                            bool keepState);

    std::int32_t GetType() const { return m_type; }
    std::int32_t GetEffectiveType() const;
    bool UsesBlockProcessor() const;
    std::uint32_t GetChannels() const { return m_channels; }
    float GetSampleRate() const { return m_sampleRate; }
    std::uint32_t GetMaxBlockSize() const { return m_maxBlockSize; }
    std::uint32_t GetMemoryRequirement() const;
    std::uint32_t GetFadeLength() const { return m_fadeLength; }
    // The span looks into m_cutoffs itself, so don't hold it across a call that replaces the
    // cutoffs.
    std::span<const float> GetCutoffs() const { return {m_cutoffs.data(), m_cutoffs.size()}; }
    // Latency of the band outputs for the current settings.
    std::uint32_t GetLatency() const;
    std::uint32_t GetCrossfadeRemaining() const { return m_crossfadeRemaining; }
    // The reference stays with one set. Once m_active changes it names the idle set, so fetch it
    // again after a design change.
    const FilterSet& GetActiveSet() const { return *m_sets[m_active]; }
    const Kernel& GetKernel(std::uint32_t band) const { return m_kernels[band]; }
    const BlockProcessor& GetBlockProcessor() const { return *m_blockProcessor; }

private:
    void UpdateFilters();
    void UpdateLinearPhaseFilters(bool keepState);
    void LoadLinearPhaseKernels(std::span<const Kernel> kernels, bool keepState);
    void StartCrossfade();
    void UpdatePendingDelay();
    void UpdateFadeTables();
    void ReplaceCutoffs(std::span<const float> cutoffs);
    void ProcessBlock(std::uint32_t frames, const float* const* input, float* const* output);
    void ProcessLinearPhase(std::uint32_t frames, const float* const* input);
    std::uint32_t InputCopyBytes(std::uint32_t frames) const;
    // The flags switch features off, so the default of 0 leaves both FIR and hybrid available.
    bool HasFir() const { return (m_flags & kNoFirFlag) == 0; }
    bool HasHybrid() const { return (m_flags & kNoHybridFlag) == 0; }

    std::uint32_t m_maxBands;
    std::uint32_t m_flags;
    float m_sampleRate;
    std::uint32_t m_channels;
    std::uint32_t m_maxBlockSize;
    // In samples, following the rule above: 64 at 44100 Hz and 70 at 48000 Hz (69.66 rounded).
    std::uint32_t m_fadeLength = 0;
    std::int32_t m_type = 0;
    // A count of n cutoffs separates n + 1 bands, so three cutoffs use bands 0 to 3.
    std::vector<float> m_cutoffs;
    float m_q = 0.0f;
    IPP::Vector<float> m_outputStorage;
    IPP::Vector<float> m_scratchStorage;
    std::array<std::vector<float*>, kMaxBands> m_outputTables;
    std::array<std::vector<float*>, kMaxBands> m_scratchTables;
    // The element type matches the bands argument of FilterSet::Process and BandBuffers::bands, so
    // such an array can be passed on without building another table.
    std::array<float* const*, kMaxBands> m_scratchBands{};
    std::array<float* const*, kMaxBands> m_outputBands{};
    std::array<float* const*, kMaxBands> m_currentBands{};
    std::vector<float*> m_flatOutputs;
    DataTailT<float> m_scratchTail;
    bool m_resetPending = true;
    std::array<std::unique_ptr<FilterSet>, 2> m_sets;
    IPP::Vector<float> m_fadeIn;
    IPP::Vector<float> m_fadeOut;
    // Index into m_sets, so it must stay 0 or 1; the idle set is the other one.
    std::uint32_t m_active = 0;
    std::uint32_t m_crossfadeRemaining = 0;
    std::uint32_t m_pendingDelay = 0;
    std::array<BandDesign, kMaxBands> m_bandDesigns;
    // One entry fewer than there are bands, since each stage splits off one band and the last
    // stage yields two.
    std::array<StageDesign, kMaxBands - 1> m_stageDesigns;
    std::shared_ptr<Fir> m_fir;
    std::unique_ptr<PartConvNoLock> m_convolver;
    bool m_convolverClean = true;
    std::uint32_t m_kernelLength = 0;
    std::array<Kernel, kMaxBands> m_kernels;
    std::vector<float> m_designGrid;
    std::shared_ptr<BlockProcessor> m_blockProcessor;
    std::unique_ptr<SimpleProcessingMemoryPool> m_ownPool;
    // Doesn't own its target. A pool supplied from outside must outlive the core, while m_ownPool
    // is freed with it.
    ProcessingMemoryPool* m_pool = nullptr;
};

} // namespace DSP::CrossOver
