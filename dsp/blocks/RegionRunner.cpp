/*
 * Runs an audio element over a region of a clip and writes back the result, confined to the region
 * in time and frequency. RunRegion splits the region into pieces by time and resets the element
 * between them; RunRegionPiece streams one piece in blocks from the job through a read cache and
 * the element. An element that changes audio has its output combined with the dry signal in one of
 * three ways: directly, by crossover bands for a rectangle, or by a spectral mask for other
 * shapes. Dry signal, processed signal and write position have to stay aligned through the
 * latencies, and most of the bookkeeping serves that.
 */
#include "dsp/blocks/RegionRunner.h"

#include "XqBase/common/String.h"
#include "dsp/blocks/BandWeightSmoother.h"
#include "dsp/blocks/PolygonSlice.h"
#include "dsp/element/RunningHann.h"
#include "dsp/fft/Crossover.h"
#include "dsp/fft/STFTProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DSP {

RegionJob::~RegionJob() = default;
RegionRunElement::~RegionRunElement() = default;

// The gap in samples up to which polygons run as one piece: the latency plus two seconds, so 1024
// + 96000 = 97024 for a latency of 1024 at 48000 Hz.
std::uint32_t RegionRunElement::GetRegionMargin() const
{
    return static_cast<std::uint32_t>(static_cast<float>(GetProcessingLatency()) + 2.0f * GetSamplingRate());
}

namespace {

// Rounds halves away from zero; negative values and NaN give 0.
std::uint64_t RoundCount(float v)
{
    if (!(v > 0.0f))
        return 0;
    return static_cast<std::uint64_t>(std::round(static_cast<double>(v)));
}

// Ranges include both ends, hence the + 1; min above max means empty.
std::uint64_t LengthOf(const value_range<std::uint64_t>& r)
{
    return r.min <= r.max ? r.max - r.min + 1 : 0;
}

// Per-channel frames with their pointer table.
struct ChannelBlock {
    std::vector<std::vector<float>> channels;
    // These point into channels, so channels must not be resized without Setup, and a copied block
    // would still point at the data of its source.
    std::vector<float*> pointers;

    void Setup(std::uint32_t count, std::size_t frames)
    {
        channels.assign(count, std::vector<float>(frames, 0.0f));
        pointers.resize(count);
        for (std::uint32_t c = 0; c < count; ++c)
            pointers[c] = channels[c].data();
    }
    // Drops the first `frames` frames, keeping the next `keep` at the front.
    void Advance(std::size_t frames, std::size_t keep)
    {
        for (std::vector<float>& ch : channels) {
            // With 10 frames held, frames 4 and keep 3, samples 4 to 6 move to the front and the
            // other seven become zero. Source and target may overlap, which is why the move uses
            // memmove.
            const std::size_t n = std::min(keep, ch.size() > frames ? ch.size() - frames : 0);
            std::memmove(ch.data(), ch.data() + frames, n * sizeof(float));
            std::fill(ch.begin() + static_cast<std::ptrdiff_t>(n), ch.end(), 0.0f);
        }
    }
};

// Read-through cache in front of the job's Read: a chunk of up to 65536 frames, refilled only when
// a request leaves it.
class ReadaheadCache {
public:
    // The chunk size is computed from m_length, and members are initialised in the order of their
    // declaration, so m_length must stay declared ahead of m_chunk.
    ReadaheadCache(RegionJob& job, std::uint32_t numChannels)
        : m_source(job), m_length(job.GetLength()),
          m_chunk(static_cast<std::uint32_t>(std::min<std::uint64_t>(m_length, 65536)))
    {
        m_buffer.Setup(numChannels, m_chunk);
    }
    virtual ~ReadaheadCache() = default;

    std::uint32_t GetChunkSize() const { return m_chunk; }
    std::uint32_t GetHits() const { return m_hits; }
    std::uint32_t GetMisses() const { return m_misses; }

    bool Read(std::uint64_t start, std::uint32_t count, float** destination)
    {
        if (count == 0)
            return true;
        const std::uint64_t end = start + count - 1;
        // A hit needs the whole request inside the chunk; one that straddles its end causes a
        // refill from its own start. Blocks of 256 frames read in sequence therefore cost one job
        // read in 256.
        if (!(m_cachedFirst <= m_cachedLast && start >= m_cachedFirst && end <= m_cachedLast)) {
            ++m_misses;
            // The range is emptied before the job reads, since a failed read may leave the buffer
            // partly overwritten and a later request must not hit it.
            m_cachedFirst = 1;
            m_cachedLast = 0;
            if (start >= m_length)
                return false;
            const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(m_chunk, m_length - start));
            if (!m_source.Read(start, n, m_buffer.pointers.data()))
                return false;
            m_cachedFirst = start;
            m_cachedLast = start + n - 1;
            if (n == 0) {
                m_cachedFirst = start + 1;
                m_cachedLast = start;
            }
            // A request that runs past the source or exceeds one chunk fails here even though the
            // refill succeeded, so callers have to cut the count to what exists.
            if (!(start >= m_cachedFirst && end <= m_cachedLast))
                return false;
        } else {
            ++m_hits;
        }
        for (std::size_t c = 0; c < m_buffer.channels.size(); ++c)
            std::memcpy(destination[c], m_buffer.channels[c].data() + (start - m_cachedFirst),
                        count * sizeof(float));
        return true;
    }

private:
    RegionJob& m_source;
    ChannelBlock m_buffer;
    // First above last marks the cache as empty.
    std::uint64_t m_cachedFirst = 1;
    std::uint64_t m_cachedLast = 0;
    std::uint64_t m_length;
    std::uint32_t m_chunk;
    std::uint32_t m_hits = 0;
    std::uint32_t m_misses = 0;
};

// Clears the transport override whatever way a piece run ends.
struct TimelineGuard {
    RegionRunElement& element;
    // A destructor covers the early returns on failed reads and writes as well as cancellation and
    // the normal end.
    ~TimelineGuard() { element.ClearRegionTimeline(); }
};

} // namespace

value_range<std::uint64_t> RegionRunner::GetRegionPieceRange(const Region& piece,
                                                             std::uint64_t sourceLength) const
{
    return GetPaddedSampleRange(piece, m_element.GetSamplingRate(), sourceLength);
}

// Computes ranges without touching audio. It splits with the same margin as RunRegion, so the
// entries match its pieces in number and order; they apply to elements that modify audio, as
// others run over the unpadded range.
std::vector<value_range<std::uint64_t>> RegionRunner::ProcessRegionPieces(std::shared_ptr<Region> region,
                                                                          std::uint64_t sourceLength) const
{
    std::vector<value_range<std::uint64_t>> out;
    for (const std::shared_ptr<Region>& piece :
         SplitRegionByTime(std::move(region), m_element.GetRegionMargin()))
        out.push_back(GetRegionPieceRange(*piece, sourceLength));
    return out;
}

// Succeeds at once for an empty span, even without a region, but fails when there is something to
// run and the region is missing or has no polygons. The element is not reset before the first
// piece, so the caller hands it over in the state the run should start from.
bool RegionRunner::RunRegion(RegionJob& job)
{
    std::uint64_t spanStart = 0, spanLength = 0;
    job.GetSpan(spanStart, spanLength);
    if (spanLength == 0)
        return true;
    const std::shared_ptr<Region> region = job.GetRegion();
    if (!region || !region->HasPolygons())
        return false;
    const std::vector<std::shared_ptr<Region>> pieces =
        SplitRegionByTime(region, m_element.GetRegionMargin());
    // Polygons whose outer loop index is invalid yield no piece, and that counts as success.
    if (pieces.empty())
        return true;
    const std::size_t n = pieces.size();
    // Running sum of the samples before each piece, used to share out the progress bar.
    std::vector<std::uint64_t> cum(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i)
        cum[i + 1] = cum[i] + pieces[i]->GetNumSamples();
    const auto latency = static_cast<double>(m_element.GetProcessingLatency());
    // Each piece weighs its samples plus one latency, as every piece has to flush the element.
    // Pieces of 1000 and 3000 samples with a latency of 500 give a total of 5000, so the first
    // spans 0 to 0.3 and the second 0.3 to 1.
    const double total = latency * static_cast<double>(n) + static_cast<double>(cum[n]);
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) {
            // Without a reset, sound held in the element from the previous piece would run into
            // this one. The element chooses between a full reset and clearing its lane buffers
            // alone.
            if (m_element.ResetFullyBetweenRegions())
                m_element.Reset();
            else
                m_element.ResetLaneBuffers();
        }
        const auto start =
            static_cast<float>((static_cast<double>(cum[i]) + static_cast<double>(i) * latency) / total);
        const auto end = static_cast<float>(
            (static_cast<double>(cum[i + 1]) + static_cast<double>(i + 1) * latency) / total);
        std::string suffix;
        if (n > 1) {
            suffix = XqCore::Private::String(" (region %1/%2)")
                         .Arg(static_cast<unsigned int>(i + 1))
                         .Arg(static_cast<unsigned int>(n))
                         .c_str();
        }
        // A failed or cancelled piece ends the run; what earlier pieces wrote stays written.
        if (!RunRegionPiece(job, *pieces[i], start, end, suffix))
            return false;
    }
    return true;
}

// Feeds padded source blocks to the element, combines its output with the equally delayed dry
// signal and writes the part that falls inside the padded range. Returns false on failed input or
// output and on cancellation, in which case blocks already written remain.
bool RegionRunner::RunRegionPiece(RegionJob& job, const Region& piece, float progressStart, float progressEnd,
                                  const std::string& statusSuffix)
{
    const value_range<std::uint64_t> own = piece.GetSampleRange();
    const std::uint64_t first = own.min;
    const std::uint64_t len = LengthOf(own);
    const std::uint64_t sourceLength = job.GetLength();
    const value_range<float> band = piece.GetFrequencyRange();
    const float rate = m_element.GetSamplingRate();
    const std::uint32_t numChannels = m_element.GetNumChannels();

    const bool modifies = m_element.ModifiesAudio();
    const bool bandSplit = modifies && !piece.CoversAllFrequencies(rate);
    const bool masked = modifies && !piece.IsRectangle();
    const std::uint32_t maxBlock = std::max<std::uint32_t>(1, m_element.GetMaxBlockSize());
    // Each fade takes at most half the piece: 10 ms at 48000 Hz is 480 samples, but a piece of 600
    // samples gets 300.
    std::uint64_t F = modifies ? std::min(len / 2, RoundCount(piece.GetEdgeFadeTime() * 0.001f * rate)) : 0;
    const std::uint32_t N = GetAnalysisFFTSize(piece.GetAnalysisWindowTime(rate), rate);
    const std::uint32_t L = m_element.GetProcessingLatency();

    enum class Mode { Plain, Band, Mask };
    // Mask comes first because CoversAllFrequencies is false for every non-rectangle, so bandSplit
    // is set for those too. Elements that do not modify audio end up in Plain.
    const Mode mode = masked ? Mode::Mask : bandSplit ? Mode::Band : Mode::Plain;

    // Only the objects of the mode in use are made.
    std::unique_ptr<Crossover> split, recombine;
    std::unique_ptr<STFTProcessor> analysisIn, analysisOut;
    ChannelBlock tailA[3], tailB[3];
    RunningHanns<float> bank;
    std::vector<float> mask;
    std::uint32_t hop = 0;
    std::uint32_t n = 0;
    PolygonSliceIndexHandle sliceIndex;
    std::unique_ptr<BandWeightSmoother> rasterizer;
    std::uint32_t block = maxBlock;

    if (mode == Mode::Band) {
        job.SetStatusText("Initializing crossover");
        // Two edges make three bands: below the region, inside it and above it. Band 1 is the one
        // taken from the processed signal.
        const float edges[2] = {band.min, band.max};
        split = std::make_unique<Crossover>();
        recombine = std::make_unique<Crossover>();
        // One crossover splits the dry signal and the other the processed one. Their settings must
        // be identical, or the bands added up later would not fit together.
        for (Crossover* c : {split.get(), recombine.get()}) {
            c->Prepare(static_cast<std::int32_t>(numChannels), static_cast<std::int32_t>(std::lround(rate)),
                       static_cast<std::int32_t>(maxBlock));
            c->Setup(3, N, edges, rate, piece.GetFrequencySmoothing(), 15.0f, true);
        }
        for (ChannelBlock& t : tailA)
            t.Setup(numChannels, static_cast<std::size_t>(L) + maxBlock);
        for (ChannelBlock& t : tailB)
            t.Setup(numChannels, maxBlock);
    } else if (mode == Mode::Mask) {
        job.SetStatusText("Initializing crossover");
        hop = std::max<std::uint32_t>(1, N / 8);
        analysisIn = std::make_unique<STFTProcessor>();
        analysisOut = std::make_unique<STFTProcessor>();
        for (STFTProcessor* s : {analysisIn.get(), analysisOut.get()}) {
            s->Configure(static_cast<int>(numChannels), static_cast<int>(rate), static_cast<int>(maxBlock));
            s->Setup(static_cast<int>(N), static_cast<int>(hop), -2.0f);
        }
        // One block equals one hop, so every pass of the main loop analyses and synthesises
        // exactly once.
        block = hop;
        // Length of the mask smoother in quarter hops: F = 480 and hop = 256 give round(7.5) + 2 =
        // 10. GetPaddedSampleRange pads by the same count, 10 * 256 / 4 = 640 samples.
        n = static_cast<std::uint32_t>(RoundCount(4.0f * static_cast<float>(F) / static_cast<float>(hop))) +
            2;
        F = n;
        tailA[0].Setup(numChannels, static_cast<std::size_t>(L) + hop);
        // Room for N / 2 + 1 bins stored as pairs of real and imaginary parts.
        tailA[1].Setup(numChannels, N + 2);
        tailB[1].Setup(numChannels, N + 2);
        bank.Setup(N / 2 + 1, n, 0.0f);
        mask.assign(N / 2 + 1, 0.0f);
        // Built once, since the polygons do not change during the run and slices are taken four
        // times per hop.
        piece.GetPolygons().BuildSliceIndex(sliceIndex);
        rasterizer = std::make_unique<BandWeightSmoother>(rate, N, piece.GetFrequencySmoothing());
    }

    const value_range<std::uint64_t> padded = modifies ? GetRegionPieceRange(piece, sourceLength) : own;
    const std::uint64_t pf = padded.min;
    const std::uint64_t padLen = LengthOf(padded);

    const bool fades = modifies && !masked;
    ChannelBlock fadeIn, fadeOut;
    fadeIn.Setup(numChannels, F);
    fadeOut.Setup(numChannels, F);
    if (fades && F > 0) {
        // Padding is cut at the clip's ends, so the padded range can be shorter than planned and
        // must still hold the fade.
        if (F > padLen)
            F = padLen;
        // The dry samples of both fades are fetched before the loop writes anything, so the edges
        // blend towards unprocessed audio.
        if (!job.Read(pf, static_cast<std::uint32_t>(F), fadeIn.pointers.data()) ||
            !job.Read(pf + padLen - F, static_cast<std::uint32_t>(F), fadeOut.pointers.data()))
            return false;
    }

    const std::uint64_t splitLatency = mode == Mode::Mask
                                           ? static_cast<std::uint64_t>(analysisOut->GetLatency())
                                       : mode == Mode::Band ? static_cast<std::uint64_t>(split->GetLatency())
                                                            : 0;
    const std::uint64_t totalLatency = m_element.GetProcessingLatency() + splitLatency;
    // Rounded up, with enough extra blocks to push the delayed tail out: 48480 samples, a latency
    // of 1024 and blocks of 512 need 49504 / 512, so 97 blocks.
    const std::uint64_t blocks = (padLen + totalLatency + block - 1) / block;

    ChannelBlock buffer;
    buffer.Setup(numChannels, block);

    const XqCore::Private::String status =
        XqCore::Private::String("Running %1%2").Arg(m_element.GetRunName().c_str()).Arg(statusSuffix.c_str());
    job.SetStatusText(status.c_str());

    ReadaheadCache cache(job, numChannels);
    const TimelineGuard timeline{m_element};
    std::vector<float*> scratch(numChannels);
    std::vector<float* const*> bandTables(3);
    std::vector<std::vector<float*>> bandPointers(3, std::vector<float*>(numChannels));
    std::vector<PolygonSlice> slices(4);
    std::vector<float> coverage(mode == Mode::Mask ? N / 2 + 1 : 0);
    const double pi = 3.14159265358979323846;

    std::uint64_t processed = 0, outPos = 0;
    for (std::uint64_t k = 0; k < blocks; ++k) {
        const float share = progressEnd < progressStart ? 0.0f
                                                        : static_cast<float>(k) / static_cast<float>(blocks) *
                                                              (progressEnd - progressStart);
        job.SetProgress(progressStart + share);
        if (job.IsCancelled())
            break;
        const std::uint64_t pos = pf + k * block;
        // Drops to 0 once the padded range is used up; the blocks after that carry silence to
        // flush the latency.
        const std::uint64_t readLen =
            pos < pf + padLen ? std::min<std::uint64_t>(pf + padLen - pos, block) : 0;
        if (readLen > 0 && !cache.Read(pos, static_cast<std::uint32_t>(readLen), buffer.pointers.data()))
            return false;
        // The buffer still holds the output of the previous pass, so everything beyond the samples
        // just read must be cleared.
        for (std::vector<float>& ch : buffer.channels)
            std::fill(ch.begin() + static_cast<std::ptrdiff_t>(readLen), ch.end(), 0.0f);

        if (mode == Mode::Band) {
            for (std::uint32_t b = 0; b < 3; ++b) {
                bandPointers[b] = tailA[b].pointers;
                bandTables[b] = bandPointers[b].data();
            }
            // The dry bands have to be taken here, because ProcessInPlace overwrites the buffer.
            split->ProcessIntoBandTables(buffer.pointers.data(), static_cast<std::int32_t>(block),
                                         bandTables.data(), L);
        } else if (mode == Mode::Mask) {
            for (std::uint32_t c = 0; c < numChannels; ++c)
                std::memcpy(tailA[0].channels[c].data() + L, buffer.channels[c].data(),
                            block * sizeof(float));
        }

        std::uint32_t procLen = block;
        // An element that accepts partial blocks gets a short last one. In the example of 97
        // blocks, 49152 frames are done before the last, so it processes 352.
        if (m_element.ProcessesFullRegionBlocks() == 0) {
            const std::uint64_t rem = totalLatency - processed + padLen;
            procLen =
                static_cast<std::uint32_t>(rem >= readLen ? std::min<std::uint64_t>(rem, block) : readLen);
        }
        // Clip position of the first frame handed to the element in this block.
        m_element.SetRegionTimeline(pf + processed);
        if (job.HasAuxInput()) {
            MultichannelBuffer aux(0, 0);
            job.ReadAuxInput(aux, pf + k * block, static_cast<std::uint32_t>(readLen));
            m_element.SetRegionAuxInput(MultichannelBufferView<float>(aux));
        }
        m_element.ProcessInPlace(procLen, buffer.pointers.data());

        processed += procLen;
        const std::uint64_t prevOut = outPos;
        // Counts output frames after the total latency. With a latency of 1024 and blocks of 400,
        // the third pass reaches 1200, so outPos is 176 and the first 224 frames of that block are
        // still latency.
        outPos = processed > totalLatency ? processed - totalLatency : 0;
        const std::uint64_t newOut = outPos - prevOut;

        if (mode == Mode::Band) {
            for (std::uint32_t b = 0; b < 3; ++b) {
                bandPointers[b] = tailB[b].pointers;
                bandTables[b] = bandPointers[b].data();
            }
            recombine->ProcessIntoBandTables(buffer.pointers.data(), static_cast<std::int32_t>(procLen),
                                             bandTables.data(), 0);
            for (std::uint32_t c = 0; c < numChannels; ++c) {
                float* out = buffer.channels[c].data();
                // The region's band comes from the processed signal, the bands below and above it
                // from the delayed dry one.
                for (std::uint32_t i = 0; i < procLen; ++i)
                    out[i] = tailB[1].channels[c][i] + tailA[0].channels[c][i] + tailA[2].channels[c][i];
            }
            for (ChannelBlock& t : tailA)
                t.Advance(procLen, L);
        } else if (mode == Mode::Mask) {
            analysisIn->Analyse(tailA[0].pointers.data(), static_cast<int>(hop), tailA[1].pointers.data());
            // Shifts only after the analysis above has used the first hop; the L frames behind it
            // move to the front for the next pass.
            tailA[0].Advance(hop, L);
            analysisOut->Analyse(buffer.pointers.data(), static_cast<int>(hop), tailB[1].pointers.data());
            for (std::uint32_t j = 0; j < 4; ++j) {
                slices[j].intervals.clear();
                // Four slices per hop, a quarter hop apart. The N / 2 and L terms step back by
                // half a window and by the element's latency. For hop 256 and n = 10 the last term
                // is 672, 736, 800 and 864; the next block starts at 256 + 672 = 928, so the
                // smoother sees evenly spaced slices across blocks.
                slices[j].position =
                    static_cast<double>(pf) + static_cast<double>(k) * hop - N / 2.0 -
                    static_cast<double>(L) +
                    (static_cast<double>(n + j) + 0.5) * static_cast<double>(static_cast<float>(hop) / 4.0f);
            }
            piece.GetPolygons().SliceAlongX(slices, *sliceIndex);
            for (std::uint32_t j = 0; j < 4; ++j) {
                rasterizer->ComputeWeights(slices[j], coverage.data());
                // All four slices must pass through the smoother, which carries state between
                // calls; the mask left by the last one is applied to this hop.
                bank.Process(coverage.data(), mask.data());
            }
            for (std::uint32_t c = 0; c < numChannels; ++c) {
                float* a = tailA[1].channels[c].data();
                const float* b = tailB[1].channels[c].data();
                for (std::uint32_t bin = 0; bin <= N / 2; ++bin) {
                    // Moves the dry bin towards the processed one: mask 0 keeps dry, 1 takes
                    // processed, and 0.25 between 2 and 6 gives 3. Both parts of a bin use the
                    // same weight.
                    a[2 * bin] += mask[bin] * (b[2 * bin] - a[2 * bin]);
                    a[2 * bin + 1] += mask[bin] * (b[2 * bin + 1] - a[2 * bin + 1]);
                }
            }
            analysisOut->Synthesise(buffer.pointers.data(), static_cast<int>(hop), tailA[1].pointers.data());
        }

        std::uint64_t writeLen = 0;
        if (outPos <= padLen)
            writeLen = newOut;
        else if (outPos >= procLen + padLen)
            writeLen = 0;
        else
            writeLen = std::min(newOut - (outPos - padLen), procLen - (outPos - padLen));

        if (modifies && writeLen > 0) {
            // New frames sit at the end of the block, so the latency frames ahead of them are
            // skipped.
            const std::uint64_t offset = procLen - newOut;
            if (fades && F > 0) {
                // A piece that starts at sample 0 has no earlier audio to join, so it gets no
                // fade-in.
                if (prevOut < F && first != 0) {
                    for (std::uint64_t p = prevOut; p < std::min(prevOut + writeLen, F); ++p) {
                        // Share of the dry signal, falling from almost 1 to almost 0. With full
                        // padding and F = 480 it passes one half around p = 240, which is the
                        // piece's own first sample.
                        const auto w =
                            static_cast<float>(0.5 + 0.5 * std::cos((static_cast<double>(p) + 0.5) * pi /
                                                                    static_cast<double>(F)));
                        const std::uint64_t j = offset + (p - prevOut);
                        for (std::uint32_t c = 0; c < numChannels; ++c) {
                            float& s = buffer.channels[c][j];
                            s = s + w * (fadeIn.channels[c][p] - s);
                        }
                    }
                }
                // Likewise no fade-out for a piece that reaches the end of the clip. Elsewhere the
                // dry share rises over the last F samples of the padded range.
                if (prevOut + writeLen > padLen - F && first + len < sourceLength) {
                    const std::uint64_t fadeStart = padLen - F;
                    // A fade can span several blocks, so p resumes where the previous block
                    // stopped; the comparison keeps the unsigned difference from wrapping.
                    for (std::uint64_t p = prevOut > fadeStart ? prevOut - fadeStart : 0;
                         p < F && p + fadeStart < prevOut + writeLen; ++p) {
                        const auto w =
                            static_cast<float>(0.5 - 0.5 * std::cos((static_cast<double>(p) + 0.5) * pi /
                                                                    static_cast<double>(F)));
                        const std::uint64_t j = offset + (fadeStart + p - prevOut);
                        for (std::uint32_t c = 0; c < numChannels; ++c) {
                            float& s = buffer.channels[c][j];
                            s = s + w * (fadeOut.channels[c][p] - s);
                        }
                    }
                }
            }
            for (std::uint32_t c = 0; c < numChannels; ++c)
                scratch[c] = buffer.channels[c].data() + offset;
            if (!job.Write(pf + prevOut, static_cast<std::uint32_t>(writeLen), scratch.data()))
                return false;
        }
    }
    job.SetProgress(progressEnd);
    // The loop also ends through cancellation, so the flag is asked again to tell that from a
    // complete run.
    return !job.IsCancelled();
}

} // namespace DSP
