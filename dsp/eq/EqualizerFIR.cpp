/*
 * Runs a multiband equalizer as a single FIR filter, designed from the band and global parameters
 * and convolved with each channel. State exists twice: side 0 is the processing side with its own
 * records, spectra, curve and design engine, and side 1 is the UI side with display copies of
 * them. Parameter changes are posted as commands; the Prepare methods work on the UI values and
 * the Apply and Install methods on the processing records. ProcessRegion delivers pending commands
 * and runs the one-time first design before any audio is convolved. Measured matching spectra
 * travel the other way, through m_outgoing and the m_newSpectra flag.
 */
#include "dsp/eq/EqualizerFIR.h"

#include "dsp/eq/EqualizerFIRCommands.h"
#include "dsp/eq/detail/EqualizerParamSupport.h"
#include "dsp/fft/Fir.h"
#include "dsp/fft/PartConvNoLock.h"
#include "dsp/fft/ProcessingMemoryPool.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace DSP::Shared::EqualizerFIR {

using XqCore::Private::String;
using EqualizerDetail::BandName;
using EqualizerDetail::LimitField;

namespace {

const char* const kPhaseModeLabels[] = {"Minimum", "Linear", "Mixed"};
const char* const kResolutionLabels[] = {"48 Hz", "24 Hz", "12 Hz", "6 Hz", "3 Hz"};
const char* const kBufferSizeLabels[] = {"128", "256", "512", "1024", "2048", "4096", "8192"};
const char* const kAmountConfigLabels[] = {"Boost/Flatten", "Smoothing"};

// Index of the last buffer size label: 128 shifted left by 6 is 8192.
constexpr std::uint32_t kLastBufferSize = 6;
// Room for the slack the engine's aligned scratch requests add to its own estimate.
constexpr std::uint32_t kEngineScratchSlack = 64 * 1024;

// Side 0 means the processing thread; any other number means the UI thread. GetLatencyInternal
// does the reverse mapping, so the two must stay in step.
ElementThreadID ThreadOf(std::uint32_t side)
{
    return side == 0 ? DSPThread : UIThread;
}

const std::vector<float>& EmptyList()
{
    // Static, because the band getters return a reference that has to outlive their call.
    static const std::vector<float> empty;
    return empty;
}

// Exchanges buffers instead of copying them, so installing new spectra allocates nothing and the
// old buffers end up in the caller's object, to be released with it.
void SwapSpectra(MatchingSpectra& a, MatchingSpectra& b)
{
    a.measuredFrequencies.swap(b.measuredFrequencies);
    a.measuredAmplitudes.swap(b.measuredAmplitudes);
    a.referenceFrequencies.swap(b.referenceFrequencies);
    a.referenceAmplitudes.swap(b.referenceAmplitudes);
    std::swap(a.range, b.range);
}

} // namespace

// Marks the element ready itself, and only once the delegated constructor has finished init. The
// constructors below leave out that call.
EqualizerFIR::EqualizerFIR(ElementHost* host, float samplingRate, ChannelConfig config, std::uint32_t bandCount,
                           const FirSet* firSet)
    : EqualizerFIR(host, samplingRate, config, firSet,
                   EqualizerDetail::WithBandCount<::DSP::Shared::EqualizerFIR::Options>(bandCount),
                   EqualizerDetail::SelfReadyOptions())
{
    MarkReady();
}

EqualizerFIR::EqualizerFIR(ElementHost* host, float samplingRate, ChannelConfig config, const FirSet* firSet,
                           const ::DSP::Shared::EqualizerFIR::Options& options)
    : EqualizerFIR(host, samplingRate, config, firSet, options, ElementOptions{})
{
}

EqualizerFIR::EqualizerFIR(ElementHost* host, float samplingRate, ChannelConfig config, const FirSet* firSet,
                           const ::DSP::Shared::EqualizerFIR::Options& options, const ElementOptions& elementOptions)
    : ElementDispatcher(host, "EqualizerFIR", samplingRate, config, elementOptions),
      MultibandParamMapper(options.bandCount, kNumGlobalParams, kNumParamsPerBand), m_bandCount(options.bandCount),
      m_qRange(options.qRange), m_gainRange(options.gainRange), m_frequencyRange(options.frequencyRange),
      m_designMultiplier(std::max<std::uint32_t>(options.designMultiplier, 1)), m_lifetime(std::make_shared<int>(0))
{
    init(firSet);
}

EqualizerFIR::~EqualizerFIR()
{
    // Commands still queued are destroyed after this; they must not touch the parameter records.
    m_lifetime.reset();
}

// Builds everything the element needs in a fixed order: band records, engines, transforms,
// reserved buffers, convolvers, then parameters. Registration hands out pointers to the band
// records, so m_bandStates must exist before it and must not be reallocated later.
void EqualizerFIR::init(const FirSet* firSet)
{
    const float rate = GetSamplingRate();
    ElementHost* host = GetHost();
    m_bandStates = std::make_unique<BandState[]>(m_bandCount);

    if (firSet && firSet->display)
        m_displayEngine = firSet->display;
    else
        m_displayEngine = std::make_shared<Fir>(static_cast<ProcessingMemoryPool*>(nullptr),
                                                static_cast<ProcessingFFTPool*>(nullptr));
    if (firSet && firSet->processing) {
        m_processingEngine = firSet->processing;
    } else {
        // The engine receives the pool as a raw pointer, so m_processingPool keeps it alive. A
        // non-null m_processingPool also tells the code below that the engine's pool belongs to
        // this element.
        auto pool = std::make_shared<SimpleProcessingMemoryPool>();
        m_processingPool = pool;
        m_processingEngine = std::make_shared<Fir>(pool.get(), static_cast<ProcessingFFTPool*>(nullptr));
    }
    m_displayResponseWithAmount.assign(m_bandCount, 0.0f);
    m_displayResponseWithoutAmount.assign(m_bandCount, 0.0f);
    m_newSpectra.store(false);

    // Every FFT the designs can ask for, prepared now: N and 2N (float), 4N (double), and the
    // windows of the impulse lengths.
    std::vector<unsigned> lengths;
    for (std::uint32_t r = 0; r < kResolutionCount; ++r) {
        const std::uint32_t n = FFTLengthForResolution(rate, r);
        // Two resolutions may map to the same length at a given sampling rate; each length is
        // prepared once.
        if (std::find(lengths.begin(), lengths.end(), n) == lengths.end())
            lengths.push_back(n);
    }
    // Copied before the multiplied lengths are appended, because design windows are needed for the
    // impulse lengths alone.
    const std::vector<unsigned> impulseLengths = lengths;
    if (m_designMultiplier != 1) {
        // Only the largest length is multiplied, by powers of two up to the multiplier. With a
        // largest length of 8192 and a multiplier of 4 this adds 16384 and 32768.
        const unsigned top = std::max(lengths.back(), lengths.front());
        for (unsigned t = 2; t <= m_designMultiplier; t *= 2)
            lengths.push_back(t * top);
    }
    for (Fir* engine : {m_displayEngine.get(), m_processingEngine.get()}) {
        engine->PrepareDesign(lengths);
        for (unsigned n : lengths)
            engine->PrepareDouble(4 * n);
        for (unsigned n : impulseLengths)
            engine->PrepareDesignWindow(n, 9.0f);
    }
    for (unsigned n : impulseLengths)
        m_displayEngine->PrepareDesignWindow(n, 18.0f);
    // Done after the preparation above, and for the element's own pool only. ReserveScratch comes
    // first, since the slack is added to the reserved size read after it; a supplied engine's
    // memory is left to its owner.
    if (m_processingPool) {
        m_processingEngine->ReserveScratch();
        auto* pool = static_cast<SimpleProcessingMemoryPool*>(m_processingPool.get());
        pool->ReserveProcessingMemory(pool->GetReservedSize() + kEngineScratchSlack);
    }

    // The first design waits for the first ProcessRegion call. With matching on,
    // RecomputeMatchingCurve computes the curve and then does the filter and latency updates
    // itself; otherwise both are done here, with no convolver state to keep.
    m_pendingTask = [this]() {
        if (m_matching.load(std::memory_order_relaxed)) {
            RecomputeMatchingCurve();
        } else {
            UpdateFilters(false);
            UpdateLatency();
        }
    };

    // Sizes for the worst case, so that later designs and resolution changes can stay within
    // reserved capacity. A length of 16384 with a multiplier of 2 reserves 32768 response values,
    // and curves get 16384 / 2 + 1 = 8193 points.
    const std::uint32_t longest = FFTLengthForResolution(rate, kResolutionCount - 1);
    const std::size_t grid = static_cast<std::size_t>(longest) * m_designMultiplier;
    m_displayResponseWithAmount.reserve(grid);
    m_displayResponseWithoutAmount.reserve(grid);
    m_processingResponse.reserve(grid);
    m_displayWork.Reserve(longest / 2 + 1);
    m_processingWork.Reserve(longest / 2 + 1);
    for (MatchingCurve* curve : {&m_displayCurve, &m_processingCurve}) {
        curve->curve.reserve(longest / 2 + 1);
        curve->measuredLevels.reserve(longest / 2 + 1);
        curve->referenceLevels.reserve(longest / 2 + 1);
        curve->coefficients.reserve(longest);
    }
    m_outgoing.referenceFrequencies.reserve(longest);
    m_outgoing.referenceLevels.reserve(longest);
    m_outgoing.measuredFrequencies.reserve(longest);
    m_outgoing.measuredLevels.reserve(longest);

    // Transforms from the host's pool while it is not processing (it may prepare them now).
    const bool useHostPools = host != nullptr && !host->IsProcessingActive();
    for (std::uint32_t c = 0; c < GetNumChannels(); ++c)
        m_convolvers.push_back(
            std::make_unique<PartConvNoLock>(kMaxResponseLength, 1u, 1u, 10u, 10u, host, useHostPools));

    // FinishParamRegistration triggers OnEndParamChanges while m_initDone is still false, which is
    // why that method returns early at this stage.
    RegisterParameters();
    FinishParamRegistration();
    ReserveSubBlockCapacity(kMaxPartitionSize);

    // The curve is computed once on the display side and copied, so both sides start from
    // identical spectra and curves. It needs the registered parameters, because it reads the
    // resolution and smoothing amount from them.
    RecomputeDisplayMatchingCurve();
    m_processingSpectra = m_displaySpectra;
    m_processingCurve = m_displayCurve;
    // From here on RunPendingTask may run the first design and OnEndParamChanges may post
    // commands.
    m_initDone = true;
    RefreshDisplayResponses();

    // Sets up the way back for spectra measured on the processing side. The command gets three
    // functions: a test of the m_newSpectra flag, a call that takes m_outgoing, and one that hands
    // the result to OnMatchingSpectrum. The longest FFT length is passed along as the size.
    PostCommand(new SetMatchingSpectrumCommand(
        this, longest, [](EqualizerFIR* e) { return e->IsMatchingSpectrumReady(); },
        [](EqualizerFIR* e) -> MatchingInputDB& { return e->TakeMatchingSpectrum(); },
        [](EqualizerFIR* e, const std::vector<float>& referenceFrequencies, const std::vector<float>& referenceLevels,
           const std::vector<float>& measuredFrequencies, const std::vector<float>& measuredLevels,
           FrequencyRange range) {
            e->OnMatchingSpectrum(referenceFrequencies, referenceLevels, measuredFrequencies, measuredLevels, range);
        }));
}

// Ties each parameter to its processing-side record and to two callbacks. The first reacts to a
// new value by redesigning, updating the latency or both; the second posts a change that holds
// just that one field. Choose the first callback by what the value influences, as the shared
// lambdas below show.
void EqualizerFIR::RegisterParameters()
{
    const value_range<float> percent{0.0f, 200.0f};
    // Redesigns but keeps the convolver state, so the audio already inside the convolvers carries
    // on. Nothing happens while the element cannot handle changes.
    const auto redesign = [this](auto) {
        if (CanHandle())
            UpdateFilters(true);
    };
    // For phase mode and resolution: GetLatencyOn derives the filter delay from both, so a
    // redesign alone would leave the reported latency out of date.
    const auto redesignAndLatency = [this](auto) {
        if (!CanHandle())
            return;
        UpdateFilters(true);
        UpdateLatency();
    };
    // Needs no CanHandle test of its own, as RecomputeMatchingCurve begins with one.
    const auto matching = [this](auto) { RecomputeMatchingCurve(); };

    AddParam<bool>(
        kBypass, String("Bypass"), true, &m_bypass,
        [this](bool on) {
            if (!CanHandle())
                return;
            // A bypassed element skips its convolvers, so they would hold old audio until bypass
            // is switched off. Clearing them here prevents that tail from being heard then. The
            // latency changes in both directions, because a bypassed element reports zero.
            if (on)
                ResetConvolvers();
            UpdateLatency();
        },
        [this](bool v) { PostGlobalChange(GlobalParams().SetBypass(v)); });
    AddParam<bool>(kMatching, String("Matching"), false, &m_matching, std::function<void(bool)>(matching),
                   [this](bool v) { PostGlobalChange(GlobalParams().SetMatching(v)); });
    AddParam<float>(kBoostFlattenGain, String("Boost/Flatten Gain"), percent, 100.0f, &m_boostFlattenGain,
                    std::function<void(float)>(redesign),
                    [this](float v) { PostGlobalChange(GlobalParams().SetBoostFlattenGain(v)); });
    AddParam<float>(kNarrowWidenQ, String("Narrow/Widen Q"), percent, 100.0f, &m_narrowWidenQ,
                    std::function<void(float)>(redesign),
                    [this](float v) { PostGlobalChange(GlobalParams().SetNarrowWidenQ(v)); });
    AddParam<float>(kAmountPercent, String("EQ Module Amount Percent"), percent, 100.0f, &m_amountPercent,
                    std::function<void(float)>(redesign),
                    [this](float v) { PostGlobalChange(GlobalParams().SetAmountPercent(v)); });
    AddParam<float>(kMatchingAmount, String("EQ: Matching Amount"), value_range<float>{0.0f, 100.0f}, 10.0f,
                    &m_matchingAmount, std::function<void(float)>(matching),
                    [this](float v) { PostGlobalChange(GlobalParams().SetMatchingAmount(v)); });
    AddParam<float>(kSmoothingAmount, String("EQ: Smoothing Amount"), value_range<float>{0.0f, 1.0f}, 0.5f,
                    &m_smoothingAmount, std::function<void(float)>(matching),
                    [this](float v) { PostGlobalChange(GlobalParams().SetSmoothingAmount(v)); });
    AddParam<unsigned int>(kPhaseMode, String("Phase Mode"), value_range<unsigned int>{0, 2}, 1u, kPhaseModeLabels,
                           &m_phaseMode, std::function<void(unsigned int)>(redesignAndLatency),
                           [this](unsigned int v) { PostGlobalChange(GlobalParams().SetPhaseMode(v)); });
    AddParam<unsigned int>(kResolution, String("EQ Resolution"), value_range<unsigned int>{0, 4}, 2u,
                           kResolutionLabels, &m_resolution, std::function<void(unsigned int)>(redesignAndLatency),
                           [this](unsigned int v) { PostGlobalChange(GlobalParams().SetResolution(v)); });
    // The partition size does not influence the response, so the latency update is enough. The
    // default index 3 stands for 1024 frames.
    AddParam<unsigned int>(
        kBufferSize, String("Buffer Size"), value_range<unsigned int>{0, kLastBufferSize}, 3u, kBufferSizeLabels,
        &m_bufferSize,
        [this](unsigned int) {
            if (CanHandle())
                UpdateLatency();
        },
        [this](unsigned int v) { PostGlobalChange(GlobalParams().SetBufferSize(v)); });
    AddParam<unsigned int>(kAmountConfig, String("EQ Module Amount Config"), value_range<unsigned int>{0, 1}, 0u,
                           kAmountConfigLabels, &m_amountConfig, std::function<void(unsigned int)>(redesign),
                           [this](unsigned int v) { PostGlobalChange(GlobalParams().SetAmountConfig(v)); });

    // The band index is captured by value, since the callbacks outlive the loop. Bands start
    // disabled, so a new element has no active band until one is enabled.
    for (std::uint32_t b = 0; b < m_bandCount; ++b) {
        BandState& state = m_bandStates[b];
        AddParam<float>(GetParamIndex(kFrequency, b), BandName("Band %1 Freq", b), m_frequencyRange, 1000.0f,
                        &state.frequency, std::function<void(float)>(redesign),
                        [this, b](float v) { PostBandChange(b, BandParams().SetFrequency(v)); });
        AddParam<float>(GetParamIndex(kQ, b), BandName("Band %1 Q", b), m_qRange, 0.707f, &state.q,
                        std::function<void(float)>(redesign),
                        [this, b](float v) { PostBandChange(b, BandParams().SetQ(v)); });
        AddParam<float>(GetParamIndex(kGain, b), BandName("Band %1 Gain", b), m_gainRange, 0.0f, &state.gain,
                        std::function<void(float)>(redesign),
                        [this, b](float v) { PostBandChange(b, BandParams().SetGain(v)); });
        AddParam<float>(GetParamIndex(kPhase, b), BandName("Band %1 Phase", b), value_range<float>{-1.0f, 1.0f},
                        0.0f, &state.phase, std::function<void(float)>(redesign),
                        [this, b](float v) { PostBandChange(b, BandParams().SetPhase(v)); });
        AddParam<bool>(GetParamIndex(kEnable, b), BandName("Band %1 Enable", b), false, &state.enabled,
                       std::function<void(bool)>(redesign),
                       [this, b](bool v) { PostBandChange(b, BandParams().SetEnabled(v)); });
        AddParam<unsigned int>(GetParamIndex(kShape, b), BandName("Band %1 Shape", b),
                               value_range<unsigned int>{0, kShapeCount - 1}, 0u, GetShapeLabels(), &state.shape,
                               std::function<void(unsigned int)>(redesign),
                               [this, b](unsigned int v) { PostBandChange(b, BandParams().SetShape(v)); });
    }
}

// Creates a command bound to this element and hands it to the queue, which takes over the raw
// pointer.
template <class Command, class... Args> void EqualizerFIR::Post(Args&&... args)
{
    PostCommand(new Command(this, std::forward<Args>(args)...));
}

// Reads the bypass value as the given thread sees it; the two sides can differ while a change is
// on its way.
bool EqualizerFIR::IsActive(ElementThreadID which) const
{
    return !GetParamValue<bool>(which, kBypass);
}

std::uint32_t EqualizerFIR::GetFFTLength(std::uint32_t resolution) const
{
    return FFTLengthForResolution(GetSamplingRate(), resolution);
}

// Doubles with each index: 0 gives 128, 3 gives 1024 and 6 gives 8192. Larger indices are held at
// 6, so the shift cannot run past the largest partition.
std::uint32_t EqualizerFIR::PartitionSizeOf(std::uint32_t bufferSize)
{
    return 128u << std::min(bufferSize, kLastBufferSize);
}

// Holds the host's processing lock only while commands and the first design change the filter
// state. The inner scope ends before the base class processes the audio, which releases the lock.
// Without a host the lock stays empty and nothing is locked.
void EqualizerFIR::ProcessRegion(std::uint32_t lane, std::uint32_t numFrames, float** channels)
{
    {
        std::unique_lock<Atomic::CriticalSection> lock;
        if (ElementHost* host = GetHost())
            lock = std::unique_lock<Atomic::CriticalSection>(host->GetProcessingLock());
        // The commands of the call first, as the framework delivers them; then the first-block
        // task, outside the fixed-block cutting that a latency change would disturb.
        DeliverPendingCommands();
        RunPendingTask();
    }
    ElementDispatcher::ProcessRegion(lane, numFrames, channels);
}

void EqualizerFIR::RunPendingTask()
{
    if (!m_pendingTask || !m_initDone)
        return;
    // The member is emptied before the task runs, so the task runs once. Before init completes it
    // stays stored for a later call.
    const std::function<void()> task = std::exchange(m_pendingTask, nullptr);
    task();
}

void EqualizerFIR::ProcessInPlaceInternal(std::uint32_t frames, float** channels)
{
    // Processing is in place, so returning early passes the audio through unchanged.
    if (!IsActive(DSPThread) || channels == nullptr)
        return;
    const std::size_t count = std::min<std::size_t>(GetNumChannels(), m_convolvers.size());
    for (std::size_t c = 0; c < count; ++c)
        m_convolvers[c]->Process(frames, channels[c]);
}

void EqualizerFIR::ResetInternal()
{
    ResetConvolvers();
}

void EqualizerFIR::ResetConvolvers()
{
    for (const auto& convolver : m_convolvers)
        convolver->Reset();
}

std::uint32_t EqualizerFIR::GetMemoryRequirement() const
{
    // The convolvers are built with identical arguments, so the scratch size of the first stands
    // for all of them. It is zero before any exist.
    return m_convolvers.empty() ? 0 : m_convolvers.front()->GetScratchSize();
}

// Adds the filter's own delay to the partition delay. With an FFT length of 4096 and buffer size
// index 3, linear or mixed phase gives 2047 + 1024 - 1 = 3070 frames; minimum phase has no filter
// delay and gives 1023. A bypassed element gives 0.
std::uint32_t EqualizerFIR::GetLatencyOn(std::uint32_t side) const
{
    const ElementThreadID thread = ThreadOf(side);
    if (!IsActive(thread))
        return 0;
    const std::uint32_t phaseMode = GetParamValue<unsigned int>(thread, kPhaseMode);
    const std::uint32_t n = GetFFTLength(GetParamValue<unsigned int>(thread, kResolution));
    const std::uint32_t delay = phaseMode == 0 ? 0 : n / 2 - 1;
    return delay + PartitionSizeOf(GetParamValue<unsigned int>(thread, kBufferSize)) - 1;
}

std::uint32_t EqualizerFIR::GetLatencyInternal(ElementThreadID side) const
{
    return GetLatencyOn(side == DSPThread ? 0 : 1);
}

std::uint32_t EqualizerFIR::GetMaxLatencyInternal() const
{
    // Takes half the FFT length without the minus one used in GetLatencyOn, so it lies one frame
    // above that formula for the same length and partition size.
    return kMaxPartitionSize - 1 + GetFFTLength(kResolutionCount - 1) / 2;
}

// Designs from the processing-side values with the amount applied, straight into
// m_processingResponse, and loads the result from there. It works on the processing engine and its
// work buffers, so it belongs to side 0.
void EqualizerFIR::UpdateFilters(bool keepState)
{
    DesignResponse(0, m_processingResponse, true);
    LoadImpulseResponse(m_processingResponse, keepState);
}

// Gives the same response to each channel's convolver. An empty response is ignored and the
// previous filter stays loaded; a longer one is cut to kMaxResponseLength. keepState decides
// whether the convolvers carry on with the audio they hold.
void EqualizerFIR::LoadImpulseResponse(const std::vector<float>& response, bool keepState)
{
    if (response.empty())
        return;
    const std::uint32_t length = std::min<std::uint32_t>(static_cast<std::uint32_t>(response.size()),
                                                         kMaxResponseLength);
    // The loaded response stays readable as the processing response (room reserved at set-up).
    if (&response != &m_processingResponse)
        m_processingResponse.assign(response.begin(), response.begin() + length);
    const float* responses[1] = {m_processingResponse.data()};
    for (const auto& convolver : m_convolvers)
        convolver->SetImpulseResponse(length, responses, keepState);
    m_loadedLength = length;
}

// Applies the partition size as the fixed block size, or 0 when bypassed, so that processing
// blocks and GetLatencyOn agree. Only a live element is reset and reports to the host; during
// set-up the new block size simply takes effect.
void EqualizerFIR::UpdateLatency()
{
    const std::uint32_t size = IsActive(DSPThread) ? PartitionSizeOf(m_bufferSize.load()) : 0;
    SetFixedBlockSize(size);
    ClearResetState();
    if (IsLive()) {
        Reset();
        if (ElementHost* host = GetHost())
            host->LatencyChanged(DSPThread);
    }
}

void EqualizerFIR::RecomputeMatchingCurve()
{
    if (!CanHandle())
        return;
    // The curve is computed only while matching is on, but the redesign below always follows: when
    // matching is switched off, the loaded response still contains the old curve until it is
    // designed again.
    if (m_matching.load())
        ComputeMatchingCurve(m_processingSpectra, m_processingCurve, GetSamplingRate(),
                             GetFFTLength(m_resolution.load()), m_smoothingAmount.load());
    UpdateFilters(true);
    UpdateLatency();
}

// Brings a change into the registered ranges, both before it is posted and again when it is
// applied. The integer fields are limited whether or not they are present, which is harmless
// because ForEachGlobalField reports presence separately. A phase mode of 7 becomes 2.
GlobalParams EqualizerFIR::SanitiseGlobalChange(GlobalParams c) const
{
    const value_range<float> percent{0.0f, 200.0f};
    LimitField(c.hasBoostFlattenGain, c.boostFlattenGain, percent);
    LimitField(c.hasNarrowWidenQ, c.narrowWidenQ, percent);
    LimitField(c.hasAmountPercent, c.amountPercent, percent);
    LimitField(c.hasMatchingAmount, c.matchingAmount, {0.0f, 100.0f});
    LimitField(c.hasSmoothingAmount, c.smoothingAmount, {0.0f, 1.0f});
    c.phaseMode = std::min(c.phaseMode, 2u);
    c.resolution = std::min(c.resolution, kResolutionCount - 1);
    c.bufferSize = std::min(c.bufferSize, kLastBufferSize);
    c.amountConfig = std::min(c.amountConfig, 1u);
    return c;
}

BandParams EqualizerFIR::SanitiseBandChange(std::uint32_t band, BandParams c) const
{
    // A default change stands for no change, so a wrong band index cannot reach the records.
    if (band >= m_bandCount)
        return BandParams();
    c.shape = std::min(c.shape, kShapeCount - 1);
    LimitField(c.hasFrequency, c.frequency, m_frequencyRange);
    LimitField(c.hasGain, c.gain, m_gainRange);
    LimitField(c.hasQ, c.q, m_qRange);
    LimitField(c.hasPhase, c.phase, {-1.0f, 1.0f});
    return c;
}

// The one list that links each global field's presence flag, parameter index, value and record.
// Applying, preparing, holding and releasing a change all walk it, so a new field has to be added
// here to take part in any of them. Visitors are generic because the values are floats, integers
// and bools.
template <class Visit> void EqualizerFIR::ForEachGlobalField(const GlobalParams& c, Visit&& visit)
{
    visit(c.hasBoostFlattenGain, kBoostFlattenGain, c.boostFlattenGain, m_boostFlattenGain);
    visit(c.hasNarrowWidenQ, kNarrowWidenQ, c.narrowWidenQ, m_narrowWidenQ);
    visit(c.hasAmountPercent, kAmountPercent, c.amountPercent, m_amountPercent);
    visit(c.hasPhaseMode, kPhaseMode, c.phaseMode, m_phaseMode);
    visit(c.hasResolution, kResolution, c.resolution, m_resolution);
    visit(c.hasBufferSize, kBufferSize, c.bufferSize, m_bufferSize);
    visit(c.hasAmountConfig, kAmountConfig, c.amountConfig, m_amountConfig);
    visit(c.hasBypass, kBypass, c.bypass, m_bypass);
    visit(c.hasMatching, kMatching, c.matching, m_matching);
    visit(c.hasMatchingAmount, kMatchingAmount, c.matchingAmount, m_matchingAmount);
    visit(c.hasSmoothingAmount, kSmoothingAmount, c.smoothingAmount, m_smoothingAmount);
}

// The band counterpart, used for applying, holding and releasing a band change. It passes the bare
// kind, which callers turn into a parameter index with GetParamIndex.
template <class Visit> void EqualizerFIR::ForEachBandField(const BandParams& c, BandState& s, Visit&& visit)
{
    visit(c.hasShape, kShape, c.shape, s.shape);
    visit(c.hasFrequency, kFrequency, c.frequency, s.frequency);
    visit(c.hasGain, kGain, c.gain, s.gain);
    visit(c.hasQ, kQ, c.q, s.q);
    visit(c.hasPhase, kPhase, c.phase, s.phase);
    visit(c.hasEnabled, kEnable, c.enabled, s.enabled);
}

// Writes the present fields straight into the processing records. No response is designed or
// loaded here; only the latency follows, when the change touches it.
void EqualizerFIR::ApplyGlobalChange(const GlobalParams& change)
{
    const GlobalParams c = SanitiseGlobalChange(change);
    ForEachGlobalField(c, [](bool present, ParamKind, auto value, auto& stored) {
        if (present)
            stored.store(value);
    });
    if (c.TouchesLatency())
        UpdateLatency();
}

void EqualizerFIR::ApplyBandChange(std::uint32_t band, const BandParams& change, const std::vector<float>& response)
{
    if (band >= m_bandCount)
        return;
    const BandParams c = SanitiseBandChange(band, change);
    BandState& s = m_bandStates[band];
    // Compared before the loop below stores the new shape; afterwards the two would be equal. A
    // real shape change loads the response without the old convolver state, while setting the same
    // shape again keeps it.
    const bool shapeChanged = c.hasShape && c.shape != s.shape.load();
    ForEachBandField(c, s, [](bool present, ParamKind, auto value, auto& stored) {
        if (present)
            stored.store(value);
    });
    LoadImpulseResponse(response, !shapeChanged);
}

// Like SwapSpectra, leaves the former curve in the caller's object, so nothing is allocated or
// freed during the exchange.
void EqualizerFIR::SwapMatchingCurve(MatchingCurve& curve)
{
    m_processingCurve.curve.swap(curve.curve);
    m_processingCurve.measuredLevels.swap(curve.measuredLevels);
    m_processingCurve.referenceLevels.swap(curve.referenceLevels);
    m_processingCurve.coefficients.swap(curve.coefficients);
}

// Installs spectra before dealing with the curve, because without a supplied curve the computation
// reads m_processingSpectra. A supplied curve spares the processing side that work. The response
// arrives already designed and is loaded with the convolver state kept.
void EqualizerFIR::InstallMatching(const std::vector<float>& response, MatchingSpectra* spectra, MatchingCurve* curve)
{
    if (spectra)
        SwapSpectra(*spectra, m_processingSpectra);
    if (curve)
        SwapMatchingCurve(*curve);
    else
        ComputeMatchingCurve(m_processingSpectra, m_processingCurve, GetSamplingRate(),
                             GetFFTLength(m_resolution.load()), m_smoothingAmount.load());
    LoadImpulseResponse(response, true);
}

// Takes over newly measured spectra by swapping, so the caller's vectors come back holding the
// previous ones. The data goes to two places: to the UI side through m_outgoing, and into the
// processing side's own curve and filter.
void EqualizerFIR::DeliverMatchingSpectra(std::vector<float>& referenceFrequencies, std::vector<float>& referenceLevels,
                                          std::vector<float>& measuredFrequencies, std::vector<float>& measuredLevels,
                                          FrequencyRange range)
{
    m_processingSpectra.referenceFrequencies.swap(referenceFrequencies);
    m_processingSpectra.referenceAmplitudes.swap(referenceLevels);
    m_processingSpectra.measuredFrequencies.swap(measuredFrequencies);
    m_processingSpectra.measuredAmplitudes.swap(measuredLevels);
    m_processingSpectra.range = range;

    // Copied while the values are still levels, since OnMatchingSpectrum passes them to
    // MakeMatchingSpectra as levels. After the in-place conversion below they would be converted
    // twice. The target vectors were reserved in init for this.
    m_outgoing.referenceFrequencies.assign(m_processingSpectra.referenceFrequencies.begin(),
                                           m_processingSpectra.referenceFrequencies.end());
    m_outgoing.referenceLevels.assign(m_processingSpectra.referenceAmplitudes.begin(),
                                      m_processingSpectra.referenceAmplitudes.end());
    m_outgoing.measuredFrequencies.assign(m_processingSpectra.measuredFrequencies.begin(),
                                          m_processingSpectra.measuredFrequencies.end());
    m_outgoing.measuredLevels.assign(m_processingSpectra.measuredAmplitudes.begin(),
                                     m_processingSpectra.measuredAmplitudes.end());
    m_outgoing.range = range;
    // Set after m_outgoing is complete. The release order makes the filled vectors visible to a
    // reader that sees the flag with acquire order.
    m_newSpectra.store(true, std::memory_order_release);

    LevelsToAmplitudes(m_processingSpectra.referenceAmplitudes);
    LevelsToAmplitudes(m_processingSpectra.measuredAmplitudes);
    RecomputeMatchingCurve();
}

// Returns the shared buffer itself rather than a copy, so its contents hold only until the next
// delivery.
MatchingInputDB& EqualizerFIR::TakeMatchingSpectrum()
{
    m_newSpectra.store(false, std::memory_order_release);
    return m_outgoing;
}

void EqualizerFIR::ClearGlobalChangeInFlight(const GlobalParams& c)
{
    ForEachGlobalField(c, [this](bool present, ParamKind kind, auto, auto&) {
        if (present)
            ReleaseParam(kind);
    });
}

// Holds the parameter of each present field while its command is under way; UpdateParams looks at
// this state. ClearGlobalChangeInFlight must get the same fields later, so that each hold is
// matched by a release.
void EqualizerFIR::MarkGlobalChangeInFlight(const GlobalParams& c)
{
    ForEachGlobalField(c, [this](bool present, ParamKind kind, auto, auto&) {
        if (present)
            HoldParam(kind);
    });
}

void EqualizerFIR::MarkBandChangeInFlight(std::uint32_t band, const BandParams& c)
{
    if (band >= m_bandCount)
        return;
    ForEachBandField(c, m_bandStates[band], [this, band](bool present, ParamKind kind, auto, auto&) {
        if (present)
            HoldParam(GetParamIndex(kind, band));
    });
}

void EqualizerFIR::ClearBandChangeInFlight(std::uint32_t band, const BandParams& c)
{
    if (band >= m_bandCount)
        return;
    ForEachBandField(c, m_bandStates[band], [this, band](bool present, ParamKind kind, auto, auto&) {
        if (present)
            ReleaseParam(GetParamIndex(kind, band));
    });
}

// Collects the bands for one side in the form the design takes, at most kDesignBandCount of them;
// slots beyond the element's bands keep their initial values.
DesignBands EqualizerFIR::ReadDesignBands(std::uint32_t side) const
{
    DesignBands bands{};
    const std::uint32_t count = std::min(m_bandCount, kDesignBandCount);
    for (std::uint32_t j = 0; j < count; ++j) {
        DesignBand& d = bands[j];
        // The element side reads its own records; the UI side its copies of the parameters.
        const BandState ui = side == 0 ? BandState() : GetBandParams(side, j);
        const BandState& s = side == 0 ? m_bandStates[j] : ui;
        d.enabled = s.enabled.load(std::memory_order_relaxed);
        d.shape = s.shape.load(std::memory_order_relaxed);
        d.frequency = s.frequency.load(std::memory_order_relaxed);
        d.gain = s.gain.load(std::memory_order_relaxed);
        d.q = s.q.load(std::memory_order_relaxed);
        d.phase = s.phase.load(std::memory_order_relaxed);
        // A band whose values cannot be designed takes no part rather than spoiling the response.
        if (!std::isfinite(d.frequency) || !std::isfinite(d.gain) || !std::isfinite(d.q) || !std::isfinite(d.phase) ||
            d.q <= 0.0f || d.frequency <= 0.0f)
            d.enabled = false;
        d.phase = std::clamp(d.phase, -1.0f, 1.0f);
    }
    return bands;
}

void EqualizerFIR::RefreshStaleCurve(std::uint32_t side)
{
    const ElementThreadID thread = ThreadOf(side);
    if (!GetParamValue<bool>(thread, kMatching))
        return;
    const std::uint32_t n = GetFFTLength(GetParamValue<unsigned int>(thread, kResolution));
    MatchingCurve& curve = side == 0 ? m_processingCurve : m_displayCurve;
    // A real spectrum of length n has n / 2 + 1 points, so 4096 needs 2049. Another size means the
    // curve was made for a different resolution. Only the size is compared; changed spectra or
    // smoothing must trigger their own computation.
    if (curve.curve.size() == n / 2 + 1)
        return;
    ComputeMatchingCurve(side == 0 ? m_processingSpectra : m_displaySpectra, curve, GetSamplingRate(), n,
                         GetParamValue<float>(thread, kSmoothingAmount));
}

// Gathers one side's settings for a design. The stale curve check comes first because
// p.matchingCurve points at the side's curve rather than copying it, so that curve must stay
// unchanged until the design is done. Without matching the pointer keeps its default.
DesignParams EqualizerFIR::MakeDesignParams(std::uint32_t side, bool withAmount)
{
    const ElementThreadID thread = ThreadOf(side);
    RefreshStaleCurve(side);
    DesignParams p;
    p.samplingRate = GetSamplingRate();
    p.withAmount = withAmount ? 1 : 0;
    p.designMultiplier = m_designMultiplier;
    p.phaseMode = static_cast<std::int32_t>(std::min(GetParamValue<unsigned int>(thread, kPhaseMode), 2u));
    p.resolution =
        static_cast<std::int32_t>(std::min(GetParamValue<unsigned int>(thread, kResolution), kResolutionCount - 1));
    p.amountConfig = static_cast<std::int32_t>(std::min(GetParamValue<unsigned int>(thread, kAmountConfig), 1u));
    p.amountPercent = GetParamValue<float>(thread, kAmountPercent);
    // Values that are not finite would spread through the whole response, so the amount falls back
    // to 100 percent and the matching amount below to none.
    if (!std::isfinite(p.amountPercent))
        p.amountPercent = 100.0f;
    p.gainRange = m_gainRange;
    p.qRange = m_qRange;
    if (GetParamValue<bool>(thread, kMatching))
        p.matchingCurve = side == 0 ? &m_processingCurve.curve : &m_displayCurve.curve;
    p.matchingAmount = GetParamValue<float>(thread, kMatchingAmount);
    if (!std::isfinite(p.matchingAmount))
        p.matchingAmount = 0.0f;
    return p;
}

// Designs the response for one side with that side's engine and work buffers, so the two threads
// do not share scratch data. The UI side also fills one curve per band, in the set that withAmount
// selects; entries past the last band stay null and the processing side asks for none.
void EqualizerFIR::DesignResponse(std::uint32_t side, std::vector<float>& out, bool withAmount)
{
    const DesignParams p = MakeDesignParams(side, withAmount);
    const DesignBands bands = ReadDesignBands(side);
    if (side == 0) {
        DesignFIR(out, nullptr, *m_processingEngine, m_processingWork, p, bands);
        return;
    }
    std::array<std::vector<float>*, kDesignBandCount> perBand{};
    for (std::uint32_t j = 0; j < std::min(m_bandCount, kDesignBandCount); ++j)
        perBand[j] = withAmount ? &m_bandStates[j].displayWithAmount : &m_bandStates[j].displayWithoutAmount;
    DesignFIR(out, &perBand, *m_displayEngine, m_displayWork, p, bands);
}

// Works whether or not matching is on, so the display curve exists as soon as matching is enabled.
// A suspended element leaves the old curve in place.
void EqualizerFIR::RecomputeDisplayMatchingCurve()
{
    if (IsSuspended())
        return;
    ComputeMatchingCurve(m_displaySpectra, m_displayCurve, GetSamplingRate(),
                         GetFFTLength(GetParamValue<unsigned int>(UIThread, kResolution)),
                         GetParamValue<float>(UIThread, kSmoothingAmount));
}

void EqualizerFIR::RefreshDisplayResponses()
{
    if (!m_displayResponsesEnabled || IsSuspended())
        return;
    // Both variants are finished before listeners are told, so they find a consistent pair.
    DesignResponse(1, m_displayResponseWithAmount, true);
    DesignResponse(1, m_displayResponseWithoutAmount, false);
    m_responseChanged.Emit();
}

void EqualizerFIR::PrepareCarriedResponse()
{
    if (IsSuspended())
        return;
    // The commands carry this response to the processing side, so it follows every change even
    // while the display designs are off.
    if (!m_displayResponsesEnabled)
        DesignResponse(1, m_displayResponseWithAmount, true);
    else
        RefreshDisplayResponses();
}

void EqualizerFIR::SetDisplayResponsesEnabled(bool enabled)
{
    // Display designs are skipped while disabled, so enabling them has to bring the curves up to
    // date at once.
    m_displayResponsesEnabled = enabled;
    if (enabled)
        RefreshDisplayResponses();
}

// The UI-side half of a global change. Values are written first because the curve and the designs
// read them back through the UI thread's parameters.
void EqualizerFIR::PrepareGlobalChange(const GlobalParams& change)
{
    const GlobalParams c = SanitiseGlobalChange(change);
    ForEachGlobalField(c, [this](bool present, ParamKind kind, auto value, auto&) {
        if (present)
            SetParamValue<decltype(value)>(kind, value);
    });
    // The resolution sets the number of curve points, so it calls for a new curve just as the
    // matching fields do.
    if (c.TouchesMatching() || c.hasResolution)
        RecomputeDisplayMatchingCurve();
    PrepareCarriedResponse();
}

const std::vector<float>& EqualizerFIR::PrepareBandChange(std::uint32_t band, const BandParams& change)
{
    // An unknown band changes nothing and returns the last response as it is.
    if (band >= m_bandCount)
        return m_displayResponseWithAmount;
    const BandParams c = SanitiseBandChange(band, change);
    if (c.hasShape)
        SetParamValue<unsigned int>(GetParamIndex(kShape, band), c.shape);
    if (c.hasFrequency)
        SetParamValue<float>(GetParamIndex(kFrequency, band), c.frequency);
    if (c.hasGain)
        SetParamValue<float>(GetParamIndex(kGain, band), c.gain);
    if (c.hasQ)
        SetParamValue<float>(GetParamIndex(kQ, band), c.q);
    if (c.hasPhase)
        SetParamValue<float>(GetParamIndex(kPhase, band), c.phase);
    // Has to follow the value updates, which the design reads. The returned reference is to the
    // member, so the next design overwrites what the caller sees.
    PrepareCarriedResponse();
    return m_displayResponseWithAmount;
}

// The end point of the global parameter callbacks. Values are limited before they are queued, so
// the command carries only values within range.
void EqualizerFIR::PostGlobalChange(const GlobalParams& change)
{
    Post<SetGlobalParamsCommand>(SanitiseGlobalChange(change));
}

void EqualizerFIR::PostBandChange(std::uint32_t band, const BandParams& change)
{
    if (band >= m_bandCount)
        return;
    Post<SetBandParamsCommand>(band, SanitiseBandChange(band, change));
}

void EqualizerFIR::SetMatching(const std::vector<float>& referenceFrequencies,
                               const std::vector<float>& referenceLevels,
                               const std::vector<float>& measuredFrequencies, const std::vector<float>& measuredLevels,
                               FrequencyRange range)
{
    // The argument order changes here: this method takes the reference first, MakeMatchingSpectra
    // the measurement. All four vectors have the same type, so the compiler would not notice a
    // mix-up.
    MatchingSpectra spectra =
        MakeMatchingSpectra(measuredFrequencies, measuredLevels, referenceFrequencies, referenceLevels, range);
    // The command gets two functions: DesignMatching, which works on the display state, and
    // InstallMatching, which puts the result into the processing state.
    Post<SetMatchingCommand>(
        std::move(spectra),
        [](EqualizerFIR* e, std::vector<float>& response, const MatchingSpectra& s, bool withoutAmount) {
            e->DesignMatching(response, s, withoutAmount);
        },
        [](EqualizerFIR* e, const std::vector<float>& response, MatchingSpectra* s, MatchingCurve* curve) {
            e->InstallMatching(response, s, curve);
        });
}

void EqualizerFIR::DesignMatching(std::vector<float>& response, const MatchingSpectra& spectra, bool withoutAmount)
{
    // The display spectra are replaced before the curve is computed from them, and the curve
    // before the design that uses it. Each step reads the result of the one before.
    m_displaySpectra = spectra;
    RecomputeDisplayMatchingCurve();
    DesignResponse(1, response, !withoutAmount);
    m_responseChanged.Emit();
    if (withoutAmount)
        m_displayResponseWithoutAmount = response;
    else
        m_displayResponseWithAmount = response;
}

// Receives spectra that the processing side has already applied to itself, so only the display
// state is brought up to date and no command is posted. The response is designed without the
// amount.
void EqualizerFIR::OnMatchingSpectrum(const std::vector<float>& referenceFrequencies,
                                      const std::vector<float>& referenceLevels,
                                      const std::vector<float>& measuredFrequencies,
                                      const std::vector<float>& measuredLevels, FrequencyRange range)
{
    const MatchingSpectra spectra =
        MakeMatchingSpectra(measuredFrequencies, measuredLevels, referenceFrequencies, referenceLevels, range);
    std::vector<float> response;
    DesignMatching(response, spectra, true);
}

void EqualizerFIR::UpdateParams(bool anyChanged)
{
    if (!anyChanged)
        return;
    // The display is left alone only if every index from kBoostFlattenGain to kAmountPercent has a
    // change in flight. A single one without is enough to refresh, and the loop depends on these
    // indices being consecutive.
    bool allInFlight = true;
    for (std::uint32_t i = kBoostFlattenGain; i <= kAmountPercent; ++i)
        allInFlight = allInFlight && HasChangesInFlight(i);
    if (allInFlight)
        return;
    RecomputeDisplayMatchingCurve();
    RefreshDisplayResponses();
}

void EqualizerFIR::OnEndParamChanges()
{
    // Registration ends a batch of its own before the element is complete.
    if (!m_initDone)
        return;
    RecomputeDisplayMatchingCurve();
    // Posts a default change, which brings no values of its own, once the whole batch of parameter
    // changes is over.
    PostGlobalChange(GlobalParams());
}

GlobalSettings EqualizerFIR::GetGlobalParams(std::uint32_t side) const
{
    const ElementThreadID t = ThreadOf(side);
    GlobalSettings s;
    s.boostFlattenGain = GetParamValue<float>(t, kBoostFlattenGain);
    s.narrowWidenQ = GetParamValue<float>(t, kNarrowWidenQ);
    s.amountPercent = GetParamValue<float>(t, kAmountPercent);
    s.phaseMode = GetParamValue<unsigned int>(t, kPhaseMode);
    s.resolution = GetParamValue<unsigned int>(t, kResolution);
    s.bufferSize = GetParamValue<unsigned int>(t, kBufferSize);
    s.amountConfig = GetParamValue<unsigned int>(t, kAmountConfig);
    s.bypass = GetParamValue<bool>(t, kBypass);
    s.matching = GetParamValue<bool>(t, kMatching);
    return s;
}

// The four floats are passed by position as frequency, gain, Q and phase, so their order must
// match the BandState constructor. An unknown band gives default values.
BandState EqualizerFIR::GetBandParams(std::uint32_t side, std::uint32_t band) const
{
    if (band >= m_bandCount)
        return BandState();
    const ElementThreadID t = ThreadOf(side);
    return BandState(GetParamValue<bool>(t, GetParamIndex(kEnable, band)),
                     GetParamValue<unsigned int>(t, GetParamIndex(kShape, band)),
                     GetParamValue<float>(t, GetParamIndex(kFrequency, band)),
                     GetParamValue<float>(t, GetParamIndex(kGain, band)), GetParamValue<float>(t, GetParamIndex(kQ, band)),
                     GetParamValue<float>(t, GetParamIndex(kPhase, band)));
}

// Tells whether a band leaves the signal alone: it is unknown, disabled, or has a shape that is
// flat at 0 dB and a gain of exactly zero. A shape that still filters at zero gain is not neutral,
// nor is a gain of 0.1.
bool EqualizerFIR::IsBandNeutral(std::uint32_t side, std::uint32_t band) const
{
    if (band >= m_bandCount)
        return true;
    const BandState s = GetBandParams(side, band);
    if (!s.enabled.load())
        return true;
    return IsFlatAtZeroDB(s.shape.load()) && s.gain.load() == 0.0f;
}

// Refers to the list the last display design filled for this band; an unknown band gives the
// shared empty list.
const std::vector<float>& EqualizerFIR::GetBandDisplayResponse(std::uint32_t band) const
{
    return band < m_bandCount ? m_bandStates[band].displayWithAmount : EmptyList();
}

const std::vector<float>& EqualizerFIR::GetBandDisplayResponseWithoutAmount(std::uint32_t band) const
{
    return band < m_bandCount ? m_bandStates[band].displayWithoutAmount : EmptyList();
}

} // namespace DSP::Shared::EqualizerFIR
