/*
 * Streams audio through a spectral separation model one hop at a time. The separator turns its
 * options into model instances and hands its frame engine a model step; the engine cuts blocks
 * into hops, analyses them, keeps the recent spectra and calls that step once per hop with the
 * history and empty output slots. The step runs the instances, fills the bins above the model's
 * range and derives the residual, after which the engine resynthesises the outputs and sums them
 * into the block. Both share one memory pool, whose reservation must cover the scratch held at the
 * same time within a hop.
 */
#include "ml/SpectralSourceSeparator.h"

#include "XqBase/Util/ResourceManager.h"
#include "dsp/fft/IPP.h"
#include "dsp/meters/ChannelBufferLayout.h"
#include "ml/OnnxInference.h"
#include "ml/detail/PoolScratch.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace SourceSeparationTwo {
namespace {

// Integer division, held at 1 or more so that callers can divide by the result. 4096 / 1024 gives
// 4; a hop longer than the FFT, or a hop of zero or less, gives 1.
std::int32_t FramesPerFft(std::int32_t fftSize, std::int32_t hopSize)
{
    return hopSize > 0 ? std::max(fftSize / hopSize, 1) : 1;
}

using Scratch = MlDetail::PoolScratch;

// Mode 0 runs one instance per channel, so each channel keeps its own recurrent state; mode 1 runs
// one instance over all channels. Other modes get no instance, and RunModel then leaves the stems
// unwritten.
std::int32_t InstanceCount(std::int32_t channelMode, std::int32_t channels)
{
    return channelMode == 0 ? channels : channelMode == 1 ? 1 : 0;
}

} // namespace

// The vector's length follows the channel mode alone and the backend only decides whether its
// slots are filled. An unsupported backend therefore yields null slots of the right count, which
// still pass the constructor's size check.
std::vector<std::unique_ptr<SpectralSourceSeparatorInference>> MakeInferenceInstances(
    std::int32_t channels, const SpectralSourceSeparatorOptions& options, OnnxRuntime::Loader& loader)
{
    // The model may sit in this module's own archive.
    Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
    std::vector<std::unique_ptr<SpectralSourceSeparatorInference>> instances(
        static_cast<std::size_t>(InstanceCount(options.channelMode, channels)));
    if (options.backend == 1) {
        for (auto& instance : instances)
            instance = std::make_unique<OnnxInference>(options, 0, loader);
    }
    return instances;
}

const SpectralSourceSeparatorOptions& DefaultSeparatorOptions()
{
    // Built on first use, so that other libraries' start-up code may ask for it too.
    static const SpectralSourceSeparatorOptions options;
    return options;
}

namespace {
// Built while the library loads; only read afterwards.
[[maybe_unused]] const SpectralSourceSeparatorOptions& kLoadedDefaults = DefaultSeparatorOptions();
} // namespace

// Bin spacing is rate / FFT size, so scaling the FFT by host rate / model rate keeps the bins
// aligned up to rounding. For 4096 / 1024 at 44100 Hz and a 48000 Hz host, scaled is 4458, the hop
// 1114, the FFT 4456 and the spectrum 4458 floats.
HostFrameSizes ComputeHostFrameSizes(float hostRate, float modelRate, std::int32_t fftSize, std::int32_t hopSize)
{
    const std::int32_t perFft = FramesPerFft(fftSize, hopSize);
    const auto scaled = static_cast<std::int32_t>(
        std::lround(static_cast<double>(fftSize) * static_cast<double>(hostRate) / static_cast<double>(modelRate)));
    HostFrameSizes sizes;
    sizes.hostHop = scaled / perFft;
    // Dropping the remainder makes the FFT an exact multiple of the hop: 4458 - 2 = 4456 = 4 ×
    // 1114.
    sizes.hostFftSize = scaled - scaled % perFft;
    // An FFT of n points has n / 2 + 1 complex bins, hence n + 2 floats. The larger of the two
    // sizes counts, so a host rate below the model's still leaves room for the model's full
    // spectrum.
    sizes.spectrumLength = std::max(sizes.hostFftSize, 2 * (fftSize / 2)) + 2;
    return sizes;
}

// Adds up the overlap-add delay (FFT minus one hop), the one-hop delay of the framing and the
// numFrames - 1 hops by which the oldest history frame lags. With a host FFT of 4456, a hop of
// 1114 and 4 frames that is 3342 + 4456 = 7798 samples.
std::int32_t SeparatorLatency(float hostRate, float modelRate, std::int32_t fftSize, std::int32_t hopSize,
                              std::int32_t numFrames, std::int32_t /*numContextFrames*/)
{
    const HostFrameSizes sizes = ComputeHostFrameSizes(hostRate, modelRate, fftSize, hopSize);
    const std::int32_t overlap = FramesPerFft(fftSize, hopSize);
    const std::int32_t stftDelay = sizes.hostFftSize - sizes.hostFftSize / overlap;
    return stftDelay + numFrames * sizes.hostHop;
}

void SpectrumHistory::Setup(std::int32_t channels, std::int32_t slots, std::int32_t slotLength)
{
    // At least one slot, because Push and Read take the index modulo this count.
    m_slots = std::max(slots, 1);
    m_slotLength = std::max(slotLength, 0);
    m_rings.assign(static_cast<std::size_t>(std::max(channels, 0)),
                   std::vector<float>(static_cast<std::size_t>(m_slots) * static_cast<std::size_t>(m_slotLength), 0.0f));
    m_writeIndex = 0;
}

void SpectrumHistory::Clear()
{
    for (std::vector<float>& ring : m_rings)
        std::fill(ring.begin(), ring.end(), 0.0f);
    m_writeIndex = 0;
}

// Overwrites the oldest slot. Each spectra[c] must hold slotLength floats, for as many channels as
// Setup was given.
void SpectrumHistory::Push(const float* const* spectra)
{
    const auto length = static_cast<std::size_t>(m_slotLength);
    for (std::size_t c = 0; c < m_rings.size(); ++c)
        std::copy_n(spectra[c], length, m_rings[c].data() + static_cast<std::size_t>(m_writeIndex) * length);
    m_writeIndex = (m_writeIndex + 1) % m_slots;
}

void SpectrumHistory::Read(float* const* into) const
{
    const auto length = static_cast<std::size_t>(m_slotLength);
    for (std::size_t c = 0; c < m_rings.size(); ++c) {
        // After a push the write index points at the oldest slot, so reading starts there and
        // wraps: with 3 slots and index 1 the order is 1, 2, 0. Slots not filled since Clear are
        // zero and come out first.
        for (std::int32_t k = 0; k < m_slots; ++k) {
            const auto slot = static_cast<std::size_t>((m_writeIndex + k) % m_slots);
            std::copy_n(m_rings[c].data() + slot * length, length, into[c] + static_cast<std::size_t>(k) * length);
        }
    }
}

// The initialisers run before the argument checks in the body, so the buffer sizes are clamped
// here to keep bad counts from reaching the allocations. The pool is heap-owned only when the
// caller passes none, and only then is it reserved here; a caller's pool must be reserved by the
// caller.
SpectralFrameEngine::SpectralFrameEngine(float hostRate, std::int32_t channels, std::int32_t outputs,
                                         std::int32_t /*maxBlockSize*/, const SpectralSourceSeparatorOptions& options,
                                         std::int32_t normalisation, bool midSide, DSP::ProcessingMemoryPool* pool)
    : m_channels(channels), m_hostSampleRate(hostRate), m_outputs(outputs), m_modelSampleRate(options.sampleRate),
      m_fftSize(options.fftSize), m_hopSize(options.hopSize), m_normalisation(normalisation), m_midSide(midSide),
      m_sizes(ComputeHostFrameSizes(hostRate, options.sampleRate, options.fftSize, options.hopSize)),
      m_numContextFrames(options.numContextFrames), m_numFrames(options.numFrames),
      m_outputFrames(options.numFrames - options.numContextFrames),
      m_ownedPool(pool == nullptr ? std::make_unique<DSP::SimpleProcessingMemoryPool>() : nullptr),
      m_pool(pool != nullptr ? pool : m_ownedPool.get()),
      m_frames(static_cast<std::uint32_t>(std::max(channels, 1)),
               static_cast<std::uint32_t>(std::max(m_sizes.hostHop, 1))),
      m_work(static_cast<std::uint32_t>(std::max(channels, 0) * (std::max(outputs, 0) + 1)),
             static_cast<std::uint32_t>(std::max(m_sizes.hostHop, 0)))
{
    // One hop needs the channels themselves plus a set per output, and all of them must fit the
    // fixed pointer arrays that Process and Step keep on the stack.
    if (channels < 1 || static_cast<std::uint32_t>(channels * (outputs + 1)) > DSP::kMaxViewChannels || outputs < 0)
        throw std::invalid_argument("the separator takes 1 to 24 channels in all, stems and residual included");
    if (options.fftSize < 2 || options.hopSize < 1 || options.sampleRate <= 0.0f || !(hostRate > 0.0f) ||
        m_sizes.hostHop < 1)
        throw std::invalid_argument("the separator needs a positive rate, FFT size and hop");
    // Each hop makes the one spectrum that a model step separates.
    if (m_outputFrames != 1 || m_numFrames < 1)
        throw std::invalid_argument("the separator runs models that separate one frame per step");

    STFTOptions stft;
    stft.duration = 0.04f;
    stft.explicitSize = m_sizes.hostFftSize;
    stft.useExplicitSize = true;
    stft.overlapFactor = FramesPerFft(m_fftSize, m_hopSize);
    stft.windowKind = 1;
    stft.windowValue = 3.0f;
    stft.extraHop = 0;
    m_inputStft = std::make_unique<STFTFrontEnd>();
    m_inputStft->Create(channels, hostRate, stft);
    const DSP::STFTProcessor& processor = *m_inputStft->GetProcessor();
    const float* window = processor.GetAnalysisWindow();
    // The scale makes spectrum levels independent of the window's gain: an FFT size of 4096 with a
    // window sum of 2048 gives exactly 1. Step divides by it again after synthesis.
    const double windowSum = std::accumulate(window, window + processor.GetFFTSize(), 0.0);
    m_fftScale = static_cast<float>(m_fftSize / (2.0 * windowSum));
    for (std::int32_t o = 0; o < outputs; ++o) {
        m_outputStfts.push_back(std::make_unique<STFTFrontEnd>());
        m_outputStfts.back()->Create(channels, hostRate, stft);
    }
    m_history.Setup(channels, m_numFrames, m_sizes.spectrumLength);
    if (m_ownedPool)
        m_ownedPool->ReserveProcessingMemory(GetMemoryRequirement());
    Reset();
}

// Must follow the scratch that Step takes. Change the two together, or a pool reserved to this
// size may run short in the middle of a hop.
std::uint32_t SpectralFrameEngine::GetMemoryRequirement() const
{
    const auto c = static_cast<std::uint32_t>(m_channels);
    const auto frame = static_cast<std::uint32_t>(m_outputFrames * m_sizes.spectrumLength);
    const std::uint32_t outputs = DSP::ChannelBufferBytes(c * static_cast<std::uint32_t>(m_outputs), frame);
    const std::uint32_t analysis = DSP::ChannelBufferBytes(c, frame);
    const std::uint32_t history =
        DSP::ChannelBufferBytes(c, static_cast<std::uint32_t>(m_numFrames * m_sizes.spectrumLength));
    // Output spectra and history are held together while the model runs. The analysis scratch
    // lives in an earlier scope, so the larger of it and the history is enough.
    return outputs + std::max(analysis, history);
}

// Level factor for the model's input: model FFT over host FFT, such as 4096 / 4456 ≈ 0.919, and
// for normalisation 1 also 1 / sqrt(FFT size), which is 1 / 64 for 4096. Step undoes it on the
// outputs, so it alters what the model sees and not the final level.
float SpectralFrameEngine::InputScale() const
{
    const float size = static_cast<float>(m_fftSize) / static_cast<float>(m_sizes.hostFftSize);
    return m_normalisation == 1 ? size * (1.0f / std::sqrt(static_cast<float>(m_fftSize))) : size;
}

// Clears the framing, the history and the overlap-add tails of every STFT together; leaving one
// out would let audio from before the reset leak into the new stream.
void SpectralFrameEngine::Reset()
{
    m_frames.Reset();
    m_history.Clear();
    m_inputStft->GetProcessor()->Reset();
    for (const auto& stft : m_outputStfts)
        stft->GetProcessor()->Reset();
    for (float* channel : m_work.channelPointers)
        std::fill_n(channel, m_work.frameCount, 0.0f);
}

void SpectralFrameEngine::Process(const DSP::MultichannelBufferView<float>& block, const ModelStep& model,
                                  const SeparatorCallbacks& callbacks)
{
    // Too few channels or an empty block leaves the block unchanged and does not advance the
    // stream. Channels beyond the engine's count are left alone.
    if (block.ChannelCount() < static_cast<std::uint32_t>(m_channels) || block.frames == 0)
        return;
    const float* inputs[DSP::kMaxViewChannels];
    for (std::int32_t c = 0; c < m_channels; ++c)
        inputs[c] = block.ChannelPointers()[c];
    m_frames.Process(block.frames, inputs, block.ChannelPointers(),
                     [&](DSP::BlockProcessor::Block<const float> in, DSP::BlockProcessor::Block<float> out) {
                         Step(in, out, model, callbacks);
                     });
}

// Handles exactly one hop. The first C work channels hold the input and later the running sum of
// the outputs; output o uses the C channels from C × (o + 1).
void SpectralFrameEngine::Step(DSP::BlockProcessor::Block<const float> input, DSP::BlockProcessor::Block<float> output,
                               const ModelStep& model, const SeparatorCallbacks& callbacks)
{
    const auto c = static_cast<std::uint32_t>(m_channels);
    const auto hop = static_cast<int>(input.frames);
    const auto length = static_cast<std::uint32_t>(m_sizes.spectrumLength);
    float* const* frame = m_work.channelPointers.data();
    for (std::uint32_t i = 0; i < c; ++i)
        std::copy_n(input.channels[i], hop, frame[i]);
    // Mid/side needs exactly two channels; otherwise the flag is ignored. In place, mid = (L + R)
    // / 2 and side = mid - R: L = 1 and R = 0.5 give 0.75 and 0.25.
    const bool midSide = m_midSide && c == 2;
    if (midSide) {
        IPP::Add(hop, frame[1], frame[0]);
        IPP::MulC(hop, frame[0], 0.5f);
        IPP::MulC(hop, frame[1], -1.0f);
        IPP::Add(hop, frame[0], frame[1]);
    }
    const float s = InputScale();
    for (std::uint32_t i = 0; i < c; ++i) {
        if (s != 1.0f)
            IPP::MulC(hop, frame[i], s);
        IPP::MulC(hop, frame[i], m_fftScale);
    }
    {
        // The scope ends this scratch before the history is taken, which GetMemoryRequirement
        // relies on. The spectrum must be pushed before the history is read, so that the newest
        // slot is this hop.
        const Scratch spectra(*m_pool, c, length, true);
        if (spectra.Channels() == nullptr)
            return;
        m_inputStft->Analyse(DSP::MultichannelBufferView<const float>(c, input.frames, frame), spectra.Channels());
        m_history.Push(spectra.Channels());
    }
    const Scratch history(*m_pool, c, static_cast<std::uint32_t>(m_numFrames) * length, false);
    const Scratch spectra(*m_pool, c * static_cast<std::uint32_t>(m_outputs), length, true);
    if (history.Channels() == nullptr || spectra.Channels() == nullptr)
        return;
    m_history.Read(history.Channels());
    model(history.Channels(), spectra.Channels());

    // The input has been analysed by now, so its channels can be reused to collect the sum of the
    // outputs.
    for (std::uint32_t i = 0; i < c; ++i)
        std::fill_n(frame[i], hop, 0.0f);
    const float* outputSpectra[DSP::kMaxViewChannels];
    for (std::int32_t o = 0; o < m_outputs; ++o) {
        float* const* channels = frame + c * static_cast<std::uint32_t>(o + 1);
        for (std::uint32_t i = 0; i < c; ++i) {
            std::fill_n(channels[i], hop, 0.0f);
            // Spectra are grouped by channel, while synthesis wants one output across the
            // channels. With 2 channels and 3 outputs, output 1 comes from indices 1 and 4.
            outputSpectra[i] = spectra.Channels()[i * static_cast<std::uint32_t>(m_outputs) + static_cast<std::uint32_t>(o)];
        }
        const DSP::MultichannelBufferView<float> view(c, input.frames, channels);
        m_outputStfts[static_cast<std::size_t>(o)]->Synthesise(outputSpectra, view);
        for (std::uint32_t i = 0; i < c; ++i) {
            // Reverses the two input scales, so the output returns to the level of the incoming
            // audio.
            IPP::MulC(hop, channels[i], 1.0f / m_fftScale);
            if (s != 1.0f)
                IPP::MulC(hop, channels[i], 1.0f / s);
        }
        // Back to left and right before the callbacks see it: left = mid + side, right = left - 2
        // × side. For 0.75 and 0.25 that gives 1 and 0.5.
        if (midSide) {
            IPP::Add(hop, channels[1], channels[0]);
            IPP::MulC(hop, channels[1], -2.0f);
            IPP::Add(hop, channels[0], channels[1]);
        }
        // The view points into the work buffer, which the next hop overwrites, so a receiver must
        // copy what it wants to keep. It runs before the summing below, so samples it changes also
        // change the mix.
        if (o == 0 && callbacks.first)
            callbacks.first(view);
        else if (o == 1 && callbacks.second)
            callbacks.second(view);
        for (std::uint32_t i = 0; i < c; ++i)
            IPP::Add(hop, channels[i], frame[i]);
    }
    for (std::uint32_t i = 0; i < c; ++i)
        std::copy_n(frame[i], hop, output.channels[i]);
}

SpectralSourceSeparator::SpectralSourceSeparator(float hostRate, std::int32_t channels, const SeparatorConfig& config)
    : SpectralSourceSeparator(hostRate, channels, config, MakeInferenceInstances(channels, config.options))
{
}

// The engine receives the pool chosen here and so owns none, which leaves reserving to the body,
// where the extra bytes for CompleteHighBand are included. The pool members must stay declared
// ahead of the engine, because its initialiser uses them.
SpectralSourceSeparator::SpectralSourceSeparator(float hostRate, std::int32_t channels, const SeparatorConfig& config,
                                                 std::vector<std::unique_ptr<SpectralSourceSeparatorInference>> instances)
    : m_channels(channels), m_hostSampleRate(hostRate),
      m_ownedPool(config.memoryPool == nullptr ? std::make_unique<DSP::SimpleProcessingMemoryPool>() : nullptr),
      m_pool(config.memoryPool != nullptr ? config.memoryPool : m_ownedPool.get()),
      m_instanceCount(InstanceCount(config.options.channelMode, channels)),
      m_stems(static_cast<std::int32_t>(config.options.stemNames.size())),
      m_outputs(m_stems + (config.options.addResidual != 0 ? 1 : 0)), m_fftSize(config.options.fftSize),
      m_hopSize(config.options.hopSize), m_sampleRate(config.options.sampleRate),
      m_numFrames(config.options.numFrames), m_numContextFrames(config.options.numContextFrames),
      m_engine(hostRate, channels, m_outputs, config.maxBlockSize, config.options, 1, config.midSide, m_pool),
      m_frameCounters(static_cast<std::size_t>(m_instanceCount), 0), m_instances(std::move(instances)),
      m_channelMode(config.options.channelMode),
      m_highBand(static_cast<float>(m_engine.HostFftSize()) > static_cast<float>(m_fftSize)),
      m_stemPointers(static_cast<std::size_t>(channels) * static_cast<std::size_t>(m_stems), nullptr)
{
    if (m_instances.size() != static_cast<std::size_t>(m_instanceCount))
        throw std::invalid_argument("the channel mode asks for " + std::to_string(m_instanceCount) +
                                    " model instances, not " + std::to_string(m_instances.size()));
    // Built once and kept, so Process does not create a function object per call. It captures
    // this, which stays valid because the class cannot be copied.
    m_modelStep = [this](float* const* history, float* const* outputs) { RunModel(history, outputs); };
    if (m_ownedPool)
        m_ownedPool->ReserveProcessingMemory(GetMemoryRequirement());
    Reset();
}

SpectralSourceSeparator::~SpectralSourceSeparator() = default;

bool SpectralSourceSeparator::HasUsableInstances() const
{
    // all_of is true for an empty list, so having no instances needs its own test.
    return !m_instances.empty() &&
           std::all_of(m_instances.begin(), m_instances.end(), [](const auto& i) { return i && i->IsUsable(); });
}

std::int32_t SpectralSourceSeparator::GetLatency() const
{
    return SeparatorLatency(m_hostSampleRate, m_sampleRate, m_fftSize, m_hopSize, m_numFrames, m_numContextFrames);
}

// Adds the shares array that CompleteHighBand takes while the engine's scratch is still held. Its
// byte count must match the one used there; without stems that method returns before allocating.
std::uint32_t SpectralSourceSeparator::GetMemoryRequirement() const
{
    return m_engine.GetMemoryRequirement() + (m_stems > 0 ? 4 * static_cast<std::uint32_t>(m_stems) + 4 : 0);
}

// Zeroing the counters also restarts the warm-up in RunModel, so the model states are cleared
// again over the first hops.
void SpectralSourceSeparator::Reset()
{
    m_engine.Reset();
    std::fill(m_frameCounters.begin(), m_frameCounters.end(), 0);
    for (const auto& instance : m_instances) {
        if (!instance)
            continue;
        for (const std::span<float> state : instance->RecurrentStates())
            std::fill(state.begin(), state.end(), 0.0f);
    }
}

void SpectralSourceSeparator::Process(const DSP::MultichannelBufferView<float>& block,
                                      const SeparatorCallbacks& callbacks)
{
    // Without a model there are no stems to hand out.
    static const SeparatorCallbacks kNone;
    // One non-null instance is enough for the callbacks to be passed on, whether or not its model
    // is usable.
    const bool anyInstance =
        std::any_of(m_instances.begin(), m_instances.end(), [](const auto& i) { return i != nullptr; });
    m_engine.Process(block, m_modelStep, anyInstance ? callbacks : kNone);
}

// Fills every output spectrum of one hop: the stems from the model, then the bins above its range,
// then the residual. The history holds numFrames spectra per channel, and the outputs are laid out
// by channel with the residual after the stems.
void SpectralSourceSeparator::RunModel(float* const* history, float* const* outputs)
{
    const auto length = static_cast<std::uint64_t>(m_engine.SpectrumLength());
    const auto stems = static_cast<std::size_t>(m_stems);
    const auto outputCount = static_cast<std::size_t>(m_outputs);
    // With 4096 / 1024 this is 4: the states are cleared before each of runs 1 to 4, and run 5 is
    // the first to continue from the state its predecessor left.
    const std::uint64_t warmHops = static_cast<std::uint64_t>(FramesPerFft(m_fftSize, m_hopSize));
    const auto run = [&](std::size_t index, const InferenceInput& input, const InferenceOutput& output) {
        SpectralSourceSeparatorInference* instance = m_instances[index].get();
        if (instance == nullptr)
            return;
        // The first hops see zero history, so the model starts from its initial state.
        if (++m_frameCounters[index] <= warmHops) {
            for (const std::span<float> state : instance->RecurrentStates())
                std::fill(state.begin(), state.end(), 0.0f);
        }
        instance->Process(input, output);
    };
    const auto channels = static_cast<std::size_t>(m_channels);
    if (m_channelMode == 1 && m_instanceCount == 1) {
        // The model wants the stems packed without the residual slots. With 2 channels, 2 stems
        // and a residual, the packed list points at outputs 0, 1, 3 and 4.
        for (std::size_t c = 0; c < channels; ++c)
            for (std::size_t j = 0; j < stems; ++j)
                m_stemPointers[c * stems + j] = outputs[c * outputCount + j];
        run(0, {static_cast<std::uint64_t>(m_numFrames) * length, history, channels},
            {length, m_stemPointers.data(), channels * stems});
    } else if (m_channelMode == 0 && m_instanceCount == m_channels) {
        for (std::size_t c = 0; c < channels; ++c) {
            // Zeroed first, so a channel whose instance is null ends up with silent stems and a
            // residual equal to the mixture.
            for (std::size_t j = 0; j < stems; ++j)
                std::fill_n(outputs[c * outputCount + j], length, 0.0f);
            run(c, {static_cast<std::uint64_t>(m_numFrames) * length, history + c, 1},
                {length, outputs + c * outputCount, stems});
        }
    }
    // The high band has to be filled before the residual is taken. The residual then subtracts the
    // finished stems, and all outputs add up to the mixture in every bin.
    for (std::size_t c = 0; c < channels; ++c) {
        float* const* channelOutputs = outputs + c * outputCount;
        const float* mixture = history[c]; // the oldest frame, which the outputs describe
        if (m_highBand)
            CompleteHighBand(mixture, channelOutputs);
        if (outputCount > stems) {
            float* residual = channelOutputs[stems];
            std::copy_n(mixture, length, residual);
            for (std::size_t j = 0; j < stems; ++j)
                IPP::Sub(static_cast<int>(length), channelOutputs[j], residual);
        }
    }
}

// Splits the mixture's bins from the model's top bin upwards among the stems, in proportion to
// each stem's energy in the top quarter of the model's range. The stems keep the mixture's phase
// there.
void SpectralSourceSeparator::CompleteHighBand(const float* mixture, float* const* stems)
{
    // Spectra are interleaved real and imaginary floats, so bin k starts at 2k. For an FFT of 4096
    // and 4458 floats per spectrum, top is 2048, width 512 and bins 2229: bins 1536 to 2047 are
    // measured and 2048 to 2228 filled.
    const std::int32_t top = m_fftSize / 2;
    const auto width = static_cast<std::int32_t>(std::lround(static_cast<double>(top) * 0.25));
    const std::int32_t bins = m_engine.SpectrumLength() / 2;
    if (width == 0 || top >= bins || m_stems == 0)
        return;
    const std::uint32_t bytes = 4 * static_cast<std::uint32_t>(m_stems) + 4;
    auto* shares = static_cast<float*>(m_pool->AllocateProcessingMemory(bytes));
    if (shares == nullptr)
        return;
    // A non-finite norm counts as zero; otherwise one bad stem would spoil the total and with it
    // the share of every stem.
    const auto norm = [&](const float* x) {
        const float n = IPP::NormL2(static_cast<std::uint32_t>(2 * width), x + 2 * (top - width));
        return std::isfinite(n) ? n : 0.0f;
    };
    const float mix = norm(mixture);
    float total = 0.0f;
    for (std::int32_t j = 0; j < m_stems; ++j) {
        shares[j] = norm(stems[j]) / (mix + 1e-6f);
        total += shares[j];
    }
    for (std::int32_t j = 0; j < m_stems; ++j) {
        // Dividing by the total makes the shares add up to about 1: stem norms of 3 and 1 give
        // 0.75 and 0.25. If all stems are silent, the small constant prevents 0 / 0 and the shares
        // are 0, so a residual, where there is one, takes the whole band.
        const float share = shares[j] / (total + 1e-12f);
        IPP::MulC(static_cast<std::uint32_t>(2 * (bins - top)), mixture + 2 * top, share, stems[j] + 2 * top);
    }
    // The release passes the same byte count as the allocation, so keep the two in step.
    m_pool->ReleaseProcessingMemory(shares, bytes);
}

} // namespace SourceSeparationTwo
