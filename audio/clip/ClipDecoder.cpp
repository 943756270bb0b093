#include "audio/clip/ClipDecoder.h"

#include "audio/clip/File.h"
#include "audio/decode/detail/SampleBlocks.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace Neuron::Decode {

namespace {

std::int32_t Int32At(const std::uint8_t* p, bool bigEndian)
{
    const std::uint32_t v =
        bigEndian ? (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3])
                  : (std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
    return static_cast<std::int32_t>(v);
}

std::int16_t Int16At(const std::uint8_t* p, bool bigEndian)
{
    return static_cast<std::int16_t>(bigEndian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]));
}

float FloatAt(const std::uint8_t* p, bool bigEndian)
{
    const std::uint32_t bits = static_cast<std::uint32_t>(Int32At(p, bigEndian));
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

double DoubleAt(const std::uint8_t* p)
{
    double value;
    std::memcpy(&value, p, 8); // 8-byte floats come only from little-endian WAV files
    return value;
}

} // namespace

FileDecoder::FileDecoder(const FilePath& path, std::vector<std::uint32_t> extraChunks)
    : m_lock(String("Neuron Decoder %1").Arg(path.ToNativeString())), m_path(path),
      m_extraChunks(std::move(extraChunks))
{
}

FileDecoder::~FileDecoder() = default;

bool FileDecoder::OpenFile()
{
    m_file.reset();
    bool ok = false;
    m_file = std::make_unique<File>(m_path, &ok, kFileRead, nullptr);
    m_fileOpened = ok;
    return ok;
}

bool FileDecoder::IsExtraChunk(std::uint32_t id) const
{
    return std::find(m_extraChunks.begin(), m_extraChunks.end(), id) != m_extraChunks.end();
}

std::uint64_t FileDecoder::GetFileSize() const
{
    return m_file ? m_file->GetSize() : 0;
}

std::optional<String> FileDecoder::GetPath() const
{
    return m_path.GetString();
}

bool FileDecoder::IsOpen() const
{
    return m_file && m_file->IsOpen();
}

void FileDecoder::Close()
{
    if (m_file)
        m_file->Close();
}

void FileDecoder::Convert(const std::uint8_t* bytes, std::uint64_t count, float* destination)
{
    const bool be = m_bigEndian;
    switch (m_bytesPerSample) {
    case 1:
        for (std::uint64_t i = 0; i < count; ++i)
            destination[i] = static_cast<float>(static_cast<int>(bytes[i]) - 128) * 0x1p-7f;
        break;
    case 2:
        for (std::uint64_t i = 0; i < count; ++i)
            destination[i] = static_cast<float>(Int16At(bytes + 2 * i, be)) * 0x1p-15f;
        break;
    case 3:
        for (std::uint64_t i = 0; i < count; ++i)
            destination[i] =
                static_cast<float>(Audio::Decode::detail::Sample24(bytes + 3 * i, be)) * 0x1p-23f;
        break;
    case 4:
        if (m_isFloat) {
            for (std::uint64_t i = 0; i < count; ++i)
                destination[i] = FloatAt(bytes + 4 * i, be);
        } else {
            for (std::uint64_t i = 0; i < count; ++i)
                destination[i] = Util::DitheredNarrow(m_dither, Int32At(bytes + 4 * i, be) * 0x1p-31);
        }
        break;
    case 8:
        for (std::uint64_t i = 0; i < count; ++i)
            destination[i] = Util::DitheredNarrow(m_dither, DoubleAt(bytes + 8 * i));
        break;
    default:
        std::fill(destination, destination + count, 0.0f);
    }
}

void FileDecoder::Convert(const std::uint8_t* bytes, std::uint64_t count, double* destination) const
{
    const bool be = m_bigEndian;
    switch (m_bytesPerSample) {
    case 1:
        for (std::uint64_t i = 0; i < count; ++i)
            destination[i] = (static_cast<int>(bytes[i]) - 128) * 0x1p-7;
        break;
    case 2:
        for (std::uint64_t i = 0; i < count; ++i)
            destination[i] = Int16At(bytes + 2 * i, be) / 32768.0;
        break;
    case 3:
        for (std::uint64_t i = 0; i < count; ++i)
            destination[i] = Audio::Decode::detail::Sample24(bytes + 3 * i, be) * 0x1p-23;
        break;
    case 4:
        if (m_isFloat) {
            for (std::uint64_t i = 0; i < count; ++i)
                destination[i] = FloatAt(bytes + 4 * i, be);
        } else {
            for (std::uint64_t i = 0; i < count; ++i)
                destination[i] = Int32At(bytes + 4 * i, be) * 0x1p-31;
        }
        break;
    case 8:
        for (std::uint64_t i = 0; i < count; ++i)
            destination[i] = DoubleAt(bytes + 8 * i);
        break;
    default:
        std::fill(destination, destination + count, 0.0);
    }
}

namespace NoFile {

Decoder::Decoder(std::int32_t channels, float samplingRate, std::uint64_t frames, OpenResult* result)
    : m_channels(channels), m_samplingRate(samplingRate), m_frames(frames)
{
    if (result)
        *result = {};
}

void Decoder::GetSampleFormat(int* bits, bool* isFloat) const
{
    if (bits)
        *bits = 32;
    if (isFloat)
        *isFloat = true;
}

template <class T>
bool Decoder::Fill(std::uint64_t firstFrame, std::uint32_t frames, T* destination, int* errorNumber)
{
    if (firstFrame > m_frames || frames > m_frames - firstFrame) {
        if (errorNumber)
            *errorNumber = kErrorOutOfData;
        return false;
    }
    std::fill(destination, destination + std::uint64_t(frames) * std::max(m_channels, 0), T(0));
    return true;
}

bool Decoder::ReadDoubleInterleaved(std::uint64_t firstFrame, std::uint32_t frames, double* destination,
                                    int* errorNumber)
{
    return Fill(firstFrame, frames, destination, errorNumber);
}

bool Decoder::ReadFloatInterleaved(std::uint64_t firstFrame, std::uint32_t frames, float* destination,
                                   int* errorNumber)
{
    return Fill(firstFrame, frames, destination, errorNumber);
}

} // namespace NoFile

} // namespace Neuron::Decode
