// A WAV or AIFF file from outside, read every way a caller may read it (built once per parser:
// XQ_FUZZ_AIFF picks the AIFF decoder). Whatever opens must report a sane format, read no more
// frames than asked and stop at its length.
#include "audio/decode/AIFFDecoder.h"
#include "audio/decode/WAVDecoder.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

void Exercise(Audio::Decode::Stream& stream)
{
    if (!stream.Open())
        return;
    const auto format = stream.GetFormat();
    if (format.channels == 0 || format.bytesPerSample == 0)
        std::abort();
    std::vector<Audio::Marker> markers;
    (void)stream.GetMarkers(markers);
    std::vector<std::uint8_t> chunk;
    for (std::uint32_t i = 0; i < stream.GetChunkCount(); ++i)
        (void)stream.ReadChunkAt(i, chunk);
    const std::uint32_t block = std::min(stream.GetLength(), 8u);
    const std::size_t samples = static_cast<std::size_t>(block) * format.channels;
    std::vector<float> f(samples);
    std::vector<double> d(samples);
    std::vector<std::int16_t> s(samples);
    std::vector<std::uint8_t> raw(samples * format.bytesPerSample);
    std::vector<float> left(block), right(block);
    std::uint32_t total = 0;
    for (int round = 0; round < 64 && block > 0; ++round) {
        std::uint32_t n = 0;
        if (!stream.ReadFloatInterleaved(block, f.data(), n) || n == 0)
            break;
        if (n > block)
            std::abort();
        total += n;
        (void)stream.ReadDoubleInterleaved(block, d.data(), n);
        (void)stream.ReadInt16Interleaved(block, s.data(), n);
        (void)stream.ReadRawInterleaved(block, raw.data(), n);
        if (format.channels == 2) {
            float* channels[2] = {left.data(), right.data()};
            (void)stream.ReadFloatDeinterleaved(block, channels, n);
        }
    }
    if (total > stream.GetLength() || stream.GetPosition() > stream.GetLength())
        std::abort();
    (void)stream.Seek(0);
    (void)stream.Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = XqFuzz::ScratchPath(".audio");
    if (!XqFuzz::WriteScratch(path, data, size))
        return 0;
#ifdef XQ_FUZZ_AIFF
    Audio::Decode::AIFF::Decoder decoder{FilePath(path)};
#else
    Audio::Decode::WAV::Decoder decoder{FilePath(path)};
#endif
    Exercise(decoder);
    return 0;
}
