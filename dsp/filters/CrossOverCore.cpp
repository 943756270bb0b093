/*
 * Splits each input block into band buffers, with recursive filters for Analog and Hybrid and
 * partitioned convolution for Digital. Parameter calls either design here (SetCutoffs, SetQ,
 * SetType) or load a finished design (the Apply methods). Recursive designs go into one of two
 * filter sets, and Process fades from the old set to the new one. Digital replaces kernels in the
 * convolver and runs through the block processor. Both paths share the cutoffs, the type and the
 * output tables, so parameter calls and Process must not overlap.
 */
#include "dsp/filters/CrossOverCore.h"

#include "dsp/fft/Fir.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DSP::CrossOver {
namespace {

// What one Digital redesign takes from the pool (the designer's two transform buffers).
constexpr std::uint32_t kDesignScratchBytes = (2 * kKernelLength + 2) * 4 + 8;

// A NaN compares unequal even to itself, so a list containing one always counts as changed.
bool SameList(std::span<const float> a, std::span<const float> b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!(a[i] == b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

// Stores the pool and block size in the options and delegates, so the setup lives in one
// constructor.
CrossOverCore::CrossOverCore(float sampleRate, std::uint32_t channels, ProcessingMemoryPool* pool,
                             Options options, std::uint32_t maxBlockSize)
    : CrossOverCore(sampleRate, channels,
                    std::move(options.SetMemoryPool(pool).SetMaxBlockSize(maxBlockSize)))
{
}

CrossOverCore::CrossOverCore(float sampleRate, std::uint32_t channels)
    : CrossOverCore(sampleRate, channels, Options{})
{
}

CrossOverCore::CrossOverCore(float sampleRate, std::uint32_t channels, Options options)
    : m_maxBands(std::clamp<std::uint32_t>(options.maxBands, 1, kMaxBands)), m_flags(options.flags),
      m_sampleRate(sampleRate), m_channels(channels), m_maxBlockSize(options.maxBlockSize)
{
    if (options.memoryPool == nullptr) {
        m_ownPool = std::make_unique<SimpleProcessingMemoryPool>();
        m_pool = m_ownPool.get();
        m_flags |= 8u;
    } else {
        m_pool = options.memoryPool;
    }
    m_cutoffs.reserve(kMaxBands);
    m_blockProcessor = std::make_shared<BlockProcessor>(channels, 1024, kMaxBands * channels);
    // Reserves for the largest selectable block, ahead of any later SetBufferSize.
    m_blockProcessor->Reserve(kBlockSizes.back());
    UpdateFadeTables();
    if (HasFir()) {
        m_fir = options.fir ? options.fir : std::make_shared<Fir>(m_pool, options.fftPool);
        // Length and window parameter must match those DesignDigitalBands passes to
        // DesignLinearPhase, since this is the preparation for those calls.
        m_fir->PrepareDesign(kKernelLength);
        m_fir->PrepareDesignWindow(kKernelLength, 9.0f);
        m_convolver = std::make_unique<PartConvNoLock>(kKernelLength, channels, kMaxBands, 10, 10, m_pool,
                                                       options.fftPool, options.fftPool != nullptr);
        for (auto& kernel : m_kernels) {
            kernel.assign(kKernelLength, 0.0f);
            kernel[0] = 1.0f;
        }
        // Sized for the largest kernel now, so later loads on the processing thread do not allocate.
        LoadLinearPhaseKernels(m_kernels, false);
    }
    // 24 is the largest design, a low-pass and a high-pass pair. Reserving it lets later redesigns
    // refill the arrays without allocating.
    for (auto& design : m_bandDesigns) {
        design.coefficients.reserve(24);
    }
    for (auto& design : m_stageDesigns) {
        design.coefficients.reserve(24);
    }
    m_designGrid.resize(kMaskLength);
    if (HasHybrid()) {
        m_scratchTail.Setup(static_cast<std::int32_t>(channels), 0, static_cast<std::int32_t>(m_maxBlockSize),
                            0, true);
    }
    for (auto& set : m_sets) {
        set = std::make_unique<FilterSet>(channels, sampleRate, m_maxBlockSize, m_flags);
    }
    const std::size_t area = static_cast<std::size_t>(kMaxBands) * channels * m_maxBlockSize;
    m_outputStorage.assign(area, 0.0f);
    m_scratchStorage.assign(area, 0.0f);
    m_flatOutputs.resize(static_cast<std::size_t>(kMaxBands) * channels);
    for (std::uint32_t b = 0; b < kMaxBands; ++b) {
        m_outputTables[b].resize(channels);
        m_scratchTables[b].resize(channels);
        for (std::uint32_t c = 0; c < channels; ++c) {
            // All bands and channels share one allocation. With two channels and 512 frames, band
            // 2 channel 1 starts at (2 * 2 + 1) * 512 = 2560. Resizing the storage later would
            // leave these pointers dangling.
            const std::size_t offset = (static_cast<std::size_t>(b) * channels + c) * m_maxBlockSize;
            m_outputTables[b][c] = m_outputStorage.data() + offset;
            m_scratchTables[b][c] = m_scratchStorage.data() + offset;
            // The flat order is band * channels + channel, which ProcessBlock relies on to find
            // each band again.
            m_flatOutputs[static_cast<std::size_t>(b) * channels + c] = m_outputTables[b][c];
        }
        m_outputBands[b] = m_outputTables[b].data();
        m_scratchBands[b] = m_scratchTables[b].data();
        m_currentBands[b] = m_outputBands[b];
    }
    // Comes last because the requirement includes the convolver's scratch, known only once the
    // convolver exists.
    if (m_ownPool) {
        m_ownPool->ReserveProcessingMemory(GetMemoryRequirement());
    }
}

CrossOverCore::~CrossOverCore() = default;

// Room for the samples, 8 bytes per channel for its pointer, and 12 spare bytes for alignment. 512
// frames of two channels take (512 + 2) * 2 * 4 + 12 = 4124 bytes.
std::uint32_t CrossOverCore::InputCopyBytes(std::uint32_t frames) const
{
    return frames != 0 && m_channels != 0 ? (frames + 2) * m_channels * 4 + 12 : 0;
}

std::uint32_t CrossOverCore::GetMemoryRequirement() const
{
    std::uint32_t bytes = InputCopyBytes(m_maxBlockSize);
    if (m_convolver) {
        // Added rather than taken as a maximum, because the input copy is still held while the
        // convolver runs.
        bytes += m_convolver->GetScratchSize() + kDesignScratchBytes;
    }
    return bytes;
}

void CrossOverCore::UpdateFadeTables()
{
    // The fade lasts as long at any rate: 64 samples at 44100 Hz, 70 at 48000 Hz.
    m_fadeLength =
        static_cast<std::uint32_t>(std::lround(static_cast<double>(m_sampleRate) * 64.0 / 44100.0));
    m_fadeIn.assign(m_fadeLength, 0.0f);
    m_fadeOut.assign(m_fadeLength, 0.0f);
    const float pi = 3.1415927f;
    for (std::uint32_t i = 0; i < m_fadeLength; ++i) {
        // A raised cosine sampled at half positions, so neither end is exactly 0 or 1. The two
        // tables add up to 1, which keeps the level steady when old and new outputs agree.
        m_fadeIn[i] =
            (1.0f - std::cos((static_cast<float>(i) + 0.5f) * pi / static_cast<float>(m_fadeLength))) / 2.0f;
        m_fadeOut[i] = 1.0f - m_fadeIn[i];
    }
}

// Falls back to Analog when the engine for the chosen type is absent. Processing and latency use
// this value, not m_type.
std::int32_t CrossOverCore::GetEffectiveType() const
{
    if (m_type == 2 && !HasHybrid()) {
        return 0;
    }
    if (m_type == 1 && !HasFir()) {
        return 0;
    }
    return m_type;
}

bool CrossOverCore::UsesBlockProcessor() const
{
    // With no band below Nyquist there is nothing to convolve: no block delay either.
    return GetEffectiveType() == 1 && !m_cutoffs.empty() && GetNumBands(m_cutoffs, m_sampleRate) > 1;
}

std::uint32_t CrossOverCore::GetLatency() const
{
    if (GetNumBands(m_cutoffs, m_sampleRate) <= 1) {
        return 0;
    }
    switch (GetEffectiveType()) {
    case 1:
        return m_blockProcessor->GetLatency() + kKernelCentre;
    case 2: {
        // Reads the active set, so a newly loaded Hybrid design reports its latency at once, even
        // while the old set is still fading out.
        const Crossover2band* stage = m_sets[m_active]->GetStage(0);
        return stage != nullptr ? static_cast<std::uint32_t>(stage->GetLatency()) : 0;
    }
    default:
        return 0;
    }
}

// Call before loading a design, as it decides which set receives it. If a fade is already running
// the sets stay as they are, so the new design replaces the incoming one and the outgoing set
// continues; the fade restarts at full length.
void CrossOverCore::StartCrossfade()
{
    if (m_crossfadeRemaining == 0) {
        m_active ^= 1u;
    }
    m_crossfadeRemaining = m_fadeLength;
}

// Call after loading. A new Hybrid chain has nothing to output until its delays fill, so the old
// set is held for that long before the fade begins. The maximum keeps a later, shorter design from
// cutting a running hold.
void CrossOverCore::UpdatePendingDelay()
{
    if (m_type == 2) {
        const Crossover2band* stage = m_sets[m_active]->GetStage(0);
        if (stage != nullptr) {
            m_pendingDelay = std::max(m_pendingDelay, static_cast<std::uint32_t>(stage->GetLatency()));
        }
    }
}

void CrossOverCore::UpdateFilters()
{
    const std::uint32_t count = GetNumBands(m_cutoffs, m_sampleRate);
    StartCrossfade();
    FilterSet& set = *m_sets[m_active];
    DesignAnalogBands(m_bandDesigns, m_cutoffs, m_sampleRate);
    for (std::uint32_t b = 0; b < count; ++b) {
        set.LoadBandDesign(m_bandDesigns[b], b);
    }
    // Stages are loaded for any type, so the set holds both kinds of filter and its mode picks
    // one.
    if (HasHybrid() && count > 1) {
        DesignHybridStages(m_stageDesigns, m_cutoffs, m_sampleRate);
        for (std::uint32_t s = 0; s + 1 < count; ++s) {
            set.LoadStageDesign(m_stageDesigns[s], s);
        }
    }
    set.bandCount = count;
    set.mode = m_type == 2 && !HasHybrid() ? 0 : m_type;
    UpdatePendingDelay();
}

void CrossOverCore::UpdateLinearPhaseFilters(bool keepState)
{
    if (!HasFir()) {
        return;
    }
    std::array<float, kMaxBands> clamped{};
    const std::size_t n = std::min<std::size_t>(m_cutoffs.size(), kMaxBands - 1);
    // Limits cutoffs to Nyquist and keeps them strictly rising, so that no band has zero width. At
    // 44100 Hz, 20000, 30000 and 40000 become 20000, 22050 and 22051.
    for (std::size_t i = 0; i < n; ++i) {
        clamped[i] = std::min(m_cutoffs[i], m_sampleRate * 0.5f);
        if (i > 0 && !(clamped[i] > clamped[i - 1])) {
            clamped[i] = clamped[i - 1] + 1.0f;
        }
    }
    DesignDigitalBands(m_kernels, std::span<const float>(clamped.data(), n), m_q, m_flags, m_sampleRate,
                       m_designGrid.data(), m_fir);
    LoadLinearPhaseKernels(m_kernels, keepState);
}

void CrossOverCore::LoadLinearPhaseKernels(std::span<const Kernel> kernels, bool keepState)
{
    if (!m_convolver) {
        return;
    }
    std::array<const float*, kMaxBands> pointers{};
    for (std::uint32_t b = 0; b < kMaxBands; ++b) {
        pointers[b] = b < kernels.size() && !kernels[b].empty() ? kernels[b].data() : nullptr;
    }
    // The first kernel sets the length for all, so the others must be at least as long or empty.
    const auto length =
        kernels.empty() ? 0u
                        : static_cast<std::uint32_t>(std::min<std::size_t>(kernels[0].size(), kKernelLength));
    // A missing kernel convolves with silence.
    static const float silence[kKernelLength] = {};
    for (auto& p : pointers) {
        if (p == nullptr) {
            p = silence;
        }
    }
    // History kept for one length does not fit another, so a new length clears the convolver even
    // when keepState is set.
    if (length != m_kernelLength) {
        m_kernelLength = length;
        m_convolver->SetImpulseResponse(length, pointers.data(), false);
        m_convolver->Reset();
    } else {
        m_convolver->SetImpulseResponse(length, pointers.data(), keepState);
        if (!keepState) {
            m_convolver->Reset();
        }
    }
}

void CrossOverCore::ReplaceCutoffs(std::span<const float> cutoffs)
{
    // The list is cleared first, so the argument must not point into m_cutoffs. The capacity
    // reserved in the constructor is enough for the refill.
    m_cutoffs.clear();
    const std::size_t n = std::min<std::size_t>(cutoffs.size(), m_maxBands - 1);
    m_cutoffs.insert(m_cutoffs.end(), cutoffs.begin(), cutoffs.begin() + static_cast<std::ptrdiff_t>(n));
}

void CrossOverCore::SetCutoffs(std::span<const float> cutoffs)
{
    const std::span<const float> limited =
        cutoffs.first(std::min<std::size_t>(cutoffs.size(), m_maxBands - 1));
    // Compares after cutting the list to the allowed bands, so surplus cutoffs alone cause no
    // redesign and no fade.
    if (SameList(limited, m_cutoffs)) {
        return;
    }
    const bool sameLength = limited.size() == m_cutoffs.size();
    ReplaceCutoffs(limited);
    UpdateFilters();
    // Kernels are redesigned only while Digital is running. SetType therefore has to design them
    // itself when switching to it.
    if (GetEffectiveType() == 1) {
        UpdateLinearPhaseFilters(sameLength);
    }
}

void CrossOverCore::SetQ(float q)
{
    // Unlike SetCutoffs this does not compare with the old value, so each call redesigns and
    // restarts the fade.
    m_q = q;
    UpdateFilters();
    if (GetEffectiveType() == 1) {
        UpdateLinearPhaseFilters(true);
    }
}

void CrossOverCore::SetType(std::int32_t type, const std::function<void()>& completion)
{
    // Without the FIR engine the Digital type runs the Analog bands.
    m_type = type == 1 && !HasFir() ? 0 : type;
    UpdateFilters();
    if (m_type == 1) {
        // The recursive sets stand still during Digital. The flag makes the first Analog or Hybrid
        // block afterwards drop the fade, which would otherwise mix in a set with stale history.
        m_resetPending = true;
        UpdateLinearPhaseFilters(false);
    }
    // Runs within this call, after the new type and filters are in place.
    if (completion) {
        completion();
    }
}

void CrossOverCore::SetBufferSize(std::uint32_t index)
{
    // The block size is part of the Digital latency, so GetLatency may change after this call.
    m_blockProcessor->SetBlockSize(GetBlockSize(index));
}

void CrossOverCore::ApplyAnalogDesign(std::span<const float> cutoffs, float q,
                                      std::span<const BandDesign> designs)
{
    m_q = q;
    m_type = 0;
    ReplaceCutoffs(cutoffs);
    // The order matters: pick the set, load it, then set its band count and mode. Loading first
    // would alter the set that is now sounding.
    StartCrossfade();
    const std::uint32_t count = GetNumBands(m_cutoffs, m_sampleRate);
    FilterSet& set = *m_sets[m_active];
    // Stops at the shorter of the two counts, so bands without a supplied design keep what the set
    // held before.
    for (std::uint32_t b = 0; b < count && b < designs.size(); ++b) {
        set.LoadBandDesign(designs[b], b);
    }
    set.bandCount = count;
    set.mode = 0;
    UpdatePendingDelay();
}

void CrossOverCore::ApplyHybridDesign(std::span<const float> cutoffs, float q,
                                      std::span<const StageDesign> designs)
{
    if (!HasHybrid()) {
        // Hybrid is not available: the Analog bands stand in.
        m_q = q;
        // The type stays 2 although Analog filters run; GetEffectiveType and the set's mode do the
        // mapping.
        m_type = 2;
        ReplaceCutoffs(cutoffs);
        UpdateFilters();
        return;
    }
    m_q = q;
    m_type = 2;
    ReplaceCutoffs(cutoffs);
    StartCrossfade();
    const std::uint32_t count = GetNumBands(m_cutoffs, m_sampleRate);
    FilterSet& set = *m_sets[m_active];
    for (std::uint32_t s = 0; s + 1 < count && s < designs.size(); ++s) {
        set.LoadStageDesign(designs[s], s);
    }
    set.bandCount = count;
    set.mode = 2;
    // Depends on m_type being 2 and on the stages being loaded, as it reads the latency of the new
    // first stage.
    UpdatePendingDelay();
}

void CrossOverCore::ApplyDigitalDesign(std::span<const float> cutoffs, float q,
                                       std::span<const Kernel> kernels, bool keepState)
{
    if (!HasFir()) {
        // The supplied kernels cannot be used without the engine, so Analog bands are designed
        // here from the same cutoffs.
        m_q = q;
        m_type = 0;
        ReplaceCutoffs(cutoffs);
        UpdateFilters();
        return;
    }
    ReplaceCutoffs(cutoffs);
    m_q = q;
    m_type = 1;
    // No fade is started, since the recursive sets are not touched; this only makes them begin
    // afresh when next used.
    m_resetPending = true;
    LoadLinearPhaseKernels(kernels, keepState);
}

CrossOverCore::BandBuffers CrossOverCore::Process(const MultichannelBufferView<const float>& input)
{
    return Process(input.frames, input.ChannelPointers());
}

CrossOverCore::BandBuffers CrossOverCore::Process(std::uint32_t frames, const float* const* input)
{
    // Longer input is cut to the buffer size, so a caller must read the processed length from the
    // returned frames.
    frames = std::min(frames, m_maxBlockSize);
    const std::uint32_t bytes = InputCopyBytes(frames);
    void* block = bytes != 0 ? m_pool->AllocateProcessingMemory(bytes) : nullptr;
    // With no frames, or when the pool gives nothing, filtering is skipped and the tables keep
    // their earlier contents.
    if (block != nullptr) {
        auto address = reinterpret_cast<std::uintptr_t>(block);
        // Rounds up to the next pointer boundary: with 8-byte pointers, 1003 becomes 1008. The
        // spare bytes in InputCopyBytes pay for the shift.
        address = (address + alignof(float*) - 1) / alignof(float*) * alignof(float*);
        auto** table = reinterpret_cast<float**>(address);
        float* samples = reinterpret_cast<float*>(table + m_channels);
        for (std::uint32_t c = 0; c < m_channels; ++c) {
            table[c] = samples + static_cast<std::size_t>(c) * frames;
            // Working on a copy keeps the input intact even if a caller's channel shares memory
            // with a band output.
            std::memcpy(table[c], input[c], frames * sizeof(float));
        }
        if (UsesBlockProcessor()) {
            m_blockProcessor->Process(
                frames, table, m_flatOutputs.data(),
                [this](BlockProcessor::Block<const float> in, BlockProcessor::Block<float> out) {
                    ProcessBlock(in.frames, in.channels, out.channels);
                });
        } else {
            ProcessBlock(frames, table, m_flatOutputs.data());
        }
        // Returns the original address and size, not the aligned one.
        m_pool->ReleaseProcessingMemory(block, bytes);
    }
    // Counts the configured bands, including those whose cutoff lies above Nyquist, so the layout
    // does not change with the sampling rate.
    return BandBuffers{static_cast<std::uint32_t>(m_cutoffs.size()) + 1, m_channels, frames,
                       m_outputBands.data()};
}

void CrossOverCore::ProcessBlock(std::uint32_t frames, const float* const* input, float* const* output)
{
    if (input == nullptr || output == nullptr || m_channels == 0) {
        return;
    }
    for (std::uint32_t b = 0; b < kMaxBands; ++b) {
        // The block processor may hand over its own buffers, so the band pointers are set again
        // for each call.
        m_currentBands[b] = output + static_cast<std::size_t>(b) * m_channels;
    }
    const std::int32_t type = GetEffectiveType();
    if (type == 1) {
        ProcessLinearPhase(frames, input);
        return;
    }
    if (type != 0 && type != 2) {
        return;
    }
    if (m_resetPending) {
        m_crossfadeRemaining = 0;
        m_pendingDelay = 0;
    }
    const auto cutoffCount = static_cast<std::uint32_t>(m_cutoffs.size());
    float* const* scratch = HasHybrid() ? m_scratchTail.Pointers() : nullptr;
    FilterSet& active = *m_sets[m_active];
    active.Process(frames, input, m_currentBands.data(), cutoffCount, scratch);
    if (m_crossfadeRemaining > 0) {
        // The old set plays alone during the hold, then fades. With 512 frames, a hold of 384 and
        // a fade of 70, the last 58 frames are already pure new output. With 256 frames the first
        // block is all hold, and the next has 128 held and 70 mixed.
        const std::uint32_t hold = std::min(frames, m_pendingDelay);
        const std::uint32_t mixed = std::min(frames - hold, m_crossfadeRemaining);
        // Picks up the table where the previous block stopped, so a fade split across blocks has
        // no step.
        const std::uint32_t start = m_fadeLength - m_crossfadeRemaining;
        // The outgoing set runs only for the frames that are used, into scratch buffers so the new
        // output survives for mixing.
        m_sets[m_active ^ 1u]->Process(hold + mixed, input, m_scratchBands.data(), cutoffCount, scratch);
        const std::uint32_t bands = std::min(cutoffCount, kMaxBands - 1) + 1;
        for (std::uint32_t b = 0; b < bands; ++b) {
            for (std::uint32_t c = 0; c < m_channels; ++c) {
                float* out = m_currentBands[b][c];
                const float* old = m_scratchBands[b][c];
                std::memcpy(out, old, hold * sizeof(float));
                for (std::uint32_t k = 0; k < mixed; ++k) {
                    out[hold + k] = out[hold + k] + (old[hold + k] - out[hold + k]) * m_fadeOut[start + k];
                }
            }
        }
        m_pendingDelay -= hold;
        m_crossfadeRemaining -= mixed;
    }
    // Reached only by the recursive types; Digital returns earlier and so leaves the flag waiting.
    m_resetPending = false;
}

void CrossOverCore::ProcessLinearPhase(std::uint32_t frames, const float* const* input)
{
    const auto cutoffCount =
        static_cast<std::uint32_t>(std::min<std::size_t>(m_cutoffs.size(), kMaxBands - 1));
    const std::uint32_t count = GetNumBands(m_cutoffs, m_sampleRate);
    if (cutoffCount == 0 || count <= 1 || !m_convolver) {
        for (std::uint32_t c = 0; c < m_channels; ++c) {
            // With a single band the first output is the input itself and the rest are silent. The
            // move tolerates input and output sharing memory.
            std::memmove(m_currentBands[0][c], input[c], frames * sizeof(float));
            for (std::uint32_t b = 1; b <= cutoffCount; ++b) {
                std::fill_n(m_currentBands[b][c], frames, 0.0f);
            }
        }
        return;
    }
    m_convolver->Process(frames, input, m_currentBands.data(), false);
    m_convolverClean = false;
    // The convolver fills every band, so those with a cutoff at or above Nyquist are silenced
    // afterwards.
    for (std::uint32_t b = count; b <= cutoffCount; ++b) {
        for (std::uint32_t c = 0; c < m_channels; ++c) {
            std::fill_n(m_currentBands[b][c], frames, 0.0f);
        }
    }
}

void CrossOverCore::Reset()
{
    // Clearing the fade and the hold means the next recursive block uses the active set alone.
    m_crossfadeRemaining = 0;
    m_pendingDelay = 0;
    m_resetPending = true;
    m_sets[m_active]->Reset();
    // The flag saves clearing the convolver again when nothing has gone through it since the last
    // reset.
    if (!m_convolverClean && m_convolver) {
        m_convolver->Reset();
    }
    m_convolverClean = true;
    m_blockProcessor->Reset();
}

} // namespace DSP::CrossOver
