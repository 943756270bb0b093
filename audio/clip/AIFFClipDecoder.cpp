#include "audio/clip/ClipDecoder.h"
#include "audio/clip/File.h"
#include "audio/clip/detail/ByteFields.h"
#include "audio/decode/AIFFDecoder.h"
#include "audio/decode/Stream.h"

#include <mutex>

namespace Neuron::Decode::AIFF {

namespace {

using Audio::Decode::FourCC;

constexpr std::uint32_t kFORM = FourCC("FORM");
constexpr std::uint32_t kAIFF = FourCC("AIFF");
constexpr std::uint32_t kAIFC = FourCC("AIFC");
constexpr std::uint32_t kCOMM = FourCC("COMM");
constexpr std::uint32_t kSSND = FourCC("SSND");

std::uint32_t U32(const std::uint8_t* p)
{
    return detail::Field32(p, true);
}
std::uint16_t U16(const std::uint8_t* p)
{
    return detail::Field16(p, true);
}

} // namespace

Decoder::Decoder(const FilePath& path, OpenResult* result, std::vector<std::uint32_t> extraChunks)
    : FileDecoder(path, std::move(extraChunks))
{
    m_bigEndian = true;
    OpenResult r = OpenFile() ? ParseHeader() : OpenResult{1, String()};
    if (result)
        *result = std::move(r);
}

void Decoder::GetSampleFormat(int* bits, bool* isFloat) const
{
    if (bits)
        *bits = static_cast<int>(m_bytesPerSample * 8);
    if (isFloat)
        *isFloat = m_isFloat;
}

void Decoder::ParseCommon(std::uint64_t size, bool isAifc)
{
    if (size < 18)
        return;
    File& file = *m_file;
    std::uint8_t b[22];
    if (!file.Read(18, b, std::nullopt, nullptr))
        return;
    const std::uint32_t channels = U16(b);
    const std::uint32_t frames = U32(b + 2);
    std::uint32_t bits = U16(b + 6);
    const double rate = Audio::Decode::AIFF::Decoder::ExtendedToDouble(U16(b + 8), U32(b + 10), U32(b + 14));
    bool isFloat = false;
    bool bigEndian = true;
    if (isAifc) {
        if (!file.Read(4, b + 18, std::nullopt, nullptr))
            return;
        const std::uint32_t compression = U32(b + 18);
        if (compression == FourCC("FL32") || compression == FourCC("fl32")) {
            isFloat = true;
            bits = 32;
        } else if (compression == FourCC("sowt")) {
            bigEndian = false;
        } else if (compression != FourCC("NONE")) {
            return;
        }
    }
    m_isFloat = isFloat;
    m_bigEndian = bigEndian;
    m_channels = channels;
    if (bits < 16 || bits > 32)
        return;
    m_bytesPerSample = (bits + 7) / 8;
    m_frameCount = frames;
    if (!Audio::Decode::IsSupportedSampleRate(rate))
        return;
    m_samplingRate = static_cast<float>(rate);
}

void Decoder::ParseSoundData(std::uint64_t size)
{
    std::uint8_t b[8];
    if (!m_file->Read(8, b, std::nullopt, nullptr))
        return;
    const std::uint64_t offset = U32(b);
    if (size < offset + 8)
        return;
    m_dataStart = static_cast<std::uint32_t>(m_file->GetPosition() + offset);
    m_dataSize = static_cast<std::uint32_t>(size - offset - 8);
}

OpenResult Decoder::ParseHeader()
{
    File& file = *m_file;
    m_truncated = false;
    m_samplingRate = 0.0f;
    std::uint8_t header[12];
    if (!file.Read(12, header, std::nullopt, nullptr))
        return {1, String("Can't read AIFF header at %1").ArgUInt64(file.GetPosition())};
    const std::uint32_t form = U32(header + 8);
    if (U32(header) != kFORM || (form != kAIFF && form != kAIFC))
        return {2, String("Invalid AIFF header")};
    const bool isAifc = form == kAIFC;
    bool haveCommon = false;
    bool haveSound = false;
    for (;;) {
        std::uint8_t b[4];
        if (file.GetBytesRemaining() <= 3 || !file.Read(4, b, std::nullopt, nullptr))
            break;
        const std::uint32_t id = U32(b);
        if (file.GetBytesRemaining() <= 3 || !file.Read(4, b, std::nullopt, nullptr))
            break;
        std::uint64_t size = U32(b);
        const std::uint64_t remaining = file.GetBytesRemaining();
        if ((size & 1) && size < remaining)
            ++size;
        const std::uint64_t body = file.GetPosition();
        const bool sound = id == kSSND || IsExtraChunk(id);
        if (size > remaining) {
            if (!sound)
                break;
            size = remaining;
            m_truncated = true;
        }
        if (id == kCOMM) {
            if (haveCommon)
                return {2, String("Found duplicate 'common' chunk")};
            haveCommon = true;
            ParseCommon(size, isAifc);
        } else if (sound) {
            if (haveSound)
                return {2, String("Found duplicate sound data chunk")};
            haveSound = true;
            ParseSoundData(size);
        }
        if (!file.Seek(body + size))
            break;
    }
    if (!haveCommon)
        return {2, String("Didn't find 'common' chunk")};
    if (!haveSound)
        return {2, String("Didn't find sound data chunk")};
    if (m_bytesPerSample < 1 || m_bytesPerSample > 4 || (m_isFloat && m_bytesPerSample != 4))
        return {2, String("Unsupported bit depth: %1%2")
                       .ArgUInt(m_bytesPerSample * 8)
                       .Arg(m_isFloat ? " float" : "")};
    // Nothing can be read of a file without channels; refusing it keeps the frame size above 0.
    if (m_channels == 0)
        return {2, String("Invalid channel count: %1").ArgUInt(m_channels)};
    if (m_samplingRate == 0.0f)
        return {2, String("Invalid sampling rate")};
    // A count beyond the sound data would size buffers for frames that are not there.
    m_frameCount = std::min<std::uint64_t>(m_frameCount, m_dataSize / (m_bytesPerSample * m_channels));
    return {};
}

template <class T>
bool Decoder::ReadInterleaved(std::uint64_t firstFrame, std::uint32_t frames, T* destination,
                              int* errorNumber)
{
    std::lock_guard guard(m_lock);
    if (frames == 0)
        return true;
    const std::uint64_t frameBytes = std::uint64_t(m_bytesPerSample) * m_channels;
    const std::uint64_t offset = m_dataStart + firstFrame * frameBytes;
    const std::uint64_t count = std::uint64_t(frames) * frameBytes;
    if (std::uint64_t(m_dataStart) + m_dataSize < offset + count || count > UINT32_MAX) {
        if (errorNumber)
            *errorNumber = kErrorAIFFRange;
        return false;
    }
    if (m_buffer.size() < count)
        m_buffer.resize(count);
    int error = 0;
    if (!m_file->Read(static_cast<std::uint32_t>(count), m_buffer.data(), offset, &error)) {
        if (errorNumber)
            *errorNumber = error;
        return false;
    }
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
    if (!path.empty())
        m_path = FilePath(path);
    if (!OpenFile())
        return {1, String()};
    return ParseHeader();
}

} // namespace Neuron::Decode::AIFF
