// An audio file from outside, read every way a caller may read it. Built once per decoder:
// XQ_FUZZ_AIFF, XQ_FUZZ_FLAC, XQ_FUZZ_OGG, XQ_FUZZ_MEDIA (MP3, AAC and the other compressed files
// of the platform's decoders), XQ_FUZZ_WMA, or the WAV decoder without any; XQ_FUZZ_FACTORY hands
// the file to the factory as a user's file reaches it, under the name that the input's first line
// gives. Whatever opens must report a sane format; no read may deliver more frames than asked or
// write past the layout it fills (every buffer is sized exactly, so the sanitizer sees an overrun);
// the position never passes the length; reads at the end deliver nothing, and reads after closing
// fail and leave their buffers alone.
#include "audio/decode/AIFFDecoder.h"
#include "audio/decode/DecoderFactory.h"
#include "audio/decode/FLACDecoder.h"
#include "audio/decode/MMFDecoder.h"
#include "audio/decode/OggDecoder.h"
#include "audio/decode/WAVDecoder.h"
#include "audio/decode/WMADecoder.h"

#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Audio::Decode::Stream;

void Require(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "audio decoder fuzzer: %s\n", what);
    std::abort();
}

// The buffers of every read form for `block` frames of the format, each exactly as large as that
// layout: interleaved floats, doubles and 16-bit samples, one float and one 16-bit buffer per
// channel, and raw frames of channels x bytesPerSample bytes.
struct Buffers {
    Buffers(std::uint32_t block, const Audio::WaveFormat& format)
        : samples(static_cast<std::size_t>(block) * format.channels), f(samples), d(samples), s(samples),
          raw(samples * format.bytesPerSample), floatChannels(format.channels, std::vector<float>(block)),
          shortChannels(format.channels, std::vector<std::int16_t>(block))
    {
        for (auto& channel : floatChannels)
            floatPointers.push_back(channel.data());
        for (auto& channel : shortChannels)
            shortPointers.push_back(channel.data());
    }
    void Fill(std::uint8_t byte)
    {
        std::memset(f.data(), byte, f.size() * sizeof(float));
        std::memset(d.data(), byte, d.size() * sizeof(double));
        std::memset(s.data(), byte, s.size() * sizeof(std::int16_t));
        std::memset(raw.data(), byte, raw.size());
        for (auto& channel : floatChannels)
            std::memset(channel.data(), byte, channel.size() * sizeof(float));
        for (auto& channel : shortChannels)
            std::memset(channel.data(), byte, channel.size() * sizeof(std::int16_t));
    }
    bool AllAre(std::uint8_t byte) const
    {
        auto all = [byte](const void* data, std::size_t bytes) {
            const auto* p = static_cast<const std::uint8_t*>(data);
            return std::all_of(p, p + bytes, [byte](std::uint8_t b) { return b == byte; });
        };
        bool same = all(f.data(), f.size() * sizeof(float)) && all(d.data(), d.size() * sizeof(double)) &&
                    all(s.data(), s.size() * sizeof(std::int16_t)) && all(raw.data(), raw.size());
        for (const auto& channel : floatChannels)
            same = same && all(channel.data(), channel.size() * sizeof(float));
        for (const auto& channel : shortChannels)
            same = same && all(channel.data(), channel.size() * sizeof(std::int16_t));
        return same;
    }

    std::size_t samples;
    std::vector<float> f;
    std::vector<double> d;
    std::vector<std::int16_t> s;
    std::vector<std::uint8_t> raw;
    std::vector<std::vector<float>> floatChannels;
    std::vector<std::vector<std::int16_t>> shortChannels;
    std::vector<float*> floatPointers;
    std::vector<std::int16_t*> shortPointers;
};

constexpr int kReadForms = 6;

// One read of the form; `frames` is what the stream says it delivered.
bool Read(Stream& stream, int form, std::uint32_t block, Buffers& b, std::uint32_t& frames)
{
    switch (form) {
    case 0:
        return stream.ReadFloatInterleaved(block, b.f.data(), frames).has_value();
    case 1:
        return stream.ReadDoubleInterleaved(block, b.d.data(), frames).has_value();
    case 2:
        return stream.ReadFloatDeinterleaved(block, b.floatPointers.data(), frames).has_value();
    case 3:
        return stream.ReadInt16Deinterleaved(block, b.shortPointers.data(), frames).has_value();
    case 4:
        return stream.ReadInt16Interleaved(block, b.s.data(), frames).has_value();
    default:
        return stream.ReadRawInterleaved(block, b.raw.data(), frames).has_value();
    }
}

void RequireInside(const Stream& stream)
{
    Require(stream.GetPosition() <= stream.GetLength(), "the position passed the length");
}

void Exercise(Stream& stream, std::uint32_t seed)
{
    if (!stream.Open())
        return;
    const auto format = stream.GetFormat();
    Require(format.channels > 0 && format.bytesPerSample > 0,
            "an opened stream has no channels or no sample size");
    std::vector<Audio::Marker> markers;
    (void)stream.GetMarkers(markers);
    std::vector<std::uint8_t> chunk;
    for (std::uint32_t i = 0; i < stream.GetChunkCount(); ++i)
        (void)stream.ReadChunkAt(i, chunk);
    RequireInside(stream);

    // Block sizes of one frame, a few and a decoder frame's worth, chosen by the input so that the
    // same file is read in several ways across runs; at most 2^16 samples, whatever the channels.
    static constexpr std::uint32_t kBlocks[] = {1, 7, 37, 256, 1152, 4096};
    const std::uint32_t block =
        std::clamp<std::uint32_t>((1u << 16) / format.channels, 1, kBlocks[seed % std::size(kBlocks)]);
    Buffers buffers(block, format);
    // Bounded: a few bytes of a compressed file can stand for millions of frames. A form may
    // refuse a conversion; the reading ends once every form in a row has failed.
    std::uint64_t frames = 0;
    int failedInARow = 0;
    bool ended = false;
    for (int round = 0; round < 256 && frames < (1u << 17) && failedInARow < kReadForms && !ended; ++round) {
        const int form = static_cast<int>((seed / 8 + round) % kReadForms);
        std::uint32_t n = 0;
        const bool read = Read(stream, form, block, buffers, n);
        Require(n <= block, "a read delivered more frames than asked");
        RequireInside(stream);
        ended = read && n == 0;
        failedInARow = read ? 0 : failedInARow + 1;
        frames += n;
    }
    if (ended) {
        // The end was seen: every form delivers nothing more.
        for (int form = 0; form < kReadForms; ++form) {
            std::uint32_t n = 0;
            (void)Read(stream, form, block, buffers, n);
            Require(n == 0, "a read after the end delivered frames");
            RequireInside(stream);
        }
    }
    for (const std::uint32_t frame : {0u, stream.GetLength() / 2, stream.GetLength()}) {
        if (!stream.Seek(frame))
            continue;
        RequireInside(stream);
        std::uint32_t n = 0;
        (void)Read(stream, static_cast<int>((seed + frame) % kReadForms), block, buffers, n);
        Require(n <= block, "a read after a seek delivered more frames than asked");
        RequireInside(stream);
    }
    (void)stream.Close();
    buffers.Fill(0xA5);
    for (int form = 0; form < kReadForms; ++form) {
        std::uint32_t n = 1;
        Require(!Read(stream, form, block, buffers, n), "a read after closing succeeded");
        Require(n == 0, "a read after closing counted frames");
    }
    Require(buffers.AllAre(0xA5), "a read after closing wrote into its buffer");
}

std::uint32_t Hash(const uint8_t* data, size_t size)
{
    std::uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 16777619u;
    return h;
}

#ifdef XQ_FUZZ_FACTORY
// The input's first line names the file (letters, digits, '.', '-' and '_'; at most 64 of them,
// never "." or ".."); the rest is its content. Without a line break the file is "audio".
std::string NameFrom(const uint8_t*& data, size_t& size)
{
    const auto* end = static_cast<const uint8_t*>(std::memchr(data, '\n', size));
    if (!end)
        return "audio";
    std::string name(reinterpret_cast<const char*>(data), std::min<size_t>(end - data, 64));
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            c = '_';
    if (name.empty() || name == "." || name == "..")
        name = "_";
    size -= end + 1 - data;
    data = end + 1;
    return name;
}
#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::uint32_t seed = Hash(data, size);
#ifdef XQ_FUZZ_FACTORY
    const std::string name = NameFrom(data, size);
    const std::string path = XqFuzz::ScratchFolder() + "/" + name;
    if (!XqFuzz::WriteScratch(path, data, size))
        return 0;
    bool compressed = false;
    std::uint32_t kind = 0;
    (void)Audio::Decode::OpenDecoder(FilePath(path), compressed, kind, true);
    if (auto opened = Audio::Decode::OpenDecoderWithFallback(FilePath(path))) {
        std::shared_ptr<Stream> stream = opened.value().stream;
        Require(stream->GetFormat() == opened.value().format, "the factory's format is not the stream's");
        // Opened already: Exercise's Open is the sync'd one, which keeps the state.
        Exercise(*stream, seed);
    }
    std::remove(path.c_str());
#else
    const std::string& path = XqFuzz::ScratchPath(".audio");
    if (!XqFuzz::WriteScratch(path, data, size))
        return 0;
#if defined(XQ_FUZZ_AIFF)
    Audio::Decode::AIFF::Decoder decoder{FilePath(path)};
#elif defined(XQ_FUZZ_FLAC)
    Audio::Decode::FLAC::Decoder decoder{FilePath(path)};
#elif defined(XQ_FUZZ_OGG)
    Audio::Decode::Ogg::Decoder decoder{FilePath(path)};
#elif defined(XQ_FUZZ_MEDIA)
    Audio::Decode::MMF::Decoder decoder{FilePath(path)};
#elif defined(XQ_FUZZ_WMA)
    Audio::Decode::WMA::Decoder decoder{FilePath(path)};
#else
    Audio::Decode::WAV::Decoder decoder{FilePath(path)};
#endif
    Exercise(decoder, seed);
#endif
    return 0;
}
