#include "audio/decode/DecoderFactory.h"
#include "audio/decode/REXDecoder.h"
#include "audio/decode/REXLibrary.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace REXDecoderTests {

namespace {

using Audio::Decode::REX::Decoder;
using Audio::Decode::REX::Library;

// The info values are written to the file in order. The tests use the first three as channels,
// sample rate and slice count, the fifth as tempo in thousandths of a beat per minute and the
// sixth as loop length in pulses, 15360 to a beat. So 120000 and 61440 give four beats of half a
// second.
struct Loop {
    Loop(std::array<std::int32_t, 9> i, std::vector<std::int32_t> s) : info(i), slices(std::move(s)) {}
    std::array<std::int32_t, 9> info;
    std::vector<std::int32_t> slices; // position in pulses, rendered length, per slice
};

class REXDecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string folder = std::string(XqTest::ConfiguredPath("XQ_REX_STANDINS")) + "/rex-1.2.0/";
        Library::SetFileNames((folder + "libREX Shared Library Beta.so").c_str(),
                              (folder + "libREX Shared Library.so").c_str());
    }
    // The library's load count outlives a test, so every remaining reference is released here
    // before the next test sets its names.
    void TearDown() override
    {
        while (Library::IsLoaded())
            Library::Release();
        Library::SetFileNames("", "");
    }
    // A file the stand-in reads its loop from; an empty loop gives a file of its default loop.
    std::string Write(const std::string& name, const Loop* loop)
    {
        std::vector<char> bytes;
        if (loop) {
            // A described loop is a four-byte tag, the nine info values and then the slice pairs,
            // all as 32-bit integers in the machine's byte order.
            bytes.assign({'X', 'Q', 'R', 'X'});
            auto put = [&](std::int32_t v) {
                const char* p = reinterpret_cast<const char*>(&v);
                bytes.insert(bytes.end(), p, p + 4);
            };
            for (std::int32_t v : loop->info)
                put(v);
            for (std::int32_t v : loop->slices)
                put(v);
        } else {
            const char header[12] = {'C', 'A', 'T', ' ', 0, 0, 0, 4, 'R', 'E', 'X', '2'};
            bytes.assign(header, header + 12);
            bytes.resize(64, 0);
        }
        const std::string path = temp.Join(name);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a decoder opens it.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Reads from the current position until a read fails or gives no frames. The block sizes used
    // by the tests do not divide the loop length: 88200 frames in blocks of 4000 end with one of
    // 200.
    static std::vector<float> ReadAll(Decoder& decoder, std::uint32_t block)
    {
        std::vector<float> all, buffer(block * decoder.GetFormat().channels);
        for (;;) {
            std::uint32_t n = 0;
            if (!decoder.ReadFloatInterleaved(block, buffer.data(), n) || n == 0)
                break;
            all.insert(all.end(), buffer.begin(), buffer.begin() + n * decoder.GetFormat().channels);
        }
        return all;
    }
    XqTest::TempFolder temp;
};

// One channel of the loop as the slices place it: value (i + 1) / 4 over n frames from the start,
// the last min(n, rate / 100) frames faded linearly to (but not reaching) zero.
std::vector<float> Expected(std::uint32_t total, std::uint32_t rate,
                            const std::vector<std::pair<std::uint32_t, std::uint32_t>>& placed)
{
    std::vector<float> out(total, 0.0f);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const auto [start, n] = placed[i];
        // At 44100 the fade covers 441 frames, so a slice of 1000 keeps full level up to frame
        // 558, and frame 999 still has a gain of 1/441. When n is 0 the inner loop never runs, so
        // k is not used as a divisor.
        const std::uint32_t k = std::min(n, rate / 100);
        for (std::uint32_t j = 0; j < n; ++j) {
            float v = static_cast<float>(i + 1) * 0.25f;
            if (j >= n - k)
                v *= 1.0f - static_cast<float>(j - (n - k)) / static_cast<float>(k);
            // Overlapping slices add up. There is no bounds check: start + n must not exceed
            // total.
            out[start + j] += v;
        }
    }
    return out;
}

TEST_F(REXDecoderTest, TheLoopIsRenderedAndReadsAdvance)
{
    auto made = Audio::Decode::MakeDecoder(FilePath(Write("loop.rx2", nullptr).c_str()), 7);
    // The cast to a reference throws if the factory picked another decoder, which fails the test.
    auto& decoder = dynamic_cast<Decoder&>(*made);
    auto format = decoder.Open();
    ASSERT_TRUE(format) << format.error().GetFormattedMessage().StdString();
    EXPECT_EQ(format.value(), (Audio::WaveFormat{2, 4, 44100, true, 0}));
    // One bar of 4/4 at 120 beats a minute: two seconds; the second slice starts on beat 3.
    ASSERT_EQ(decoder.GetLength(), 88200u);
    EXPECT_EQ(decoder.GetLoopLength().bars, 1u);
    EXPECT_EQ(decoder.GetLoopLength().beats, 0u);

    // The second slice lies at pulse 30720, which is two beats or one second, hence frame 44100.
    // Its value is 2/4.
    const auto channel = Expected(88200, 44100, {{0, 1000}, {44100, 1000}});
    const auto all = ReadAll(decoder, 4000);
    ASSERT_EQ(all.size(), 2u * 88200);
    for (std::size_t i = 0; i < 88200; ++i) {
        ASSERT_EQ(all[2 * i], channel[i]) << i;
        ASSERT_EQ(all[2 * i + 1], channel[i]) << i;
    }
    EXPECT_EQ(decoder.GetFramesRemaining(), 0u);

    // Every read form gives the same frames from the same position.
    ASSERT_TRUE(decoder.Seek(990));
    std::vector<float> f(40);
    std::vector<double> d(40);
    // Twenty frames of two 4-byte floats make 160 bytes.
    std::vector<std::uint8_t> raw(160);
    std::vector<std::int16_t> s(40);
    std::uint32_t n = 0;
    ASSERT_TRUE(decoder.ReadFloatInterleaved(20, f.data(), n));
    ASSERT_TRUE(decoder.Seek(990));
    ASSERT_TRUE(decoder.ReadDoubleInterleaved(20, d.data(), n));
    EXPECT_EQ(n, 20u);
    ASSERT_TRUE(decoder.Seek(990));
    ASSERT_TRUE(decoder.ReadRawInterleaved(20, raw.data(), n));
    ASSERT_TRUE(decoder.Seek(990));
    ASSERT_TRUE(decoder.ReadInt16Interleaved(20, s.data(), n));
    EXPECT_EQ(std::memcmp(raw.data(), f.data(), 160), 0);
    for (std::size_t i = 0; i < 40; ++i) {
        EXPECT_EQ(d[i], f[i]);
        // The conversion truncates: frame 990 is 0.25 * 10/441, which times 32768 is 185.76 and
        // becomes 185.
        EXPECT_EQ(s[i], static_cast<std::int16_t>(f[i] * 32768.0f));
    }

    // The position just past the last frame is a valid seek target and reads zero frames
    // successfully; one frame further is an error.
    ASSERT_TRUE(decoder.Seek(88200));
    EXPECT_TRUE(decoder.ReadFloatInterleaved(20, f.data(), n));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(decoder.Seek(88201).error().GetFormattedMessage().StdString(),
              "Seek to 88201, total sample frames 88200");
    ASSERT_TRUE(decoder.Close());
    EXPECT_EQ(decoder.ReadFloatInterleaved(1, f.data(), n).error().GetFormattedMessage().StdString(),
              "ReadFloatInterleaved 1 when not sync'd");
    EXPECT_EQ(decoder.Seek(5).error().GetFormattedMessage().StdString(), "Seek to 5 when not sync'd");
    EXPECT_TRUE(decoder.Open());
}

TEST_F(REXDecoderTest, SlicesAreCutStretchedAndFaded)
{
    // 4.195 beats round to 4: the slices are shortened by 4 / 4.195.
    const std::int32_t longBar = 61440 + 3000;
    // 64440 pulses are 4.195 beats, giving a factor of about 0.9534, so a slice of 1000 frames is
    // mixed in as 953.
    const double stretch = 4.0 / (longBar / 15360.0);
    // The total is not rounded to whole beats: 4.195 beats at half a second each give 92507
    // frames.
    const auto longTotal = static_cast<std::uint32_t>(std::round(longBar / 15360.0 * 0.5 * 44100));
    struct Case {
        const char* name;
        Loop loop;
        std::uint32_t channels;
        std::uint32_t total;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> placed; // start, frames mixed in
    };
    // In the first case pulse 46080 is beat 3, or frame 66150, so a slice of 30000 frames is cut
    // to the 22050 that remain. The next slice starts exactly at the loop's end and adds nothing,
    // and the third starts back at frame 0.
    const std::vector<Case> cases = {
        {"past the end",
         {{1, 44100, 3, 0, 120000, 61440, 4, 4, 0}, {46080, 30000, 61440, 100, 0, 500}},
         1,
         88200,
         {{66150, 88200 - 66150}, {88200, 0}, {0, 500}}},
        {"stretched",
         {{2, 44100, 1, 0, 120000, longBar, 4, 4, 0}, {0, 1000}},
         2,
         longTotal,
         {{0, static_cast<std::uint32_t>(std::round(1000 * stretch))}}},
        {"five frames", {{1, 48000, 1, 0, 120000, 61440, 4, 4, 0}, {15360, 5}}, 1, 96000, {{24000, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoder decoder(FilePath(Write("loop.rcy", &c.loop).c_str()));
        auto format = decoder.Open();
        ASSERT_TRUE(format) << format.error().GetFormattedMessage().StdString();
        EXPECT_EQ(format.value().channels, c.channels);
        ASSERT_EQ(decoder.GetLength(), c.total);
        auto placed = c.placed;
        // The third slice of the first case comes after a left-out one: value 3/4.
        std::vector<float> expected;
        if (placed.size() == 3) {
            auto a = Expected(c.total, format.value().sampleRate, {placed[0]});
            // Expected derives a slice's level from its place in the list, so two empty entries
            // hold the first two places and the slice at index 2 gets 3/4.
            auto b = Expected(c.total, format.value().sampleRate, {{0, 0}, {0, 0}, placed[2]});
            for (std::size_t i = 0; i < a.size(); ++i)
                a[i] += b[i];
            expected = a;
        } else {
            expected = Expected(c.total, format.value().sampleRate, placed);
        }
        const auto all = ReadAll(decoder, 7777);
        ASSERT_EQ(all.size(), std::size_t(c.total) * c.channels);
        // Just the first channel of each frame is compared here.
        for (std::size_t i = 0; i < c.total; ++i)
            ASSERT_EQ(all[i * c.channels], expected[i]) << i;
    }
    // The fade of a five-frame slice: gains 1, 0.8, 0.6, 0.4, 0.2 of 0.25.
    Loop five{{1, 48000, 1, 0, 120000, 61440, 4, 4, 0}, {0, 5}};
    Decoder decoder(FilePath(Write("five.rcy", &five).c_str()));
    ASSERT_TRUE(decoder.Open());
    float f[6];
    std::uint32_t n = 0;
    ASSERT_TRUE(decoder.ReadFloatInterleaved(6, f, n));
    const float gains[6] = {1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(f[i], 0.25f * gains[i]) << i;
}

TEST_F(REXDecoderTest, FaultsOfTheLoopAndTheLibrary)
{
    struct Case {
        const char* name;
        Loop loop;
        const char* message;
    };
    // A tempo of 999 is just under one beat per minute. "missing slice" announces two slices but
    // supplies one, so asking for index 1 fails. "render fails" is the one loop here with a
    // nonzero fourth info value, and its second slice is refused at rendering.
    const std::vector<Case> cases = {
        {"three channels", {{3, 44100, 1, 0, 120000, 61440, 4, 4, 0}, {0, 10}}, "Invalid file info"},
        {"slow", {{1, 44100, 1, 0, 999, 61440, 4, 4, 0}, {0, 10}}, "Invalid file info"},
        {"no slices", {{1, 44100, 0, 0, 120000, 61440, 4, 4, 0}, {}}, "No active slices"},
        {"missing slice", {{1, 44100, 2, 0, 120000, 61440, 4, 4, 0}, {0, 10}}, "Can't get slice 1 info: 2"},
        {"render fails",
         {{1, 44100, 2, 2, 120000, 61440, 4, 4, 0}, {0, 10, 100, 10}},
         "Can't render slice 1: 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoder decoder(FilePath(Write("bad.rcy", &c.loop).c_str()));
        auto opened = decoder.Open();
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().GetFormattedMessage().StdString(), c.message);
        // A failed open leaves nothing to read.
        EXPECT_EQ(decoder.GetFramesRemaining(), 0u);
    }
    // An absent file is reported in the file category, not as a bad format.
    Decoder missing(FilePath(temp.Join("absent.rx2").c_str()));
    EXPECT_EQ(missing.Open().error().GetCategory().StdString(), "File");

    // Unloads the library by hand so that the next open has none to create a handle with. The
    // decoder above is still alive, and its own release comes when the count is already zero,
    // which the library ignores.
    TearDown();
    Decoder unbound(FilePath(Write("loop.rx2", nullptr).c_str()));
    EXPECT_EQ(unbound.Open().error().GetFormattedMessage().StdString(), "Can't create REX handle: 200");
}

// Each decoder holds its own reference from construction on, opened or not, so dropping the first
// must leave the second able to open.
TEST_F(REXDecoderTest, TheLibraryGoesWithTheLastDecoder)
{
    const std::string path = Write("loop.rx2", nullptr);
    auto first = std::make_unique<Decoder>(FilePath(path.c_str()));
    auto second = std::make_unique<Decoder>(FilePath(path.c_str()));
    EXPECT_TRUE(Library::IsLoaded());
    first.reset();
    EXPECT_TRUE(Library::IsLoaded());
    EXPECT_TRUE(second->Open());
    second.reset();
    EXPECT_FALSE(Library::IsLoaded());
}

} // namespace

} // namespace REXDecoderTests
