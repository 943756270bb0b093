/*
 * Runs audio through a neural classifier and can turn the resulting scores into one genre. Both
 * scoring paths go through RunFrontEnd, which builds a front end for that call, feeds it a mono
 * window of fixed length and reads the scores once the stream is finished. ScoreClasses hands
 * those scores back as they are, while IdentifyGenre supplies the genre settings and reduces the
 * scores with ChooseGenreClass. That last step needs no audio, so it can also be used on scores
 * obtained elsewhere.
 */
#include "targets/ClassifierScoring.h"

#include "ml/BandConvNeuralNet.h"
#include "ml/GenreClassifierNeuralNet.h"

#include <cmath>

namespace Referencing {

namespace {

constexpr float kInstrumentSeconds = 4.0f;
constexpr float kGenreSeconds = 5.0f;

using Scored = XqCore::expected<NeuralNet::ClassifierFrontEnd::Scores, NeuralNet::ClassifierError>;

// Streams the first `seconds` of the reader's audio (cyclically), mixed to mono, through a fresh
// front end and answers its scores.
Scored RunFrontEnd(const Util::NumpyArchive* archive, const NeuralNet::ClassifierFrontEndConfig& config,
                   const Tavi::AudioCacheReader& reader, float seconds,
                   const std::function<Tavi::CancelTaskStatus()>& cancelStatus)
{
    const Tavi::AudioCache& cache = reader.GetCache();
    const float rate = cache.GetSamplingRate();
    auto made = NeuralNet::ClassifierFrontEnd::Create(rate, archive, config);
    if (!made)
        return std::move(made).error();
    const std::unique_ptr<NeuralNet::ClassifierFrontEnd> frontEnd = std::move(made).value();
    frontEnd->Prepare();
    frontEnd->Reset();

    // The cast drops any fraction of a frame: 44100 Hz over 4 s gives 176400 frames.
    const auto frames = static_cast<std::int64_t>(rate * seconds);
    const std::uint32_t channels = DSP::GetNumChannels(cache.GetChannelConfig());
    const float scale = 1.0f / static_cast<float>(channels);
    // A second reader over the same cache sets the window length, so the length of the caller's
    // own reader plays no part.
    const Tavi::AudioCacheReader window(reader.GetCachePointer(), frames);
    window.ForEachBlock(channels, cancelStatus, [&](const DSP::MultichannelBufferView<float>& block) {
        // The mix overwrites channel 0 of the block. Each sample is read into the sum before its
        // slot is written, and a mono block passes through unscaled. For stereo the scale is 0.5,
        // so 0.5 and 0.1 become 0.3.
        float* mono = block.pointers[0];
        if (channels > 1) {
            for (std::uint32_t i = 0; i < block.frames; ++i) {
                float sum = mono[i];
                for (std::uint32_t c = 1; c < channels; ++c)
                    sum += block.pointers[c][i];
                mono[i] = sum * scale;
            }
        }
        frontEnd->Process(block.frames, mono);
    });
    // Finish has to follow the last block and precede GetResult, also when cancelling ended the
    // loop early.
    frontEnd->Finish();
    return frontEnd->GetResult();
}

// Ten classes, unweighted means, the resampler's middle quality.
NeuralNet::ClassifierFrontEndConfig ClassifierConfig(const char* const* names, NeuralNet::ClassifierType type,
                                                     bool whileStreaming)
{
    NeuralNet::ClassifierFrontEndConfig config;
    config.classNames = names;
    config.numClasses = 10;
    config.classifierType = type;
    config.evaluateWhileStreaming = whileStreaming;
    config.weightByLevel = false;
    config.resamplerQuality = 0.5f;
    return config;
}

} // namespace

NeuralNet::ClassifierFrontEndConfig InstrumentClassifierConfig()
{
    return ClassifierConfig(InstrumentClassifier::kClassNames, NeuralNet::ClassifierType::Instrument, true);
}

NeuralNet::ClassifierFrontEndConfig GenreClassifierConfig()
{
    return ClassifierConfig(GenreClassifier::kClassNames, NeuralNet::ClassifierType::Genre, false);
}

Scored ScoreClasses(const Util::NumpyArchive* archive, const NeuralNet::ClassifierFrontEndConfig& config,
                    const Tavi::AudioCacheReader& reader, const std::function<Tavi::CancelTaskStatus()>& cancelStatus)
{
    return RunFrontEnd(archive, config, reader, kInstrumentSeconds, cancelStatus);
}

std::optional<GenreClass> ChooseGenreClass(std::span<const float> scores)
{
    // This check must come before scores[0] is read.
    if (scores.empty())
        return std::nullopt;
    std::size_t index = 0;
    float best = scores[0];
    for (std::size_t i = 0; i < scores.size(); ++i) {
        // The strict comparison lets the first of equal scores win: 0.2, 0.4, 0.4 picks index 1. A
        // NaN in a later place never wins, but one in the first place stays as best and is
        // rejected below.
        if (scores[i] > best) {
            best = scores[i];
            index = i;
        }
    }
    if (best == 0.0f || !std::isfinite(best))
        return std::nullopt;
    // The position in the scores is the enum value, so GenreClass must keep the order of the genre
    // network's labels.
    return static_cast<GenreClass>(index);
}

std::optional<GenreClass> IdentifyGenre(const Tavi::AudioCacheReader& reader,
                                        const Util::NumpyArchive* archive,
                                        const std::function<Tavi::CancelTaskStatus()>& cancelStatus)
{
    const Scored scores = RunFrontEnd(archive, GenreClassifierConfig(), reader, kGenreSeconds, cancelStatus);
    if (!scores)
        return std::nullopt;
    return ChooseGenreClass(std::span<const float>(scores.value().data(), scores.value().size()));
}

} // namespace Referencing
