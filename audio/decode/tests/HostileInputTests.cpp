/*
 * Feeds damaged WAV and AIFF files to the decoders and checks that the process survives and its
 * peak memory stays within a bound. Valid seeds with many kinds of chunk are built first and must
 * open unchanged. Each round then mutates one seed of each format, writes it over the same path
 * and takes a new decoder through opening, markers, chunks, reads, a seek and closing. The
 * generator starts from a fixed number, so a failing run can be repeated.
 */
#include "audio/decode/AIFFDecoder.h"
#include "audio/decode/WAVDecoder.h"
#include "tools/testsupport/TempFolder.h"

#include "Fixtures.h"
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <random>

namespace HostileInputTests {

using namespace AudioFixtures;

namespace {

// Everything a caller may do with an opened stream; none of it may crash or run away.
void Exercise(Audio::Decode::Stream& stream)
{
    // Refusing a damaged file is a fine outcome; the checks below apply to one that opened.
    if (!stream.Open())
        return;
    const auto format = stream.GetFormat();
    // A failed ASSERT leaves this helper alone, so the test's loop goes on with the next file.
    // With zero channels the buffers below would be empty while the reads still ask for frames.
    ASSERT_GT(format.channels, 0u);
    std::vector<Audio::Marker> markers;
    (void)stream.GetMarkers(markers);
    std::vector<std::uint8_t> chunk;
    for (std::uint32_t i = 0; i < stream.GetChunkCount(); ++i)
        (void)stream.ReadChunkAt(i, chunk);
    // A frame that exists lies in the file, so these buffers stay small.
    const std::uint32_t block = std::min(stream.GetLength(), 16u);
    const std::size_t samples = static_cast<std::size_t>(block) * format.channels;
    std::vector<float> f(samples);
    std::vector<double> d(samples);
    std::vector<std::int16_t> s(samples);
    std::vector<std::uint8_t> raw(samples * format.bytesPerSample);
    std::uint32_t n = 0;
    // At most 4 rounds of 4 reads of 16 frames, 256 frames in all, however long the file claims to
    // be. The remaining count is checked once a round, so later reads in a round may meet the end
    // of the audio.
    for (int round = 0; round < 4 && block > 0 && stream.GetFramesRemaining() > 0; ++round) {
        (void)stream.ReadFloatInterleaved(block, f.data(), n);
        // A larger count would mean that more was delivered than the buffer holds.
        ASSERT_LE(n, block);
        (void)stream.ReadDoubleInterleaved(block, d.data(), n);
        (void)stream.ReadInt16Interleaved(block, s.data(), n);
        (void)stream.ReadRawInterleaved(block, raw.data(), n);
    }
    (void)stream.Seek(stream.GetLength());
    (void)stream.Close();
}

Bytes WavSeed()
{
    Bytes cue;
    // One cue point with id 1 at frame 3 of the data chunk; the label and the region length below
    // refer to it by that id.
    cue.Le32(1).Le32(1).Le32(0).Tag("data").Le32(0).Le32(0).Le32(3);
    Bytes adtl;
    adtl.Tag("adtl")
        .Append(Chunk("labl", Bytes().Le32(1).Text("mark")))
        .Append(Chunk("ltxt", Bytes().Le32(1).Le32(4).Tag("rgn ").Zeros(8)));
    Bytes data;
    // 64 values make 32 stereo frames; the largest, 63 * 997 = 62811, still fits in 16 bits.
    for (int i = 0; i < 64; ++i)
        data.Le16(static_cast<std::uint16_t>(i * 997));
    Bytes chunks;
    chunks.Append(Chunk("fmt ", ExtensibleBody(2, 44100, 16, 1)))
        .Append(Chunk("data", data))
        .Append(Chunk("cue ", cue))
        .Append(Chunk("LIST", adtl))
        .Append(Chunk("bext", Bytes().Zeros(602)));
    return Wav(chunks);
}

Bytes Rf64Seed()
{
    Bytes body;
    // The 28 bytes are three 64-bit sizes and a 32-bit table length of zero. The second size gives
    // the data as 64 bytes, while the data chunk states 0xFFFFFFFF and holds 66. At 6 bytes a
    // frame, 64 bytes are ten whole frames and 4 bytes over.
    body.Tag("ds64").Le32(28).Le(0, 8).Le(64, 8).Le(0, 8).Le32(0);
    body.Append(Chunk("fmt ", FmtBody(1, 2, 48000, 24)))
        .Append(Chunk("data", Bytes().Zeros(66), false, 0xFFFFFFFF));
    return Wav(body, "RF64");
}

Bytes AiffSeed(bool aifc)
{
    Bytes mark;
    // A name and its length byte together take an even number of bytes: "one" takes 1 + 3, while
    // "tw" takes 1 + 2 and needs the zero after it.
    mark.Be16(2).Be16(1).Be32(1).U8(3).Text("one").Be16(2).Be32(5).U8(2).Text("tw").U8(0);
    Bytes comt;
    comt.Be16(1).Be32(0).Be16(1).Be16(3).Text("abc").U8(0);
    Bytes regions;
    regions.Tag("auFM").Be16(1).Be16(0).U8(1).Text("r").Be16(1).Be16(2).Zeros(8);
    Bytes trns;
    trns.Zeros(72).Be32(1).Be32(0).Be32(2).Zeros(16);
    Bytes samples;
    // 96 values of 2 bytes are 192 bytes, the 32 frames of two 24-bit channels that COMM states
    // below.
    for (int i = 0; i < 96; ++i)
        samples.Be16(static_cast<std::uint16_t>(i * 331));
    Bytes chunks;
    chunks.Append(Chunk("COMM", CommBody(2, 32, 24, 44100, aifc ? "sowt" : nullptr), true))
        .Append(Chunk("SSND", SsndBody(samples, 4), true))
        .Append(Chunk("MARK", mark, true))
        .Append(Chunk("COMT", comt, true))
        .Append(Chunk("APPL", regions, true))
        .Append(Chunk("basc", Bytes().Zeros(18), true))
        .Append(Chunk("trns", trns, true));
    return Aiff(chunks, aifc);
}

// Mutations that matter to parsers: bytes changed at random, sizes set to extremes, cuts.
Bytes Mutate(const Bytes& seed, std::mt19937& random)
{
    Bytes b = seed;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
        // The position ignores field borders, so an edit may hit ids, sizes or samples, or
        // straddle two fields.
        const std::size_t at = random() % b.size();
        switch (random() % 5) {
        case 0:
            b.b[at] = static_cast<std::uint8_t>(random());
            break;
        case 1: {
            static const std::uint32_t extremes[] = {
                0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 0x0AAAAAAB, 27, 1025};
            const std::uint32_t v = extremes[random() % std::size(extremes)];
            // Written low byte first in both formats, so a big-endian field sees 0x7FFFFFFF as
            // 0xFFFFFF7F. Near the end of the file just the bytes that fit are changed.
            for (int k = 0; k < 4 && at + k < b.size(); ++k)
                b.b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
            break;
        }
        case 2:
            // At least one byte stays, so the modulo by the size in a later edit never divides by
            // zero.
            b.b.resize(at + 1);
            break;
        case 3:
            b.b[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
            break;
        default:
            b.b[at] = 0xFF;
            break;
        }
    }
    return b;
}

} // namespace

TEST(HostileInput, MutatedFilesNeitherCrashNorRunAway)
{
    XqTest::TempFolder temp;
    const std::string path = temp.Join("mutant");
    std::mt19937 random(2024);
    const Bytes wavSeeds[] = {WavSeed(), Rf64Seed()};
    const Bytes aiffSeeds[] = {AiffSeed(false), AiffSeed(true)};
    for (const auto& seed : wavSeeds) {
        WriteFile(path, seed);
        Audio::Decode::WAV::Decoder pristine{FilePath(path)};
        ASSERT_TRUE(pristine.Open()); // the seeds themselves are valid
    }
    for (const auto& seed : aiffSeeds) {
        WriteFile(path, seed);
        Audio::Decode::AIFF::Decoder pristine{FilePath(path)};
        ASSERT_TRUE(pristine.Open());
    }
    auto peak = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // This is the highest value the process has reached and it does not fall, so memory that
        // was used and freed again still shows.
        return static_cast<long>(usage.ru_maxrss); // kilobytes
    };
    // Taken after the seeds were opened, so their cost is not counted.
    const long before = peak();
    for (int i = 0; i < 1000; ++i) {
        // Both formats draw from one generator, so a mutant depends on all the draws before it.
        // Repeating a late round means making the earlier mutants too.
        WriteFile(path, Mutate(wavSeeds[i % 2], random));
        Audio::Decode::WAV::Decoder wav{FilePath(path)};
        Exercise(wav);
        WriteFile(path, Mutate(aiffSeeds[i % 2], random));
        Audio::Decode::AIFF::Decoder aiff{FilePath(path)};
        Exercise(aiff);
    }
    // No size in these files may turn into a large allocation.
    EXPECT_LT(peak() - before, 256L * 1024);
}

} // namespace HostileInputTests
