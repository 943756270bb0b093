#include "ml/SourceSeparator.h"

#include "dsp/fft/IPP.h"
#include "dsp/fft/STFTProcessor.h"
#include "dsp/filters/BlockProcessor.h"
#include "ml/MultichannelBlockDelayLine.h"
#include "ml/SeparatorSlotSchedule.h"
#include "ml/detail/PoolScratch.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <future>
#include <numbers>
#include <optional>
#include <stdexcept>

namespace SourceSepTFLite {
namespace {

constexpr std::int32_t kMaxStems = 40;
constexpr float kEpsilon = 1e-12f;

// 2 to the power nearest to log2(rate / model rate).
float TransformScale(float sampleRate, float modelRate)
{
    return std::exp2(std::round(std::log2(sampleRate / modelRate)));
}

} // namespace

class SourceSeparator::Impl {
public:
    Impl(float sampleRate, std::int32_t channels, const ModelOptions& model, std::unique_ptr<ModelRunner> runner);
    ~Impl() { WaitForPending(); }

    void SetProcessingOptions(const ProcessingOptions& options);
    void Reset();
    std::int32_t GetLatencyFrames(const ProcessingOptions& options) const;
    void ProcessInPlace(const DSP::MultichannelBufferView<float>& block);
    void Process(const DSP::MultichannelBufferView<float const>& input, const DSP::MultichannelBufferView<float>& output);
    void WaitForPending();

    // A job of a worker slot: runs that slot's window and hands the stems to its promise.
    struct Job {
        MultichannelBlockDelayLine::PromiseHandle deliver;
        Impl* separator = nullptr;
        std::uint64_t slot = 0;
        float warpFactor = 1.0f;
        void Run() const;
    };

    std::int32_t m_channels;
    float m_sampleRate;
    float m_modelSampleRate;
    std::int32_t m_hop;
    std::int32_t m_fftSize;
    std::int32_t m_bins;
    std::int32_t m_stems = 0;
    std::int32_t m_frames = 0;      // T
    std::int32_t m_modelBins = 0;   // F
    std::int32_t m_modelValues = 0; // C
    std::vector<StemSettings> m_stemSettings;
    std::atomic<std::uint64_t> m_failedWindows{0};
    DSP::DefaultProcessingMemoryPool m_defaultPool;
    DSP::ProcessingMemoryPool* m_pool = &m_defaultPool;

private:
    using Block = DSP::BlockProcessor::Block<float>;
    using ConstBlock = DSP::BlockProcessor::Block<const float>;

    std::size_t WindowFloats() const
    {
        return static_cast<std::size_t>(m_frames) * static_cast<std::size_t>(m_modelBins) *
               static_cast<std::size_t>(m_modelValues);
    }
    std::size_t FrameFloats() const
    {
        return static_cast<std::size_t>(m_modelBins) * static_cast<std::size_t>(m_modelValues);
    }
    void processWindowIntoSeparateStems(ConstBlock input, float* const* scratch);
    void RunHop(ConstBlock input, const std::function<void(float* const*)>& emit);
    void writeModelInputFrame(float* const* spectrum);
    void computeStemSpectra(const DSP::MultichannelBufferView<float>& mixture,
                            const DSP::MultichannelBufferView<float>& stems, float* const* scratch);
    void CompleteWindow();
    void runSeparationWindow(ModelRunner& runner, std::span<float> weights, float warp, std::span<float> scratch,
                             const MultichannelBlockDelayLine::PromiseHandle* promise);

    std::unique_ptr<ModelRunner> m_primary;
    std::vector<std::size_t> m_outputs; // output positions, in stem order
    DSP::STFTProcessor m_analysis;
    DSP::STFTProcessor m_synthesis;
    std::optional<DSP::BlockProcessor> m_inPlaceFrames;
    std::optional<DSP::BlockProcessor> m_stemFrames;
    MultichannelBlockDelayLine m_inputSpectra;
    MultichannelBlockDelayLine m_stemWindows;
    std::optional<DSP::MultichannelBuffer> m_stemSpectra;
    ProcessingOptions m_options;
    std::int32_t m_framesWritten = 0;
    SlotSchedule m_schedule;
    std::vector<float> m_fade;
    std::vector<std::vector<float>> m_weights;
    std::vector<std::vector<float>> m_warpScratch;
    std::vector<std::shared_ptr<ModelRunner>> m_workers;
    // Declared last: destroyed first, after the destructor has waited for them.
    std::vector<std::future<void>> m_pending;
};

SourceSeparator::Impl::Impl(float sampleRate, std::int32_t channels, const ModelOptions& model,
                            std::unique_ptr<ModelRunner> runner)
    : m_channels(channels), m_sampleRate(sampleRate), m_modelSampleRate(model.modelSampleRate),
      m_hop(0), m_fftSize(0), m_bins(0), m_primary(std::move(runner)),
      m_inputSpectra(static_cast<std::uint32_t>(std::max(channels, 0))),
      m_stemWindows(static_cast<std::uint32_t>(std::min<std::size_t>(model.outputTensorNames.size(), kMaxStems)))
{
    if (!m_primary)
        throw std::runtime_error("four-stem separation needs a model runner");
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate) || !(model.modelSampleRate > 0.0f) ||
        !std::isfinite(model.modelSampleRate))
        throw std::invalid_argument("the separator needs positive, finite sample rates");
    if (model.fftSize < 2 || model.hopSize < 1 || model.hopSize > model.fftSize)
        throw std::invalid_argument("the separator needs an FFT size of at least 2 and a hop of 1 to that size");
    m_stems = static_cast<std::int32_t>(model.outputTensorNames.size());
    if (m_stems < 1 || m_stems > kMaxStems)
        throw std::invalid_argument("the separator takes 1 to 40 stems");
    if (channels < 1 || static_cast<std::uint32_t>(channels * (m_stems + 1)) > DSP::kMaxViewChannels)
        throw std::invalid_argument("the separator's channels times (stems + 1) must be 1 to 24");
    const float scale = TransformScale(sampleRate, model.modelSampleRate);
    m_hop = static_cast<std::int32_t>(scale * static_cast<float>(model.hopSize));
    m_fftSize = static_cast<std::int32_t>(scale * static_cast<float>(model.fftSize));
    if (m_hop < 1 || m_fftSize < 2 || m_fftSize % 2 != 0)
        throw std::invalid_argument("the separator's scaled FFT size must be even and its hop at least 1");
    m_bins = m_fftSize / 2 + 1;

    const std::array<std::int32_t, 4> dims = m_primary->InputDimensions();
    m_frames = dims[1];
    m_modelBins = dims[2];
    m_modelValues = dims[3];
    if (m_frames < 1 || m_modelBins < 1 || m_modelValues < 1)
        throw std::invalid_argument("the separation model's input needs frames, bins and values");
    if (m_modelValues != m_channels && m_modelValues != 1 && m_channels != 1)
        throw std::invalid_argument("the separation model's channels must match the stream's, or one of them be 1");
    if (m_primary->InputBuffer().size() < WindowFloats())
        throw std::invalid_argument("the separation model's input buffer is smaller than its dimensions");
    for (const std::string& name : model.outputTensorNames) {
        const std::size_t at = FindOutputTensorByName(*m_primary, name);
        if (at == m_primary->OutputCount())
            throw std::invalid_argument("the separation model has no output named \"" + name + "\"");
        if (m_primary->OutputBuffer(at).size() < WindowFloats())
            throw std::invalid_argument("the separation model's output \"" + name + "\" is smaller than its input");
        m_outputs.push_back(at);
    }
    m_stemSettings.assign(static_cast<std::size_t>(m_stems), StemSettings{});

    const auto n = static_cast<std::uint32_t>(m_channels);
    const auto s = static_cast<std::uint32_t>(m_stems);
    m_inPlaceFrames.emplace(n, static_cast<std::uint32_t>(m_hop), n);
    m_stemFrames.emplace(n, static_cast<std::uint32_t>(m_hop), n * s);
    const auto rate = static_cast<int>(std::lround(sampleRate));
    m_analysis.Configure(m_channels, rate, m_hop);
    m_analysis.Setup(m_fftSize, m_hop, -1.0f);
    m_synthesis.Configure(m_channels * (m_stems + 1), rate, m_hop);
    m_synthesis.Setup(m_fftSize, m_hop, -1.0f);
    m_stemSpectra.emplace(n * (s + 1), static_cast<std::uint32_t>(2 * m_bins));
    SetProcessingOptions(ProcessingOptions{});
}

std::int32_t SourceSeparator::Impl::GetLatencyFrames(const ProcessingOptions& options) const
{
    const std::int32_t window = (options.modelInstances < 2 ? 1 : 2) * m_frames * m_hop;
    const std::int32_t reconstruction =
        options.reconstructPhase ? (m_fftSize - m_hop) + options.lookAheadFrames * m_hop : 0;
    return m_fftSize + window + reconstruction;
}

void SourceSeparator::Impl::WaitForPending()
{
    for (std::future<void>& pending : m_pending) {
        if (pending.valid()) {
            pending.wait();
            pending = {};
        }
    }
}

void SourceSeparator::Impl::SetProcessingOptions(const ProcessingOptions& options)
{
    if (options.reconstructPhase && (options.lookAheadFrames < 0 || options.reconstructionIterations < 0))
        throw std::invalid_argument("phase reconstruction needs a look-ahead and iterations of at least 0");
    SlotScheduleOptions slots;
    slots.overlapWindows = options.crossfadeWindows;
    slots.periodFraction = options.windowAdvance;
    slots.workerCount = options.modelInstances;
    slots.maxSlotSpread = options.maxInstanceStagger;
    // Validates the instance count and the crossfade period before anything changes.
    const SlotSchedule schedule = BuildSlotSchedule(slots, m_frames);

    WaitForPending();
    m_options = options;
    m_synthesis.SetIterativeMode(options.reconstructPhase ? 1 : 0, options.lookAheadFrames,
                                 options.reconstructionIterations, options.reconstructPhase ? m_channels : 0);
    const std::int32_t instances = options.modelInstances;
    const std::int32_t blocks = instances < 2 ? m_frames : 2 * m_frames;
    m_stemWindows.Setup(static_cast<std::int32_t>(FrameFloats()), blocks);
    m_inputSpectra.Setup(2 * m_bins, blocks);

    const auto count = static_cast<std::size_t>(instances);
    if (instances >= 2) {
        while (m_workers.size() < count) {
            std::unique_ptr<ModelRunner> worker = m_primary->Clone();
            if (!worker)
                throw std::runtime_error("the separation model cannot be run by more than one worker");
            m_workers.push_back(std::shared_ptr<ModelRunner>(std::move(worker)));
        }
        m_workers.resize(count);
    }
    m_weights.resize(count);
    for (std::vector<float>& w : m_weights)
        w.resize(FrameFloats(), 0.0f);
    m_warpScratch.resize(instances >= 2 && options.varyInstancePitch ? count : 0);
    for (std::vector<float>& w : m_warpScratch)
        w.resize(WindowFloats(), 0.0f);
    m_pending.clear();
    m_pending.resize(count);

    m_fade.clear();
    if (options.crossfadeWindows) {
        const std::int32_t c = m_frames - RoundHalfAway(static_cast<float>(m_frames) * options.windowAdvance);
        for (std::int32_t i = 0; i < c; ++i)
            m_fade.push_back(static_cast<float>(
                0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (i + 0.5) / (2.0 * c))));
    }
    m_schedule = schedule;
    Reset();
}

void SourceSeparator::Impl::Reset()
{
    m_inPlaceFrames->Reset();
    m_stemFrames->Reset();
    m_analysis.Reset();
    m_synthesis.Reset();
    m_inputSpectra.Reset();
    m_stemWindows.Reset();
    RealignSlotSchedule(m_schedule, m_frames, m_framesWritten);
    const std::span<float> input = m_primary->InputBuffer();
    std::fill(input.begin(), input.end(), 0.0f);
}

void SourceSeparator::Impl::ProcessInPlace(const DSP::MultichannelBufferView<float>& block)
{
    if (block.ChannelCount() < static_cast<std::uint32_t>(m_channels) || block.frames == 0)
        return;
    const float* inputs[DSP::kMaxViewChannels];
    for (std::int32_t c = 0; c < m_channels; ++c)
        inputs[c] = block.ChannelPointers()[c];
    m_inPlaceFrames->Process(block.frames, inputs, block.ChannelPointers(), [this](ConstBlock in, Block out) {
        RunHop(in, [&](float* const* scratch) {
            const auto hop = static_cast<std::size_t>(m_hop);
            for (std::int32_t i = 0; i < m_channels; ++i) {
                float* o = out.channels[i];
                std::fill_n(o, hop, 0.0f);
                for (std::int32_t j = 0; j < m_stems; ++j) {
                    const float gain = m_stemSettings[static_cast<std::size_t>(j)].gain;
                    if (gain != 0.0f)
                        IPP::AddProductC(static_cast<std::uint32_t>(hop), scratch[j * m_channels + i], gain, o);
                }
            }
        });
    });
}

void SourceSeparator::Impl::Process(const DSP::MultichannelBufferView<float const>& input,
                                    const DSP::MultichannelBufferView<float>& output)
{
    const auto stems = static_cast<std::uint32_t>(m_stems * m_channels);
    if (input.ChannelCount() < static_cast<std::uint32_t>(m_channels) || output.ChannelCount() < stems ||
        output.frames < input.frames || input.frames == 0)
        return;
    m_stemFrames->Process(input.frames, input.ChannelPointers(), output.ChannelPointers(),
                         [this, stems](ConstBlock in, Block out) {
                             RunHop(in, [&](float* const* scratch) {
                                 for (std::uint32_t c = 0; c < stems; ++c)
                                     std::copy_n(scratch[c], m_hop, out.channels[c]);
                             });
                         });
}

void SourceSeparator::Impl::RunHop(ConstBlock input, const std::function<void(float* const*)>& emit)
{
    const MlDetail::PoolScratch scratch(*m_pool, static_cast<std::uint32_t>(m_channels * (m_stems + 1)),
                                        static_cast<std::uint32_t>(m_hop), false);
    if (scratch.Channels() == nullptr)
        throw std::bad_alloc();
    processWindowIntoSeparateStems(input, scratch.Channels());
    emit(scratch.Channels());
}

void SourceSeparator::Impl::processWindowIntoSeparateStems(ConstBlock input, float* const* scratch)
{
    const MultichannelBlockDelayLine::ReadResult mixture = m_inputSpectra.ReadNextBlock();
    const MultichannelBlockDelayLine::ReadResult stems = m_stemWindows.ReadNextBlock();
    if (stems.wrapped) {
        computeStemSpectra(mixture.block, stems.block, scratch);
    } else {
        for (std::int32_t c = 0; c < m_channels * (m_stems + 1); ++c)
            std::fill_n(scratch[c], m_hop, 0.0f);
    }
    m_analysis.Analyse(input.channels, m_hop, mixture.block.ChannelPointers());
    for (std::uint32_t c = 0; c < stems.block.ChannelCount(); ++c)
        std::fill_n(stems.block.ChannelPointers()[c], stems.block.frames, 0.0f);
    writeModelInputFrame(mixture.block.ChannelPointers());
    if (++m_framesWritten >= m_frames)
        CompleteWindow();
}

void SourceSeparator::Impl::writeModelInputFrame(float* const* spectrum)
{
    const std::span<float> input = m_primary->InputBuffer();
    if (m_framesWritten < 0 || m_framesWritten >= m_frames)
        return;
    float* row = input.data() + static_cast<std::size_t>(m_framesWritten) * FrameFloats();
    const std::int32_t c = m_modelValues;
    const auto magnitude = [&](std::int32_t channel, std::int32_t k) {
        const float re = spectrum[channel][2 * k];
        const float im = spectrum[channel][2 * k + 1];
        return std::sqrt(re * re + im * im);
    };
    for (std::int32_t k = 0; k < m_modelBins; ++k) {
        float* values = row + static_cast<std::size_t>(k) * static_cast<std::size_t>(c);
        if (k >= m_bins) {
            std::fill_n(values, c, 0.0f);
        } else if (c == m_channels) {
            for (std::int32_t v = 0; v < c; ++v)
                values[v] = magnitude(v, k);
        } else if (c == 1) {
            float sum = 0.0f;
            for (std::int32_t i = 0; i < m_channels; ++i)
                sum += magnitude(i, k);
            values[0] = sum / static_cast<float>(m_channels);
        } else {
            std::fill_n(values, c, magnitude(0, k));
        }
    }
}

void SourceSeparator::Impl::computeStemSpectra(const DSP::MultichannelBufferView<float>& mixture,
                                               const DSP::MultichannelBufferView<float>& stems, float* const* scratch)
{
    const std::int32_t n = m_channels;
    const std::int32_t s = m_stems;
    const std::int32_t f = m_modelBins;
    const std::int32_t cv = m_modelValues;
    const auto limitBin = static_cast<std::int32_t>(static_cast<float>(f) * std::exp2(-0.25f));
    const std::int32_t top = std::min(m_bins, f);
    const float topBand = 0.875f * static_cast<float>(f);
    float* const* out = m_stemSpectra->channelPointers.data();
    std::array<float, kMaxStems> ratio{};
    std::array<float, kMaxStems> share{};
    for (std::int32_t i = 0; i < n; ++i) {
        const float* x = mixture.ChannelPointers()[i];
        share.fill(0.0f);
        for (std::int32_t k = 0; k < top; ++k) {
            const float re = x[2 * k];
            const float im = x[2 * k + 1];
            const float m = std::sqrt(re * re + im * im);
            const float inverse = 1.0f / (m + kEpsilon);
            float sum = 0.0f;
            for (std::int32_t j = 0; j < s; ++j) {
                const float* y = stems.ChannelPointers()[j] + static_cast<std::size_t>(k) * static_cast<std::size_t>(cv);
                float e;
                if (n == cv) {
                    e = y[i];
                } else if (n == 1) {
                    e = 0.0f;
                    for (std::int32_t c = 0; c < cv; ++c)
                        e += y[c];
                } else {
                    e = y[0];
                }
                e = std::min(e, 64.0f * (m + kEpsilon));
                ratio[static_cast<std::size_t>(j)] = e * inverse;
                sum += ratio[static_cast<std::size_t>(j)];
            }
            float total = 1.0f;
            if (m_options.reconstructPhase && !std::isnan(sum))
                total = std::clamp(sum, 1.0f, k > limitBin ? 1.5f : 64.0f);
            float p = 0.0f;
            for (std::int32_t j = 0; j < s; ++j) {
                float& r = ratio[static_cast<std::size_t>(j)];
                const float exponent = m_stemSettings[static_cast<std::size_t>(j)].maskExponent;
                if (exponent != 1.0f)
                    r = std::pow(r, exponent);
                p += r;
            }
            const float norm = (total + kEpsilon) / (p + kEpsilon);
            for (std::int32_t j = 0; j < s; ++j) {
                const float mask = norm * ratio[static_cast<std::size_t>(j)];
                if (static_cast<float>(k) >= topBand)
                    share[static_cast<std::size_t>(j)] += mask;
                float* o = out[j * n + i];
                o[2 * k] = mask * re;
                o[2 * k + 1] = mask * im;
            }
        }
        float shares = 0.0f;
        for (std::int32_t j = 0; j < s; ++j)
            shares += share[static_cast<std::size_t>(j)];
        for (std::int32_t j = 0; j < s; ++j) {
            const float a = share[static_cast<std::size_t>(j)] / (shares + kEpsilon);
            float* o = out[j * n + i];
            for (std::int32_t k = f; k < m_bins; ++k) {
                o[2 * k] = a * x[2 * k];
                o[2 * k + 1] = a * x[2 * k + 1];
            }
        }
        std::copy_n(x, 2 * m_bins, out[s * n + i]);
    }
    m_synthesis.Synthesise(scratch, m_hop, out);
}

void SourceSeparator::Impl::CompleteWindow()
{
    const std::int32_t instances = m_options.modelInstances;
    if (instances < 2) {
        runSeparationWindow(*m_primary, m_weights[0], 1.0f, {}, nullptr);
    } else {
        const std::int32_t k = DueSlot(m_schedule);
        if (k < m_schedule.count) {
            std::future<void>& pending = m_pending[static_cast<std::size_t>(k)];
            if (pending.valid()) {
                pending.wait();
                pending = {};
            }
            const std::int32_t even = instances - instances % 2;
            const float warp = m_options.varyInstancePitch
                                   ? std::exp2((6.0f * static_cast<float>(k) / static_cast<float>(even) - 3.0f) / 12.0f)
                                   : 1.0f;
            ModelRunner& worker = *m_workers[static_cast<std::size_t>(k)];
            const std::span<const float> from = m_primary->InputBuffer();
            std::copy_n(from.data(), WindowFloats(), worker.InputBuffer().data());
            Job job;
            job.deliver = m_stemWindows.PromiseDataToBeMixedInBeforeReadHead(static_cast<std::int32_t>(WindowFloats()));
            job.separator = this;
            job.slot = static_cast<std::uint64_t>(k);
            job.warpFactor = warp;
            try {
                pending = std::async(std::launch::async, [job] { job.Run(); });
            } catch (...) {
                // No thread for the job: run it here, so the promise is kept.
                job.Run();
            }
        }
    }
    AdvanceSlotSchedule(m_schedule, m_frames, m_framesWritten, m_primary->InputBuffer(), FrameFloats());
}

void SourceSeparator::Impl::Job::Run() const
{
    Impl& s = *separator;
    bool delivered = false;
    const MultichannelBlockDelayLine::PromiseHandle keep = [&](DSP::MultichannelBufferView<float const> data) {
        delivered = true;
        deliver(data);
    };
    try {
        const auto k = static_cast<std::size_t>(slot);
        // A factor that is not exactly 1 (a non-number included) warps.
        const std::span<float> warp = warpFactor != 1.0f && k < s.m_warpScratch.size() ? std::span<float>(s.m_warpScratch[k])
                                                                                        : std::span<float>();
        s.runSeparationWindow(*s.m_workers[k], s.m_weights[k], warp.empty() ? 1.0f : warpFactor, warp, &keep);
    } catch (...) {
        if (!delivered)
            s.m_failedWindows.fetch_add(1, std::memory_order_relaxed);
    }
    // Never leave the reader waiting: a failed window adds silence.
    if (!delivered)
        deliver(DSP::MultichannelBufferView<float const>());
}

void SourceSeparator::Impl::runSeparationWindow(ModelRunner& runner, std::span<float> weights, float warp,
                                                std::span<float> scratch,
                                                const MultichannelBlockDelayLine::PromiseHandle* promise)
{
    const std::size_t v = FrameFloats();
    const std::size_t total = WindowFloats();
    float* x = runner.InputBuffer().data();
    float norm = IPP::NormL2(static_cast<std::uint32_t>(total), x);
    if (!std::isfinite(norm))
        norm = 0.0f;
    const float g = static_cast<float>(m_modelBins) * 0.005f * std::sqrt(static_cast<float>(total)) / (norm + 1e-9f);
    for (std::int32_t k = 0; k < m_modelBins; ++k)
        std::fill_n(weights.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(m_modelValues),
                    m_modelValues, (1.0f + 2.0f * static_cast<float>(k) / static_cast<float>(m_modelBins)) * g);
    for (std::int32_t t = 0; t < m_frames; ++t)
        IPP::Mul(static_cast<std::uint32_t>(v), weights.data(), x + static_cast<std::size_t>(t) * v);
    const bool warped = warp != 1.0f && !scratch.empty();
    if (warped)
        WarpSpectrogram({x, total}, scratch, warp, m_frames, m_modelBins, m_modelValues);

    std::array<std::span<float>, kMaxStems> outputs;
    for (std::int32_t j = 0; j < m_stems; ++j)
        outputs[static_cast<std::size_t>(j)] = runner.OutputBuffer(m_outputs[static_cast<std::size_t>(j)]).first(total);
    bool ran = false;
    try {
        ran = runner.Invoke();
    } catch (...) {
        ran = false;
    }
    if (!ran) {
        m_failedWindows.fetch_add(1, std::memory_order_relaxed);
        for (std::int32_t j = 0; j < m_stems; ++j)
            std::fill(outputs[static_cast<std::size_t>(j)].begin(), outputs[static_cast<std::size_t>(j)].end(), 0.0f);
    }
    if (warped)
        UnwarpSpectrogram({x, total}, std::span<const std::span<float>>(outputs.data(), static_cast<std::size_t>(m_stems)),
                          scratch, warp, m_frames, m_modelBins, m_modelValues);
    for (float& w : weights)
        w = 1.0f / std::max(w, 1e-9f);
    for (std::int32_t t = 0; t < m_frames; ++t) {
        const std::size_t at = static_cast<std::size_t>(t) * v;
        IPP::Mul(static_cast<std::uint32_t>(v), weights.data(), x + at);
        for (std::int32_t j = 0; j < m_stems; ++j)
            IPP::Mul(static_cast<std::uint32_t>(v), weights.data(), outputs[static_cast<std::size_t>(j)].data() + at);
    }
    for (std::size_t i = 0; i < m_fade.size(); ++i) {
        for (std::int32_t j = 0; j < m_stems; ++j) {
            float* y = outputs[static_cast<std::size_t>(j)].data();
            IPP::MulC(static_cast<std::uint32_t>(v), y + i * v, m_fade[i]);
            IPP::MulC(static_cast<std::uint32_t>(v), y + (static_cast<std::size_t>(m_frames) - 1 - i) * v, m_fade[i]);
        }
    }
    if (m_options.modelInstances > 1) {
        const float share = 1.0f / static_cast<float>(m_options.modelInstances);
        for (std::int32_t j = 0; j < m_stems; ++j)
            IPP::MulC(static_cast<std::uint32_t>(total), outputs[static_cast<std::size_t>(j)].data(), share);
    }
    std::array<const float*, kMaxStems> pointers{};
    for (std::int32_t j = 0; j < m_stems; ++j)
        pointers[static_cast<std::size_t>(j)] = outputs[static_cast<std::size_t>(j)].data();
    const DSP::MultichannelBufferView<float const> view(static_cast<std::uint32_t>(m_stems),
                                                        static_cast<std::uint32_t>(total), pointers.data());
    if (promise != nullptr)
        (*promise)(view);
    else
        m_stemWindows.MixInBeforeReadHead(view);
}

SourceSeparator::SourceSeparator(float sampleRate, std::int32_t channels, const ModelOptions& model,
                                 std::int32_t numInterpreterThreads)
    : SourceSeparator(sampleRate, channels, model,
                      CreateModelRunner(std::span<const std::byte>(model.modelData, model.modelData ? model.modelSize : 0),
                                        numInterpreterThreads))
{
}

SourceSeparator::SourceSeparator(float sampleRate, std::int32_t channels, const ModelOptions& model,
                                 std::unique_ptr<ModelRunner> runner)
    : m_impl(std::make_unique<Impl>(sampleRate, channels, model, std::move(runner)))
{
}

SourceSeparator::~SourceSeparator() = default;

void SourceSeparator::ProcessInPlace(const DSP::MultichannelBufferView<float>& block)
{
    m_impl->ProcessInPlace(block);
}

void SourceSeparator::Process(const DSP::MultichannelBufferView<float const>& input,
                              const DSP::MultichannelBufferView<float>& output)
{
    m_impl->Process(input, output);
}

void SourceSeparator::SetProcessingOptions(const ProcessingOptions& options)
{
    m_impl->SetProcessingOptions(options);
}

void SourceSeparator::Reset()
{
    m_impl->Reset();
}

std::int32_t SourceSeparator::GetLatencyFrames(const ProcessingOptions& options) const
{
    return m_impl->GetLatencyFrames(options);
}

void SourceSeparator::SetStemGain(std::int32_t stem, float gain)
{
    if (stem >= 0 && stem < m_impl->m_stems && std::isfinite(gain))
        m_impl->m_stemSettings[static_cast<std::size_t>(stem)].gain = gain;
}

void SourceSeparator::SetStemMaskExponent(std::int32_t stem, float exponent)
{
    if (stem >= 0 && stem < m_impl->m_stems && std::isfinite(exponent))
        m_impl->m_stemSettings[static_cast<std::size_t>(stem)].maskExponent = exponent;
}

void SourceSeparator::SetMemoryPool(DSP::ProcessingMemoryPool* pool)
{
    m_impl->m_pool = pool != nullptr ? pool : &m_impl->m_defaultPool;
}

void SourceSeparator::WaitForPendingWindows()
{
    m_impl->WaitForPending();
}

std::int32_t SourceSeparator::StemCount() const { return m_impl->m_stems; }
std::int32_t SourceSeparator::ChannelCount() const { return m_impl->m_channels; }
std::int32_t SourceSeparator::HopSize() const { return m_impl->m_hop; }
std::int32_t SourceSeparator::FftSize() const { return m_impl->m_fftSize; }
std::uint64_t SourceSeparator::FailedWindows() const
{
    return m_impl->m_failedWindows.load(std::memory_order_relaxed);
}

} // namespace SourceSepTFLite
