#include "targets/LoadReferenceAudio.h"

#include "XqBase/Util/FolderPath.h"
#include "audio/clip/DecodeToClip.h"
#include "audio/clip/XqAudioCodec.h"
#include "audio/decode/DecoderFactory.h"
#include "dsp/blocks/MultichannelBuffer.h"
#include "dsp/blocks/RunningExp.h"
#include "platform/sysinfo/SystemInfo.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace Referencing {

using XqCore::Private::String;

namespace {

constexpr std::uint32_t kBlockFrames = 1024;

// A float count of frames cut toward zero, then to its low 32 bits.
std::uint32_t ToFrames(float frames)
{
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(frames));
}

ReferenceError LoadFailure(const std::string& text, const String& file)
{
    String reason(text.c_str());
    return ReferenceError(FileLoadError::LoadError, reason).SetFile(file).SetReason(reason);
}

// A header that declares no frames, or a decoder that delivers none of those it declares.
ReferenceError NothingDecodes(const String& file)
{
    return LoadFailure("The file holds no audio that could be decoded", file);
}

// A decoder's error as a reason: its message, with the system's text of its errno when it has one.
String DescribeDecodeFailure(const Audio::Decode::DecodeError& error)
{
    String text = error.GetFormattedMessage();
    if (const auto* file = boost::get<Util::File::Error>(&error.Get()))
        if (const auto os = file->GetOSError(); os && *os != 0)
            text += String(": ") + String(std::strerror(*os));
    return text;
}

// One block read: the frames delivered and, when the read failed, its cause as the decoder gave it.
struct BlockRead {
    std::uint32_t frames = 0;
    std::optional<String> failure;
};

// Reads up to `frames` frames at `position`; none at the end, on a read failure or a short file.
// The reference clip reads through a codec, whose stream names the cause of a failure.
BlockRead ReadBlock(Neuron::Clip& clip, Neuron::EditList::Reader& reader, std::uint64_t position,
                    std::uint32_t frames, std::vector<float>& interleaved)
{
    reader.Seek(position);
    BlockRead block;
    int error = 0;
    if (!clip.ReadInterleaved(reader, frames, interleaved.data(), &block.frames, &error)) {
        const auto* codec = dynamic_cast<const Neuron::Codec::XqAudioCodecBase*>(clip.GetDecoder(0));
        if (const auto cause = codec ? codec->GetLastReadError() : std::nullopt) {
            block.failure = DescribeDecodeFailure(*cause);
        }
    }
    block.frames = std::min(block.frames, frames);
    return block;
}

ReferenceError ReadFailure(const String& cause, const String& file)
{
    return LoadFailure(fmt::format("The file could not be read ({})", cause.StdString()), file);
}

// "2 h 05 min", "4 min 09 s".
std::string DescribeDuration(double seconds)
{
    const auto whole = static_cast<std::uint64_t>(std::max(0.0, seconds) + 0.5);
    if (whole >= 3600)
        return fmt::format("{} h {:02} min", whole / 3600, whole / 60 % 60);
    return fmt::format("{} min {:02} s", whole / 60, whole % 60);
}

// The analyses hold the kept audio as floats, with room for their own work beside it.
std::uint64_t MemoryForAnalysis(std::uint64_t frames, std::uint32_t channels)
{
    const std::uint64_t samples = frames * std::max<std::uint32_t>(1, channels);
    return samples * sizeof(float) + samples * sizeof(float) / 4;
}

// `fileError`: why the temporary file that would have held the audio could not be had.
ReferenceError TooLongToAnalyse(std::uint64_t frames, std::uint32_t channels, float rate,
                                std::uint64_t needed, std::uint64_t available, int fileError,
                                const String& file)
{
    constexpr double kGB = 1e9;
    const std::uint64_t onDisk = frames * std::max<std::uint32_t>(1, channels) * sizeof(float);
    return LoadFailure(
        fmt::format("The file holds {} of audio; analysing it needs {:.1f} GB of memory, more than "
                    "the {:.1f} GB available, or {:.1f} GB of temporary disk space, which cannot be "
                    "had ({})",
                    DescribeDuration(static_cast<double>(frames) / rate), static_cast<double>(needed) / kGB,
                    static_cast<double>(available) / kGB, static_cast<double>(onDisk) / kGB,
                    std::strerror(fileError)),
        file);
}

// The decoded copy of a compressed file, which every later step reads, has no room on the disk.
ReferenceError NoRoomToDecode(const Neuron::TemporaryFileFailure& failure, const String& file)
{
    constexpr double kGB = 1e9;
    const std::uint64_t onDisk =
        failure.frames * std::max<std::uint32_t>(1, failure.channels) * sizeof(float);
    return LoadFailure(
        fmt::format("The file holds {} of audio; decoding it needs {:.1f} GB of temporary disk "
                    "space, which cannot be had ({})",
                    DescribeDuration(static_cast<double>(failure.frames) / failure.sampleRate),
                    static_cast<double>(onDisk) / kGB, std::strerror(failure.error)),
        file);
}

} // namespace

std::optional<FrameSelection> SelectLoudestWindow(Neuron::EditList::Reader& reader, Neuron::Clip& clip,
                                                  std::uint32_t windowFrames,
                                                  const std::function<Tavi::CancelTaskStatus()>& cancelStatus)
{
    const std::uint64_t total = clip.GetLength(0);
    if (total == 0) {
        return std::nullopt;
    }
    if (windowFrames >= total) {
        return FrameSelection{0, total - 1};
    }
    const float rate = clip.GetSampleRate(0);
    const std::uint32_t channels = std::max<std::uint32_t>(1, DSP::GetNumChannels(clip.GetChannelLayout()));
    const std::uint32_t stride = std::max<std::uint32_t>(1, clip.GetChannelCount());
    const std::uint32_t used = std::min(channels, stride);
    RunningExp<float> envelope;
    envelope.SetTimeConstant(2.0f * static_cast<float>(windowFrames) / rate, rate, 0.0f);
    const float scale = 1.0f / static_cast<float>(channels);

    std::vector<float> interleaved(static_cast<std::size_t>(stride) * kBlockFrames);
    float best = 0.0f;
    std::optional<std::uint64_t> bestPosition;
    for (std::uint64_t start = 0; start < total;) {
        if (cancelStatus && cancelStatus() == Tavi::CancelTaskStatus::Cancel) {
            return std::nullopt;
        }
        const auto wanted = static_cast<std::uint32_t>(std::min<std::uint64_t>(kBlockFrames, total - start));
        const std::uint32_t read = ReadBlock(clip, reader, start, wanted, interleaved).frames;
        if (read == 0) {
            break; // a file shorter than its header says
        }
        for (std::uint32_t i = 0; i < read; ++i) {
            const float* frame = interleaved.data() + static_cast<std::size_t>(i) * stride;
            float squares = 0.0f;
            for (std::uint32_t c = 0; c < used; ++c) {
                // A sample that is not finite counts as silence, as the load keeps it.
                squares += std::isfinite(frame[c]) ? frame[c] * frame[c] : 0.0f;
            }
            const float level = std::sqrt(envelope.Process(squares * scale)) * std::sqrt(2.0f);
            if (level >= best) {
                best = level;
                bestPosition = start + i;
            }
        }
        start += read;
    }
    if (best == 0.0f || !bestPosition) {
        return std::nullopt;
    }
    const std::uint64_t first = *bestPosition + 1 >= windowFrames ? *bestPosition + 1 - windowFrames : 0;
    return FrameSelection{first, first + windowFrames - 1};
}

XqCore::expected<std::shared_ptr<const Tavi::AudioCache>, ReferenceError>
LoadReferenceAudio(FilePath path, const LoadReferenceAudioOptions& options,
                   const std::function<Tavi::CancelTaskStatus()>& cancelStatus)
{
    if (path.IsEmpty()) {
        return ReferenceError(FileLoadError::InvalidFilePath, path.ToNativeString());
    }
    const String file = path.ToNativeString();
    const auto identified = Audio::Decode::IdentifyDecoder(path, false);
    if (!identified) {
        return ReferenceError(FileLoadError::InvalidFilePath, file)
            .SetFile(file)
            .SetReason(DescribeDecodeFailure(identified.error()));
    }
    std::uint32_t kind = identified.value();
    const bool transcode = Audio::Decode::IsCompressedKind(static_cast<Audio::Decode::DecoderKind>(kind));

    FilePath readPath = path;
    if (transcode) {
        // The transcoder reserves the one temporary name itself.
        Neuron::ErrorStack errors(String("Decode Error Stack"));
        FilePath temporary;
        bool truncated = false;
        Neuron::TemporaryFileFailure noRoom;
        Neuron::DecodeToClip(errors, path, FilePath(), temporary, kind, truncated,
                             Neuron::DecodeToClipSettings{false, nullptr, &noRoom});
        if (errors.HasError() || kind != 2) {
            if (!temporary.IsEmpty()) {
                Neuron::File::Remove(temporary);
            }
            if (noRoom.error != 0 && noRoom.sampleRate != 0) {
                return NoRoomToDecode(noRoom, file);
            }
            const bool noName = errors.HasError() && temporary.IsEmpty() &&
                                errors.GetMessage() == String("Can't create temp file");
            return ReferenceError(noName ? FileLoadError::CannotOpenTempFile : FileLoadError::DecodeFailure,
                                  file)
                .SetFile(file)
                .SetReason(errors.HasError() ? errors.GetMessage() : String());
        }
        readPath = temporary;
    }

    Neuron::ClipOptions clipOptions;
    clipOptions.path = readPath;
    clipOptions.tempFolder = FolderPath::GetTempFolder();
    // The clip deletes the transcode when it goes, once the audio is in the cache.
    clipOptions.removeSourceWhenDone = transcode;
    Neuron::ErrorStack clipErrors(String("Reference Clip"));
    clipOptions.errorStack = &clipErrors;
    const auto clip = std::make_shared<Neuron::Clip>(clipOptions);
    if (clipErrors.HasError()) {
        return ReferenceError(FileLoadError::LoadError, file)
            .SetFile(file)
            .SetReason(clipErrors.GetMessage());
    }

    const std::uint32_t channels = clip->GetChannelCount();
    if (channels > 2) {
        return ReferenceError(FileLoadError::InvalidChannelCount, file).SetFile(file);
    }
    const std::uint64_t frameCount = clip->GetLength(0);
    const float rate = clip->GetSampleRate(0);
    if (frameCount == 0) {
        return NothingDecodes(file);
    }

    const std::uint32_t minFrames = options.minSeconds ? ToFrames(*options.minSeconds * rate) : 0;
    if (minFrames > frameCount) {
        const float seconds = static_cast<float>(minFrames) / rate;
        return LoadFailure(fmt::format("Reference audio must be at least {} seconds long", seconds), file);
    }
    const std::uint32_t maxFrames =
        ToFrames(options.maxSeconds ? *options.maxSeconds * rate : static_cast<float>(frameCount));

    std::unique_ptr<Neuron::EditList::Reader> reader = clip->CreateReader(0);
    FrameSelection selection{0, 0};
    if (options.mode == PeakSelectionMode::First) {
        const std::uint64_t kept = std::min<std::uint64_t>(maxFrames, frameCount);
        if (kept == 0 || channels == 0 || !reader) {
            return LoadFailure("Reference audio was empty", file);
        }
        selection = FrameSelection{0, kept - 1};
    } else {
        std::optional<FrameSelection> loudest;
        if (options.mode == PeakSelectionMode::Loudest && reader && channels != 0) {
            loudest = SelectLoudestWindow(*reader, *clip, maxFrames, cancelStatus);
        }
        if (!loudest || loudest->FrameCount() == 0) {
            // The scan reads as silence what no decoder delivered.
            std::vector<float> interleaved(static_cast<std::size_t>(channels) * kBlockFrames);
            if (reader && channels != 0) {
                const BlockRead first = ReadBlock(*clip, *reader, 0, kBlockFrames, interleaved);
                if (first.failure) {
                    return ReadFailure(*first.failure, file);
                }
                if (first.frames == 0) {
                    return NothingDecodes(file);
                }
            }
            return LoadFailure("Reference audio was silent", file);
        }
        selection = *loudest;
    }

    const DSP::ChannelConfig layout = clip->GetChannelLayout();
    const std::uint64_t selected = selection.FrameCount();
    // The kept audio goes to a private temporary file, from which the analyses read blocks, so that
    // memory stays bounded however long the file. Where no disk room can be had it is held in
    // memory instead; what the machine cannot hold either is refused before anything is taken,
    // with the reason. Room is taken for the frames kept, which the file holds; never for what a
    // header merely claims.
    int fileError = 0;
    std::shared_ptr<Tavi::AudioCache> cache =
        Tavi::AudioCache::InTemporaryFile(rate, layout, static_cast<std::int64_t>(selected), fileError);
    if (!cache) {
        const std::uint64_t needed = MemoryForAnalysis(selected, channels);
        const std::uint64_t available = XqPlatform::SysInfo::AvailableMemory();
        if (available != 0 && needed > available)
            return TooLongToAnalyse(selected, channels, rate, needed, available, fileError, file);
        try {
            cache = std::make_shared<Tavi::AudioCache>(rate, layout, static_cast<std::int64_t>(selected));
        } catch (const std::bad_alloc&) {
            return TooLongToAnalyse(selected, channels, rate, needed, XqPlatform::SysInfo::AvailableMemory(),
                                    fileError, file);
        }
    }
    std::vector<float> interleaved(static_cast<std::size_t>(channels) * kBlockFrames);
    DSP::MultichannelBuffer planar(channels, kBlockFrames);
    std::uint64_t done = 0;
    bool anyFinite = false;
    bool ended = false;
    BlockRead last;
    while (done < selected) {
        if (cancelStatus && cancelStatus() == Tavi::CancelTaskStatus::Cancel) {
            break;
        }
        const auto wanted = static_cast<std::uint32_t>(std::min<std::uint64_t>(kBlockFrames, selected - done));
        last = ReadBlock(*clip, *reader, selection.first + done, wanted, interleaved);
        const std::uint32_t read = last.frames;
        if (read == 0) {
            ended = true;
            break; // a file shorter than its header says: keep what was read
        }
        // Samples that are not finite (a float file's NaNs and infinities) would spoil every
        // analysis: they are kept as silence, and a file of nothing else is refused.
        for (std::uint32_t c = 0; c < channels; ++c) {
            float* out = planar.channelPointers[c];
            for (std::uint32_t i = 0; i < read; ++i) {
                const float v = interleaved[static_cast<std::size_t>(i) * channels + c];
                const bool finite = std::isfinite(v);
                anyFinite = anyFinite || finite;
                out[i] = finite ? v : 0.0f;
            }
        }
        const DSP::MultichannelBufferView<float> block(channels, read, planar.channelPointers.data());
        cache->Append(DSP::MultichannelBufferView<const float>(block), static_cast<std::int64_t>(done));
        done += read;
    }
    if (done == 0 && ended) {
        if (last.failure) {
            return ReadFailure(*last.failure, file);
        }
        if (selection.first == 0) {
            return NothingDecodes(file);
        }
    }
    if (done == 0) {
        return LoadFailure("Reference audio was empty", file);
    }
    if (const int error = cache->GetWriteError()) {
        return LoadFailure(
            fmt::format("The temporary copy of the audio could not be written ({})", std::strerror(error)),
            file);
    }
    if (!anyFinite) {
        return LoadFailure("The file holds no finite samples (only NaNs or infinities)", file);
    }
    return std::shared_ptr<const Tavi::AudioCache>(std::move(cache));
}

} // namespace Referencing
