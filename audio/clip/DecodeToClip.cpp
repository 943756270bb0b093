/*
 * Probes the left file first and returns at once for a single file that needs no decoding, then
 * opens the stream or the two mono streams and checks them before anything touches the disk. After
 * that one loop pulls blocks of floats from the streams and hands them to the encoder, which
 * writes the temporary file. Failures are put on the error stack and end the work. The kind is set
 * from the probe and replaced only after a complete run, so a caller can tell a finished file from
 * a partial one.
 */
#include "audio/clip/DecodeToClip.h"

#include "XqBase/Util/Path.h"
#include "audio/decode/DecoderFactory.h"
#include "audio/encode/WAVEncoder.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace Neuron {

using XqCore::Private::String;

namespace {

// Frames per pass. It is also the distance between the two halves of the split buffer, so no read
// may ask for more than this.
constexpr std::uint32_t kBlock = 8192;

// The stream's own words: they are what the user is shown of a failed decode.
void Record(ErrorStack& errors, const Util::Error& error)
{
    errors.SetError(error.GetFormattedMessage(), static_cast<std::uint32_t>(error.GetCode()));
}

// The system's error number of a failed write of the temporary file, 0 for other failures.
int SystemError(const Audio::Encode::EncodeErrorVariant& error)
{
    // The pointer form of get answers null when the variant holds another kind of error, so only
    // file errors can yield a system number.
    const auto* file = boost::get<Util::FileError>(&error.Get());
    return file ? file->GetOSError().value_or(0) : 0;
}

} // namespace

void DecodeToClip(ErrorStack& errors, const FilePath& leftPath, const FilePath& rightPath, FilePath& tempPath,
                  std::uint32_t& kind, bool& truncated, const DecodeToClipSettings& settings)
{
    bool isCompressed = false;
    std::uint32_t detected = 0;
    // This call serves only as a probe for the compressed flag and the kind; the stream that is
    // decoded is opened separately below.
    if (!Audio::Decode::OpenDecoder(leftPath, isCompressed, detected, settings.tryAifcDecoder)) {
        errors.SetError(String("Invalid file"), 3);
        return;
    }
    kind = detected;
    const bool pair = !rightPath.IsEmpty();
    // A pair goes on even when both of its files are uncompressed, because a clip needs the two
    // channels merged into one file.
    if (!pair && !isCompressed)
        return;
    DecodeProgress* progress = settings.progress;
    if (progress) {
        progress->SetStatus(String("Decoding file"));
        progress->SetProgress(0.0f);
        if (progress->IsCancelled())
            return;
    }

    auto opened = Audio::Decode::OpenDecoderWithFallback(leftPath);
    if (!opened) {
        Record(errors, opened.error());
        return;
    }
    std::shared_ptr<Audio::Decode::Stream> left = opened.value().stream;
    Audio::WaveFormat format = opened.value().format;
    // The count sizes both block buffers, so it is bounded before they are allocated: 24 channels
    // make 196608 floats each.
    if (format.channels < 1 || format.channels > 24) {
        errors.SetError(String("Invalid channel count"), 2);
        return;
    }

    std::shared_ptr<Audio::Decode::Stream> right;
    if (pair) {
        right = Audio::Decode::CreateDecoder(rightPath);
        if (!right) {
            errors.SetError(String("Invalid file"), 3);
            return;
        }
        auto rightFormat = right->Open();
        if (!rightFormat) {
            Record(errors, rightFormat.error());
            return;
        }
        if (format.channels != 1 || rightFormat.value().channels != 1) {
            errors.SetError(String("Split stereo pair not mono"), 3);
            return;
        }
        if (format.sampleRate != rightFormat.value().sampleRate) {
            errors.SetError(String("Split stereo pair sampling rate mismatch"), 3);
            return;
        }
        // Equal lengths let the loop take its block size from the left stream's remaining frames
        // and demand the same number from the right.
        if (left->GetLength() != right->GetLength()) {
            errors.SetError(String("Split stereo pair total sample count mismatch"), 3);
            return;
        }
        // With 2 bytes per sample, 1073739323 frames still pass (4294967292 with the 10000 bytes
        // of margin) and one more frame does not.
        if (!SplitPairFits(right->GetLength(), format.bytesPerSample)) {
            errors.SetError(String("Split stereo pair is too big. Our limit is ~2GB per channel"), 4);
            return;
        }
        // Set only after the mono checks above; from here the format describes the merged output,
        // and the buffers and the encoder are laid out from it.
        format.channels = 2;
    }

    // The name is reserved by creating the file exclusively; no existing file is replaced.
    const FolderPath folder = FolderPath::GetTempFolder();
    // A missing temporary folder gives an empty path, so it ends in the same error as a name that
    // could not be reserved.
    const FilePath path =
        folder.IsEmpty() ? FilePath() : Util::MakeUniqueFilePath(folder.Append(leftPath.GetBaseName() + ".wav"), true);
    if (path.IsEmpty()) {
        errors.SetError(String("Can't create temp file"), 1);
        return;
    }
    // Handed out before the first write, so the caller knows which file to delete even when the
    // decode fails or is cancelled later.
    tempPath = path;

    const std::uint32_t channels = format.channels;
    std::vector<float> interleaved(std::size_t(channels) * kBlock);
    std::vector<float> split(std::size_t(channels) * kBlock);
    // For this kind the output is 32-bit float, whatever sample format the stream reported.
    if (detected == static_cast<std::uint32_t>(Audio::Decode::DecoderKind::WMAAlias)) {
        format.bytesPerSample = 4;
        format.isFloat = true;
    }
    std::uint64_t written = 0;
    // Captures by reference, so the frame count is the one at the moment of failure. The larger of
    // the two lengths is reported because the stream's own length may be too small an estimate.
    const auto failedWriting = [&](const Audio::Encode::EncodeErrorVariant& error) {
        Record(errors, error);
        if (settings.temporaryFileFailure && SystemError(error) != 0)
            *settings.temporaryFileFailure = TemporaryFileFailure{
                SystemError(error),
                std::max<std::uint64_t>(written + left->GetFramesRemaining(), left->GetLength()),
                format.channels, format.sampleRate};
    };
    auto encoder = std::make_shared<Audio::Encode::WAV::Encoder>(path, format);
    encoder->SetUseRF64(true);
    if (auto started = encoder->Open(); !started) {
        failedWriting(started.error());
        return;
    }

    // Cleared on each early exit from the loop. A stream with no frames skips the loop and still
    // counts as complete.
    bool complete = true;
    while (left->GetFramesRemaining() > 0) {
        // A single stream is read in whole blocks to its end: a length from its header is a hint.
        const std::uint32_t n = pair ? std::min(left->GetFramesRemaining(), kBlock) : kBlock;
        std::uint32_t m = 0;
        bool last = false;
        if (!pair) {
            if (auto read = left->ReadFloatInterleaved(n, interleaved.data(), m); !read) {
                Record(errors, read.error());
                complete = false;
                break;
            }
            if (m > 0) {
                if (auto put = encoder->WriteFloatInterleaved(m, interleaved.data()); !put) {
                    failedWriting(put.error());
                    complete = false;
                    break;
                }
            }
            // A short read marks the end: 20000 frames arrive as 8192, 8192 and 3616, and the
            // third stops the loop even if the stream still claims frames remaining.
            last = m < n;
        } else {
            std::uint32_t r = 0;
            auto readLeft = left->ReadFloatInterleaved(n, split.data(), m);
            // Unlike a single stream, a pair must deliver exactly what was asked, since a short
            // block would put the channels out of step.
            if (!readLeft || m != n) {
                readLeft ? errors.SetError(String("Split stereo L read error"), 3)
                         : Record(errors, readLeft.error());
                complete = false;
                break;
            }
            // The right channel starts at kBlock even in a shorter last block, which is where the
            // merge below looks for it.
            auto readRight = right->ReadFloatInterleaved(n, split.data() + kBlock, r);
            if (!readRight || r != n) {
                readRight ? errors.SetError(String("Split stereo R read error"), 3)
                          : Record(errors, readRight.error());
                complete = false;
                break;
            }
            for (std::uint32_t i = 0; i < n; ++i) {
                interleaved[2 * i] = split[i];
                interleaved[2 * i + 1] = split[kBlock + i];
            }
            if (auto put = encoder->WriteFloatInterleaved(n, interleaved.data()); !put) {
                failedWriting(put.error());
                complete = false;
                break;
            }
        }
        // The total is worked out again for each block, so progress follows a corrected length.
        // The test for zero avoids dividing 0 by 0 when nothing has been read.
        written += m;
        if (progress && written > 0)
            progress->SetProgress(
                static_cast<float>(double(written) / double(written + left->GetFramesRemaining())));
        if (progress && progress->IsCancelled()) {
            complete = false;
            break;
        }
        if (last)
            break;
    }
    // A truncation the caller already reported is kept. After a failure or cancellation both kind
    // and truncated stay as they were.
    if (complete) {
        kind = static_cast<std::uint32_t>(Audio::Decode::DecoderKind::WAV);
        truncated = truncated || left->IsTruncated();
    }
    // Releasing the encoder finishes the file, after a failure or a cancellation too.
    encoder.reset();
}

} // namespace Neuron
