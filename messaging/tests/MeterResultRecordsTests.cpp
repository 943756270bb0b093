/*
 * Pins the msgpack form of the meter results and the rules for reading it back. The golden tests
 * pair each encoded record with a Python expression for the same value, in places with a byte
 * count and hex written out by hand, and leave the comparison to CheckGoldens. The decode tests
 * build input item by item with Raw, including input the encoder would never write, and expect a
 * failed decode to give a fresh result with nothing kept from the input. The last test fixes how
 * GetDataSize counts an object and the data it owns.
 */
#include "messaging/MeterResultRecords.h"
#include "messaging/tests/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

namespace MeterResultRecordsTests {

using namespace RecordTest;
using DSP::Meter::SingleValueResult;
using DSP::Meter::Level::LevelResult;
using DSP::Meter::SpectrumMeter::SpectrumMeterResult;
using MeterResults::DecodeResult;
using MeterResults::EncodeResult;
using MeterResults::LevelRecord;
using MeterResults::SimpleStereoLevelResult;

namespace {

SingleValueResult Single(float value, std::uint32_t frames)
{
    SingleValueResult r;
    r.fValue = value;
    r.uSampleFrames = frames;
    return r;
}

// Takes the value as Python source, not as a float, so that a caller can state a different
// expected form, such as the integer 0 for -0.0.
std::string PySingle(const std::string& value, std::uint32_t frames)
{
    return "{'fValue':" + value + ",'uSampleFrames':" + std::to_string(frames) + "}";
}

std::vector<float> Spectrum(std::size_t bins, unsigned seed)
{
    // The fixed seed makes a run repeatable, but the distribution's values may differ between
    // standard libraries. That does no harm, since the Python text is made from the same vector.
    // Every fifth level is rounded to a whole number, so one spectrum mixes integer and float 32
    // forms.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> level(-140.0f, 12.0f);
    std::vector<float> v(bins);
    for (std::size_t i = 0; i < bins; ++i) {
        v[i] = (i % 5 == 0) ? std::round(level(rng)) : level(rng);
    }
    return v;
}

// The keys stand in the order the encoder writes them, because the order of a map's entries is
// part of its bytes.
std::string PySpectrum(const SpectrumMeterResult& r)
{
    return "{'fMidResults':FL(" + PyList(r.fMidResults, true) + "),'fSideResults':FL(" + PyList(r.fSideResults, true) +
           "),'fLeftResults':FL(" + PyList(r.fLeftResults, true) + "),'fRightResults':FL(" +
           PyList(r.fRightResults, true) + "),'fMaxResults':FL(" + PyList(r.fMaxResults, true) +
           "),'uBands':" + std::to_string(r.uBands) + ",'uGenCount':" + std::to_string(r.uGenCount) +
           ",'uFFTSize':" + std::to_string(r.uFFTSize) + "}";
}

// A decoded value equals the initial state when it encodes like a fresh one.
template <class R> bool IsInitial(const R& r)
{
    // Comparing bytes covers only what is encoded: a sampleTime left set would not show here.
    return EncodeResult(r) == EncodeResult(R{});
}

} // namespace

TEST(MeterRecordGolden, SingleValueAndTheFloatForms)
{
    // A whole number within the 64-bit integer ranges is written as the shortest integer, and any
    // other float as float 32: 3.0 becomes 03, but 2^64 stays a float. The first case adds up to
    // 30 bytes: 1 for the map, 7 and 14 for the keys, 5 for the float and 3 for 512.
    const std::string head = "82" + KeyHex("fValue");
    const std::string frames512 = KeyHex("uSampleFrames") + "cd0200";
    std::vector<Golden> cases = {
        {"0.5 over 512", EncodeResult(Single(0.5f, 512)), PySingle(Py(0.5f), 512), 30, head + "ca3f000000" + frames512},
        {"-0.0 as 0", EncodeResult(Single(-0.0f, 512)), PySingle("0", 512), 0, head + "00" + frames512},
        {"2^64 as float 32", EncodeResult(Single(0x1p64f, 512)), PySingle(Py(0x1p64f), 512), 0,
         head + "ca5f800000" + frames512},
        {"NaN", EncodeResult(Single(std::nanf(""), 512)), PySingle(Py(std::nanf("")), 512), 0,
         head + "ca7fc00000" + frames512},
        {"3.0", EncodeResult(Single(3.0f, 512)), PySingle(Py(3.0f), 512), 0, head + "03" + frames512},
        {"-400", EncodeResult(Single(-400.0f, 512)), PySingle(Py(-400.0f), 512), 0, head + "d1fe70" + frames512},
        {"1e10", EncodeResult(Single(1e10f, 512)), PySingle(Py(1e10f), 512), 0,
         head + "cf00000002540be400" + frames512},
        {"0.25", EncodeResult(Single(0.25f, 512)), PySingle(Py(0.25f), 512), 0, head + "ca3e800000" + frames512},
        {"200", EncodeResult(Single(200.0f, 512)), PySingle(Py(200.0f), 512), 0, head + "ccc8" + frames512},
        {"-1", EncodeResult(Single(-1.0f, 512)), PySingle(Py(-1.0f), 512), 0, head + "ff" + frames512},
    };
    // Every integer width and the ends of the integer ranges.
    for (float v : {-32.0f, -33.0f, -128.0f, -129.0f, -32768.0f, -32769.0f, -0x1p31f, -0x1p32f, -0x1p63f, -0x1p64f,
                    127.0f, 128.0f, 255.0f, 256.0f, 65535.0f, 65536.0f, 0x1p32f, 0x1p64f - 0x1p40f, 0x1p65f, FLT_MAX,
                    -FLT_MAX, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::denorm_min(), -2.5f, 1e-7f}) {
        // The values sit on both sides of each limit: -32 fits in one byte and -33 does not, and
        // 0x1p64f - 0x1p40f is the largest float below 2^64, so it is still an integer. No hex is
        // given, so the Python expression alone sets the expected bytes.
        cases.push_back({"value " + Py(v), EncodeResult(Single(v, 7)), PySingle(Py(v), 7)});
    }
    for (std::uint32_t frames : {0u, 127u, 128u, 255u, 256u, 65535u, 65536u, 4294967295u}) {
        cases.push_back({"frames " + std::to_string(frames), EncodeResult(Single(1.5f, frames)),
                         PySingle(Py(1.5f), frames)});
    }
    CheckGoldens(cases);
}

TEST(MeterRecordGolden, LevelRecordAndLevelResult)
{
    LevelRecord varied;
    varied.fLoudI = -23.0f;
    varied.fLoudS = -23.5f;
    varied.fMaxPeak = std::numeric_limits<float>::infinity();
    varied.uNumClips = 300;
    varied.bClip = true;
    varied.fDCOffset = 1e-3f;

    LevelResult empty;
    // Needed because a fresh LevelResult already holds 24 records.
    empty.fLevelData.clear();
    empty.uSampleFrames = 512;
    empty.uNumChannels = 2;
    LevelResult two;
    two.fLevelData = {varied, LevelRecord{}};
    // Seven channels with two records: the count is written as it stands and is not derived from
    // the list.
    two.uNumChannels = 7;
    LevelResult sixteen;
    // Msgpack holds an array length up to 15 in the type byte itself, and from 16 on needs two
    // more bytes.
    sixteen.fLevelData.resize(16);
    LevelResult fifteen;
    fifteen.fLevelData.resize(15);

    const std::string pyVaried = "LR(fLoudI=" + PyRaw(-23.0f) + ",fLoudS=" + PyRaw(-23.5f) +
                                 ",fMaxPeak=float('inf'),uNumClips=300,bClip=True,fDCOffset=" + PyRaw(1e-3f) + ")";
    const std::vector<char> initialRecord = Util::Msgpack::EncodeRecord(LevelRecord{});
    // The two sizes agree with each other: 24 records of 454 bytes make 10896, and the map byte,
    // the three keys, the two zero counts and the array header add 44, which gives 10940.
    CheckGoldens({
        {"initial level record", initialRecord, "LR()", 454},
        {"varied level record", Util::Msgpack::EncodeRecord(varied), pyVaried},
        {"initial level result", EncodeResult(LevelResult{}),
         "{'uSampleFrames':0,'uNumChannels':0,'fLevelData':[LR()]*24}", 10940},
        {"no records", EncodeResult(empty), "{'uSampleFrames':512,'uNumChannels':2,'fLevelData':[]}"},
        {"two records", EncodeResult(two), "{'uSampleFrames':0,'uNumChannels':7,'fLevelData':[" + pyVaried + ",LR()]}"},
        {"fifteen records", EncodeResult(fifteen), "{'uSampleFrames':0,'uNumChannels':0,'fLevelData':[LR()]*15}"},
        {"sixteen records", EncodeResult(sixteen), "{'uSampleFrames':0,'uNumChannels':0,'fLevelData':[LR()]*16}"},
    });

    const std::string hex = Hex(initialRecord);
    // The prefix de0026 announces a map of 0x26, that is 38, fields. Checking the first three keys
    // and the last one pins where the record starts and ends, and the dBLRALo check covers a
    // default that is not zero.
    const std::string head =
        "de0026" + KeyHex("fPPMLevel") + "00" + KeyHex("fPPMPeak") + "00" + KeyHex("fInfPeak") + "00";
    const std::string tail = KeyHex("fDCOffset") + "00";
    EXPECT_EQ(hex.substr(0, head.size()), head);
    EXPECT_EQ(hex.substr(hex.size() - tail.size()), tail);
    EXPECT_NE(hex.find(KeyHex("dBLRALo") + "d1fe70"), std::string::npos);
    const std::string variedHex = Hex(Util::Msgpack::EncodeRecord(varied));
    // One field for each form: -23 as a one-byte integer, -23.5 as float 32, infinity, 300 in two
    // bytes after its type byte, and true.
    for (const std::string& form : {KeyHex("fLoudI") + "e9", KeyHex("fLoudS") + "cac1bc0000",
                                    KeyHex("fMaxPeak") + "ca7f800000", KeyHex("uNumClips") + "cd012c",
                                    KeyHex("bClip") + "c3"}) {
        EXPECT_NE(variedHex.find(form), std::string::npos) << form;
    }
    const std::string resultHead =
        "83" + KeyHex("uSampleFrames") + "00" + KeyHex("uNumChannels") + "00" + KeyHex("fLevelData") + "dc0018";
    EXPECT_EQ(Hex(EncodeResult(LevelResult{})).substr(0, resultHead.size()), resultHead);
}

TEST(MeterRecordGolden, SpectrumAndStereoLevels)
{
    SpectrumMeterResult counted;
    counted.uGenCount = 7;
    counted.uFFTSize = 4096;
    // A map of eight entries. Empty spectra are still written, each as the one-byte empty array
    // 90, so the keys are the same for every result.
    std::string emptyHex = "88";
    for (const char* key : {"fMidResults", "fSideResults", "fLeftResults", "fRightResults", "fMaxResults"}) {
        emptyHex += KeyHex(key) + "90";
    }
    emptyHex += KeyHex("uBands") + "00" + KeyHex("uGenCount") + "07" + KeyHex("uFFTSize") + "cd1000";

    SpectrumMeterResult full;
    // The lengths cover each array header: 15 is the longest with a one-byte header, 16 and 65535
    // are the ends of the 16-bit form, and 65536 is the first to need the 32-bit form, seen below
    // as dd00010000.
    full.fMidResults = Spectrum(1000, 1);
    full.fSideResults = Spectrum(15, 2);
    full.fLeftResults = Spectrum(16, 3);
    full.fRightResults = Spectrum(65535, 4);
    full.fMaxResults = Spectrum(65536, 5);
    full.uBands = 31;
    full.uGenCount = 4294967295u;
    full.uFFTSize = 8192;
    const std::string fullHex = Hex(EncodeResult(full));
    EXPECT_NE(fullHex.find(KeyHex("fMidResults") + "dc03e8"), std::string::npos);
    EXPECT_NE(fullHex.find(KeyHex("fMaxResults") + "dd00010000"), std::string::npos);

    SimpleStereoLevelResult stereo;
    stereo.fLevels = {0.5f, -3.5f};
    SimpleStereoLevelResult odd;
    odd.fLevels = {std::nanf(""), -400.0f};
    CheckGoldens({
        {"empty spectra", EncodeResult(counted), PySpectrum(counted), 101, emptyHex},
        {"full spectra", EncodeResult(full), PySpectrum(full)},
        {"stereo 0.5 -3.5", EncodeResult(stereo), "{'fLevels':[" + Py(0.5f) + "," + Py(-3.5f) + "]}", 20,
         "81" + KeyHex("fLevels") + "92ca3f000000cac0600000"},
        {"stereo initial", EncodeResult(SimpleStereoLevelResult{}), "{'fLevels':[0,0]}"},
        {"stereo NaN -400", EncodeResult(odd), "{'fLevels':[" + Py(std::nanf("")) + "," + Py(-400.0f) + "]}"},
    });
}

TEST(MeterRecordGolden, DecodeReturnsWhatWasEncoded)
{
    SpectrumMeterResult spectrum;
    spectrum.fMidResults = Spectrum(2048, 9);
    // The second value is written as 0 and comes back without its sign; the comparison still holds
    // because 0.0 equals -0.0. 1e10 travels as an integer and returns as the same float.
    spectrum.fMaxResults = {0.0f, -0.0f, 0x1p64f, std::numeric_limits<float>::infinity(), 1e10f};
    spectrum.uBands = 3;
    spectrum.uGenCount = 8;
    spectrum.uFFTSize = 4096;
    const SpectrumMeterResult back = DecodeResult<SpectrumMeterResult>(EncodeResult(spectrum));
    EXPECT_EQ(back.fMidResults, spectrum.fMidResults);
    EXPECT_EQ(back.fMaxResults, spectrum.fMaxResults);
    EXPECT_TRUE(back.fSideResults.empty());
    EXPECT_EQ(back.uBands, 3u);
    EXPECT_EQ(back.uGenCount, 8u);
    EXPECT_EQ(back.uFFTSize, 4096u);
    EXPECT_FALSE(back.sampleTime);

    LevelResult level;
    level.uSampleFrames = 1024;
    level.uNumChannels = 2;
    // Fewer than the initial 24, so equal vectors below show that decoding replaces the default
    // list and does not just write over its start.
    level.fLevelData.resize(2);
    level.fLevelData[1].fLoudI = -14.5f;
    level.fLevelData[1].bLoudnessClip = true;
    level.fLevelData[1].uNumClips = 4294967295u;
    level.sampleTime = 99; // the base part does not travel
    const LevelResult levelBack = DecodeResult<LevelResult>(EncodeResult(level));
    EXPECT_EQ(levelBack.fLevelData, level.fLevelData);
    EXPECT_EQ(levelBack.uSampleFrames, 1024u);
    EXPECT_EQ(levelBack.uNumChannels, 2u);
    EXPECT_FALSE(levelBack.sampleTime);

    const SingleValueResult single = DecodeResult<SingleValueResult>(EncodeResult(Single(std::nanf(""), 3)));
    // NaN is not equal to itself, so it cannot be checked with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(single.fValue));
    EXPECT_EQ(single.uSampleFrames, 3u);
}

// The reading rules, on the single value: what each input decodes to (fValue, uSampleFrames); a
// failed decode gives the initial state (0, 0).
TEST(MeterRecordDecode, ReadingRulesTable)
{
    // The double 0.1 narrowed to float, which is what reading a float 64 has to give.
    const float tenth = static_cast<float>(0.1);
    struct Case {
        const char* name;
        std::vector<char> bytes;
        float value;
        std::uint32_t frames;
    };
    // Map(2) announces two pairs and the calls after it write them. A key with an unknown name is
    // skipped with its whole value, but a key that is not a str fails the decode even after both
    // fields were read. Integers are judged by value, not width: 5 is accepted as uint 64 or int
    // 8, and 2^32 is refused. Floats take any number, and 2^64 - 1 rounds to 2^64. A repeated key
    // is passed over unconverted, so the -1 in the later duplicate does no harm.
    const std::vector<Case> cases = {
        {"in order", Raw().Map(2).Str("fValue").F32(1.5f).Str("uSampleFrames").U(7).Get(), 1.5f, 7},
        {"shuffled", Raw().Map(2).Str("uSampleFrames").U(7).Str("fValue").F32(1.5f).Get(), 1.5f, 7},
        {"extra keys of any type",
         Raw().Map(4).Str("x").Array(2).U(1).Array(1).Map(0).Str("fValue").F32(1.5f).Str("y").Nil()
             .Str("uSampleFrames").U(7).Get(),
         1.5f, 7},
        {"first duplicate wins", Raw().Map(3).Str("fValue").F32(1.5f).Str("fValue").F32(2.5f).Str("uSampleFrames").U(7).Get(),
         1.5f, 7},
        {"a later duplicate is not read",
         Raw().Map(3).Str("uSampleFrames").U(7).Str("fValue").F32(1.5f).Str("uSampleFrames").I(-1).Get(), 1.5f, 7},
        {"missing key", Raw().Map(1).Str("fValue").F32(1.5f).Get(), 1.5f, 0},
        {"empty map", Raw().Map(0).Get(), 0.0f, 0},
        {"keys compare exactly", Raw().Map(2).Str("fvalue").F32(1.5f).Str("uSampleFrames ").U(7).Get(), 0.0f, 0},
        {"integer key", Raw().Map(3).Str("fValue").F32(1.5f).Str("uSampleFrames").U(7).U(1).U(2).Get(), 0.0f, 0},
        {"bin key", Raw().Map(2).Str("fValue").F32(1.5f).Bin("uSampleFrames", 13).U(7).Get(), 0.0f, 0},
        {"uint -1", Raw().Map(2).Str("fValue").F32(1.5f).Str("uSampleFrames").I(-1).Get(), 0.0f, 0},
        {"uint 2^32", Raw().Map(2).Str("fValue").F32(1.5f).Str("uSampleFrames").U(4294967296u).Get(), 0.0f, 0},
        {"uint 1.0", Raw().Map(2).Str("fValue").F32(1.5f).Str("uSampleFrames").F32(1.0f).Get(), 0.0f, 0},
        {"uint 1.0 as float 64", Raw().Map(2).Str("fValue").F32(1.5f).Str("uSampleFrames").F64(1.0).Get(), 0.0f, 0},
        {"uint 1.5", Raw().Map(2).Str("fValue").F32(1.5f).Str("uSampleFrames").F32(1.5f).Get(), 0.0f, 0},
        {"uint nil", Raw().Map(2).Str("fValue").F32(1.5f).Str("uSampleFrames").Nil().Get(), 0.0f, 0},
        {"uint true", Raw().Map(2).Str("fValue").F32(1.5f).Str("uSampleFrames").Bool(true).Get(), 0.0f, 0},
        {"uint 2^32-1", Raw().Map(2).Str("fValue").F32(1.5f).Str("uSampleFrames").U(4294967295u).Get(), 1.5f,
         4294967295u},
        {"uint in uint 64 form", Raw().Map(2).Str("fValue").F32(1.5f).Str("uSampleFrames").Hex("cf0000000000000005").Get(),
         1.5f, 5},
        {"uint in int 8 form", Raw().Map(2).Str("fValue").F32(1.5f).Str("uSampleFrames").Hex("d005").Get(), 1.5f, 5},
        {"float from integer", Raw().Map(1).Str("fValue").U(7).Get(), 7.0f, 0},
        {"float from negative integer", Raw().Map(1).Str("fValue").I(-400).Get(), -400.0f, 0},
        {"float from float 64", Raw().Map(1).Str("fValue").F64(0.1).Get(), tenth, 0},
        {"float from uint 64 max", Raw().Map(1).Str("fValue").U(18446744073709551615u).Get(), 0x1p64f, 0},
        {"float nil", Raw().Map(2).Str("fValue").Nil().Str("uSampleFrames").U(7).Get(), 0.0f, 0},
        {"float bool", Raw().Map(1).Str("fValue").Bool(false).Get(), 0.0f, 0},
        {"float str", Raw().Map(1).Str("fValue").Str("1.5").Get(), 0.0f, 0},
        {"nothing partly read", Raw().Map(2).Str("fValue").F32(1.5f).Str("uSampleFrames").I(-1).Get(), 0.0f, 0},
        {"top-level array", Raw().Array(2).F32(1.5f).U(7).Get(), 0.0f, 0},
        {"top-level integer", Raw().U(7).Get(), 0.0f, 0},
        {"empty input", {}, 0.0f, 0},
        {"not msgpack", Raw().Hex("c1").Get(), 0.0f, 0},
        {"trailing bytes ignored", Raw().Map(2).Str("fValue").F32(1.5f).Str("uSampleFrames").U(7).Hex("c0ff").Get(), 1.5f,
         7},
    };
    for (const Case& c : cases) {
        const SingleValueResult r = DecodeResult<SingleValueResult>(c.bytes);
        EXPECT_EQ(r.fValue, c.value) << c.name;
        EXPECT_EQ(r.uSampleFrames, c.frames) << c.name;
        // These two are not in the encoded form, so they stay unset whether or not the decode
        // succeeds.
        EXPECT_FALSE(r.channel) << c.name;
        EXPECT_FALSE(r.sampleTime) << c.name;
    }
}

// Every golden record cut short by one byte decodes to the initial state; complete, it does not.
TEST(MeterRecordDecode, TruncationByOneByteFails)
{
    // Each record differs from a fresh one in at least one field; otherwise a failed decode would
    // look like a successful one.
    SpectrumMeterResult spectrum;
    spectrum.fLeftResults = {1.5f, 2.5f};
    spectrum.uFFTSize = 1;
    SimpleStereoLevelResult stereo;
    stereo.fLevels = {0.5f, -3.5f};
    LevelResult level;
    level.uNumChannels = 1;

    auto check = [](const auto& record) {
        using R = std::decay_t<decltype(record)>;
        std::vector<char> bytes = EncodeResult(record);
        EXPECT_FALSE(IsInitial(DecodeResult<R>(bytes)));
        // The lost byte belongs to the last field. For the single value, 30 bytes become 29 and
        // 512 loses its low byte, yet the 0.5 read before it must not survive.
        bytes.pop_back();
        EXPECT_TRUE(IsInitial(DecodeResult<R>(bytes))) << bytes.size();
    };
    check(Single(0.5f, 512));
    check(spectrum);
    check(stereo);
    check(level);
}

TEST(MeterRecordDecode, LevelRecordsByKey)
{
    // Wraps one record in an otherwise good result with 5 frames and 1 channel, so whatever goes
    // wrong comes from the record.
    auto levelWith = [](const std::vector<char>& record) {
        return Raw().Map(3).Str("uSampleFrames").U(5).Str("uNumChannels").U(1).Str("fLevelData").Array(1)
            .Bytes(record).Get();
    };
    {
        const LevelResult r = DecodeResult<LevelResult>(levelWith(Raw().Map(1).Str("fLoudI").F32(-14.5f).Get()));
        ASSERT_EQ(r.fLevelData.size(), 1u);
        // The fields whose keys are absent keep the defaults of a fresh LevelRecord, not zero.
        LevelRecord expected;
        expected.fLoudI = -14.5f;
        EXPECT_EQ(r.fLevelData[0], expected);
        EXPECT_EQ(r.uSampleFrames, 5u);
    }
    {
        // Another order, an extra key, and fLoudM twice (the first counts).
        const LevelResult r = DecodeResult<LevelResult>(levelWith(Raw().Map(5).Str("bClip").Bool(true).Str("zz").Array(0)
                                                                      .Str("fLoudM").I(-20).Str("uNumClips").U(300)
                                                                      .Str("fLoudM").I(-10).Get()));
        ASSERT_EQ(r.fLevelData.size(), 1u);
        EXPECT_TRUE(r.fLevelData[0].bClip);
        EXPECT_EQ(r.fLevelData[0].fLoudM, -20.0f);
        EXPECT_EQ(r.fLevelData[0].uNumClips, 300u);
        // No key was sent for this field, so it still has its initial -400.
        EXPECT_EQ(r.fLevelData[0].dBLRALo, -400.0f);
    }
    {
        const LevelResult r = DecodeResult<LevelResult>(
            Raw().Map(1).Str("fLevelData").Array(0).Get());
        // An empty list that is present empties the 24 default records, unlike a missing key,
        // which would leave them.
        EXPECT_TRUE(r.fLevelData.empty());
    }
    // Bad fields and bad elements alike: a bool takes no integer, a count takes no float even if
    // whole, and an element must be a map.
    const std::vector<std::pair<const char*, std::vector<char>>> failing = {
        {"bClip as 1", Raw().Map(1).Str("bClip").U(1).Get()},
        {"uNumClips -1", Raw().Map(1).Str("uNumClips").I(-1).Get()},
        {"uNumClips 2^32", Raw().Map(1).Str("uNumClips").U(4294967296u).Get()},
        {"uNumClips 2.0", Raw().Map(1).Str("uNumClips").F32(2.0f).Get()},
        {"float nil", Raw().Map(1).Str("fInfLD").Nil().Get()},
        {"integer key", Raw().Map(2).Str("fLoudI").I(-3).U(9).U(9).Get()},
        {"element an array", Raw().Array(0).Get()},
        {"element nil", Raw().Nil().Get()},
    };
    for (const auto& [name, record] : failing) {
        const LevelResult r = DecodeResult<LevelResult>(levelWith(record));
        EXPECT_TRUE(IsInitial(r)) << name;
        // One bad record fails the whole result. The list is back at its initial 24 entries, not
        // the one element that was sent, and the 5 frames read earlier are gone too.
        EXPECT_EQ(r.fLevelData.size(), 24u) << name;
    }
    EXPECT_TRUE(IsInitial(DecodeResult<LevelResult>(Raw().Map(1).Str("fLevelData").Map(0).Get())));
}

TEST(MeterRecordDecode, SpectrumAndStereoLevelArrays)
{
    {
        // The elements follow the same rules as a single float, so one array may mix unsigned,
        // negative and float 64 numbers.
        const SpectrumMeterResult r = DecodeResult<SpectrumMeterResult>(
            Raw().Map(2).Str("fSideResults").Array(3).U(1).I(-2).F64(0.5).Str("uBands").U(3).Get());
        EXPECT_EQ(r.fSideResults, (std::vector<float>{1.0f, -2.0f, 0.5f}));
        EXPECT_EQ(r.uBands, 3u);
    }
    for (const auto& bytes : {Raw().Map(1).Str("fMidResults").Map(0).Get(),
                              Raw().Map(1).Str("fMidResults").Array(1).Str("1").Get(),
                              Raw().Map(1).Str("uFFTSize").I(-4096).Get()}) {
        EXPECT_TRUE(IsInitial(DecodeResult<SpectrumMeterResult>(bytes)));
    }

    struct Case {
        const char* name;
        std::vector<char> bytes;
        std::array<float, 2> levels;
    };
    // The two levels have a fixed size, unlike the spectra, so the length matters: a shorter array
    // sets the leading levels and leaves the rest, and a longer one fails as a whole.
    const std::vector<Case> cases = {
        {"two", Raw().Map(1).Str("fLevels").Array(2).F32(0.5f).F32(-3.5f).Get(), {0.5f, -3.5f}},
        {"one sets the first", Raw().Map(1).Str("fLevels").Array(1).F32(0.5f).Get(), {0.5f, 0.0f}},
        {"none changes nothing", Raw().Map(1).Str("fLevels").Array(0).Get(), {0.0f, 0.0f}},
        {"three fail", Raw().Map(1).Str("fLevels").Array(3).U(1).U(2).U(3).Get(), {0.0f, 0.0f}},
        {"not an array", Raw().Map(1).Str("fLevels").F32(0.5f).Get(), {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeResult<SimpleStereoLevelResult>(c.bytes).fLevels, c.levels) << c.name;
    }
}

// The sizes that the result pools are made from.
TEST(MeterResultSizes, ObjectAndOwnedData)
{
    LevelResult level;
    const std::uint32_t levelObject = sizeof(LevelResult);
    // The records live outside the object, so the default 24 count on top of sizeof.
    EXPECT_EQ(level.GetDataSize(), levelObject + 24 * sizeof(LevelRecord));
    level.fLevelData.resize(2);
    level.uNumChannels = 9;
    // Shrinking a vector keeps its storage, so this shows that elements in use are counted, not
    // capacity. The channel count of 9 plays no part.
    EXPECT_EQ(level.GetDataSize(), levelObject + 2 * sizeof(LevelRecord));
    level.fLevelData.clear();
    EXPECT_EQ(level.GetDataSize(), levelObject);

    SpectrumMeterResult spectrum;
    EXPECT_EQ(spectrum.GetDataSize(), sizeof(SpectrumMeterResult));
    for (auto* v : {&spectrum.fMidResults, &spectrum.fSideResults, &spectrum.fLeftResults, &spectrum.fRightResults,
                    &spectrum.fMaxResults}) {
        v->resize(512);
    }
    spectrum.uBands = 100;
    // Five spectra of 512 floats at 4 bytes each make 10240; uBands does not add to the size.
    EXPECT_EQ(spectrum.GetDataSize(), sizeof(SpectrumMeterResult) + 10240);

    SimpleStereoLevelResult stereo;
    // The levels lie inside the object itself, so setting them cannot change the size.
    const std::uint32_t stereoSize = stereo.GetDataSize();
    stereo.fLevels = {-1.0f, 1.0f};
    EXPECT_EQ(stereo.GetDataSize(), stereoSize);
    EXPECT_EQ(stereoSize, sizeof(SimpleStereoLevelResult));
}

} // namespace MeterResultRecordsTests
