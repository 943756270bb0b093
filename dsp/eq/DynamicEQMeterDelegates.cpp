/*
 * Turns the per-sample gains and levels and the per-block frequency that a dynamic equalizer
 * reports into sparse meter results. Construction creates four delegates for each band and enters
 * them in the element's provider map; destruction takes them out again. Each report becomes a
 * stream index of 4 * band + kind, and PublishEach uses that index to find both the delegate and
 * its sample phase, which carries the 50-sample grid across block borders. Gains are published
 * twice: first as reported, then from a scratch copy that has passed through the band's peak hold.
 */
#include "dsp/eq/DynamicEQMeterDelegates.h"

#include "dsp/eq/DynamicEQ.h"
#include "dsp/fft/ProcessingMemoryPool.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace DSP::Shared::DynamicEQ {
namespace {

using XqCore::Private::String;

// 4n + 4 bytes from the pool (the general heap without one), aligned to 4 bytes.
class FloatScratch {
public:
    FloatScratch(DSP::ProcessingMemoryPool* pool, std::uint32_t n) : m_pool(pool), m_bytes(4u * n + 4u)
    {
        m_block = pool ? pool->AllocateProcessingMemory(m_bytes) : ::operator new(m_bytes, std::nothrow);
    }
    ~FloatScratch()
    {
        // A failed allocation leaves nothing to give back.
        if (!m_block)
            return;
        // The block must return to the source it came from, with the same byte count that was
        // requested.
        if (m_pool)
            m_pool->ReleaseProcessingMemory(m_block, m_bytes);
        else
            ::operator delete(m_block);
    }
    FloatScratch(const FloatScratch&) = delete;
    FloatScratch& operator=(const FloatScratch&) = delete;
    float* Get() const
    {
        // Rounding up to a multiple of 4 costs at most 3 bytes, which the 4 extra bytes cover: a
        // block at address 5 yields 8 and still has 4n + 1 bytes behind it. Null is passed on so
        // that the caller can skip its work.
        const auto a = reinterpret_cast<std::uintptr_t>(m_block);
        return m_block ? reinterpret_cast<float*>((a + 3u) & ~std::uintptr_t{3}) : nullptr;
    }

private:
    DSP::ProcessingMemoryPool* m_pool;
    std::uint32_t m_bytes;
    void* m_block = nullptr;
};

} // namespace

// Replaces each sample by the held peak, with state carried from block to block. A peak is the
// value farthest from neutral on either side, so boosts above 1.0 and cuts below it are both held.
void MeterDelegates::GainPeakHold::Process(float* values, std::uint32_t n)
{
    for (std::uint32_t i = 0; i < n; ++i) {
        const float x = values[i];
        bool release = true;
        // A value farther out than the held one is taken at once and restarts the hold. A value on
        // the other side of neutral also wins: with 0.5 held, 1.2 exceeds both neutral and held
        // and replaces it.
        if ((!ignoreRises && x > neutral && x > held) || (!ignoreFalls && x < neutral && x < held)) {
            held = x;
            holdCounter = 1;
            release = false;
        } else if (holdCounter != 0) {
            // The latching sample counts as the first held one. With holdLength 3 the counter runs
            // 1, 2, 3 while the peak stays, then 4 clears it and release begins on that same
            // sample.
            ++holdCounter;
            if (holdCounter <= holdLength)
                release = false;
            else
                holdCounter = 0;
        }
        if (release) {
            if (std::fabs(held - neutral) > snapThreshold) {
                // One step covers a fixed fraction of the remaining distance: held 0.5 with
                // coefficient 0.1 gives 0.55. The min and max keep the release from passing the
                // current gain, so an input of 0.52 would hold the result at 0.52.
                const float m = held + (neutral - held) * releaseCoefficient;
                if (held < neutral && x < neutral)
                    held = std::min(x, m);
                else if (held > neutral && x > neutral)
                    held = std::max(x, m);
                else
                    held = m;
            }
            // The exponential approach gets ever slower near its goal, so the last 0.001 is closed
            // in one jump.
            if (std::fabs(held - neutral) <= snapThreshold)
                held = neutral;
        }
        values[i] = held;
    }
}

// Fills the pattern's two places with prefix and band, then registers the delegate under that
// name. The map gets only a raw pointer; the returned unique_ptr is the owner, so the entry must
// be erased before the delegate dies.
std::unique_ptr<MeterDelegates::Delegate> MeterDelegates::Make(DynamicEQ& element, const char* pattern,
                                                               const String& prefix, const String& band)
{
    auto d = std::make_unique<Delegate>(&element, String(pattern).Arg(prefix).Arg(band));
    element.MeterResultProviders()[d->GetName()] = d.get();
    d->SetDecimation(kResultInterval);
    d->changedSignal.Emit();
    return d;
}

MeterDelegates::MeterDelegates(DynamicEQ& element, String prefix) : m_element(element)
{
    const std::uint32_t n = element.GetNumBands();
    const float fs = element.GetSamplingRate();
    for (std::uint32_t b = 0; b < n; ++b) {
        const String band = String("Band %1").Arg(b + 1);
        m_gain.push_back(Make(element, "%1 Gain %2", prefix, band));
        m_gainPeakHold.push_back(Make(element, "%1 Gain Peak Hold %2", prefix, band));
        m_level.push_back(Make(element, "%1 Level %2", prefix, band));
        GainPeakHold hold;
        // Per-sample coefficient for a 300 ms time constant; at 48000 Hz it is about 0.0000694,
        // and the hold below lasts 28800 samples.
        hold.releaseCoefficient = static_cast<float>(1.0 - std::exp(-1.0 / (0.3 * static_cast<double>(fs))));
        hold.holdLength = static_cast<std::uint32_t>(std::lround(0.6 * static_cast<double>(fs)));
        m_peakHolds.push_back(hold);
        m_frequency.push_back(Make(element, "%1 Freq %2", prefix, band));
    }
    // Phase 0 makes the first sample of a stream its first published value.
    m_phases.assign(4u * n, 0u);
}

MeterDelegates::~MeterDelegates()
{
    m_peakHolds.clear();
    for (auto* list : {&m_frequency, &m_level, &m_gainPeakHold, &m_gain}) {
        for (auto& d : *list) {
            auto& providers = m_element.MeterResultProviders();
            auto it = providers.find(d->GetName());
            // Make overwrites an existing entry of the same name, so the entry is erased only if
            // it still points to this delegate.
            if (it != providers.end() && it->second == d.get())
                providers.erase(it);
        }
        list->clear();
    }
}

// Finds the stream by the delegate's address; a delegate not owned here gives 0.
std::uint32_t MeterDelegates::GetPhase(const Delegate& delegate) const
{
    for (std::size_t b = 0; b < m_gain.size(); ++b) {
        if (m_gain[b].get() == &delegate)
            return m_phases[4 * b];
        if (m_gainPeakHold[b].get() == &delegate)
            return m_phases[4 * b + 1];
        if (m_level[b].get() == &delegate)
            return m_phases[4 * b + 2];
        if (m_frequency[b].get() == &delegate)
            return m_phases[4 * b + 3];
    }
    return 0;
}

// Calls valueAt only at the positions that fall on the stream's grid. The phase counts the samples
// seen while the stream is in use. From phase 0, a block of 128 publishes samples 0, 50 and 100
// and leaves 128; the next block then starts at sample 22.
template <typename ValueAt>
void MeterDelegates::PublishEach(std::uint32_t index, ValueAt valueAt, std::uint32_t n)
{
    const std::uint32_t band = index / 4;
    Delegate* d = nullptr;
    switch (index % 4) {
    case 0:
        d = m_gain[band].get();
        break;
    case 1:
        d = m_gainPeakHold[band].get();
        break;
    case 2:
        d = m_level[band].get();
        break;
    default:
        d = m_frequency[band].get();
        break;
    }
    // An unused stream returns before its phase moves, so it resumes where it stopped.
    if (!d->IsEnabled() || d->GetSubscriberCount() == 0)
        return;
    std::uint32_t& phase = m_phases[index];
    const std::uint32_t D = kResultInterval;
    std::uint32_t i = phase % D == 0 ? 0 : D - phase % D;
    phase += i;
    // The delegate's own attempt decimation is bypassed: this stream decimates by sample position.
    DSP::Meter::MeterResultManager<DSP::Meter::SingleValueResult>& m = d->GetManager();
    while (i < n) {
        // Without a free slot the value is dropped, but phase and position still advance, so later
        // values stay on the grid.
        if (m.active && !m.freeSlots.empty()) {
            DSP::Meter::SingleValueResult* r = m.freeSlots.back();
            m.freeSlots.pop_back();
            if (r) {
                r->sampleTime.reset();
                r->settleIndex.reset();
                r->channel.reset();
                r->fValue = valueAt(i);
                r->uSampleFrames = D;
                m.PostResult(r, i);
            }
        }
        phase += D;
        i += D;
    }
    // The loop stepped past the block's end; this takes the overshoot back so that the phase grows
    // by exactly n. It also holds when no grid point fell inside the block.
    phase = phase - i + n;
}

void MeterDelegates::Publish(std::uint32_t index, const float* values, std::uint32_t n)
{
    PublishEach(index, [values](std::uint32_t i) { return values[i]; }, n);
}

void MeterDelegates::OnAppliedGain(std::uint32_t band, std::span<const float> gains,
                                   DSP::ProcessingMemoryPool* memory)
{
    if (band >= m_gain.size())
        return;
    const auto n = static_cast<std::uint32_t>(gains.size());
    Publish(4 * band, gains.data(), n);
    // With nobody listening the hold returns to neutral, so a later subscriber does not see an old
    // peak.
    if (m_gainPeakHold[band]->GetSubscriberCount() == 0) {
        m_peakHolds[band].held = m_peakHolds[band].neutral;
        m_peakHolds[band].holdCounter = 0;
        return;
    }
    if (n == 0)
        return;
    // Process works in place and the reported gains are read-only, hence the copy.
    FloatScratch scratch(memory, n);
    float* copy = scratch.Get();
    if (!copy)
        return;
    std::copy(gains.begin(), gains.end(), copy);
    // Every sample goes through the hold, so a short peak between two published positions still
    // shows in the next published value.
    m_peakHolds[band].Process(copy, n);
    Publish(4 * band + 1, copy, n);
}

void MeterDelegates::OnDetectedLevel(std::uint32_t band, std::span<const float> levels)
{
    if (band < m_level.size())
        Publish(4 * band + 2, levels.data(), static_cast<std::uint32_t>(levels.size()));
}

void MeterDelegates::OnEffectiveFrequency(std::uint32_t band, float frequency, std::uint32_t n,
                                          DSP::ProcessingMemoryPool*)
{
    // Only every 50th value is published, and each is the same: no block of copies is made.
    if (band >= m_frequency.size() || n == 0 || m_frequency[band]->GetSubscriberCount() == 0)
        return;
    PublishEach(4 * band + 3, [frequency](std::uint32_t) { return frequency; }, n);
}

} // namespace DSP::Shared::DynamicEQ
