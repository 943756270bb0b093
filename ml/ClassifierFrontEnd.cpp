/*
 * Turns a mono stream into class scores. Samples queue up until the resampler can make a full hop
 * at 32 kHz, each hop becomes one row of mel bands in dB, and each full group of rows goes through
 * the network, whose outputs are summed per class. Process and Finish both drive this through
 * Pump, and the results are worked out from the sums on request. Call Finish once at the end of a
 * stream, and Reset before the next one.
 */
#include "ml/ClassifierFrontEnd.h"

#include "ml/BandConvNeuralNet.h"
#include "ml/GenreClassifierNeuralNet.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

namespace NeuralNet {

namespace {

constexpr uint32_t kAnalysisRate = 32000;
// The upper limit is half the analysis rate, the highest frequency that 32 kHz audio can hold.
constexpr BandLimits kBandLimits{20.0f, 16000.0f};
// Reserve beyond the resampler's largest input per call, and nine hops of resampled audio.
constexpr std::size_t kInputReserve = 8192;
constexpr std::size_t kResampledReserve = 9 * 1024;
// exp(v * this) is 10^(v / 20), a dB value's linear amplitude.
constexpr float kDecibelToAmplitude = 0.115129255f;

// An enum class can carry any int32_t through a cast, so the range is checked; a new type must
// widen it.
bool IsKnownType(ClassifierType type)
{
    const auto v = static_cast<int32_t>(type);
    return v >= 0 && v <= 3;
}

// Converts the concrete network to its base pointer and turns a load error into code 1, keeping
// the message.
template <class Net>
XqCore::expected<std::shared_ptr<ClassifierNeuralNet>, ClassifierError>
Loaded(const Util::NumpyArchive& archive, int32_t numClasses)
{
    auto net = CreateNetwork<Net>(archive, numClasses);
    if (!net) {
        return ClassifierError(1, net.error().GetFormattedMessage());
    }
    return std::shared_ptr<ClassifierNeuralNet>(std::move(net).value());
}

} // namespace

uint32_t ClassifierSampleRate(ClassifierType)
{
    return kAnalysisRate;
}

// These lengths must equal GetNumFrames of the networks, or CreateWithNetwork refuses them. They
// also decide how much of a full buffer of 150 rows is used: four groups of 31 leave 26 rows over,
// eight of 17 leave 14, and one of 150 leaves none.
uint32_t ClassifierFramesPerGroup(ClassifierType type)
{
    switch (type) {
    case ClassifierType::Instrument:
    case ClassifierType::Vocal:
        return 31;
    case ClassifierType::Genre:
        return 150;
    case ClassifierType::Drum:
        return 17;
    }
    return 0;
}

XqCore::expected<std::shared_ptr<ClassifierNeuralNet>, ClassifierError>
MakeClassifierNetwork(ClassifierType type, const Util::NumpyArchive& archive, int32_t numClasses)
{
    try {
        switch (type) {
        case ClassifierType::Instrument:
            return Loaded<InstrumentClassifier::InstrumentClassifierNeuralNet>(archive, numClasses);
        case ClassifierType::Genre:
            return Loaded<GenreClassifier::GenreClassifierNeuralNet>(archive, numClasses);
        case ClassifierType::Vocal:
            return Loaded<VocalClassifier::VocalClassifierNeuralNet>(archive, numClasses);
        case ClassifierType::Drum:
            return Loaded<DrumClassifier::DrumClassifierNeuralNet>(archive, numClasses);
        }
    } catch (const std::bad_alloc&) {
        // Only a failed allocation becomes an error value here; other exceptions pass through to
        // the caller.
        return ClassifierError(0, "Not enough memory for the classifier network.");
    }
    return ClassifierError(0, "Unsupported classifier type.");
}

ClassifierFrontEnd::Created ClassifierFrontEnd::Create(float sampleRate, const Util::NumpyArchive* archive,
                                                       const ClassifierFrontEndConfig& config)
{
    if (!IsKnownType(config.classifierType)) {
        return ClassifierError(0, "Unsupported classifier type.");
    }
    // The limit also makes the count fit the int32_t it is narrowed to below.
    if (config.numClasses < 1 || config.numClasses > kMaxClasses) {
        return ClassifierError(0, "A classifier has 1 to 20 classes.");
    }
    if (archive == nullptr) {
        return ClassifierError(1, "No weight archive.");
    }
    auto network =
        MakeClassifierNetwork(config.classifierType, *archive, static_cast<int32_t>(config.numClasses));
    if (!network) {
        return network.error();
    }
    return CreateWithNetwork(sampleRate, std::move(network).value(), config);
}

ClassifierFrontEnd::Created
ClassifierFrontEnd::CreateWithNetwork(float sampleRate, std::shared_ptr<ClassifierNeuralNet> network,
                                      const ClassifierFrontEndConfig& config)
{
    if (!IsKnownType(config.classifierType)) {
        return ClassifierError(0, "Unsupported classifier type.");
    }
    if (config.numClasses < 1 || config.numClasses > kMaxClasses) {
        return ClassifierError(0, "A classifier has 1 to 20 classes.");
    }
    // Evaluation hands Predict exactly one group of row pointers and room for numClasses outputs,
    // so both sizes must agree with the network.
    if (!network || static_cast<uint64_t>(network->GetNumOutputs()) != config.numClasses ||
        static_cast<uint32_t>(network->GetNumFrames()) != ClassifierFramesPerGroup(config.classifierType)) {
        return ClassifierError(0, "The network does not match the classifier configuration.");
    }
    // Below 1 Hz or beyond 32 bits the rate has no integer form.
    if (!(sampleRate >= 1.0f && sampleRate < 4294967296.0f)) {
        // The test is written as a negated range so that NaN, which fails every comparison, ends
        // up here too.
        return ClassifierError(
            0, XqCore::Private::String(fmt::format("Unsupported sample rate {}.", sampleRate)));
    }
    try {
        // The fraction of the rate is cut off: 44100.5 is resampled as 44100. The constructor is
        // private, hence new instead of make_unique.
        return std::unique_ptr<ClassifierFrontEnd>(
            new ClassifierFrontEnd(static_cast<uint32_t>(sampleRate), std::move(network), config));
    } catch (const std::bad_alloc&) {
        return ClassifierError(0, "Not enough memory for the classifier front end.");
    } catch (const std::exception&) {
        return ClassifierError(
            0, XqCore::Private::String(fmt::format("The sample rate {} cannot be converted.", sampleRate)));
    }
}

// Members are initialised in the order the class declares them, and several depend on that: the
// latency is read from the finished engine, the hop copies the group length, and the sums are
// sized by the class count. A hop equal to the group length is what keeps groups from overlapping.
// The class names are kept as a pointer, so the caller's array must outlive this object.
ClassifierFrontEnd::ClassifierFrontEnd(uint32_t inputRate, std::shared_ptr<ClassifierNeuralNet> network,
                                       const ClassifierFrontEndConfig& config)
    : m_engine(inputRate, kAnalysisRate, 1, kHop, XqResampler::FixedOutput,
               XqResampler::ComputeFilterParams(config.resamplerQuality)),
      m_latencyToDrop(m_engine.GetLatency()),
      m_mel(std::make_unique<MelFeatureExtractor>(static_cast<float>(kAnalysisRate), kBandLimits)),
      m_framesPerGroup(ClassifierFramesPerGroup(config.classifierType)), m_hopFrames(m_framesPerGroup),
      m_classNames(config.classNames), m_numClasses(config.numClasses), m_network(std::move(network)),
      m_sums(m_numClasses, 0.0), m_maxima(m_numClasses, 0.0f),
      m_evaluateWhileStreaming(config.evaluateWhileStreaming), m_weightByLevel(config.weightByLevel)
{
    // EvaluateBufferedFrames converts the rows back from dB to get their level, so this setting
    // and that conversion belong together.
    m_mel->SetOutputInDecibels();
}

ClassifierFrontEnd::~ClassifierFrontEnd() = default;

void ClassifierFrontEnd::Prepare()
{
    m_input.reserve(m_engine.GetMaxFrameCount() + kInputReserve);
    m_resampled.reserve(kResampledReserve);
}

// The rows themselves are not cleared: with the count at zero, none is read before it is written
// again.
void ClassifierFrontEnd::Reset()
{
    m_engine.Reset();
    m_input.clear();
    m_resampled.clear();
    // The restarted resampler delays its output again, so the whole latency has to be dropped
    // again.
    m_latencyToDrop = m_engine.GetLatency();
    m_mel->Reset();
    std::fill(m_sums.begin(), m_sums.end(), 0.0);
    std::fill(m_maxima.begin(), m_maxima.end(), 0.0f);
    m_evaluations = 0;
    m_framesInBuffer = 0;
    m_weightSum = 0.0;
}

void ClassifierFrontEnd::Process(uint32_t count, const float* samples)
{
    // With a count of zero the pointer is not touched, so it may be null.
    if (count > 0) {
        m_input.insert(m_input.end(), samples, samples + count);
    }
    Pump(m_evaluateWhileStreaming);
}

void ClassifierFrontEnd::Finish()
{
    // Evaluating first frees rows for the frames the flush still brings. While streaming, no full
    // group is ever left waiting, so there is nothing to do.
    if (!m_evaluateWhileStreaming) {
        m_evaluations += EvaluateBufferedFrames();
    }
    // Silence pushes out audio the resampler still holds back. Rows that do not complete a group
    // after this are never scored.
    m_input.insert(m_input.end(), m_engine.GetLatency(), 0.0f);
    Pump(true);
}

void ClassifierFrontEnd::Pump(bool evaluate)
{
    // Both queues are consumed from the front; what is left moves down once per pump.
    std::size_t consumed = 0;
    for (;;) {
        // Asked anew for each block, since the output size is fixed and the input need can vary:
        // 1024 samples at 32 kHz take 1411.2 on average at 44.1 kHz.
        const uint32_t need = m_engine.GetBlockFrameCount(0);
        if (m_input.size() - consumed < need) {
            break;
        }
        const std::size_t at = m_resampled.size();
        m_resampled.resize(at + kHop);
        // Both pointers are taken after the resize, which may move the output queue.
        const float* in = m_input.data() + consumed;
        float* out = m_resampled.data() + at;
        m_engine.Process(&in, &out);
        consumed += need;
    }
    m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(consumed));

    // The drop can span several pumps: with a latency of 1500 and 1024 samples queued, all 1024 go
    // now and 476 remain for the next call. Less than a hop left at the end stays queued.
    std::size_t read = std::min<std::size_t>(m_latencyToDrop, m_resampled.size());
    m_latencyToDrop -= static_cast<uint32_t>(read);
    for (; m_resampled.size() - read >= kHop; read += kHop) {
        // Hops beyond a full buffer are not analysed (they do not pass through the extractor).
        if (m_framesInBuffer < kMaxFrames) {
            m_mel->ComputeFrame(m_resampled.data() + read, Row(m_framesInBuffer));
            ++m_framesInBuffer;
        }
        // Evaluating after every row keeps the buffer below one group, so a streaming caller never
        // reaches the limit of 150 rows.
        if (evaluate) {
            m_evaluations += EvaluateBufferedFrames();
        }
    }
    m_resampled.erase(m_resampled.begin(), m_resampled.begin() + static_cast<std::ptrdiff_t>(read));
}

// Scores full groups from the front of the buffer until fewer rows than a group remain, and
// returns how many it scored; the callers add that to m_evaluations.
uint64_t ClassifierFrontEnd::EvaluateBufferedFrames()
{
    uint64_t evaluated = 0;
    std::array<const float*, kMaxFrames> rows{};
    std::array<float, kMaxClasses> outputs{};
    while (m_framesInBuffer >= m_framesPerGroup) {
        double level = 0.0;
        for (uint32_t t = 0; t < m_framesPerGroup; ++t) {
            const float* row = Row(t);
            rows[t] = row;
            for (int b = 0; b < kBands; ++b) {
                // Below -400 dB an amplitude counts as nothing.
                level += row[b] < -400.0f ? 0.0 : static_cast<double>(std::exp(row[b] * kDecibelToAmplitude));
            }
        }
        // The mean amplitude over all bands and frames of the group: -20 dB throughout weighs 0.1,
        // -40 dB throughout 0.01.
        const double weight = level / (static_cast<double>(m_framesPerGroup) * kBands);

        // Must come before the rows move, as the pointers refer to the buffer itself.
        m_network->Predict(rows.data(), std::span<float>(outputs.data(), m_numClasses));

        // The ranges can overlap, which memmove allows: from 150 rows, 119 move down by 31.
        std::memmove(Row(0), Row(m_hopFrames), sizeof(float) * kBands * (m_framesInBuffer - m_hopFrames));
        m_framesInBuffer -= m_hopFrames;
        m_weightSum += weight;
        for (std::size_t i = 0; i < m_numClasses; ++i) {
            m_sums[i] += m_weightByLevel ? static_cast<double>(outputs[i]) * weight : outputs[i];
            // The maximum takes the raw output, without the level weight.
            m_maxima[i] = std::max(m_maxima[i], outputs[i]);
        }
        ++evaluated;
    }
    return evaluated;
}

ClassifierFrontEnd::Scores ClassifierFrontEnd::GetResult() const
{
    Scores result(m_sums.size(), 0.0f);
    if (m_evaluations == 0) {
        return result;
    }
    for (std::size_t i = 0; i < m_sums.size(); ++i) {
        const float sum = static_cast<float>(m_sums[i]);
        result[i] =
            m_weightByLevel ? static_cast<float>(sum / m_weightSum) : sum / static_cast<float>(m_evaluations);
    }
    return result;
}

std::optional<std::size_t> ClassifierFrontEnd::GetTopClass() const
{
    const Scores scores = GetResult();
    std::size_t best = 0;
    float top = scores.empty() ? 0.0f : scores.front();
    for (std::size_t i = 1; i < scores.size(); ++i) {
        // The strict comparison lets the lower index win a tie.
        if (scores[i] > top) {
            best = i;
            top = scores[i];
        }
    }
    // This also covers a stream without any evaluation, whose scores are all zero.
    if (top == 0.0f) {
        return std::nullopt;
    }
    return best;
}

// Shows a class that was strong in a single group even when the average hides it.
float ClassifierFrontEnd::GetClassMaximum(std::size_t index) const
{
    return index < m_maxima.size() ? m_maxima[index] : 0.0f;
}

} // namespace NeuralNet
