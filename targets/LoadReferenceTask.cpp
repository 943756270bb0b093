/*
 * Streams one audio file, block by block, into statistics that several files share. A block is
 * de-interleaved, converted to the common rate where the file's own differs, and mixed to mono;
 * the meter accumulator then gets the channels and the averager the mix. The success flag starts
 * out true and is only ever lowered, so a run that reaches the end has nothing to set. Blocks
 * already fed stay in the statistics when a later one fails or the task is cancelled.
 */
#include "targets/LoadReferenceTask.h"

#include "audio/decode/DecoderFactory.h"
#include "dsp/filters/StreamingRateConverter.h"

#include <algorithm>
#include <vector>

namespace DSP::Plumbline {

LoadReferenceTask::LoadReferenceTask(FilePath path, TargetCurveAverager* averager,
                                     ExtraMetersSlot* accumulator, bool restartAverager,
                                     std::shared_ptr<void> keepAlive)
    : Tasks::TaskImpl(1.0f, XqCore::Private::String("Load Reference Task")), m_path(std::move(path)),
      m_averager(averager), m_accumulator(accumulator), m_restartAverager(restartAverager),
      m_keepAlive(std::move(keepAlive))
{
}

LoadReferenceTask::~LoadReferenceTask() = default;

std::optional<std::uint32_t> LoadReferenceTask::GetTotalLength() const
{
    if (!m_hasLength.load()) {
        return std::nullopt;
    }
    return m_totalLength.load();
}

void LoadReferenceTask::execute()
{
    try {
        Load();
    } catch (...) {
        // A decoder or an allocation that throws fails this file, not the folder.
        m_loaded.store(false);
    }
}

void LoadReferenceTask::Load()
{
    // A path that names nothing loads nothing.
    if (m_path.IsEmpty() || !m_averager || !m_accumulator) {
        m_loaded.store(false);
        return;
    }
    auto opened = Audio::Decode::OpenDecoderWithFallback(m_path);
    if (!opened) {
        m_loaded.store(false);
        return;
    }
    Audio::Decode::Stream& decoder = *opened.value().stream;
    const std::uint32_t channels = opened.value().format.channels;
    const std::uint32_t rate = opened.value().format.sampleRate;
    // Checked before the length is published and the slot is touched, so a rejected file neither
    // reports a length nor fixes the folder's channel count.
    if (channels < 1 || channels > 2 || rate == 0) {
        m_loaded.store(false);
        return;
    }

    const std::uint32_t length = decoder.GetLength();
    // Stored before the flag, so that a reader on another thread who sees the flag also sees the
    // length.
    m_totalLength.store(length);
    m_hasLength.store(true);

    const bool convert = static_cast<float>(rate) != kSampleRate;
    // One converter per channel, kept for the whole file, because a streaming converter carries
    // state from block to block.
    std::vector<std::unique_ptr<StreamingRateConverter>> resamplers;
    if (convert) {
        for (std::uint32_t c = 0; c < channels; ++c) {
            resamplers.push_back(
                std::make_unique<StreamingRateConverter>(static_cast<float>(rate), kSampleRate));
        }
    }
    ExtraMetersSlot& slot = *m_accumulator;
    if (!slot.accumulator) {
        slot.accumulator = std::make_unique<Referencing::VLTExtraMetersAccumulator>(kSampleRate, channels);
        slot.channels = channels;
    }
    if (m_restartAverager) {
        m_averager->Restart();
    }

    std::vector<float> interleaved(static_cast<std::size_t>(channels) * kBlockFrames, 0.0f);
    MultichannelBuffer input(channels, kBlockFrames);
    std::vector<float> mono(kBlockFrames);
    std::vector<const float*> output(channels);
    std::vector<const float*> meterChannels(slot.channels);
    std::vector<const float*> meterPart(slot.channels);
    // Averages the channels rather than adding them: stereo samples 0.8 and 0.4 give 1.2 * 0.5 =
    // 0.6.
    const float scale = 1.0f / static_cast<float>(channels);
    std::uint64_t framesRead = 0;

    while (decoder.GetFramesRemaining() > 0) {
        if (IsCancelled()) {
            m_loaded.store(false);
            break;
        }
        const std::uint32_t wanted = std::min(kBlockFrames, decoder.GetFramesRemaining());
        std::uint32_t n = 0;
        if (!decoder.ReadFloatInterleaved(wanted, interleaved.data(), n)) {
            m_loaded.store(false);
            break;
        }
        // A larger count would run past the buffers, which hold kBlockFrames frames per channel.
        n = std::min(n, wanted);
        if (n == 0) {
            break;
        }
        for (std::uint32_t c = 0; c < channels; ++c) {
            float* destination = input.channelPointers[c];
            for (std::uint32_t i = 0; i < n; ++i) {
                destination[i] = interleaved[static_cast<std::size_t>(i) * channels + c];
            }
        }

        std::uint32_t frames = n;
        if (convert) {
            for (std::uint32_t c = 0; c < channels; ++c) {
                const float* source = input.channelPointers[c];
                const MultichannelBufferView<float> converted =
                    resamplers[c]->Process(MultichannelBufferView<const float>(1, n, &source));
                // The shortest channel sets the count; when a converter gives no output, the count
                // is 0 and its null pointer is never read.
                frames = c == 0 ? converted.frames : std::min(frames, converted.frames);
                output[c] = converted.frames != 0 ? converted.ChannelPointers()[0] : nullptr;
            }
        } else {
            for (std::uint32_t c = 0; c < channels; ++c) {
                output[c] = input.channelPointers[c];
            }
        }

        if (frames != 0) {
            // Converting upwards can give more frames than were read: 2048 frames at 22050 Hz
            // become about 4096.
            if (mono.size() < frames) {
                mono.resize(frames);
            }
            for (std::uint32_t i = 0; i < frames; ++i) {
                float sum = 0.0f;
                for (std::uint32_t c = 0; c < channels; ++c) {
                    sum += output[c][i];
                }
                mono[i] = sum * scale;
            }
            // An earlier file may have made the slot with another channel count: a stereo file
            // feeds a mono slot its mix, and a mono file feeds both channels of a stereo slot the
            // same samples.
            for (std::uint32_t c = 0; c < slot.channels; ++c) {
                meterChannels[c] = slot.channels == channels ? output[c]
                                   : slot.channels == 1      ? mono.data()
                                                             : output[0];
            }
            // Cut to the accumulator's largest block: if that were 1024, 2500 frames would go as
            // 1024, 1024 and 452.
            for (std::uint32_t done = 0; done < frames;) {
                const std::uint32_t part =
                    std::min(frames - done, Referencing::VLTExtraMetersAccumulator::kMaxBlockFrames);
                for (std::uint32_t c = 0; c < slot.channels; ++c) {
                    meterPart[c] = meterChannels[c] + done;
                }
                slot.accumulator->Process(part, meterPart.data(), slot.channels);
                done += part;
            }
            m_averager->Feed(mono.data(), frames);
        }

        // Counts frames before conversion, the unit of `length`. The cap below holds when a file
        // runs longer than its stated length.
        framesRead += n;
        if (length != 0) {
            SetProgress(std::min(1.0f, static_cast<float>(framesRead) / static_cast<float>(length)));
        }
    }
}

} // namespace DSP::Plumbline
