/*
 * Reads interleaved frames from an AIFF file as float or double. ParseHeader lets the stream
 * decoder read the header and copies the format and the place of the samples; ReadInterleaved
 * turns a frame range into a byte range from these values, reads it and converts it. Reads
 * therefore depend on a header parsed by the constructor or by Reopen.
 */
#include "audio/clip/ClipDecoder.h"
#include "audio/clip/File.h"
#include "audio/decode/AIFFDecoder.h"
#include "audio/decode/Stream.h"

#include <mutex>

namespace Neuron::Decode::AIFF {

Decoder::Decoder(const FilePath& path, OpenResult* result, std::vector<std::uint32_t> extraChunks)
    : FileDecoder(path, std::move(extraChunks))
{
    // Only a starting value; a parsed header replaces it.
    m_bigEndian = true;
    OpenResult r = OpenFile() ? ParseHeader() : OpenResult{1, String()};
    if (result)
        *result = std::move(r);
}

void Decoder::GetSampleFormat(int* bits, bool* isFloat) const
{
    // Derived from the storage size, so 3 bytes give 24 bits. Either pointer may be null.
    if (bits)
        *bits = static_cast<int>(m_bytesPerSample * 8);
    if (isFloat)
        *isFloat = m_isFloat;
}

OpenResult Decoder::ParseHeader()
{
    // The header is the stream decoder's to read; the clip keeps only where the samples lie.
    Audio::Decode::AIFF::Decoder header(m_path, m_extraChunks);
    const auto opened = header.Open();
    if (!opened) {
        // Code 1 means the file itself could not be read, code 2 that its content was not
        // accepted.
        const bool fileError = opened.error().Get().type() == typeid(Util::File::Error);
        return {fileError ? 1 : 2, opened.error().GetFormattedMessage()};
    }
    const Audio::WaveFormat& format = opened.value();
    m_channels = format.channels;
    m_bytesPerSample = format.bytesPerSample;
    m_isFloat = format.isFloat;
    // Taken from the header because AIFF-C files may also store little-endian samples.
    m_bigEndian = header.HasBigEndianSamples();
    m_samplingRate = static_cast<float>(format.sampleRate);
    m_frameCount = header.GetLength();
    m_truncated = header.IsTruncated();
    m_dataStart = header.GetDataOffset();
    m_dataSize = header.GetDataSize();
    return {};
}

template <class T>
bool Decoder::ReadInterleaved(std::uint64_t firstFrame, std::uint32_t frames, T* destination,
                              int* errorNumber)
{
    // The lock covers m_buffer, which all reads of this decoder share.
    std::lock_guard guard(m_lock);
    if (frames == 0)
        return true;
    const std::uint64_t frameBytes = std::uint64_t(m_bytesPerSample) * m_channels;
    const std::uint64_t offset = m_dataStart + firstFrame * frameBytes;
    const std::uint64_t count = std::uint64_t(frames) * frameBytes;
    // With 4 bytes a frame and data at 54, 100 frames from frame 10 start at 94 and need the data
    // to reach 494. The count must also fit the 32-bit size that Read takes.
    if (std::uint64_t(m_dataStart) + m_dataSize < offset + count || count > UINT32_MAX) {
        if (errorNumber)
            *errorNumber = kErrorAIFFRange;
        return false;
    }
    // The buffer only grows, so later reads of the same size or less allocate nothing.
    if (m_buffer.size() < count)
        m_buffer.resize(count);
    int error = 0;
    if (!m_file->Read(static_cast<std::uint32_t>(count), m_buffer.data(), offset, &error)) {
        if (errorNumber)
            *errorNumber = error;
        return false;
    }
    // Convert counts samples, not frames, hence the factor of the channel count.
    Convert(m_buffer.data(), std::uint64_t(frames) * m_channels, destination);
    return true;
}

bool Decoder::ReadDoubleInterleaved(std::uint64_t firstFrame, std::uint32_t frames, double* destination,
                                    int* errorNumber)
{
    return ReadInterleaved(firstFrame, frames, destination, errorNumber);
}

bool Decoder::ReadFloatInterleaved(std::uint64_t firstFrame, std::uint32_t frames, float* destination,
                                   int* errorNumber)
{
    return ReadInterleaved(firstFrame, frames, destination, errorNumber);
}

OpenResult Decoder::Reopen(const String& path)
{
    // An empty path opens the current file again. The header is parsed anew either way, since its
    // layout may have changed.
    if (!path.empty())
        m_path = FilePath(path);
    if (!OpenFile())
        return {1, String()};
    return ParseHeader();
}

} // namespace Neuron::Decode::AIFF
