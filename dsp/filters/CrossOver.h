/*
 * Joins a host's parameters to the band-splitting core that does the audio work. A change on the
 * UI side becomes a CrossOverSetParamsCommand, which holds the finished filter design and hands it
 * over in Execute on the processing side, so the expensive design work stays off the audio path.
 * ProcessInPlaceInternal then yields the per-band buffers that the GetBandOutputs family exposes
 * until the next block. The element also holds display curves for each band, kept in m_curves
 * apart from the audio state.
 */
#pragma once

#include "controller/Signal.h"
#include "dsp/element/DSPCommand.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/filters/CrossOverCore.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class Fir;

namespace DSP {
class ElementHostPools;
}

namespace DSP::CrossOver {

class CrossOverSetParamsCommand;

// The "CrossOver" element: up to four bands of the Analog, Digital or Hybrid type, its latency,
// the band outputs of the last block and one display curve per band.
// Threads:
// - construction, the UI-side handlers (which design and post commands), SetParams,
//   SetDisplayFrequencies, CopyBandResponse, ConstrainCutoff, FindCutoffsToReset, GetLatency(UI):
//   UI thread; may allocate.
// - ProcessInPlaceInternal, ResetInternal, the processing-side handlers, command execution,
//   GetBandOutputs, GetLatency(processing): processing side under the host's processing lock;
//   no allocation.
class CrossOver : public ElementDispatcher {
public:
    // The gaps hold the repeated parameters: three cutoffs take 1 to 3, four bypasses 4 to 7 and
    // four mutes 8 to 11. Inserting a value shifts the later indices, and with them the slots of
    // m_inFlight.
    enum Param : std::uint32_t {
        kQ = 0,
        kCutoff1 = 1,
        kBypass1 = 4,
        kMute1 = 8,
        kType = 12,
        kBandCount = 13,
        kBufferSize = 14,
        kParamCount = 15,
    };

    struct Options {
        std::shared_ptr<Fir> fir; // shared FIR engine; null: the element makes its own
        std::int32_t defaultBandCount = 4;
        std::uint32_t maxBandCount = 4;
        std::uint32_t flags = 0; // kNoFirFlag, kNoHybridFlag
        std::int32_t defaultType = 0;
        bool mutesOffered = true;
        bool directMode = false;
    };

    CrossOver(ElementHost* host, float samplingRate, ChannelConfig config, Options options);
    CrossOver(ElementHost* host, float samplingRate, ChannelConfig config, std::shared_ptr<Fir> fir,
              std::int32_t defaultBandCount, std::int32_t defaultType, std::array<float, 3> defaultCutoffs,
              bool mutesOffered, std::uint32_t maxBandCount, std::uint32_t flags);
    ~CrossOver() override;

    ParamNameRecord GetBandCountParamName() const override;
    ParamNameRecord GetCutoffParamName(std::uint32_t point) const override;

    // Valid until the next processed block.
    float* const* const* GetBandOutputs() const { return m_bandOutputs; }
    // Null as long as no band table is set. The band index is not checked, so it must stay within
    // the bands of the last block.
    float* const* GetBandOutputs(std::uint32_t band) const
    {
        return m_bandOutputs ? m_bandOutputs[band] : nullptr;
    }
    // Neither index is checked; only a missing table is caught and gives null.
    float* GetBandOutput(std::uint32_t band, std::uint32_t channel) const
    {
        return m_bandOutputs ? m_bandOutputs[band][channel] : nullptr;
    }

    void CopyBandResponse(std::uint32_t band, float* destination) const;
    void SetDisplayFrequencies(std::int32_t kind, std::span<const float> frequencies);
    // The reference is into m_curves, so a later rebuild of the curves changes what the caller
    // sees; CopyBandResponse is there for a caller that wants its own copy.
    const std::vector<float>& GetBandResponse(std::uint32_t band) const { return m_curves[band]; }

    // Copies one side's values onto the same indices of another holder (same parameter layout).
    void CopyParamsTo(ElementDispatcher& target, ElementThreadID side) const;
    void SetParams(std::uint32_t bandCount, std::span<const float> cutoffs, std::int32_t type, float q);
    // Takes the requested and the effective band count separately, because a cutoff at or above
    // half the sampling rate adds no band: four requested bands with a 10000 Hz top cutoff give
    // only three at 16000 Hz.
    void SetAudioValues(std::uint32_t bandCount, std::uint32_t effectiveBandCount,
                        std::span<const float> cutoffs, std::int32_t type, float q);
    std::int32_t GetEffectiveType(ElementThreadID side) const;

    static float ConstrainCutoff(std::span<const float> cutoffs, std::uint32_t index, float proposed,
                                 float spacingOctaves);
    static std::vector<std::uint32_t> FindCutoffsToReset(std::span<const float> cutoffs, std::uint32_t index,
                                                         float spacingOctaves);

    const Options& GetOptions() const { return m_options; }
    const std::array<float, 3>& GetDefaultCutoffs() const { return m_defaultCutoffs; }
    const CrossOverCore& GetCore() const { return m_core; }
    std::uint32_t GetEffectiveBandCount() const { return m_effectiveBandCount; }
    // Reads an atomic counter, so the index must be below kParamCount but no lock is needed.
    std::int32_t GetParamsInFlight(std::uint32_t index) const { return m_inFlight[index].load(); }

    Connectable<>& IIRResponseChanged() { return m_iirResponseChanged; }
    Connectable<>& FIRResponseChanged() { return m_firResponseChanged; }
    Connectable<>& ResponseChanged() { return m_responseChanged; }

    void RebuildResponses();
    void NotifyLatencyChanged();

protected:
    std::uint32_t GetLatencyInternal(ElementThreadID side) const override;
    // A fixed bound of 8192 + 511 = 8703 samples: the largest block plus the centre of the
    // linear-phase kernel. It does not depend on the current settings.
    std::uint32_t GetMaxLatencyInternal() const override { return DSP::CrossOver::GetMaxLatency(); }
    void ResetInternal() override;
    void ProcessInPlaceInternal(std::uint32_t frames, float** channels) override;
    void UpdateParams(bool changed) override;
    // The core reports its worst case for a full-size block, so the host can reserve the memory
    // before processing starts.
    std::uint32_t GetMemoryRequirement() const override { return m_core.GetMemoryRequirement(); }

private:
    friend class CrossOverSetParamsCommand;

    CrossOver(ElementHost* host, float samplingRate, ChannelConfig config, Options options,
              std::array<float, 3> defaultCutoffs);

    void Init();
    static CrossOverCore::Options CoreOptions(const Options& options, ElementHostPools* pools);
    void ReadCutoffs(ElementThreadID side, std::array<float, 3>& out) const;

    void ApplyQ(float q);
    void ApplyCutoffs(float);
    void ApplyBandCount(unsigned int);
    void ApplyType(unsigned int type);
    void ApplyBufferSize(unsigned int index);
    void OnCutoffChanged(std::uint32_t point, float value);
    void OnQChanged(float q);
    void OnBandCountChanged(unsigned int count);
    void OnTypeChanged(unsigned int type);
    void PostParams(std::uint32_t bandCount, const std::array<float, 3>& cutoffs, std::int32_t type, float q,
                    bool keepState);
    // One signed delta serves both directions, raising the counters and lowering them again; the
    // two calls must balance or GetParamsInFlight would stay off zero.
    void MarkParamsInFlight(int delta);
    void ClearBandResponse(std::uint32_t band);

    Signal<> m_iirResponseChanged;
    Signal<> m_firResponseChanged;
    Signal<> m_responseChanged;
    Options m_options;
    // Three cutoffs separate four bands. At 44100 Hz all of them lie below 22050 Hz, so all four
    // bands exist.
    std::array<float, 3> m_defaultCutoffs{120.0f, 2000.0f, 10000.0f};
    std::array<std::vector<StageDesign>, 2> m_stageScratch;
    // Processing-side parameter storage.
    unsigned int m_type = 0;
    // An index into kBlockSizes, not a size: 3 selects 1024 samples, which makes the Digital
    // latency 1024 + 511 = 1535.
    unsigned int m_bufferSizeIndex = 3;
    unsigned int m_bandCount = 4;
    std::uint32_t m_effectiveBandCount = 1;
    std::array<bool, 4> m_bypass{};
    std::array<bool, 4> m_mute{};
    std::array<float, 3> m_cutoffs{120.0f, 2000.0f, 10000.0f};
    float m_q = 5.0f;
    // Borrowed pointer to band and channel tables, null at first; the accessors test it for that
    // reason.
    float* const* const* m_bandOutputs = nullptr;
    std::vector<float> m_displayFrequencies;
    std::array<std::vector<float>, kMaxBands> m_curves;
    // Work space for the Digital design, which writes kMaskLength (513) values into it for each
    // band.
    std::vector<float> m_mask;
    std::array<std::atomic<std::int32_t>, kParamCount> m_inFlight{};
    bool m_buildingCommand = false;
    bool m_constructed = false;
    // Members are destroyed in reverse order, so m_core and m_fir go before the pools. Keep this
    // order, since the core's options are built from these pools.
    std::shared_ptr<ElementHostPools> m_pools;
    std::shared_ptr<Fir> m_fir;
    CrossOverCore m_core;
};

// Carries a finished design from the UI thread to the processing side.
class CrossOverSetParamsCommand : public DSPCommand {
public:
    CrossOverSetParamsCommand(CrossOver* element, std::uint32_t bandCount,
                              const std::array<float, 3>& cutoffs, std::int32_t type, float q,
                              bool keepState);
    ~CrossOverSetParamsCommand() override;

    bool Execute() override;

    std::uint32_t GetEffectiveBandCount() const { return m_effectiveBandCount; }
    const std::array<float, 3>& GetCutoffs() const { return m_cutoffs; }

private:
    CrossOver* m_element;
    std::int32_t m_type;
    std::uint32_t m_bandCount;
    std::uint32_t m_effectiveBandCount;
    float m_q;
    bool m_keepState;
    std::array<float, 3> m_cutoffs;
    // The three design holders match the three types: kernels for Digital, band sections for
    // Analog, stages for Hybrid. Owning them here keeps the data alive while the command waits to
    // be executed.
    std::array<Kernel, kMaxBands> m_kernels;
    std::vector<BandDesign> m_analog;
    std::vector<StageDesign> m_hybrid;
    bool m_released = false;
};

} // namespace DSP::CrossOver
