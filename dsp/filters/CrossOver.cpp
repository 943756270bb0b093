/*
 * Splits audio into up to four bands through CrossOverCore and keeps the band curves for display.
 * Outside direct mode, a UI edit reaches an On...Changed handler, which builds a
 * CrossOverSetParamsCommand: its constructor stores the values on the UI side, designs the filters
 * and redraws the curves, and Execute later hands the designs to the core. In direct mode the
 * single value is posted instead, and the Apply... methods update the core from the bound members.
 * The in-flight counts and m_buildingCommand keep the command path from repeating or re-entering
 * its own work.
 */
#include "dsp/filters/CrossOver.h"

#include "dsp/fft/ElementHostPools.h"
#include "dsp/fft/Fir.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace DSP::CrossOver {
namespace {

const char* const kTypeLabels[] = {"Analog", "Digital", "Hybrid"};
const char* const kBandLabels[] = {"1", "2", "3", "4"};
const char* const kBufferLabels[] = {"128", "256", "512", "1024", "2048", "4096", "8192"};

// The parameters a command carries, in the order their in-flight counts change.
constexpr std::uint32_t kCommandParams[] = {CrossOver::kBandCount, CrossOver::kType, 1, 2, 3, CrossOver::kQ};

XqCore::Private::String Numbered(const char* format, std::uint32_t n)
{
    return XqCore::Private::String(format).Arg(static_cast<unsigned int>(n));
}

// Near zero it returns a large finite negative value in place of minus infinity, so the difference
// of two such logarithms is 0 rather than NaN in the spacing tests.
float Log2(float x)
{
    return std::fabs(x) < 1e-36f ? -1e35f : std::log2(x);
}

// The UI thread's designer: its scratch and transforms are its own, never the host pools that
// the processing thread is using at the same time.
std::shared_ptr<Fir> MakeFir(const CrossOver::Options& options)
{
    // The flag wins even over a designer passed in the options; the null result then makes
    // GetEffectiveType turn type 1 into type 0.
    if ((options.flags & kNoFirFlag) != 0) {
        return nullptr;
    }
    return options.fir ? options.fir
                       : std::make_shared<Fir>(static_cast<ProcessingMemoryPool*>(nullptr),
                                               static_cast<ProcessingFFTPool*>(nullptr));
}

} // namespace

CrossOverCore::Options CrossOver::CoreOptions(const Options& options, ElementHostPools* pools)
{
    CrossOverCore::Options core;
    // The core makes its own designer on the host pools for processing-side redesigns.
    core.fir = nullptr;
    core.maxBands = std::min<std::uint32_t>(options.maxBandCount, kMaxBands);
    core.flags = options.flags;
    core.fftPool = pools;
    core.maxBlockSize = 8192;
    return core;
}

CrossOver::CrossOver(ElementHost* host, float samplingRate, ChannelConfig config, std::shared_ptr<Fir> fir,
                     std::int32_t defaultBandCount, std::int32_t defaultType,
                     std::array<float, 3> defaultCutoffs, bool mutesOffered, std::uint32_t maxBandCount,
                     std::uint32_t flags)
    : CrossOver(
          host, samplingRate, config,
          Options{std::move(fir), defaultBandCount, maxBandCount, flags, defaultType, mutesOffered, false},
          defaultCutoffs)
{
}

CrossOver::CrossOver(ElementHost* host, float samplingRate, ChannelConfig config, Options options)
    : CrossOver(host, samplingRate, config, std::move(options), {120.0f, 2000.0f, 10000.0f})
{
}

// The other two constructors end up here. The options are moved into m_options, so MakeFir and
// CoreOptions must read the member and not the emptied argument, and m_pools has to exist before
// m_core takes its pointer. Without a host the core is given a block size of 8192.
CrossOver::CrossOver(ElementHost* host, float samplingRate, ChannelConfig config, Options options,
                     std::array<float, 3> defaultCutoffs)
    : ElementDispatcher(host, "CrossOver", samplingRate, config), m_options(std::move(options)),
      m_defaultCutoffs(defaultCutoffs), m_cutoffs(defaultCutoffs),
      m_pools(std::make_shared<ElementHostPools>(host)), m_fir(MakeFir(m_options)),
      m_core(
          samplingRate, ElementDispatcher::GetNumChannels(), m_pools.get(),
          [this] { return CoreOptions(m_options, m_pools.get()); }(),
          host != nullptr ? host->GetMaxBlockSize() : 8192)
{
    // Must precede Init, whose std::clamp for the default band count needs an upper limit of at
    // least 1.
    m_options.maxBandCount = std::clamp<std::uint32_t>(m_options.maxBandCount, 1, kMaxBands);
    Init();
    // Until this is set NotifyLatencyChanged returns at once, so any notice raised during Init is
    // dropped and the call below reports the final state.
    m_constructed = true;
    NotifyLatencyChanged();
}

// This has to happen here and not in a base class destructor: the commands' own destructors write
// to m_inFlight, which is gone once this class's members are destroyed.
CrossOver::~CrossOver()
{
    // Queued parameter commands count themselves out of the in-flight marks as they go.
    DiscardPendingCommands();
}

void CrossOver::Init()
{
    for (auto& scratch : m_stageScratch) {
        scratch.resize(3);
        for (auto& stage : scratch) {
            stage.coefficients.reserve(12);
        }
    }
    if (m_fir) {
        m_fir->PrepareDesign(1024);
        m_fir->PrepareDesign(4096);
        m_fir->PrepareDesignWindow(kKernelLength, 9.0f);
    }
    m_mask.resize(kMaskLength);
    m_iirResponseChanged.Connect(m_responseChanged);
    m_firResponseChanged.Connect(m_responseChanged);
    m_displayFrequencies.assign(4096, 0.0f);
    for (auto& curve : m_curves) {
        curve.assign(4096, 0.0f);
    }

    AddParam<float>(kQ, "Crossover Q", value_range<float>{1.0f, 40.0f}, 5.0f, &m_q, &CrossOver::ApplyQ,
                    &CrossOver::OnQChanged)
        .SetKind(22);
    for (std::uint32_t i = 0; i < 3; ++i) {
        AddParam<float>(kCutoff1 + i, Numbered("Cutoff %1", i + 1), value_range<float>{20.0f, 20000.0f},
                        m_defaultCutoffs[i], &m_cutoffs[i], &CrossOver::ApplyCutoffs,
                        [this, i](float value) { OnCutoffChanged(i, value); })
            .SetKind(16);
    }
    for (std::uint32_t b = 0; b < 4; ++b) {
        AddParam<bool>(kBypass1 + b, Numbered("Band %1 Bypass", b + 1), false, &m_bypass[b]);
        AddParam<bool>(kMute1 + b, Numbered("Band %1 Mute", b + 1), false, &m_mute[b]);
    }
    const auto type = static_cast<unsigned int>(std::clamp(m_options.defaultType, 0, 2));
    AddParam<unsigned int>(kType, "Type", value_range<unsigned int>{0, 2}, type, kTypeLabels, &m_type,
                           &CrossOver::ApplyType, &CrossOver::OnTypeChanged);
    const auto bands = static_cast<unsigned int>(std::clamp<std::int64_t>(
        m_options.defaultBandCount, 1, static_cast<std::int64_t>(m_options.maxBandCount)));
    AddParam<unsigned int>(kBandCount, "Number of Bands",
                           value_range<unsigned int>{1, m_options.maxBandCount}, bands, kBandLabels,
                           &m_bandCount, &CrossOver::ApplyBandCount, &CrossOver::OnBandCountChanged);
    AddParam<unsigned int>(kBufferSize, "Buffer Size", value_range<unsigned int>{0, 6}, 3u, kBufferLabels,
                           &m_bufferSizeIndex, &CrossOver::ApplyBufferSize);
    FinishParamRegistration();
}

Element::ParamNameRecord CrossOver::GetBandCountParamName() const
{
    return {"Number of Bands", 0};
}

Element::ParamNameRecord CrossOver::GetCutoffParamName(std::uint32_t point) const
{
    return {Numbered("Cutoff %1", point + 1), 0};
}

void CrossOver::ReadCutoffs(ElementThreadID side, std::array<float, 3>& out) const
{
    for (std::uint32_t i = 0; i < 3; ++i) {
        out[i] = GetParamValue<float>(side, kCutoff1 + i);
    }
}

// Maps the stored type to one that can run: 1 falls back to 0 when FIR is flagged off or there is
// no designer, and 2 falls back when hybrid is flagged off. The stored parameter is left
// unchanged.
std::int32_t CrossOver::GetEffectiveType(ElementThreadID side) const
{
    auto type = static_cast<std::int32_t>(GetParamValue<unsigned int>(side, kType));
    if ((type == 1 && ((m_options.flags & kNoFirFlag) != 0 || !m_fir)) ||
        (type == 2 && (m_options.flags & kNoHybridFlag) != 0)) {
        type = 0;
    }
    return type;
}

std::uint32_t CrossOver::GetLatencyInternal(ElementThreadID side) const
{
    std::array<float, 3> cutoffs;
    ReadCutoffs(side, cutoffs);
    // n bands use n - 1 cutoffs, so 3 bands read the first two and a single band gets an empty
    // span.
    const std::uint32_t n = std::clamp(GetParamValue<unsigned int>(side, kBandCount), 1u, 4u);
    const std::span<const float> used(cutoffs.data(), n - 1);
    if (GetNumBands(used, GetSamplingRate()) <= 1) {
        return 0;
    }
    // Each side has its own scratch, so a UI query never touches the processing side's designs.
    auto& scratch = const_cast<std::vector<StageDesign>&>(m_stageScratch[side == UIThread ? 1 : 0]);
    return DSP::CrossOver::GetLatency(GetEffectiveType(side), used, scratch, GetSamplingRate(),
                                      GetParamValue<unsigned int>(side, kBufferSize));
}

// Sends nothing before construction is complete, while any dispatcher among the ancestors is still
// registering parameters, or when there is no host.
void CrossOver::NotifyLatencyChanged()
{
    if (!m_constructed) {
        return;
    }
    // Parents still being built report their latency once they are done.
    for (ElementImpl* parent = GetParent(); parent != nullptr; parent = parent->GetParent()) {
        const auto* dispatcher = dynamic_cast<const ElementDispatcher*>(parent);
        if (dispatcher != nullptr && !dispatcher->IsRegistrationFinished()) {
            return;
        }
    }
    if (ElementHost* host = GetHost()) {
        host->LatencyChanged(0);
    }
}

void CrossOver::ResetInternal()
{
    m_core.Reset();
}

void CrossOver::ProcessInPlaceInternal(std::uint32_t frames, float** channels)
{
    // Within the core's work area per call; larger host blocks go in pieces.
    const std::uint32_t maxBlock = m_core.GetMaxBlockSize();
    const std::uint32_t count = GetNumChannels();
    std::array<float*, kMaxViewChannels> table{};
    // A 10000-frame call with maxBlock 8192 runs as 8192 and then 1808 frames. maxBlock must be
    // above 0, or done would stop advancing.
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t n = std::min(maxBlock, frames - done);
        for (std::uint32_t c = 0; c < count && c < table.size(); ++c) {
            table[c] = channels[c] + done;
        }
        const CrossOverCore::BandBuffers out = m_core.Process(n, table.data());
        m_bandOutputs = out.bands;
        done += n;
    }
}

void CrossOver::UpdateParams(bool changed)
{
    if (!changed) {
        return;
    }
    // A command raises these counts together and redraws the curves in its own constructor, so
    // rebuilding here as well would repeat that work.
    const bool allInFlight = m_inFlight[kBandCount].load() > 0 && m_inFlight[1].load() > 0 &&
                             m_inFlight[2].load() > 0 && m_inFlight[3].load() > 0;
    if (!allInFlight) {
        RebuildResponses();
    }
}

// Ignores its argument and reads the bound members, so one method serves all three cutoffs and,
// through ApplyBandCount, the band count, which sets how many cutoffs are passed on.
void CrossOver::ApplyCutoffs(float)
{
    const std::uint32_t n = std::clamp(m_bandCount, 1u, 4u);
    m_core.SetCutoffs(std::span<const float>(m_cutoffs.data(), n - 1));
    NotifyLatencyChanged();
}

void CrossOver::ApplyBandCount(unsigned int)
{
    ApplyCutoffs(0.0f);
}

void CrossOver::ApplyQ(float q)
{
    m_core.SetQ(q);
    if (GetEffectiveType(DSPThread) == 1) {
        NotifyLatencyChanged();
    }
}

void CrossOver::ApplyType(unsigned int type)
{
    m_core.SetType(static_cast<std::int32_t>(type), [this] { NotifyLatencyChanged(); });
}

void CrossOver::ApplyBufferSize(unsigned int index)
{
    m_core.SetBufferSize(std::min(index, 6u));
    NotifyLatencyChanged();
}

// m_buildingCommand is set while a command writes its values back to the parameters; without the
// early return, a write that reaches this handler would build another command. The Q, band count
// and type handlers follow the same pattern.
void CrossOver::OnCutoffChanged(std::uint32_t point, float value)
{
    if (m_buildingCommand) {
        return;
    }
    if (m_options.directMode) {
        PostParamValue<float>(kCutoff1 + point, value);
        RebuildResponses();
        return;
    }
    std::array<float, 3> cutoffs;
    ReadCutoffs(UIThread, cutoffs);
    // The new value replaces whatever was read, so the command is right whether or not the store
    // already holds it.
    cutoffs[point] = value;
    PostParams(GetParamValue<unsigned int>(UIThread, kBandCount), cutoffs,
               static_cast<std::int32_t>(GetParamValue<unsigned int>(UIThread, kType)),
               GetParamValue<float>(UIThread, kQ), true);
}

void CrossOver::OnQChanged(float q)
{
    if (m_buildingCommand) {
        return;
    }
    if (m_options.directMode) {
        PostParamValue<float>(kQ, q);
        RebuildResponses();
        return;
    }
    std::array<float, 3> cutoffs;
    ReadCutoffs(UIThread, cutoffs);
    // keepState is true for Q and cutoff edits and false for type and band count edits; Execute
    // passes it on with digital designs.
    PostParams(GetParamValue<unsigned int>(UIThread, kBandCount), cutoffs,
               static_cast<std::int32_t>(GetParamValue<unsigned int>(UIThread, kType)), q, true);
}

void CrossOver::OnBandCountChanged(unsigned int count)
{
    if (m_buildingCommand) {
        return;
    }
    if (m_options.directMode) {
        PostParamValue<unsigned int>(kBandCount, count);
        RebuildResponses();
        return;
    }
    if (count == 0) {
        return;
    }
    std::array<float, 3> cutoffs;
    ReadCutoffs(UIThread, cutoffs);
    // Sorts just the count - 1 cutoffs in use: 3 bands with 5000, 300 and 10000 become 300, 5000
    // and 10000, the last one not being compared. Two bands or fewer use at most one cutoff, so
    // there is nothing to sort.
    if (count >= 3) {
        const std::uint32_t n = std::min(count - 1, 3u);
        for (std::uint32_t i = 0; i < n; ++i) {
            for (std::uint32_t j = i + 1; j < n; ++j) {
                if (cutoffs[j] < cutoffs[i]) {
                    std::swap(cutoffs[i], cutoffs[j]);
                }
            }
        }
    }
    PostParams(count, cutoffs, static_cast<std::int32_t>(GetParamValue<unsigned int>(UIThread, kType)),
               GetParamValue<float>(UIThread, kQ), false);
}

void CrossOver::OnTypeChanged(unsigned int type)
{
    if (m_buildingCommand) {
        return;
    }
    if (m_options.directMode) {
        PostParamValue<unsigned int>(kType, type);
        RebuildResponses();
        return;
    }
    std::array<float, 3> cutoffs;
    ReadCutoffs(UIThread, cutoffs);
    PostParams(GetParamValue<unsigned int>(UIThread, kBandCount), cutoffs, static_cast<std::int32_t>(type),
               GetParamValue<float>(UIThread, kQ), false);
}

// When the command is posted, its constructor has already updated the UI-side values and designed
// the filters.
void CrossOver::PostParams(std::uint32_t bandCount, const std::array<float, 3>& cutoffs, std::int32_t type,
                           float q, bool keepState)
{
    auto* command = new CrossOverSetParamsCommand(this, bandCount, cutoffs, type, q, keepState);
    PostCommand(command);
}

// Counts rather than flags, because several commands can be waiting at once; atomic adds let one
// thread raise them while another lowers them.
void CrossOver::MarkParamsInFlight(int delta)
{
    for (std::uint32_t index : kCommandParams) {
        m_inFlight[index].fetch_add(delta);
    }
}

void CrossOver::ClearBandResponse(std::uint32_t band)
{
    if (band < m_curves.size()) {
        std::fill(m_curves[band].begin(), m_curves[band].end(), -400.0f);
    }
}

// Works from UI-side values and the effective type, so a digital choice without a designer shows
// the type 0 curves.
void CrossOver::RebuildResponses()
{
    const std::uint32_t n = std::clamp(GetParamValue<unsigned int>(UIThread, kBandCount), 1u, 4u);
    std::array<float, 3> cutoffs;
    ReadCutoffs(UIThread, cutoffs);
    const std::int32_t type = GetEffectiveType(UIThread);
    if (type == 1 && !m_fir) {
        return;
    }
    GetBandResponses(m_displayFrequencies, std::span<const float>(cutoffs.data(), n - 1), type,
                     GetParamValue<float>(UIThread, kQ), GetSamplingRate(), m_fir, m_options.flags,
                     m_mask.data(), m_curves);
    if (type == 1) {
        m_firResponseChanged.Emit();
    } else {
        m_iirResponseChanged.Emit();
    }
}

void CrossOver::CopyBandResponse(std::uint32_t band, float* destination) const
{
    if (band >= m_curves.size() || destination == nullptr) {
        return;
    }
    // Copies one value per display frequency, capped at the curve length; destination needs room
    // for that many floats.
    std::copy_n(m_curves[band].begin(), std::min(m_curves[band].size(), m_displayFrequencies.size()),
                destination);
}

void CrossOver::SetDisplayFrequencies(std::int32_t kind, std::span<const float> frequencies)
{
    if (kind != 1) {
        return;
    }
    m_displayFrequencies.assign(frequencies.begin(), frequencies.end());
    RebuildResponses();
}

void CrossOver::SetParams(std::uint32_t bandCount, std::span<const float> cutoffs, std::int32_t type, float q)
{
    SetParamValueOnThread<unsigned int>(UIThread, kBandCount, bandCount);
    for (std::size_t i = 0; i < std::min<std::size_t>(3, cutoffs.size()); ++i) {
        SetParamValueOnThread<float>(UIThread, kCutoff1 + static_cast<std::uint32_t>(i), cutoffs[i]);
    }
    SetParamValueOnThread<unsigned int>(UIThread, kType, static_cast<unsigned int>(std::max(type, 0)));
    SetParamValueOnThread<float>(UIThread, kQ, q);
}

// Copies by id range and so relies on the order of the ids: floats from kQ up to kBypass1, then
// bools up to kType. A parameter added inside a range must have that range's value type, and the
// target must use the same ids.
void CrossOver::CopyParamsTo(ElementDispatcher& target, ElementThreadID side) const
{
    for (std::uint32_t i : {kType, kBandCount, kBufferSize}) {
        target.SetParamValueOnThread<unsigned int>(side, i, GetParamValue<unsigned int>(side, i));
    }
    for (std::uint32_t i = kQ; i < kBypass1; ++i) {
        target.SetParamValueOnThread<float>(side, i, GetParamValue<float>(side, i));
    }
    for (std::uint32_t i = kBypass1; i < kType; ++i) {
        target.SetParamValueOnThread<bool>(side, i, GetParamValue<bool>(side, i));
    }
}

// Writes the members directly, without going through the Apply methods, so Execute can replace the
// whole set and then update the core once.
void CrossOver::SetAudioValues(std::uint32_t bandCount, std::uint32_t effectiveBandCount,
                               std::span<const float> cutoffs, std::int32_t type, float q)
{
    m_bandCount = bandCount;
    m_effectiveBandCount = effectiveBandCount;
    for (std::size_t i = 0; i < std::min<std::size_t>(3, cutoffs.size()); ++i) {
        m_cutoffs[i] = cutoffs[i];
    }
    m_type = static_cast<unsigned int>(std::max(type, 0));
    m_q = q;
}

// Moves a proposed cutoff to keep spacingOctaves from its neighbours. With 120, 2000 and 10000,
// index 1, a proposal of 100 and one octave of spacing, the lower neighbour lifts it to 240. The
// upper neighbour is tested last and so decides when both cannot be met, and the 20 to 20000 range
// overrides either.
float CrossOver::ConstrainCutoff(std::span<const float> cutoffs, std::uint32_t index, float proposed,
                                 float spacingOctaves)
{
    // NaN or infinity keeps the present cutoff, or gives 20 for an index out of range; std::clamp
    // alone would let NaN through.
    if (!std::isfinite(proposed)) {
        proposed = index < cutoffs.size() ? cutoffs[index] : 20.0f;
    }
    float c = std::clamp(proposed, 20.0f, 20000.0f);
    if (index > 0 && index - 1 < cutoffs.size() && spacingOctaves > Log2(c) - Log2(cutoffs[index - 1])) {
        c = std::exp2(Log2(cutoffs[index - 1]) + spacingOctaves);
    }
    if (index + 1 < cutoffs.size() && spacingOctaves > Log2(cutoffs[index + 1]) - Log2(c)) {
        c = std::exp2(Log2(cutoffs[index + 1]) - spacingOctaves);
    }
    return std::clamp(c, 20.0f, 20000.0f);
}

// Lists the cutoffs to put back to their defaults along with the one at index, so that neighbours
// end up spaced. For 1900, 3000 and 10000, index 1 and one octave, 3000 becomes 2000, which is too
// close to 1900, so that goes to 120 as well and the result is 0 and 1.
std::vector<std::uint32_t> CrossOver::FindCutoffsToReset(std::span<const float> cutoffs, std::uint32_t index,
                                                         float spacingOctaves)
{
    static constexpr float defaults[3] = {120.0f, 2000.0f, 10000.0f};
    const auto value = [](std::size_t i) { return i < 3 ? defaults[i] : 20000.0f; };
    std::vector<float> work(cutoffs.begin(), cutoffs.end());
    std::vector<bool> marked(work.size(), false);
    if (index < work.size()) {
        marked[index] = true;
        work[index] = value(index);
    }
    // Resetting a pair can crowd the next neighbour, so the passes repeat until nothing changes. A
    // pair already marked and at its defaults does not count as a change, even if it is closer
    // than the spacing.
    for (std::size_t pass = 0; pass < work.size(); ++pass) {
        bool changed = false;
        for (std::size_t i = 0; i + 1 < work.size(); ++i) {
            if (Log2(work[i + 1]) - Log2(work[i]) < spacingOctaves) {
                for (std::size_t k : {i, i + 1}) {
                    if (!marked[k] || work[k] != value(k)) {
                        changed = true;
                    }
                    marked[k] = true;
                    work[k] = value(k);
                }
            }
        }
        if (!changed) {
            break;
        }
    }
    std::vector<std::uint32_t> result;
    for (std::size_t i = 0; i < marked.size(); ++i) {
        if (marked[i]) {
            result.push_back(static_cast<std::uint32_t>(i));
        }
    }
    return result;
}

// Does the design work before the command is queued. The band count is clamped to 1..4, so at most
// three cutoffs are used. GetNumBands must return at least 1, or the unsigned m_effectiveBandCount
// - 1 would wrap. The element is held by raw pointer and must outlive the command.
CrossOverSetParamsCommand::CrossOverSetParamsCommand(CrossOver* element, std::uint32_t bandCount,
                                                     const std::array<float, 3>& cutoffs, std::int32_t type,
                                                     float q, bool keepState)
    : m_element(element), m_type(type), m_bandCount(std::clamp(bandCount, 1u, 4u)), m_q(q),
      m_keepState(keepState), m_cutoffs(cutoffs)
{
    const float fs = element->GetSamplingRate();
    const std::span<const float> used(m_cutoffs.data(), m_bandCount - 1);
    m_effectiveBandCount = GetNumBands(used, fs);
    m_analog.resize(m_effectiveBandCount);
    m_hybrid.resize(m_effectiveBandCount - 1);
    // Raised before the parameters are written, so UpdateParams sees them in flight and leaves the
    // curves to this constructor.
    element->MarkParamsInFlight(+1);

    element->m_buildingCommand = true;
    element->SetParamValueOnThread<unsigned int>(UIThread, CrossOver::kBandCount, m_bandCount);
    for (std::uint32_t i = 0; i < 3; ++i) {
        element->SetParamValueOnThread<float>(UIThread, CrossOver::kCutoff1 + i, m_cutoffs[i]);
    }
    element->SetParamValueOnThread<unsigned int>(UIThread, CrossOver::kType,
                                                 static_cast<unsigned int>(std::max(type, 0)));
    element->SetParamValueOnThread<float>(UIThread, CrossOver::kQ, q);
    element->m_buildingCommand = false;

    const std::int32_t effective = element->GetEffectiveType(UIThread);
    const std::uint32_t b = m_effectiveBandCount;
    if (effective == 1) {
        std::array<float, 3> design{};
        for (std::uint32_t i = 0; i + 1 < b; ++i) {
            design[i] = element->GetParamValue<float>(UIThread, CrossOver::kCutoff1 + i);
            // Forces strictly rising cutoffs: 2000 and 2000 become 2000 and 2001. The negated
            // comparison also catches NaN.
            if (i > 0 && !(design[i] > design[i - 1])) {
                design[i] = design[i - 1] + 1.0f;
            }
        }
        DesignDigitalBands(m_kernels, std::span<const float>(design.data(), b - 1),
                           element->GetParamValue<float>(UIThread, CrossOver::kQ), element->m_options.flags,
                           fs, element->m_mask.data(), element->m_fir);
        element->m_firResponseChanged.Emit();
        element->RebuildResponses();
    } else if (effective == 2) {
        DesignHybridStages(m_hybrid, used, fs);
        element->m_iirResponseChanged.Emit();
        element->RebuildResponses();
    } else {
        DesignAnalogBands(m_analog, used, fs);
        element->RebuildResponses();
    }
    // Bands requested beyond the effective count get a flat curve at -400. This comes after
    // RebuildResponses, which works with the requested count and could write those curves again.
    for (std::uint32_t band = b; band < m_bandCount; ++band) {
        element->ClearBandResponse(band);
    }
}

// Lowers the counts for a command dropped without being executed. After Execute, m_released
// prevents a second decrement, which would leave the counts too low.
CrossOverSetParamsCommand::~CrossOverSetParamsCommand()
{
    if (!m_released) {
        m_element->MarkParamsInFlight(-1);
    }
}

// Sets the element's values first, then passes on the sections or kernels made by the constructor,
// and lowers the counts last, so the parameters stay marked until the core has been updated.
bool CrossOverSetParamsCommand::Execute()
{
    CrossOver& e = *m_element;
    e.SetAudioValues(m_bandCount, m_effectiveBandCount, m_cutoffs, m_type, m_q);
    const std::span<const float> used(m_cutoffs.data(), m_bandCount - 1);
    CrossOverCore& core = e.m_core;
    if (m_type == 1) {
        core.ApplyDigitalDesign(used, m_q, m_kernels, m_keepState);
    } else if (m_type == 2) {
        core.ApplyHybridDesign(used, m_q, m_hybrid);
    } else {
        core.ApplyAnalogDesign(used, m_q, m_analog);
    }
    e.NotifyLatencyChanged();
    e.MarkParamsInFlight(-1);
    m_released = true;
    return false;
}

} // namespace DSP::CrossOver
