/*
 * Runs audio through a series of IIR bands in double precision and keeps separate designs of the
 * same bands for display. UpdateBandFilters turns a band's processing-side values into
 * coefficients for both of its filter kinds, so ProcessInPlaceInternal can choose either kind per
 * block. For changes sent as commands, the Prepare methods set the UI copies and design from them,
 * and the Apply methods store the values on the processing side and reuse a prepared design only
 * if its inputs still match. Q ranges, band states and filters must exist before parameters are
 * registered, and the first block designs the bands.
 */
#include "dsp/eq/EqualizerIIR.h"

#include "dsp/element/SmoothIIRFilter.h"
#include "dsp/eq/EqualizerControllerSet.h"
#include "dsp/eq/EqualizerIIRCommands.h"
#include "dsp/eq/detail/EqualizerParamSupport.h"
#include "dsp/filters/IIRDesign.h"
#include "dsp/filters/IIRDesignSet.h"
#include "dsp/filters/SVFIIRFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace DSP::Shared::EqualizerIIR {

using EqualizerDetail::BandName;
using EqualizerDetail::LimitField;
using XqCore::Private::String;

namespace {

// Section counts for which filters are built in advance. Each count that GetSectionCount can
// return has to be listed, because UpdateBandFilters uses the lookup result directly. A section
// takes six coefficients, so 4 sections mean 24 values.
constexpr std::uint32_t kSectionCounts[] = {1, 2, 4, 6};

// Guards both design paths: when a value is NaN or infinite, or the shape is out of range, the
// callers skip the design and keep the earlier result.
bool Finite(const BandDesignParams& key)
{
    return std::isfinite(key.boostFlattenGain) && std::isfinite(key.narrowWidenQ) &&
           std::isfinite(key.frequency) && std::isfinite(key.gain) && std::isfinite(key.q) &&
           key.shape < kShapeCount;
}

// NaN passes through std::clamp unchanged because its comparisons are false, so
// SanitiseGlobalChange tests for finite values separately.
float LimitTo(float v, value_range<float> r)
{
    return std::clamp(v, r.min, r.max);
}

// Static storage, so getters that return a reference have something valid to refer to when there
// is no band.
const std::vector<double>& EmptyDesign()
{
    static const std::vector<double> empty;
    return empty;
}

} // namespace

EqualizerIIR::EqualizerIIR(ElementHost* host, float samplingRate, ChannelConfig config,
                           IIRDesignSet* designSet, EqualizerConfig equalizerConfig)
    // The element marks itself initialised at the end of its own construction.
    : ElementDispatcher(host, "EqualizerIIR", samplingRate, config, EqualizerDetail::SelfReadyOptions()),
      MultibandParamMapper(equalizerConfig.bandCount, kNumGlobalParams, kNumParamsPerBand),
      m_bandCount(equalizerConfig.bandCount), m_gainRange(equalizerConfig.gainRange),
      m_frequencyRange(equalizerConfig.frequencyRange), m_shelfQDirect(equalizerConfig.shelfQDirect),
      m_shapeCommands(equalizerConfig.shapeCommands), m_lifetime(std::make_shared<int>(0))
{
    // Per-band ranges count only when there is exactly one for each band. With 8 bands and 3
    // ranges, the list is ignored and the 8 bands share the default range.
    if (equalizerConfig.perBandQRanges.size() == m_bandCount)
        m_qRanges = equalizerConfig.perBandQRanges;
    else
        m_qRanges.assign(m_bandCount, equalizerConfig.defaultQRange);
    // Has to follow the Q ranges, since parameter registration inside it indexes m_qRanges by
    // band.
    init(designSet, equalizerConfig.shapeCommands);
}

// Starts from a default configuration with only the band count replaced, then takes the same route
// as the full constructor.
EqualizerIIR::EqualizerIIR(ElementHost* host, float samplingRate, ChannelConfig config,
                           std::uint32_t bandCount, IIRDesignSet* designSet)
    : EqualizerIIR(host, samplingRate, config, designSet,
                   EqualizerDetail::WithBandCount<EqualizerConfig>(bandCount))
{
}

// Weak references taken from m_lifetime expire here, before the other members and the base classes
// are torn down, instead of at the pointer's own turn in member destruction.
EqualizerIIR::~EqualizerIIR()
{
    // Commands still queued are destroyed after this; they must not touch the parameter records.
    m_lifetime.reset();
}

// Builds in dependency order: storage and designers, filters, parameters, first display designs,
// and readiness last, when the rest is in place.
void EqualizerIIR::init(IIRDesignSet* designSet, bool shapeCommands)
{
    const std::uint32_t n = m_bandCount;
    const std::uint32_t channels = GetNumChannels();
    const float rate = GetSamplingRate();
    m_displayDesigns.assign(n, {});
    m_neutralDisplayDesigns.assign(n, {});
    // Allocated once and not resized later, because the parameters registered below are given the
    // addresses of fields inside this array.
    m_bandStates = std::make_unique<BandState[]>(n);
    m_bandFilters.resize(n);
    m_designCache.assign(n, {});

    m_hasDesignSet = designSet != nullptr;
    // Processing and display get separate designers, either from the set or owned by this element,
    // so a design made for the UI does not go through the processing side's object.
    if (designSet) {
        m_processingDesigner = designSet->GetFirstDesign(rate);
        m_displayDesigner = designSet->GetSecondDesign(rate);
    } else {
        m_processingDesigner = std::make_shared<IIRDesign>(rate);
        m_displayDesigner = std::make_shared<IIRDesign>(rate);
    }

    // Filters for every listed section count are made now, so a change of shape on the processing
    // side only picks another list and creates nothing. With 2 channels a band gets 4 lists of 2
    // smooth filters, plus one SVF filter that serves both channels and is sized for the largest
    // section count.
    for (BandFilters& band : m_bandFilters) {
        for (std::uint32_t sections : kSectionCounts) {
            auto& list = band.smooth[sections];
            for (std::uint32_t c = 0; c < channels; ++c)
                list.push_back(std::make_shared<SmoothIIRFilter>(rate, 2, nullptr, sections));
        }
        band.svf = std::make_shared<SVFIIRFilter>(rate, static_cast<int>(channels), nullptr, kMaxSections);
    }
    for (auto& design : m_displayDesigns)
        design.reserve(kMaxCoefficients);
    for (auto& design : m_neutralDisplayDesigns)
        design.reserve(kMaxCoefficients);

    RegisterParameters(shapeCommands);
    // Scratch space for designs made on the processing side. Reserving the maximum here means that
    // filling it later needs no reallocation as long as a design stays within kMaxCoefficients.
    m_audioCoefficients.reserve(kMaxCoefficients);
    FinishParamRegistration();

    // The first display designs are computed from the processing-side values, so the getters have
    // curves to return before any change arrives.
    const GlobalDesignValues globals = GetGlobalParams(DSPThread);
    for (std::uint32_t b = 0; b < n; ++b) {
        m_designCache[b].valid = false;
        UpdateBandDisplayDesigns(b, m_bandStates[b], globals);
    }
    if (ElementHost* host = GetHost())
        host->ReserveProcessingMemory(8192);
    // Set before the element is marked ready, so the first block is sure to see it and designs the
    // bands, which the parameter callbacks do not do before the element is live.
    m_firstBlockPending.store(true);
    MarkReady();
}

// Ties each parameter to its atomic value and to two reactions: one callback that updates filters,
// and for most parameters a second that posts a command carrying just that one field. Bypass and
// band enable have no command; they only clear filter history.
void EqualizerIIR::RegisterParameters(bool shapeCommands)
{
    const value_range<float> percent{0.0f, 200.0f};
    // Both global percentages enter the design key of every band, so a change to either one
    // redesigns them all. 100 is the neutral setting.
    AddParam<float>(
        kBoostFlattenGain, String("Boost/Flatten Gain"), percent, 100.0f, &m_boostFlattenGain,
        [this](float) { UpdateAllBands(); },
        [this](float v) { Post<SetGlobalParamsCommand>(GlobalParams().SetBoostFlattenGain(v)); });
    AddParam<float>(
        kNarrowWidenQ, String("Narrow/Widen Q"), percent, 100.0f, &m_narrowWidenQ,
        [this](float) { UpdateAllBands(); },
        [this](float v) { Post<SetGlobalParamsCommand>(GlobalParams().SetNarrowWidenQ(v)); });
    // Clearing the filters when bypass goes on means that processing later resumes without a tail
    // from audio played before it.
    AddParam<bool>(kBypass, String("Bypass"), true, &m_bypass, [this](bool on) {
        if (on)
            for (std::uint32_t b = 0; b < m_bandCount; ++b)
                ResetBandFilters(b);
    });

    for (std::uint32_t b = 0; b < m_bandCount; ++b) {
        BandState& state = m_bandStates[b];
        // Generic in its argument, because it serves both float parameters and the unsigned shape;
        // the value is ignored, as UpdateBand reads the stored state itself.
        auto update = [this, b](auto) {
            if (IsLive())
                UpdateBand(b);
        };
        // Saturation is not part of the design key, so these parameters only refresh two amounts
        // in the SVF filter and leave the coefficients alone.
        auto saturation = [this, b](auto) { UpdateBandSaturation(b); };
        AddParam<float>(GetParamIndex(kFrequency, b), BandName("Band %1 Frequency", b), m_frequencyRange,
                        1000.0f, &state.frequency, update,
                        [this, b](float v) { Post<SetBandParamsCommand>(b, BandParams().SetFrequency(v)); });
        AddParam<float>(GetParamIndex(kGain, b), BandName("Band %1 Gain", b), m_gainRange, 0.0f, &state.gain,
                        update,
                        [this, b](float v) { Post<SetBandParamsCommand>(b, BandParams().SetGain(v)); });
        AddParam<float>(GetParamIndex(kQ, b), BandName("Band %1 Q", b), m_qRanges[b], 0.707f, &state.q,
                        update, [this, b](float v) { Post<SetBandParamsCommand>(b, BandParams().SetQ(v)); });
        // Turning a band on needs no redesign: UpdateBandFilters does not look at the enable
        // state, so a disabled band's coefficients keep following its parameters. Turning it off
        // drops the old history.
        AddParam<bool>(GetParamIndex(kEnable, b), BandName("Band %1 Enable", b), false, &state.enabled,
                       [this, b](bool on) {
                           if (!on)
                               ResetBandFilters(b);
                       });
        std::function<void(unsigned int)> shapeUI;
        if (shapeCommands) {
            shapeUI = [this, b](unsigned int v) { Post<SetBandParamsCommand>(b, BandParams().SetShape(v)); };
        } else {
            // The dispatcher's own delivery, plus the display designs: the poll that follows finds
            // the UI copy already equal and would not refresh them.
            shapeUI = [this, b](unsigned int v) {
                PostParamValue<unsigned int>(GetParamIndex(kShape, b), v);
                // The enabled argument is fixed at true because the display design does not read
                // it.
                UpdateBandDisplayDesigns(b, UIBandState(b, true), UIGlobals());
            };
        }
        // The range is inclusive, hence the last valid shape is kShapeCount - 1.
        AddParam<unsigned int>(GetParamIndex(kShape, b), BandName("Band %1 Shape", b),
                               value_range<unsigned int>{0, kShapeCount - 1}, 0u, GetShapeLabels(),
                               &state.shape, std::function<void(unsigned int)>(update), std::move(shapeUI));
        AddParam<bool>(GetParamIndex(kSaturationEnable, b), BandName("Band %1 Saturation Enable", b), false,
                       &state.saturationEnabled, saturation, [this, b](bool v) {
                           Post<SetBandParamsCommand>(b, BandParams().SetSaturationEnabled(v));
                       });
        AddParam<float>(
            GetParamIndex(kSaturationAmount, b), BandName("Band %1 Saturation Amount", b),
            value_range<float>{0.0f, 1000.0f}, 0.0f, &state.saturationAmount, saturation,
            [this, b](float v) { Post<SetBandParamsCommand>(b, BandParams().SetSaturationAmount(v)); });
        AddParam<float>(
            GetParamIndex(kSaturationAsymmetry, b), BandName("Band %1 Saturation Asymmetry", b),
            value_range<float>{0.0f, 1.0f}, 0.0f, &state.saturationAsymmetry, saturation,
            [this, b](float v) { Post<SetBandParamsCommand>(b, BandParams().SetSaturationAsymmetry(v)); });
    }
}

// Passes this element as the first constructor argument of the command and gives the new object to
// PostCommand; nothing here keeps or deletes the pointer.
template <class Command, class... Args> void EqualizerIIR::Post(Args&&... args)
{
    PostCommand(new Command(this, std::forward<Args>(args)...));
}

bool EqualizerIIR::IsActive(ElementThreadID which) const
{
    return !GetParamValue<bool>(which, kBypass);
}

// An index past the last band gives the default range, so callers can convert a Q value without
// checking the band first.
QRange EqualizerIIR::GetBandQRange(std::uint32_t band) const
{
    return band < m_bandCount ? m_qRanges[band] : kDefaultQRange;
}

void EqualizerIIR::UpdateBand(std::uint32_t band)
{
    UpdateBandFilters(band, nullptr);
}

// Before the element is live this does nothing; the pending flag makes the first block design the
// bands instead.
void EqualizerIIR::UpdateAllBands()
{
    if (!IsLive())
        return;
    for (std::uint32_t b = 0; b < m_bandCount; ++b)
        UpdateBandFilters(b, nullptr);
}

// Collects the exact inputs of a design. Keys are compared to decide whether a prepared or cached
// design is still good, so any new value that affects coefficients has to be added here and in
// UpdateBandDisplayDesigns, which fills its key by hand. For a band out of range only the two
// global values are filled in.
BandDesignParams EqualizerIIR::GetBandDesignKey(std::uint32_t which, std::uint32_t band) const
{
    BandDesignParams key;
    const GlobalDesignValues globals = GetGlobalParams(which);
    key.boostFlattenGain = globals.boostFlattenGain;
    key.narrowWidenQ = globals.narrowWidenQ;
    if (band >= m_bandCount)
        return key;
    // The processing side reads the band's atomics directly, while the UI side reads its own
    // parameter copies, which may be ahead while a command is queued.
    if (which == DSPThread) {
        const BandState& s = m_bandStates[band];
        key.shape = s.shape.load();
        key.frequency = s.frequency.load();
        key.gain = s.gain.load();
        key.q = s.q.load();
    } else {
        key.shape = GetParamValue<unsigned int>(UIThread, GetParamIndex(kShape, band));
        key.frequency = GetParamValue<float>(UIThread, GetParamIndex(kFrequency, band));
        key.gain = GetParamValue<float>(UIThread, GetParamIndex(kGain, band));
        key.q = GetParamValue<float>(UIThread, GetParamIndex(kQ, band));
    }
    return key;
}

// Installs coefficients for a band, either the prepared ones or, without them, a design made on
// the spot from the current processing-side values. Both filter kinds are loaded, so switching
// saturation on or off later finds valid coefficients in either.
void EqualizerIIR::UpdateBandFilters(std::uint32_t band, const double* prepared, std::uint32_t count)
{
    if (band >= m_bandCount)
        return;
    BandFilters& filters = m_bandFilters[band];
    const BandDesignParams key = GetBandDesignKey(DSPThread, band);
    const std::uint32_t sections = GetSectionCount(key.shape);
    const double* coefficients = prepared;
    // A prepared design must fit the band's current shape. If the shape now needs 2 sections, 12
    // values are expected; a set of 24 is dropped and the band is designed here.
    if (coefficients && count != 6 * sections)
        coefficients = nullptr;
    if (!coefficients && Finite(key)) {
        DesignBand(m_audioCoefficients, key, *m_processingDesigner, m_qRanges[band], m_gainRange,
                   m_frequencyRange, m_shelfQDirect);
        m_processingDesignCount.fetch_add(1, std::memory_order_relaxed);
        // A result of unexpected length is not installed, since the filters read six values per
        // section from the pointer.
        if (m_audioCoefficients.size() == 6 * sections)
            coefficients = m_audioCoefficients.data();
    }
    // Values that cannot be designed (non-finite) leave the band as it is.
    if (coefficients) {
        const auto found = filters.smooth.find(sections);
        // A different section count means switching to another list, which may still hold history
        // from its last use, so that list and the SVF filter are cleared. With the same count the
        // history stays, which lets a gain or frequency sweep run on without a restart. Nothing
        // needs clearing before the first installation.
        if (filters.installed != 0 && sections != filters.lastSections) {
            for (const auto& filter : found->second)
                filter->Reset();
            filters.svf->Reset();
        }
        filters.lastSections = sections;
        filters.installed = 1;
        for (const auto& filter : found->second)
            filter->SetCoefficients(coefficients);
        filters.svf->SetCoefficients(coefficients, sections);
    }
    // Runs even when no coefficients were installed, because saturation does not depend on the
    // design.
    UpdateBandSaturation(band);
}

// Passes two amounts to the SVF filter, the first reduced by the asymmetry. Amount 200 with
// asymmetry 0.25 gives 150 and 200; asymmetry 0 gives equal amounts, and asymmetry 1 brings the
// first to 0.
void EqualizerIIR::UpdateBandSaturation(std::uint32_t band)
{
    if (band >= m_bandCount)
        return;
    const BandState& s = m_bandStates[band];
    float amount = s.saturationAmount.load();
    float asymmetry = s.saturationAsymmetry.load();
    // Non-finite values count as 0, so they do not reach the filter.
    if (!std::isfinite(amount))
        amount = 0.0f;
    if (!std::isfinite(asymmetry))
        asymmetry = 0.0f;
    if (s.saturationEnabled.load())
        m_bandFilters[band].svf->SetSaturation(std::max((1.0f - asymmetry) * amount, 0.0f),
                                               std::max(amount, 0.0f));
    else
        m_bandFilters[band].svf->SetSaturation(0.0, 0.0);
}

// Clears only the list that belongs to the band's current shape, plus the SVF filter. Lists for
// other section counts are cleared by UpdateBandFilters when the band switches to them.
void EqualizerIIR::ResetBandFilters(std::uint32_t band)
{
    if (band >= m_bandCount)
        return;
    BandFilters& filters = m_bandFilters[band];
    const auto found = filters.smooth.find(GetSectionCount(m_bandStates[band].shape.load()));
    if (found != filters.smooth.end())
        for (const auto& filter : found->second)
            filter->Reset();
    filters.svf->Reset();
}

// Returns the list for the section count last installed, which is the one processing uses. An
// index past the end gives the last band: 9 with 8 bands gives index 7.
const std::vector<std::shared_ptr<SmoothIIRFilter>>& EqualizerIIR::GetBandFilters(std::uint32_t band) const
{
    const BandFilters& filters = m_bandFilters[std::min(band, m_bandCount - 1)];
    return filters.smooth.find(filters.lastSections)->second;
}

const SVFIIRFilter& EqualizerIIR::GetBandSVFFilter(std::uint32_t band) const
{
    return *m_bandFilters[std::min(band, m_bandCount - 1)].svf;
}

std::uint32_t EqualizerIIR::GetBandSectionCount(std::uint32_t band) const
{
    return band < m_bandCount ? m_bandFilters[band].lastSections : 0;
}

// Becomes true with the first coefficients a band receives and stays so; an out-of-range index
// gives false.
bool EqualizerIIR::IsBandInstalled(std::uint32_t band) const
{
    return band < m_bandCount && m_bandFilters[band].installed != 0;
}

const BandState& EqualizerIIR::GetBandState(std::uint32_t band) const
{
    return m_bandStates[std::min(band, m_bandCount - 1)];
}

// Adds up the largest temporary buffers that ProcessInPlaceInternal takes for one block, so the
// two must change together. For 2 channels and 512 frames that is 8216 bytes for the separate
// channels and 8200 for the interleaved copy, 16416 in total. The sum is made in 64 bits and
// capped to fit the return type.
std::uint32_t EqualizerIIR::GetMemoryRequirement() const
{
    const std::uint64_t c = GetNumChannels();
    const std::uint64_t f = GetMaxBlockSize();
    std::uint64_t bytes = 0;
    if (c != 0 && f != 0)
        bytes += c * (f + 1) * 8 + 8;
    // The interleaved copy is counted once, however many bands saturate, because each band frees
    // its copy before the next one starts.
    if (c * f != 0)
        bytes += c * f * 8 + 8;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, UINT32_MAX));
}

void EqualizerIIR::ResetInternal()
{
    for (std::uint32_t b = 0; b < m_bandCount; ++b)
        ResetBandFilters(b);
}

// Copies the block to doubles, sends it through the enabled bands in index order, each taking the
// output of the one before, and writes it back as floats.
void EqualizerIIR::ProcessInPlaceInternal(std::uint32_t frames, float** channels)
{
    // The exchange makes this happen once. It stands before the bypass test, so the bands get
    // their coefficients even if the element is bypassed during the first block.
    if (m_firstBlockPending.exchange(false))
        for (std::uint32_t b = 0; b < m_bandCount; ++b)
            UpdateBandFilters(b, nullptr);
    if (!IsActive(DSPThread))
        return;
    const std::uint32_t c = GetNumChannels();
    if (c == 0 || frames == 0)
        return;
    // Float to double and back is exact: with every band off the audio stays as it is.
    bool anyEnabled = false;
    for (std::uint32_t b = 0; b < m_bandCount; ++b)
        anyEnabled = anyEnabled || m_bandStates[b].enabled.load(std::memory_order_relaxed);
    if (!anyEnabled)
        return;
    ElementHost* host = GetHost();
    // One allocation holds a table of c channel pointers followed by c times frames samples, with
    // 8 spare bytes for alignment. Two channels of 512 frames take 2 * 513 * 8 + 8 = 8216 bytes.
    const std::uint32_t bytes = c * (frames + 1) * 8 + 8;
    void* block = host ? host->Allocate(bytes) : ::operator new(bytes);
    // Rounds up to a multiple of 8, so an address ending at 1003 moves to 1008. The original
    // pointer is kept, because that is the one to free.
    const auto start = (reinterpret_cast<std::uintptr_t>(block) + 7) & ~std::uintptr_t(7);
    auto** arrays = reinterpret_cast<double**>(start);
    auto* data = reinterpret_cast<double*>(start + std::uintptr_t(c) * 8);
    for (std::uint32_t ch = 0; ch < c; ++ch) {
        arrays[ch] = data + std::size_t(ch) * frames;
        const float* in = channels[ch];
        for (std::uint32_t i = 0; i < frames; ++i)
            arrays[ch][i] = static_cast<double>(in[i]);
    }
    for (std::uint32_t b = 0; b < m_bandCount; ++b) {
        const BandState& state = m_bandStates[b];
        if (!state.enabled.load(std::memory_order_relaxed))
            continue;
        BandFilters& filters = m_bandFilters[b];
        // Only the SVF filter has saturation, and it takes interleaved frames, so this branch
        // converts to that layout and back. Other bands use the smooth filters directly on the
        // separate channels.
        if (state.saturationEnabled.load(std::memory_order_relaxed)) {
            const std::uint32_t interleavedBytes = c * frames * 8 + 8;
            void* raw = host ? host->Allocate(interleavedBytes) : ::operator new(interleavedBytes);
            auto* frame =
                reinterpret_cast<double*>((reinterpret_cast<std::uintptr_t>(raw) + 7) & ~std::uintptr_t(7));
            // Sample i of channel ch goes to i * c + ch; with 2 channels, sample 3 of channel 1
            // lands at index 7.
            for (std::uint32_t i = 0; i < frames; ++i)
                for (std::uint32_t ch = 0; ch < c; ++ch)
                    frame[std::size_t(i) * c + ch] = arrays[ch][i];
            filters.svf->Process(frame, frame, frames);
            for (std::uint32_t i = 0; i < frames; ++i)
                for (std::uint32_t ch = 0; ch < c; ++ch)
                    arrays[ch][i] = frame[std::size_t(i) * c + ch];
            if (host)
                host->Free(raw, interleavedBytes);
            else
                ::operator delete(raw);
        } else {
            // Looks up by the installed section count rather than the current shape, so the list
            // is the one that last received coefficients.
            auto& list = filters.smooth.find(filters.lastSections)->second;
            for (std::uint32_t ch = 0; ch < c && ch < list.size(); ++ch)
                list[ch]->Process(frames, arrays[ch]);
        }
    }
    for (std::uint32_t ch = 0; ch < c; ++ch) {
        float* out = channels[ch];
        for (std::uint32_t i = 0; i < frames; ++i)
            out[i] = static_cast<float>(arrays[ch][i]);
    }
    // Memory goes back the way it came: to the host with the same size it was requested with, or
    // to operator delete when there is no host.
    if (host)
        host->Free(block, bytes);
    else
        ::operator delete(block);
}

// Refreshes the two display curves of a band, one with the current global percentages and one as
// if both were 100. Enable and saturation play no part in them.
void EqualizerIIR::UpdateBandDisplayDesigns(std::uint32_t band, const BandState& state,
                                            GlobalDesignValues globals)
{
    if (band >= m_bandCount)
        return;
    BandDesignParams key;
    key.boostFlattenGain = globals.boostFlattenGain;
    key.narrowWidenQ = globals.narrowWidenQ;
    key.shape = state.shape.load();
    key.frequency = state.frequency.load();
    key.gain = state.gain.load();
    key.q = state.q.load();
    DesignCacheEntry& cache = m_designCache[band];
    // This check makes repeated calls cheap, so callers may ask for a refresh of every band
    // without finding out first which one changed.
    if (cache.valid && cache.key == key)
        return;
    // The previous curves and their key stay in place when the new values cannot be designed.
    if (!Finite(key))
        return;
    DesignBand(m_displayDesigns[band], key, *m_displayDesigner, m_qRanges[band], m_gainRange,
               m_frequencyRange, m_shelfQDirect);
    // The neutral design differs only in the two percentages, so a single cache key covers both
    // curves.
    BandDesignParams neutral = key;
    neutral.boostFlattenGain = 100.0f;
    neutral.narrowWidenQ = 100.0f;
    DesignBand(m_neutralDisplayDesigns[band], neutral, *m_displayDesigner, m_qRanges[band], m_gainRange,
               m_frequencyRange, m_shelfQDirect);
    ++m_displayDesignCount;
    cache.key = key;
    cache.valid = true;
}

// Out-of-range indexes fall back to the first band here, whereas GetBandState falls back to the
// last. The reference points at storage that the next refresh of that band overwrites.
const std::vector<double>& EqualizerIIR::GetBandDisplayDesign(std::uint32_t band) const
{
    if (m_bandCount == 0)
        return EmptyDesign();
    return m_displayDesigns[band < m_bandCount ? band : 0];
}

const std::vector<double>& EqualizerIIR::GetBandNeutralDisplayDesign(std::uint32_t band) const
{
    if (m_bandCount == 0)
        return EmptyDesign();
    return m_neutralDisplayDesigns[band < m_bandCount ? band : 0];
}

BandState EqualizerIIR::UIBandState(std::uint32_t band, bool enabled) const
{
    return BandState(enabled, GetParamValue<unsigned int>(UIThread, GetParamIndex(kShape, band)),
                     GetParamValue<float>(UIThread, GetParamIndex(kFrequency, band)),
                     GetParamValue<float>(UIThread, GetParamIndex(kGain, band)),
                     GetParamValue<float>(UIThread, GetParamIndex(kQ, band)),
                     GetParamValue<bool>(UIThread, GetParamIndex(kSaturationEnable, band)),
                     GetParamValue<float>(UIThread, GetParamIndex(kSaturationAmount, band)),
                     GetParamValue<float>(UIThread, GetParamIndex(kSaturationAsymmetry, band)));
}

GlobalDesignValues EqualizerIIR::UIGlobals() const
{
    return GetGlobalParams(UIThread);
}

// A band out of range yields a default-constructed state.
BandState EqualizerIIR::GetBandParams(std::uint32_t which, std::uint32_t band) const
{
    if (band >= m_bandCount)
        return BandState();
    const ElementThreadID side = which == 0 ? DSPThread : UIThread;
    return BandState(GetParamValue<bool>(side, GetParamIndex(kEnable, band)),
                     GetParamValue<unsigned int>(side, GetParamIndex(kShape, band)),
                     GetParamValue<float>(side, GetParamIndex(kFrequency, band)),
                     GetParamValue<float>(side, GetParamIndex(kGain, band)),
                     GetParamValue<float>(side, GetParamIndex(kQ, band)),
                     GetParamValue<bool>(UIThread, GetParamIndex(kSaturationEnable, band)),
                     GetParamValue<float>(UIThread, GetParamIndex(kSaturationAmount, band)),
                     GetParamValue<float>(UIThread, GetParamIndex(kSaturationAsymmetry, band)));
}

GlobalDesignValues EqualizerIIR::GetGlobalParams(std::uint32_t which) const
{
    const ElementThreadID side = which == 0 ? DSPThread : UIThread;
    return GlobalDesignValues{GetParamValue<float>(side, kBoostFlattenGain),
                              GetParamValue<float>(side, kNarrowWidenQ)};
}

// A band that does not exist counts as neutral, as it changes nothing in the sound.
bool EqualizerIIR::IsBandNeutral(std::uint32_t which, std::uint32_t band) const
{
    if (band >= m_bandCount)
        return true;
    const BandState s = GetBandParams(which, band);
    return IsNeutral(s.enabled.load(), s.shape.load(), s.gain.load());
}

// Here and in the gain and Q getters below, 0 selects the processing-side values and anything else
// the UI copies.
float EqualizerIIR::GetEffectiveFrequency(std::uint32_t which, std::uint32_t band) const
{
    return ScaleFrequency(GetBandDesignKey(which == 0 ? DSPThread : UIThread, band), m_frequencyRange);
}

float EqualizerIIR::GetEffectiveGain(std::uint32_t which, std::uint32_t band) const
{
    return ScaleGain(GetBandDesignKey(which == 0 ? DSPThread : UIThread, band), m_gainRange);
}

float EqualizerIIR::GetEffectiveQ(std::uint32_t which, std::uint32_t band) const
{
    return ScaleQ(GetBandDesignKey(which == 0 ? DSPThread : UIThread, band), GetBandQRange(band));
}

QRange EqualizerIIR::GetBandShapeControlRange(std::uint32_t band, std::uint32_t shape) const
{
    return ShapeControlRange(shape, GetBandQRange(band));
}

float EqualizerIIR::BandQToShapeControl(std::uint32_t band, std::uint32_t shape, float q) const
{
    return QToShapeControl(shape, q, GetBandQRange(band));
}

std::uint32_t EqualizerIIR::BandQToSlope(std::uint32_t band, float q) const
{
    return QToSlope(q, GetBandQRange(band));
}

// Refreshes the display curves after a parameter poll, leaving out those whose changes are still
// travelling to the processing side.
void EqualizerIIR::UpdateParams(bool anyChanged)
{
    if (!anyChanged)
        return;
    // With both percentages in flight, PrepareGlobalChange has already refreshed every band from
    // the UI values.
    if (HasChangesInFlight(kBoostFlattenGain) && HasChangesInFlight(kNarrowWidenQ))
        return;
    const GlobalDesignValues globals = UIGlobals();
    for (std::uint32_t b = 0; b < m_bandCount; ++b) {
        // A band is skipped only if every one of its kinds is in flight; a single settled kind is
        // enough for a refresh. The loop relies on the kinds from kFrequency to
        // kSaturationAsymmetry being consecutive, so a kind placed outside that span would not be
        // tested.
        bool allInFlight = true;
        for (std::uint32_t kind = kFrequency; kind <= kSaturationAsymmetry; ++kind)
            allInFlight = allInFlight && HasChangesInFlight(GetParamIndex(kind, b));
        if (allInFlight)
            continue;
        UpdateBandDisplayDesigns(b, UIBandState(b, GetParamValue<bool>(UIThread, GetParamIndex(kEnable, b))),
                                 globals);
    }
}

// Brings a change within the limits used at registration. The saturation limits are written out in
// both places and have to be kept equal. An unknown band gives a default-constructed change.
BandParams EqualizerIIR::SanitiseBandChange(std::uint32_t band, BandParams change) const
{
    if (band >= m_bandCount)
        return BandParams();
    if (change.hasShape)
        change.shape = std::min(change.shape, kShapeCount - 1);
    LimitField(change.hasFrequency, change.frequency, m_frequencyRange);
    LimitField(change.hasGain, change.gain, m_gainRange);
    LimitField(change.hasQ, change.q, m_qRanges[band]);
    LimitField(change.hasSaturationAmount, change.saturationAmount, {0.0f, 1000.0f});
    LimitField(change.hasSaturationAsymmetry, change.saturationAsymmetry, {0.0f, 1.0f});
    return change;
}

// Drops a percentage that is not finite by clearing its flag and limits the others, so 250 becomes
// 200 while NaN leaves the current setting untouched.
GlobalParams EqualizerIIR::SanitiseGlobalChange(GlobalParams change) const
{
    const value_range<float> percent{0.0f, 200.0f};
    if (change.hasBoostFlattenGain) {
        change.hasBoostFlattenGain = std::isfinite(change.boostFlattenGain);
        change.boostFlattenGain = LimitTo(change.boostFlattenGain, percent);
    }
    if (change.hasNarrowWidenQ) {
        change.hasNarrowWidenQ = std::isfinite(change.narrowWidenQ);
        change.narrowWidenQ = LimitTo(change.narrowWidenQ, percent);
    }
    return change;
}

void EqualizerIIR::PostBandChange(std::uint32_t band, const BandParams& change)
{
    if (band >= m_bandCount)
        return;
    Post<SetBandParamsCommand>(band, change);
}

// Offers two routes: a queued command, or an immediate change made on the calling thread. The
// immediate route writes only processing-side values and does not touch the UI copies or display
// curves itself.
void EqualizerIIR::SetGlobalParams(const GlobalParams& change, bool viaCommand)
{
    if (viaCommand) {
        Post<SetGlobalParamsCommand>(change);
        return;
    }
    const GlobalParams clean = SanitiseGlobalChange(change);
    std::unique_lock<Atomic::CriticalSection> lock;
    // Held until the end of the method, because UpdateBandFilters below writes the scratch
    // coefficients and filters that processing uses as well. Without a host there is no lock to
    // take.
    if (ElementHost* host = GetHost())
        lock = std::unique_lock<Atomic::CriticalSection>(host->GetProcessingLock());
    if (clean.hasBoostFlattenGain)
        m_boostFlattenGain.exchange(clean.boostFlattenGain);
    if (clean.hasNarrowWidenQ)
        m_narrowWidenQ.exchange(clean.narrowWidenQ);
    for (std::uint32_t b = 0; b < m_bandCount; ++b)
        UpdateBandFilters(b, nullptr);
}

// UI half of a band change: stores the given fields in the UI copies, then designs from them. The
// values are used as they stand, so they should have been through SanitiseBandChange. The returned
// reference is to the live display design, so a caller that needs it later has to copy it.
const std::vector<double>& EqualizerIIR::PrepareBandChange(std::uint32_t band, const BandParams& change)
{
    if (band >= m_bandCount)
        return EmptyDesign();
    if (change.hasShape)
        SetParamValue<unsigned int>(GetParamIndex(kShape, band), change.shape);
    if (change.hasFrequency)
        SetParamValue<float>(GetParamIndex(kFrequency, band), change.frequency);
    if (change.hasGain)
        SetParamValue<float>(GetParamIndex(kGain, band), change.gain);
    if (change.hasQ)
        SetParamValue<float>(GetParamIndex(kQ, band), change.q);
    if (change.hasSaturationEnabled)
        SetParamValue<bool>(GetParamIndex(kSaturationEnable, band), change.saturationEnabled);
    if (change.hasSaturationAmount)
        SetParamValue<float>(GetParamIndex(kSaturationAmount, band), change.saturationAmount);
    if (change.hasSaturationAsymmetry)
        SetParamValue<float>(GetParamIndex(kSaturationAsymmetry, band), change.saturationAsymmetry);
    // Must come after the values are set, because UIBandState reads them back; fields absent from
    // the change thus enter the design with their current UI values.
    UpdateBandDisplayDesigns(band, UIBandState(band, true), UIGlobals());
    return m_displayDesigns[band];
}

// Same pattern as PrepareBandChange, but over all bands, as the percentages affect each of them.
const std::vector<std::vector<double>>& EqualizerIIR::PrepareGlobalChange(const GlobalParams& change)
{
    if (change.hasBoostFlattenGain)
        SetParamValue<float>(kBoostFlattenGain, change.boostFlattenGain);
    if (change.hasNarrowWidenQ)
        SetParamValue<float>(kNarrowWidenQ, change.narrowWidenQ);
    const GlobalDesignValues globals = UIGlobals();
    for (std::uint32_t b = 0; b < m_bandCount; ++b)
        UpdateBandDisplayDesigns(b, UIBandState(b, true), globals);
    return m_displayDesigns;
}

// Processing half of a band change. The present fields are stored first, so that the comparison
// below sees the state the band will really run with.
void EqualizerIIR::ApplyBandChange(std::uint32_t band, const BandParams& change, PreparedDesign prepared)
{
    if (band >= m_bandCount)
        return;
    BandState& s = m_bandStates[band];
    if (change.hasShape)
        s.shape.exchange(change.shape);
    if (change.hasFrequency)
        s.frequency.exchange(change.frequency);
    if (change.hasGain)
        s.gain.exchange(change.gain);
    if (change.hasQ)
        s.q.exchange(change.q);
    if (change.hasSaturationEnabled)
        s.saturationEnabled.exchange(change.saturationEnabled);
    if (change.hasSaturationAmount)
        s.saturationAmount.exchange(change.saturationAmount);
    if (change.hasSaturationAsymmetry)
        s.saturationAsymmetry.exchange(change.saturationAsymmetry);
    // The prepared design is used only if it was made from exactly these values. If it was
    // designed for 1000 Hz but the processing side holds 2000 Hz by now, the keys differ and the
    // band is designed afresh.
    if (prepared.coefficients && prepared.count != 0 && prepared.inputs &&
        *prepared.inputs == GetBandDesignKey(DSPThread, band))
        UpdateBandFilters(band, prepared.coefficients, prepared.count);
    else
        UpdateBandFilters(band, nullptr);
}

void EqualizerIIR::ApplyGlobalChange(const GlobalParams& change, std::span<const PreparedDesign> prepared)
{
    if (change.hasBoostFlattenGain)
        m_boostFlattenGain.exchange(change.boostFlattenGain);
    if (change.hasNarrowWidenQ)
        m_narrowWidenQ.exchange(change.narrowWidenQ);
    ApplyPreparedDesigns(prepared);
}

// Checks the prepared designs band by band, so one stale entry costs one redesign and not the
// whole set. Bands beyond the end of the span are designed here too: 5 entries for 8 bands leave 3
// to design.
void EqualizerIIR::ApplyPreparedDesigns(std::span<const PreparedDesign> prepared)
{
    for (std::uint32_t b = 0; b < m_bandCount; ++b) {
        if (b < prepared.size()) {
            const PreparedDesign& p = prepared[b];
            if (p.coefficients && p.count != 0 && p.inputs && *p.inputs == GetBandDesignKey(DSPThread, b)) {
                UpdateBandFilters(b, p.coefficients, p.count);
                continue;
            }
        }
        UpdateBandFilters(b, nullptr);
    }
}

// Holds the parameters present in the change. Each hold needs its release through
// ClearBandChangeInFlight with the same flags, otherwise UpdateParams goes on treating the
// parameter as in flight.
void EqualizerIIR::MarkBandChangeInFlight(std::uint32_t band, const BandParams& change)
{
    if (band >= m_bandCount)
        return;
    if (change.hasShape)
        HoldParam(GetParamIndex(kShape, band));
    if (change.hasFrequency)
        HoldParam(GetParamIndex(kFrequency, band));
    if (change.hasGain)
        HoldParam(GetParamIndex(kGain, band));
    if (change.hasQ)
        HoldParam(GetParamIndex(kQ, band));
    if (change.hasSaturationEnabled)
        HoldParam(GetParamIndex(kSaturationEnable, band));
    if (change.hasSaturationAmount)
        HoldParam(GetParamIndex(kSaturationAmount, band));
    if (change.hasSaturationAsymmetry)
        HoldParam(GetParamIndex(kSaturationAsymmetry, band));
}

// Mirrors MarkBandChangeInFlight field by field; a field added to one has to be added to the
// other.
void EqualizerIIR::ClearBandChangeInFlight(std::uint32_t band, const BandParams& change)
{
    if (band >= m_bandCount)
        return;
    if (change.hasShape)
        ReleaseParam(GetParamIndex(kShape, band));
    if (change.hasFrequency)
        ReleaseParam(GetParamIndex(kFrequency, band));
    if (change.hasGain)
        ReleaseParam(GetParamIndex(kGain, band));
    if (change.hasQ)
        ReleaseParam(GetParamIndex(kQ, band));
    if (change.hasSaturationEnabled)
        ReleaseParam(GetParamIndex(kSaturationEnable, band));
    if (change.hasSaturationAmount)
        ReleaseParam(GetParamIndex(kSaturationAmount, band));
    if (change.hasSaturationAsymmetry)
        ReleaseParam(GetParamIndex(kSaturationAsymmetry, band));
}

// Global counterpart of the band marks, with the same pairing rule towards
// ClearGlobalChangeInFlight.
void EqualizerIIR::MarkGlobalChangeInFlight(const GlobalParams& change)
{
    if (change.hasBoostFlattenGain)
        HoldParam(kBoostFlattenGain);
    if (change.hasNarrowWidenQ)
        HoldParam(kNarrowWidenQ);
}

void EqualizerIIR::ClearGlobalChangeInFlight(const GlobalParams& change)
{
    if (change.hasBoostFlattenGain)
        ReleaseParam(kBoostFlattenGain);
    if (change.hasNarrowWidenQ)
        ReleaseParam(kNarrowWidenQ);
}

// The caller owns the returned set, which is built on a plain pointer to this element.
std::unique_ptr<Controller::ControllerSet> EqualizerIIR::CreateControllerSet()
{
    return std::make_unique<Controller::Equalizer::ControllerSet>(this);
}

} // namespace DSP::Shared::EqualizerIIR
