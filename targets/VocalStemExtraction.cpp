/*
 * Runs a piece of audio through a source separator in small blocks and collects the vocals in a
 * new cache. The separator returns its output late, so extra silence is fed at the end and the
 * first latency frames of output are thrown away, which keeps the stem in step with the source.
 * Gains and options are set before the first block, and the latency is asked for with those same
 * options.
 */
#include "targets/VocalStemExtraction.h"

#include "XqBase/Util/ResourceManager.h"
#include "ml/SourceSeparator.h"
#include "platform/sysinfo/SystemInfo.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace Referencing {
namespace {

constexpr std::int64_t kBlockFrames = 1024;

SourceSepTFLite::SourceSeparator::ModelOptions FourStemModel(std::span<const std::byte> model)
{
    SourceSepTFLite::SourceSeparator::ModelOptions options;
    options.modelData = model.data();
    options.modelSize = model.size();
    options.modelSampleRate = 44100.0f;
    options.fftSize = 4096;
    options.hopSize = 1024;
    // The vocals stand first, and the gains below address them as stem 0; reordering the names
    // would pick another stem.
    options.outputTensorNames = {"vocals_spectrogram/mul", "drums_spectrogram/mul", "bass_spectrogram/mul",
                                 "other_spectrogram/mul"};
    return options;
}

} // namespace

std::shared_ptr<Tavi::AudioCache> ExtractVocalStem(const Tavi::AudioCacheReader& reader,
                                                   const std::function<Tavi::CancelTaskStatus()>& cancelStatus)
{
    const DSP::ChannelConfig layout = reader.GetChannelConfig();
    const std::int64_t frames = std::max<std::int64_t>(reader.GetLength(), 0);
    const float rate = reader.GetSamplingRate();
    const auto channels = static_cast<std::int32_t>(DSP::GetNumChannels(layout));
    // Kept in a temporary file, as the audio it comes from, where the disk has room; else in memory.
    int fileError = 0;
    std::shared_ptr<Tavi::AudioCache> result =
        Tavi::AudioCache::InTemporaryFile(rate, layout, frames, fileError);
    if (!result)
        result = std::make_shared<Tavi::AudioCache>(rate, layout, frames);

    // The registry's spans stay valid for the life of the process.
    Util::ResourceManager& resources = Util::ResourceManager::Instance();
    if (!resources.IsLoaded())
        resources.LoadModuleResources("XqResEmbed");
    const std::span<const std::byte> model = resources.Find(Util::String(std::string(kFourStemModelName)));
    // The processors this process may use, one left for the caller's thread.
    const auto processors = static_cast<std::int32_t>(XqPlatform::SysInfo::AffinityProcessorCount());
    // With 8 processors the separator gets 7; the lower limit of 1 covers a process bound to a
    // single one.
    SourceSepTFLite::SourceSeparator separator(rate, channels, FourStemModel(model), std::max(processors - 1, 1));
    separator.SetStemGain(0, 1.0f);
    separator.SetStemMaskExponent(0, 1.128f);
    for (std::int32_t stem = 1; stem < 4; ++stem)
        separator.SetStemGain(stem, 0.0f);
    SourceSepTFLite::SourceSeparator::ProcessingOptions options;
    options.crossfadeWindows = false;
    options.reconstructPhase = false;
    options.modelInstances = 1;
    options.maxInstanceStagger = 0;
    options.varyInstancePitch = true;
    separator.SetProcessingOptions(options);
    const std::int64_t latency = separator.GetLatencyFrames(options);

    // The audio, then zeros until the separator has given back its last frame.
    const Tavi::AudioCacheReader padded(reader.GetCachePointer(), frames + latency);
    // Counts output frames on the stem's own time line. With a latency of 2500 the blocks of 1024
    // bring it to -1476, -452 and 572: the first two are dropped, the third skips 452 frames and
    // appends 572 at position 0, and the next one goes in whole at 572.
    std::int64_t produced = -latency;
    padded.ForEachBlock(
        static_cast<std::uint32_t>(channels), cancelStatus,
        [&](const DSP::MultichannelBufferView<float>& block) {
            const std::int64_t n = block.frames;
            separator.ProcessInPlace(block);
            produced += n;
            if (produced <= 0)
                return;
            const std::int64_t skip = produced < n ? n - produced : 0;
            result->Append(DSP::MultichannelBufferView<const float>(block.Offset(static_cast<std::uint32_t>(skip))),
                           produced - (n - skip));
        },
        Tavi::AudioCacheReader::Wrap::Bounded, kBlockFrames);
    separator.WaitForPendingWindows();
    // The write error is read once, after the last block, and thrown instead of returning the
    // cache; a cancelled run passes the same check.
    if (const int error = result->GetWriteError())
        throw std::system_error(error, std::generic_category(), "the vocal stem could not be written");
    return result;
}

// Taking the shared pointer by value keeps the reader alive for the whole call.
std::shared_ptr<Tavi::AudioCache> ExtractVocalStem(std::shared_ptr<Tavi::AudioCacheReader> reader,
                                                   std::function<Tavi::CancelTaskStatus()> cancelStatus)
{
    if (!reader)
        throw std::invalid_argument("vocal stem extraction needs audio");
    return ExtractVocalStem(*reader, cancelStatus);
}

} // namespace Referencing
