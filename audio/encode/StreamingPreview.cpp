/*
 * Sends float audio through an AAC encoder into a temporary file, then decodes that file back into
 * the caller's blocks. The constructor picks the path, Start opens the writer on it, and
 * OpenPreview attaches a decoder to the same path. Start and Write both pass their samples through
 * WriteSample, which also advances the sample time. Finish has to come before OpenPreview so that
 * the decoder meets a completed file. Nothing here leaves the Failed state once m_state holds it.
 */
#include "audio/encode/StreamingPreview.h"

#include "XqBase/Util/FolderPath.h"
#include "XqBase/Util/Path.h"
#include "audio/decode/MMFDecoder.h"
#include "platform/media/AacWriter.h"
#include "platform/vector/Interleave.h"

#include <algorithm>

namespace Audio {

StreamingPreview::StreamingPreview(float sampleRate, int channels, std::uint32_t blockFrames)
    : m_sampleRate(sampleRate), m_channels(channels)
{
    // Only stereo blocks are interleaved through this buffer; mono goes to the writer straight
    // from its channel pointer.
    if (channels == 2)
        m_interleaveBuffer.reserve(std::size_t(blockFrames) * 2);
    // The range test is negated so that a NaN rate, which fails every comparison, is rejected too.
    if ((channels != 1 && channels != 2) || !(sampleRate >= 1.0f && sampleRate <= 768000.0f)) {
        m_state = Failed;
        return;
    }
    // A name of our own, reserved (O_EXCL, 0600) in the temporary folder; never an existing file.
    const FolderPath folder = FolderPath::GetTempFolder();
    const FilePath base = folder.Append("streamingpreview.aac");
    // Stops at the first name obtained; an empty folder skips the loop, and the empty path then
    // means Failed.
    for (int attempt = 0; attempt < 8 && !folder.IsEmpty() && m_path.IsEmpty(); ++attempt)
        m_path = Util::MakeUniqueFilePath(base, false);
    if (m_path.IsEmpty())
        m_state = Failed;
}

// Defined here because the header only forward-declares the writer and decoder, and unique_ptr
// needs complete types to delete them.
StreamingPreview::~StreamingPreview() = default;

void StreamingPreview::Start()
{
    if (m_state == Failed)
        return;
    m_state = Writing;
    std::string error;
    m_writer = XqPlatform::Media::AacWriter::Create(m_path.ToNativeString().c_str(),
                                                    static_cast<std::uint32_t>(m_sampleRate),
                                                    static_cast<std::uint32_t>(m_channels), m_bitRate, error);
    if (!m_writer) {
        m_state = Failed;
        return;
    }
    m_sampleTime = 0;
    m_interleaveBuffer.assign(std::size_t(m_channels) * 1024, 0.0f);
    WriteSample(m_interleaveBuffer.data(), static_cast<std::uint32_t>(m_interleaveBuffer.size()));
}

void StreamingPreview::WriteSample(const float* interleaved, std::uint32_t count)
{
    // The count is in samples over all channels: 1024 stereo samples are 512 frames.
    const std::uint32_t frames = count / static_cast<std::uint32_t>(m_channels);
    if (!m_writer || !m_writer->Write(interleaved, frames)) {
        m_state = Failed;
        return;
    }
    // At 44100 Hz, 1024 frames add 232199 units, the fraction being dropped.
    m_sampleTime += static_cast<std::int64_t>(static_cast<double>(frames) * 10000000.0 / m_sampleRate);
}

void StreamingPreview::Write(const DSP::MultichannelBufferView<float>& block)
{
    // A block with too few channels is skipped without failing the object; channels beyond
    // m_channels are ignored.
    if (m_state != Writing || block.ChannelCount() < static_cast<std::uint32_t>(m_channels))
        return;
    const std::uint32_t n = block.frames;
    if (m_channels == 1) {
        WriteSample(block.ChannelPointers()[0], n);
        return;
    }
    m_interleaveBuffer.resize(std::size_t(n) * 2);
    XqPlatform::Vector::Interleave(const_cast<const float* const*>(block.ChannelPointers()), 2,
                                   static_cast<int>(n), m_interleaveBuffer.data());
    WriteSample(m_interleaveBuffer.data(), 2 * n);
}

void StreamingPreview::Finish()
{
    if (m_state == Failed)
        return;
    // Without a writer, as when Start was never called, this fails the object. On success the
    // state stays Writing until OpenPreview changes it.
    if (!m_writer || !m_writer->Finish())
        m_state = Failed;
}

void StreamingPreview::OpenPreview()
{
    if (m_state == Failed)
        return;
    m_state = Previewing;
    m_previewDecoder = std::make_unique<Decode::MMF::Decoder>(m_path);
    (void)m_previewDecoder->Open();
}

void StreamingPreview::ReadPreview(const DSP::MultichannelBufferView<float>& block)
{
    if (m_state == Failed || !m_previewDecoder)
        return;
    // Stays 0 when the block has fewer channels than the file, so the loop below silences the
    // whole block.
    std::uint32_t delivered = 0;
    if (block.ChannelCount() >= m_previewDecoder->GetFormat().channels)
        (void)m_previewDecoder->ReadFloatDeinterleaved(
            block.frames, const_cast<float**>(block.ChannelPointers()), delivered);
    for (std::uint32_t c = 0; c < block.ChannelCount(); ++c)
        std::fill(block.ChannelPointers()[c] + delivered, block.ChannelPointers()[c] + block.frames, 0.0f);
}

void StreamingPreview::ClosePreview()
{
    if (m_state == Failed)
        return;
    if (m_previewDecoder)
        (void)m_previewDecoder->Close();
    m_previewDecoder.reset();
    m_state = Idle;
}

void StreamingPreview::DropPreview()
{
    if (m_state == Failed)
        return;
    m_state = Idle;
    // Unlike ClosePreview, this destroys the decoder without calling its Close first.
    m_previewDecoder.reset();
}

void StreamingPreview::SetBitRate(std::uint32_t bitsPerSecond)
{
    // Takes effect for an encoder started afterwards.
    m_bitRate = bitsPerSecond;
}

} // namespace Audio
