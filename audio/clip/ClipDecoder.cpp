/*
 * Turns the raw sample bytes of audio files into interleaved float or double values, and supplies
 * the shared parts of the decoders. The file-backed decoder owns the open file and the format
 * fields; both of its Convert overloads go through one template that picks the conversion from the
 * bytes per sample. OpenFile has to run before the size or open state means anything, since
 * without a file they report 0 and false. The decoder in NoFile needs no file at all and answers
 * reads inside its fixed frame count with zeros.
 */
#include "audio/clip/ClipDecoder.h"

#include "audio/clip/File.h"
#include "audio/clip/detail/ByteFields.h"
#include "audio/decode/detail/SampleBlocks.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <type_traits>

namespace Neuron::Decode {

namespace {

std::int32_t Int32At(const std::uint8_t* p, bool bigEndian)
{
    return static_cast<std::int32_t>(detail::Field32(p, bigEndian));
}

std::int16_t Int16At(const std::uint8_t* p, bool bigEndian)
{
    return static_cast<std::int16_t>(detail::Field16(p, bigEndian));
}

float FloatAt(const std::uint8_t* p, bool bigEndian)
{
    // The byte order is resolved on the integer first; the finished bit pattern is then copied
    // into the float unchanged.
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

bool Decoder::ReadDoubleInterleavedUpTo(std::uint64_t firstFrame, std::uint32_t frames, double* destination,
                                        std::uint32_t& delivered, int* errorNumber)
{
    const bool ok = ReadDoubleInterleaved(firstFrame, frames, destination, errorNumber);
    // All or nothing: a failed read reports 0 frames, even if part of the destination was already
    // written.
    delivered = ok ? frames : 0;
    return ok;
}

bool Decoder::ReadFloatInterleavedUpTo(std::uint64_t firstFrame, std::uint32_t frames, float* destination,
                                       std::uint32_t& delivered, int* errorNumber)
{
    const bool ok = ReadFloatInterleaved(firstFrame, frames, destination, errorNumber);
    delivered = ok ? frames : 0;
    return ok;
}

FileDecoder::FileDecoder(const FilePath& path, std::vector<std::uint32_t> extraChunks)
    : m_lock(String("Neuron Decoder %1").Arg(path.ToNativeString())), m_path(path),
      m_extraChunks(std::move(extraChunks))
{
}

FileDecoder::~FileDecoder() = default;

bool FileDecoder::OpenFile()
{
    // Releases the old file before the path is opened again; the assignment below alone would
    // construct the new File while the old one still existed.
    m_file.reset();
    bool ok = false;
    m_file = std::make_unique<File>(m_path, &ok, kFileRead, nullptr);
    // After a failed open m_file is still non-null, so callers must go by the result and not by
    // the pointer.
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

// Here count is in samples, not frames. Integers are scaled so that the most negative value
// becomes -1.0, while float input keeps its values without clamping.
template <class T> void FileDecoder::ConvertTo(const std::uint8_t* bytes, std::uint64_t count, T* destination)
{
    const bool be = m_bigEndian;
    // Wider than float: single precision gets the dithered narrowing.
    auto wide = [this](double value) {
        if constexpr (std::is_same_v<T, float>)
            return Util::DitheredNarrow(m_dither, value);
        else
            return value;
    };
    switch (m_bytesPerSample) {
    case 1:
        // 8-bit samples are unsigned with 128 as zero: 0 gives -1.0, 128 gives 0.0 and 255 gives
        // 127/128.
        for (std::uint64_t i = 0; i < count; ++i)
            destination[i] = static_cast<T>((static_cast<int>(bytes[i]) - 128) * 0x1p-7);
        break;
    case 2:
        for (std::uint64_t i = 0; i < count; ++i)
            destination[i] = static_cast<T>(Int16At(bytes + 2 * i, be) * 0x1p-15);
        break;
    case 3:
        // 24 bits still fit a float's significand exactly, so neither this case nor the 16-bit one
        // needs the dithered narrowing.
        for (std::uint64_t i = 0; i < count; ++i)
            destination[i] = static_cast<T>(Audio::Decode::detail::Sample24(bytes + 3 * i, be) * 0x1p-23);
        break;
    case 4:
        if (m_isFloat) {
            for (std::uint64_t i = 0; i < count; ++i)
                destination[i] = FloatAt(bytes + 4 * i, be);
        } else {
            for (std::uint64_t i = 0; i < count; ++i)
                destination[i] = wide(Int32At(bytes + 4 * i, be) * 0x1p-31);
        }
        break;
    case 8:
        for (std::uint64_t i = 0; i < count; ++i)
            destination[i] = wide(DoubleAt(bytes + 8 * i));
        break;
    default:
        // An unsupported sample width yields silence, with no error reported.
        std::fill(destination, destination + count, T(0));
    }
}

void FileDecoder::Convert(const std::uint8_t* bytes, std::uint64_t count, float* destination)
{
    ConvertTo(bytes, count, destination);
}

void FileDecoder::Convert(const std::uint8_t* bytes, std::uint64_t count, double* destination)
{
    ConvertTo(bytes, count, destination);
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
    // Testing firstFrame first keeps the unsigned subtraction from wrapping. With 100 frames, a
    // read at 90 may ask for 10 but not 20, and a read of 0 frames at 100 succeeds.
    if (firstFrame > m_frames || frames > m_frames - firstFrame) {
        if (errorNumber)
            *errorNumber = kErrorOutOfData;
        return false;
    }
    // The product is formed in 64 bits so that large blocks cannot overflow, and a negative
    // channel count writes nothing.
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
