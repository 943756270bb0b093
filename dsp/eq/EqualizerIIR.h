#pragma once

#include "dsp/element/ElementDispatcher.h"
#include "dsp/eq/BandDesign.h"
#include "dsp/eq/BandState.h"
#include "dsp/eq/EqualizerIIRChanges.h"
#include "dsp/eq/MultibandParamMapper.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace DSP {
class IIRDesign;
class IIRDesignSet;
class SmoothIIRFilter;
class SVFIIRFilter;
} // namespace DSP

namespace DSP::Shared::EqualizerIIR {

// The static parametric equalizer: N bands of twenty shapes, each a cascade of second-order
// sections run per channel in 64-bit floats, with click-free coefficient changes (a smoothed
// cascade that waits and cross-fades) or, with saturation on, a gliding state-variable cascade.
// Band designs are normally computed on the UI thread and carried to the audio thread by the
// commands of EqualizerIIRCommands.h; the audio thread designs a band itself only when the
// carried design no longer matches the band's values.
//
// Threads:
// - construction, destruction, CreateControllerSet: UI thread, while not processed; allocate.
// - UI-side parameter handlers, UpdateParams (after a poll), UpdateBandDisplayDesigns,
//   Prepare*Change, the display designs and queries, PostBandChange, Mark*InFlight: UI thread;
//   may allocate (commands, display designs).
// - ProcessInPlaceInternal, ResetInternal, Apply*, UpdateBandFilters, UpdateBandSaturation,
//   Clear*InFlight, element-side handlers: processing side (audio thread, or the UI thread under
//   the processing lock); no allocation, no lock.
// - SetGlobalParams without command: any thread; takes the processing lock.
class EqualizerIIR : public ElementDispatcher, public MultibandParamMapper {
public:
    enum ParamKind : std::uint32_t {
        kBoostFlattenGain = 0,
        kNarrowWidenQ = 1,
        kBypass = 2,
        kFrequency = 3,
        kGain = 4,
        kQ = 5,
        kEnable = 6,
        kShape = 7,
        kSaturationEnable = 8,
        kSaturationAmount = 9,
        kSaturationAsymmetry = 10,
    };
    static constexpr std::uint32_t kNumGlobalParams = 3;
    static constexpr std::uint32_t kNumParamsPerBand = 8;

    EqualizerIIR(ElementHost* host, float samplingRate, ChannelConfig config, IIRDesignSet* designSet,
                 EqualizerConfig equalizerConfig);
    EqualizerIIR(ElementHost* host, float samplingRate, ChannelConfig config, std::uint32_t bandCount,
                 IIRDesignSet* designSet);
    ~EqualizerIIR() override;

    // which: 0 element side, 1 UI side.
    bool IsActive(ElementThreadID which) const override;

    std::uint32_t GetBandCount() const { return m_bandCount; }
    QRange GetBandQRange(std::uint32_t band) const;
    value_range<float> GetGainRange() const { return m_gainRange; }
    value_range<float> GetFrequencyRange() const { return m_frequencyRange; }
    std::int32_t GetShelfQDirect() const { return m_shelfQDirect; }
    bool HasDesignSet() const { return m_hasDesignSet; }

    // Band filters (processing side)
    // Installs prepared coefficients (6 x the shape's section count) or, with none, designs the
    // band from its element-side values; then refreshes its saturation.
    void UpdateBandFilters(std::uint32_t band, const double* prepared, std::uint32_t count = 0);
    void UpdateBandSaturation(std::uint32_t band);
    const std::vector<std::shared_ptr<SmoothIIRFilter>>& GetBandFilters(std::uint32_t band) const;
    const SVFIIRFilter& GetBandSVFFilter(std::uint32_t band) const;
    std::uint32_t GetBandSectionCount(std::uint32_t band) const;
    bool IsBandInstalled(std::uint32_t band) const;
    const BandState& GetBandState(std::uint32_t band) const;

    // Display designs and queries (UI thread)
    void UpdateBandDisplayDesigns(std::uint32_t band, const BandState& state, GlobalDesignValues globals);
    const std::vector<double>& GetBandDisplayDesign(std::uint32_t band) const;
    const std::vector<double>& GetBandNeutralDisplayDesign(std::uint32_t band) const;
    // Counts of actual display design runs, for tests of the cache.
    std::uint64_t GetDisplayDesignCount() const { return m_displayDesignCount; }
    // Designs made on the processing side (carried designs that no longer matched).
    std::uint64_t GetProcessingDesignCount() const
    {
        return m_processingDesignCount.load(std::memory_order_relaxed);
    }
    BandState GetBandParams(std::uint32_t which, std::uint32_t band) const;
    GlobalDesignValues GetGlobalParams(std::uint32_t which) const;
    bool IsBandNeutral(std::uint32_t which, std::uint32_t band) const;
    float GetEffectiveFrequency(std::uint32_t which, std::uint32_t band) const;
    float GetEffectiveGain(std::uint32_t which, std::uint32_t band) const;
    float GetEffectiveQ(std::uint32_t which, std::uint32_t band) const;
    QRange GetBandShapeControlRange(std::uint32_t band, std::uint32_t shape) const;
    float BandQToShapeControl(std::uint32_t band, std::uint32_t shape, float q) const;
    std::uint32_t BandQToSlope(std::uint32_t band, float q) const;

    // Changes
    // UI thread: posts a band command (nothing for a band at or above the band count).
    void PostBandChange(std::uint32_t band, const BandParams& change);
    // With viaCommand, posts a global command; otherwise stores the values and redesigns every
    // band at once under the processing lock.
    void SetGlobalParams(const GlobalParams& change, bool viaCommand);
    // UI thread: sets the UI-side copies, refreshes the display designs and returns them.
    const std::vector<double>& PrepareBandChange(std::uint32_t band, const BandParams& change);
    const std::vector<std::vector<double>>& PrepareGlobalChange(const GlobalParams& change);
    // Processing side.
    void ApplyBandChange(std::uint32_t band, const BandParams& change, PreparedDesign prepared);
    void ApplyGlobalChange(const GlobalParams& change, std::span<const PreparedDesign> prepared);
    void ApplyPreparedDesigns(std::span<const PreparedDesign> prepared);
    // The key of a band from the UI-side (1) or element-side (0) values.
    BandDesignParams GetBandDesignKey(std::uint32_t which, std::uint32_t band) const;

    // Drops non-finite fields and limits the rest to their parameters' ranges (outside input).
    BandParams SanitiseBandChange(std::uint32_t band, BandParams change) const;
    GlobalParams SanitiseGlobalChange(GlobalParams change) const;

    void MarkBandChangeInFlight(std::uint32_t band, const BandParams& change);
    void ClearBandChangeInFlight(std::uint32_t band, const BandParams& change);
    void MarkGlobalChangeInFlight(const GlobalParams& change);
    void ClearGlobalChangeInFlight(const GlobalParams& change);
    bool HasChangesInFlight(std::uint32_t index) const { return IsParamHeld(index); }

    // Lives as long as the element; commands watch it to learn whether the element still exists.
    std::weak_ptr<void> GetLifetimeToken() const { return m_lifetime; }

protected:
    void ProcessInPlaceInternal(std::uint32_t frames, float** channels) override;
    void ResetInternal() override;
    std::uint32_t GetMemoryRequirement() const override;
    void UpdateParams(bool anyChanged) override;
    std::unique_ptr<Controller::ControllerSet> CreateControllerSet() override;

private:
    struct BandFilters {
        std::map<std::uint32_t, std::vector<std::shared_ptr<SmoothIIRFilter>>> smooth;
        std::shared_ptr<SVFIIRFilter> svf;
        std::uint32_t lastSections = 1;
        std::uint8_t installed = 0;
    };
    struct DesignCacheEntry {
        BandDesignParams key;
        bool valid = false;
    };

    void init(IIRDesignSet* designSet, bool shapeCommands);
    void RegisterParameters(bool shapeCommands);
    bool IsLive() const { return IsThreadGuardedInTree(); }
    void UpdateBand(std::uint32_t band);
    void UpdateAllBands();
    void ResetBandFilters(std::uint32_t band);
    BandState UIBandState(std::uint32_t band, bool enabled) const;
    GlobalDesignValues UIGlobals() const;
    template <class Command, class... Args> void Post(Args&&... args);

    std::uint32_t m_bandCount;
    std::vector<QRange> m_qRanges;
    value_range<float> m_gainRange;
    value_range<float> m_frequencyRange;
    std::int32_t m_shelfQDirect;
    bool m_shapeCommands;

    std::atomic<bool> m_firstBlockPending{false};
    std::atomic<bool> m_bypass{true};
    std::atomic<float> m_boostFlattenGain{100.0f};
    std::atomic<float> m_narrowWidenQ{100.0f};

    std::vector<std::vector<double>> m_displayDesigns;
    std::vector<std::vector<double>> m_neutralDisplayDesigns;
    std::vector<DesignCacheEntry> m_designCache;
    std::uint64_t m_displayDesignCount = 0;
    std::atomic<std::uint64_t> m_processingDesignCount{0};
    std::unique_ptr<BandState[]> m_bandStates;
    std::vector<BandFilters> m_bandFilters;
    bool m_hasDesignSet = false;
    std::shared_ptr<IIRDesign> m_processingDesigner;
    std::shared_ptr<IIRDesign> m_displayDesigner;
    std::vector<double> m_audioCoefficients;
    std::shared_ptr<int> m_lifetime;
};

} // namespace DSP::Shared::EqualizerIIR
