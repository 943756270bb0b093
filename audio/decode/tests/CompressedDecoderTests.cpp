/*
 * Checks the compressed-audio decoders against independent decodes of the same files. The fixture
 * encodes a tone with ffmpeg, a decoder opens the result and is read to its end, and the frames
 * are compared with those from mpg123 or ffmpeg. Lengths are mostly compared after that full read,
 * because reading can correct what the header claimed. Two tests replace the process-wide library
 * names to make loading fail, then set the saved names again, so they affect whatever runs later
 * in the same process.
 */
#include "audio/decode/DecoderFactory.h"
#include "audio/decode/FLACDecoder.h"
#include "audio/decode/MMFDecoder.h"
#include "audio/decode/OggDecoder.h"
#include "audio/decode/RuntimeModules.h"
#include "audio/decode/WMADecoder.h"
#include "platform/media/MediaRuntime.h"
#include "tools/testsupport/AllocationCounter.h"

#include "Fixtures.h"
#include "MediaFixtures.h"
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace CompressedDecoderTests {

using namespace Audio::Decode;
using AudioFixtures::Message;

namespace {

class CompressedDecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the tests below use ffmpeg
        // without asking again.
        if (!MediaFixtures::HaveFfmpeg())
            GTEST_SKIP() << "ffmpeg is not installed";
    }
    std::string Encode(const std::string& name, const std::string& options, double seconds = 1.0)
    {
        const std::string path = temp.Join(name);
        // ASSERT_TRUE can't be used in a function that returns a value. A failed encode is
        // therefore recorded and the path returned anyway, and the caller goes on to meet the bad
        // file.
        EXPECT_TRUE(MediaFixtures::EncodeTone(path, options, seconds)) << name;
        return path;
    }
    XqTest::TempFolder temp;
};

// The largest normalised correlation of the left channels over lags up to `span` frames.
double BestCorrelation(const std::vector<float>& a, const std::vector<float>& b, int span)
{
    // Starting at 0 means that silence or an inverted signal scores 0, never a negative value.
    double best = 0;
    // The vectors hold interleaved stereo, so half the shorter size is the number of frames both
    // have.
    const auto frames = static_cast<int>(std::min(a.size(), b.size()) / 2);
    for (int lag = -span; lag <= span; ++lag) {
        double ab = 0, aa = 0, bb = 0;
        // The bounds keep both i and i + lag inside the frames: lag -3 starts at i = 3 and pairs
        // a's frame 3 with b's frame 0, while lag 3 pairs a's frame 0 with b's frame 3.
        for (int i = std::max(0, -lag); i < frames && i + lag < frames; ++i) {
            const double x = a[2 * std::size_t(i)], y = b[2 * std::size_t(i + lag)];
            ab += x * y;
            aa += x * x;
            bb += y * y;
        }
        // An overlap that is silent on either side has zero energy and would divide by zero.
        if (aa > 0 && bb > 0)
            best = std::max(best, ab / std::sqrt(aa * bb));
    }
    return best;
}

// Seeks to each frame and compares one block with the same frames of a read from the start.
void ExpectSeeksMatch(Stream& stream, const std::vector<float>& all,
                      std::initializer_list<std::uint32_t> frames)
{
    for (std::uint32_t frame : frames) {
        // A fatal assertion here leaves only this helper; the calling test carries on.
        ASSERT_TRUE(stream.Seek(frame)) << frame;
        EXPECT_EQ(stream.GetPosition(), frame);
        std::vector<float> block(2 * 256);
        std::uint32_t n = 0;
        ASSERT_TRUE(stream.ReadFloatInterleaved(256, block.data(), n));
        // Each frame passed in needs at least 256 more behind it. This check also keeps the
        // comparison below from running past the end of `all`.
        ASSERT_EQ(n, 256u);
        // The match is exact, not approximate: a decoder that restarts at a seek without the state
        // carried over from earlier packets gives slightly different samples and fails. Frame 3
        // compares from float 6 of `all`.
        EXPECT_TRUE(std::equal(block.begin(), block.end(), all.begin() + 2 * std::ptrdiff_t(frame))) << frame;
    }
}

// ffprobe's duration of a file in frames at the rate: what its header claims; -1 when it fails.
std::int64_t ProbedFrames(const std::string& path, int rate)
{
    const auto probed = XqTest::RunProgram(
        {"/usr/bin/ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
    if (probed.exitCode != 0 || probed.out.empty())
        return -1;
    // The output is in seconds: "1.5" at 44100 gives 66150. Text that is no number parses as 0, so
    // a caller has to reject 0 as well as -1.
    return std::llround(std::strtod(probed.out.c_str(), nullptr) * rate);
}

} // namespace

TEST_F(CompressedDecoderTest, Mp3AgreesWithAnotherDecoder)
{
    if (std::system("mpg123 --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "mpg123 is not installed";
    const std::string mp3 = Encode("a.mp3", "-c:a libmp3lame -b:a 192k");
    const std::string wav = temp.Join("ref.wav");
    ASSERT_EQ(std::system(("mpg123 -q -w \"" + wav + "\" \"" + mp3 + "\"").c_str()), 0);
    const auto reference = MediaFixtures::SoundfileFloats(wav, temp.Join("ref.f32"));
    ASSERT_FALSE(reference.empty());

    MMF::Decoder decoder{FilePath(mp3)};
    auto opened = decoder.Open();
    ASSERT_TRUE(opened.has_value()) << Message(opened.error());
    EXPECT_EQ(opened.value(), (Audio::WaveFormat{2, 4, 44100, true, 0}));
    EXPECT_FALSE(decoder.IsTruncated());
    const auto ours = MediaFixtures::ReadAll(decoder, 4000);
    EXPECT_EQ(ours.size() / 2, decoder.GetLength());
    EXPECT_EQ(ours.size(), reference.size());
    // Two MP3 decoders needn't round alike, so the samples are correlated instead of compared one
    // by one, with a shift of up to 1200 frames allowed either way.
    EXPECT_GT(BestCorrelation(ours, reference, 1200), 0.999);
    // The decoder has just been read to its end, so these seeks go back, back again almost to the
    // start, then far forward.
    ExpectSeeksMatch(decoder, ours, {20000, 3, 43000});
}

TEST_F(CompressedDecoderTest, AacAndWindowsMediaKeepEveryFrame)
{
    // White noise for half a second, then the tone: the first frames of a VBR MP3 are its largest,
    // and without a Xing header the length is estimated from them, about two thirds of the stream.
    const std::string burstThenTone = "-f lavfi -i anoisesrc=d=0.5:c=white:r=44100:a=0.5:seed=7 -f lavfi -i "
                                      "sine=frequency=440:sample_rate=44100:duration=9.5 -filter_complex "
                                      "\"[0][1]concat=n=2:v=0:a=1,pan=stereo|c0=c0|c1=c0\"";
    struct Case {
        std::string name;
        std::string input;
        std::string options;
        // Set for the input whose header has to claim too few frames; the test then checks that
        // claim before relying on it.
        bool headerUnderstates = false;
    };
    // The ffmpeg program's own decode is the reference: every frame it gives, in its order; the
    // length follows the stream whatever the header says.
    for (const Case& c : {Case{"a.m4a", MediaFixtures::ToneInput(), "-c:a aac"},
                          Case{"a.wma", MediaFixtures::ToneInput(), "-c:a wmav2"},
                          Case{"vbr.mp3", burstThenTone, "-c:a libmp3lame -q:a 4 -write_xing 0", true}}) {
        SCOPED_TRACE(c.name);
        const std::string path = temp.Join(c.name);
        ASSERT_TRUE(MediaFixtures::Encode(path, c.input, c.options));
        // Each call builds a new, unopened decoder. The second one below thus starts without the
        // length that the first learnt by reading to the end.
        auto open = [&] {
            std::unique_ptr<Stream> decoder;
            if (c.name == "a.wma")
                decoder = std::make_unique<WMA::Decoder>(FilePath(path));
            else
                decoder = std::make_unique<MMF::Decoder>(FilePath(path));
            return decoder;
        };
        auto decoder = open();
        auto opened = decoder->Open();
        ASSERT_TRUE(opened.has_value()) << Message(opened.error());
        EXPECT_EQ(opened.value().channels, 2u);
        const auto all = MediaFixtures::ReadAll(*decoder, 1500);
        const std::string raw = temp.Join(c.name + ".f32");
        ASSERT_TRUE(MediaFixtures::Ffmpeg("-i \"" + path + "\" -f f32le \"" + raw + "\""));
        const auto reference = MediaFixtures::ReadRaw<float>(raw);
        const std::size_t frames = reference.size() / 2;
        if (c.headerUnderstates) {
            // The fixture is what it claims: its header names far fewer frames than it holds.
            const std::int64_t claimed = ProbedFrames(path, 44100);
            ASSERT_GT(claimed, 0);
            // The stream lasts 10 seconds, about 441000 frames. An estimate of two thirds is about
            // 294000, under the limit of about 352800.
            EXPECT_LT(double(claimed), 0.8 * double(frames));
        }
        // Fatal, because the loop below indexes `reference` by the size of `all`.
        ASSERT_EQ(all.size(), reference.size());
        // Guards against two equally short decodes passing as equal; the shortest input is a tone
        // of about 44100 frames.
        EXPECT_GT(frames, 40000u);
        for (std::size_t i = 0; i < all.size(); ++i)
            ASSERT_NEAR(all[i], reference[i], 1e-6) << i;
        EXPECT_EQ(decoder->GetPosition(), frames);
        EXPECT_EQ(decoder->GetLength(), frames);
        EXPECT_FALSE(decoder->IsTruncated());
        ExpectSeeksMatch(*decoder, all, {30000, 10, 2048, 30001});

        // A loop held to the frames remaining, as a transcode reads, gets every frame too.
        auto held = open();
        ASSERT_TRUE(held->Open());
        std::vector<float> block(2 * 1500);
        std::size_t delivered = 0;
        // For the understated header this loop gets everything only if the remaining count stays
        // above 0 until the audio really ends. A count taken from the header alone would stop it
        // at about two thirds.
        while (held->GetFramesRemaining() > 0) {
            std::uint32_t n = 0;
            ASSERT_TRUE(
                held->ReadFloatInterleaved(std::min(1500u, held->GetFramesRemaining()), block.data(), n));
            // A read of no frames while some are still reported would loop forever.
            ASSERT_GT(n, 0u);
            delivered += n;
        }
        EXPECT_EQ(delivered, frames);
        EXPECT_EQ(held->GetLength(), frames);
    }
}

// A file cut short reads the frames before the cut, ends there and says it is truncated.
TEST_F(CompressedDecoderTest, CutFilesAreTruncatedNotComplete)
{
    // faststart puts the index ahead of the audio data, so the cut below removes audio only and
    // the file can still be opened.
    const std::string whole = Encode("w.m4a", "-c:a aac -movflags +faststart", 2.0);
    const std::string cut = temp.Join("cut.m4a");
    std::filesystem::copy_file(whole, cut);
    // Multiplying before dividing matters in integers: 6 / 10 on its own is 0.
    std::filesystem::resize_file(cut, std::filesystem::file_size(whole) * 6 / 10);
    const std::string raw = temp.Join("cut.f32");
    // The result is ignored because ffmpeg may complain about the cut file; the size check below
    // shows whether it decoded anything.
    MediaFixtures::Ffmpeg("-loglevel fatal -i \"" + cut + "\" -f f32le \"" + raw + "\"");
    const auto reference = MediaFixtures::ReadRaw<float>(raw);
    ASSERT_GT(reference.size(), 0u);

    MMF::Decoder complete{FilePath(whole)};
    ASSERT_TRUE(complete.Open());
    EXPECT_GT(MediaFixtures::ReadAll(complete).size(), reference.size());
    EXPECT_FALSE(complete.IsTruncated());
    MMF::Decoder mmf{FilePath(cut)};
    // The WMA decoder gets the same AAC file, so both classes are held to the same end and the
    // same flag.
    WMA::Decoder wma{FilePath(cut)};
    for (Stream* stream : std::initializer_list<Stream*>{&mmf, &wma}) {
        SCOPED_TRACE(stream->GetType());
        ASSERT_TRUE(stream->Open());
        // Read as a transcode does: up to the first short block, which ends the stream.
        std::vector<float> all, block(2 * 1000);
        // `n` starts at 1000 only to enter the loop. If the audio ends exactly on a block
        // boundary, one more read delivers 0 frames and ends it.
        for (std::uint32_t n = 1000; n == 1000;) {
            ASSERT_TRUE(stream->ReadFloatInterleaved(1000, block.data(), n));
            all.insert(all.end(), block.begin(), block.begin() + 2 * std::ptrdiff_t(n));
        }
        EXPECT_EQ(all.size(), reference.size());
        EXPECT_TRUE(stream->IsTruncated());
        // GetLength counts frames and the reference counts floats, hence the 2. The length must
        // have dropped to what was delivered.
        EXPECT_EQ(2 * std::size_t(stream->GetLength()), reference.size());
        EXPECT_EQ(stream->GetFramesRemaining(), 0u);
    }
    // A seek past the cut finds the same end as reading does.
    MMF::Decoder sought{FilePath(cut)};
    ASSERT_TRUE(sought.Open());
    // The target lies past even the whole file of about 88200 frames, so the seek has to fail, and
    // in failing it must discover the cut.
    EXPECT_FALSE(sought.Seek(1000000));
    EXPECT_TRUE(sought.IsTruncated());
    EXPECT_EQ(2 * std::size_t(sought.GetLength()), reference.size());
}

TEST_F(CompressedDecoderTest, WindowsMediaNeedsItsRuntime)
{
    const std::string wma = Encode("r.wma", "-c:a wmav2", 0.2);
    std::vector<std::uint8_t> header(2048);
    {
        std::FILE* f = std::fopen(wma.c_str(), "rb");
        header.resize(std::fread(header.data(), 1, header.size(), f));
        std::fclose(f);
    }
    EXPECT_TRUE(WMA::IsWindowsMediaData(header));
    // Saved before the override, since the name is shared by the whole process.
    const auto name = RuntimeModules::GetWindowsMediaModuleName();
    RuntimeModules::SetWindowsMediaModuleName("libveltrane-no-such-runtime.so");
    WMA::Decoder missing{FilePath(wma)};
    auto opened = missing.Open();
    // The runtime checked is the one the decoders load: the platform decoder goes with it.
    MMF::Decoder platform{FilePath(wma)};
    const auto platformOpened = platform.Open();
    // Not fatal, because leaving the test here would skip the restore below and later tests would
    // look for the absent library. The `if` keeps error() from being called on a success.
    EXPECT_FALSE(platformOpened);
    if (!platformOpened) {
        EXPECT_EQ(Message(platformOpened.error()), "MFStartup was unable to Initialize");
    }
    // The same bytes were recognised above, so recognition depends on the runtime being loadable,
    // not on the header alone.
    EXPECT_FALSE(WMA::IsWindowsMediaData(header));
    EXPECT_EQ(RuntimeModules::GetWindowsMediaModule(), nullptr);
    EXPECT_EQ(RuntimeModules::GetWindowsMediaModule(), nullptr); // and it tries again
    // Restored before the first fatal assertion, so a failure below can't leave the false name in
    // place.
    RuntimeModules::SetWindowsMediaModuleName(name);
    ASSERT_FALSE(opened);
    EXPECT_EQ(Message(opened.error()), "Failed to load WMA library");
    EXPECT_EQ(opened.error().GetCode(), 3);
    WMA::Decoder present{FilePath(wma)};
    // Opening now works in the same process, which shows that the earlier failed load wasn't
    // remembered.
    EXPECT_TRUE(present.Open());
}

// With any one of the media libraries missing, compressed files fail with the runtime's error;
// WAV and FLAC, read by the project's own decoders, still open and read whole.
TEST_F(CompressedDecoderTest, WithoutTheMediaLibrariesOnlyCompressedFilesFail)
{
    const std::string mp3 = Encode("m.mp3", "-c:a libmp3lame", 0.2);
    const std::string wav = Encode("m.wav", "-c:a pcm_s16le", 0.2);
    const std::string flac = Encode("m.flac", "-c:a flac", 0.2);
    namespace Media = XqPlatform::Media;
    const Media::RuntimeLibraries installed = Media::GetRuntimeLibraries();
    // `role` is a pointer to member that selects one library name. Each pass starts from a fresh
    // copy of `installed`, so exactly one library is missing at a time.
    for (std::string Media::RuntimeLibraries::*role :
         {&Media::RuntimeLibraries::util, &Media::RuntimeLibraries::resample, &Media::RuntimeLibraries::codec,
          &Media::RuntimeLibraries::format}) {
        Media::RuntimeLibraries missing = installed;
        missing.*role = "libveltrane-no-such-media-library.so.1";
        Media::SetRuntimeLibraries(missing);
        SCOPED_TRACE(Media::LoadRuntime());
        // LoadRuntime returns its failure as text, which has to name the library that couldn't be
        // found.
        EXPECT_NE(Media::LoadRuntime().find("libveltrane-no-such-media-library.so.1"), std::string::npos);
        MMF::Decoder mmf{FilePath(mp3)};
        const auto opened = mmf.Open();
        ASSERT_FALSE(opened);
        EXPECT_EQ(Message(opened.error()), "MFStartup was unable to Initialize");
        EXPECT_EQ(RuntimeModules::GetWindowsMediaModule(), nullptr);
        const auto viaFactory = OpenDecoderWithFallback(FilePath(mp3));
        ASSERT_FALSE(viaFactory);
        // Through the factory the same MP3 fails with the WMA decoder's message, not the platform
        // decoder's text checked above.
        EXPECT_EQ(Message(viaFactory.error()), "Failed to load WMA library");
        for (const std::string& plain : {wav, flac}) {
            const auto decoded = OpenDecoderWithFallback(FilePath(plain));
            ASSERT_TRUE(decoded) << plain;
            // 0.2 seconds at 44100 is 8820 frames of 2 channels, 17640 floats. The count can be
            // exact because PCM and FLAC add no encoder padding.
            EXPECT_EQ(MediaFixtures::ReadAll(*decoded.value().stream).size(), 2u * 8820u) << plain;
        }
    }
    Media::SetRuntimeLibraries(installed);
    MMF::Decoder mmf{FilePath(mp3)};
    ASSERT_TRUE(mmf.Open());
    // The bound sits below the 8820 frames encoded, leaving room for how MP3 length is counted.
    EXPECT_GT(mmf.GetLength(), 8000u);
}

TEST_F(CompressedDecoderTest, ReadsAndSeeksOutsideTheSyncedState)
{
    const std::string mp3 = Encode("s.mp3", "-c:a libmp3lame", 0.2);
    MMF::Decoder mmf{FilePath(mp3)};
    WMA::Decoder wma{FilePath(mp3)};
    for (Stream* stream : std::initializer_list<Stream*>{&mmf, &wma}) {
        std::vector<float> block(20);
        // Starts at 5 so that the 0 checked below proves the failed read set it.
        std::uint32_t n = 5;
        EXPECT_EQ(Message(stream->ReadFloatInterleaved(3, block.data(), n).error()),
                  "ReadFloatInterleaved 3 when not sync'd");
        EXPECT_EQ(n, 0u);
        EXPECT_EQ(Message(stream->Seek(9).error()), "Seek to 9 when not sync'd");
        ASSERT_TRUE(stream->Open());
        ASSERT_TRUE(stream->ReadFloatInterleaved(0, block.data(), n));
        EXPECT_EQ(n, 0u);
        ASSERT_TRUE(stream->Close());
        EXPECT_FALSE(stream->ReadFloatInterleaved(1, block.data(), n));
    }
    // Constructing a decoder on an absent path succeeds; the error appears only at Open.
    MMF::Decoder junk{FilePath(temp.Join("missing.mp3"))};
    EXPECT_EQ(Message(junk.Open().error()), "Unable to create a reader");
}

TEST_F(CompressedDecoderTest, SteadyReadsAllocateNothing)
{
    const std::string flac = temp.Join("steady.flac");
    // Each stream is read 50 times by 256 frames, 12800 in all, so 40000 frames here and one
    // second in the other files keep every block full.
    ASSERT_TRUE(MediaFixtures::WriteFlac(flac, MediaFixtures::Samples(40000, 2, 16), 2, 16));
    std::vector<std::unique_ptr<Stream>> streams;
    streams.push_back(std::make_unique<FLAC::Decoder>(FilePath(flac)));
    streams.push_back(std::make_unique<Ogg::Decoder>(FilePath(Encode("steady.ogg", "-c:a libvorbis"))));
    streams.push_back(std::make_unique<MMF::Decoder>(FilePath(Encode("steady.mp3", "-c:a libmp3lame"))));
    for (auto& stream : streams) {
        SCOPED_TRACE(stream->GetType());
        ASSERT_TRUE(stream->Open());
        std::vector<float> f(2 * 256), left(256), right(256);
        float* channels[2] = {left.data(), right.data()};
        std::vector<std::int16_t> s(2 * 256);
        std::vector<double> d(2 * 256);
        // Sized after Open, from the opened stream's format: 16-bit FLAC needs 1024 bytes, 4-byte
        // float samples need 2048.
        std::vector<std::uint8_t> raw(2 * 256 * stream->GetFormat().bytesPerSample);
        std::uint32_t n = 0;
        // The first blocks size the scratch buffers.
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(stream->ReadFloatInterleaved(256, f.data(), n));
            ASSERT_TRUE(stream->ReadFloatDeinterleaved(256, channels, n));
            ASSERT_TRUE(stream->ReadInt16Interleaved(256, s.data(), n));
            ASSERT_TRUE(stream->ReadDoubleInterleaved(256, d.data(), n));
            ASSERT_TRUE(stream->ReadRawInterleaved(256, raw.data(), n));
        }
        // Created after the buffers and the warm-up reads, so their allocations stay out of the
        // count.
        XqTest::AllocationCounter counter;
        for (int i = 0; i < 8; ++i) {
            ASSERT_TRUE(stream->ReadFloatInterleaved(256, f.data(), n));
            ASSERT_TRUE(stream->ReadFloatDeinterleaved(256, channels, n));
            ASSERT_TRUE(stream->ReadInt16Interleaved(256, s.data(), n));
            ASSERT_TRUE(stream->ReadDoubleInterleaved(256, d.data(), n));
            ASSERT_TRUE(stream->ReadRawInterleaved(256, raw.data(), n));
            ASSERT_EQ(n, 256u);
        }
        EXPECT_EQ(counter.Count(), 0u);
    }
}

} // namespace CompressedDecoderTests
