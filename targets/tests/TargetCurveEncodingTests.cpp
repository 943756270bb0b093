/*
 * Checks the MessagePack form of a reference record, byte by byte where the form matters. Helpers
 * write small encodings by hand, and Python's msgpack serves as an independent reader and packer
 * for the encoder's output. The decoder is then tried on malformed, cut off and loosely formed
 * input, where a bad value makes the whole decode return nothing. Further tests cover a reader
 * that takes just the metadata entry from an encoding. The record type itself is checked too: its
 * defaults, copies, enum ranges and shared instances.
 */
#include "targets/TargetCurveEncoding.h"

#include "TargetTestSupport.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Referencing::ReferenceData;
using Util::Msgpack::Writer;

namespace {

// Runs a callback against a fresh writer and returns the bytes. Nothing checks that the announced
// map and array sizes match what follows, so a callback can also write bare pairs or malformed
// content.
std::vector<std::uint8_t> Write(const std::function<void(Writer&)>& write)
{
    std::vector<char> out;
    Writer w(out);
    write(w);
    w.Finish();
    return std::vector<std::uint8_t>(out.begin(), out.end());
}

// A top-level map of one key whose value `value` writes.
std::vector<std::uint8_t> OneKey(const char* key, const std::function<void(Writer&)>& value)
{
    return Write([&](Writer& w) {
        // The header promises one pair, so the callback has to write exactly one complete value.
        w.MapHeader(1);
        w.Key(key);
        value(w);
    });
}

// The bytes that follow the first occurrence of a key text in an encoding.
std::vector<std::uint8_t> After(const std::vector<std::uint8_t>& bytes, const std::string& key, std::size_t count)
{
    // The encoding is searched as text. A std::string built from a range may hold zero bytes, so
    // binary values do not end the search early.
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t at = text.find(key);
    EXPECT_NE(at, std::string::npos) << key;
    const std::size_t from = at + key.size();
    // The end is clamped to the buffer, so asking for more bytes than remain gives a shorter
    // result.
    return std::vector<std::uint8_t>(bytes.begin() + from, bytes.begin() + std::min(bytes.size(), from + count));
}

TEST(TargetCurveEncoding, DefaultRecordIs209BytesOfNilsAndRoundTrips)
{
    const ReferenceData record;
    const std::vector<std::uint8_t> bytes = Plumbline::EncodeTargetCurve(record);
    // One byte of map header, 182 bytes of key text, 13 one-byte key headers and 13 one-byte
    // values make 209.
    ASSERT_EQ(bytes.size(), 209u);
    // A map of up to 15 pairs fits its count in the header byte: 0x80 + 13 = 0x8d.
    EXPECT_EQ(bytes.front(), 0x8d);
    // Python builds the same map in the listed key order, so the comparison fixes the order of the
    // keys as well as their values. The analysis mode is the one entry that is 0 and not nil.
    auto check = XqTest::RunPython(R"PY(
import sys, msgpack
data = sys.stdin.buffer.read()
keys = ["targetCurve", "detectedInstrument", "detectedGenre", "impactTarget", "loudnessTarget",
        "loudnessPSRRange", "imagerTarget", "correlationProfile", "vocalBalanceRange",
        "useGenreForStabilizerTarget", "uuid", "metadata", "analysisMode"]
expected = msgpack.packb(dict([(k, None) for k in keys[:12]] + [("analysisMode", 0)]))
sys.stdout.write("same" if data == expected else "differs")
)PY",
                                   {}, std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(check.exitCode, 0) << check.err;
    EXPECT_EQ(check.out, "same");
    const auto decoded = Plumbline::DecodeTargetCurve(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, record);
    // A nil must come back as an absent value, not as a present one filled with defaults.
    EXPECT_FALSE(decoded->targetCurve);
    EXPECT_FALSE(decoded->metadata);
}

TEST(TargetCurveEncoding, FloatsAreWrittenAsSmallestIntegerOrFloat32)
{
    ReferenceData record;
    // The list covers both signs, a fraction, the special values and the two ends of the 64-bit
    // integer range.
    record.targetCurve.emplace().frequencies = {250.0f, -100.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(),
                                                -0.0f, 1000.0f, -3.0f, std::numeric_limits<float>::infinity(),
                                                0x1p64f, -0x1p63f};
    const auto bytes = Plumbline::EncodeTargetCurve(record);
    // The count is the sum of the pieces below, array header included: 1+2+2+5+5+1+3+1+5+5+9 = 39.
    // As an example of reading them, d0 announces a signed byte, and 0x9c is 156 - 256 = -100.
    // Negative zero is written as integer 0, so its sign is lost.
    EXPECT_EQ(TargetTest::Hex(After(bytes, "frequencies", 39)),
              "9a"          // fixarray of 10
              "ccfa"        // 250.0
              "d09c"        // -100.0
              "ca3f000000"  // 0.5
              "ca7fc00000"  // NaN
              "00"          // -0.0
              "cd03e8"      // 1000.0
              "fd"          // -3.0
              "ca7f800000"  // infinity
              "ca5f800000"  // 2^64 does not fit an unsigned 64-bit integer
              "d38000000000000000"); // -2^63 does fit a signed one
    const auto decoded = Plumbline::DecodeTargetCurve(bytes);
    ASSERT_TRUE(decoded && decoded->targetCurve);
    const auto& f = decoded->targetCurve->frequencies;
    ASSERT_EQ(f.size(), 10u);
    EXPECT_EQ(f[0], 250.0f);
    EXPECT_EQ(f[1], -100.0f);
    EXPECT_EQ(f[2], 0.5f);
    // NaN is unequal to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(f[3]));
    EXPECT_EQ(f[8], 0x1p64f);
    EXPECT_EQ(f[9], -0x1p63f);
}

// Python's msgpack packs the decoded tree again by the same rule (whole floats as integers,
// others as float32, str keys, bin identity): the bytes must be the same.
TEST(TargetCurveEncoding, FilledRecordMatchesPythonPackerAndRoundTrips)
{
    const ReferenceData record = TargetTest::FilledRecord();
    const auto bytes = Plumbline::EncodeTargetCurve(record);
    // With timestamp=0 the unpacker returns Timestamp objects, which keep the full nanoseconds and
    // which the packer writes back as extension values. The rule function turns whole finite
    // floats within the 64-bit range into integers before packing.
    auto check = XqTest::RunPython(R"PY(
import sys, math, msgpack
data = sys.stdin.buffer.read()
tree = msgpack.unpackb(data, timestamp=0)
def rule(v):
    if isinstance(v, dict):
        return {k: rule(x) for k, x in v.items()}
    if isinstance(v, list):
        return [rule(x) for x in v]
    if isinstance(v, float) and math.isfinite(v) and v == int(v) and -2**63 <= v < 2**64:
        return int(v)
    return v
again = msgpack.packb(rule(tree), use_single_float=True, use_bin_type=True, datetime=False)
ts = tree["metadata"]["created"]
print(len(tree), list(tree)[0], tree["detectedGenre"], tree["analysisMode"], tree["uuid"]["bytes"].hex(),
      ts.seconds, ts.nanoseconds, "same" if again == data else "differs")
)PY",
                                   {}, std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(check.exitCode, 0) << check.err;
    // The seconds lie above 2^32 but below 2^34 = 17179869184, so this time needs more than the
    // shortest timestamp form. The nanoseconds are a multiple of 100, the length of one tick.
    EXPECT_EQ(check.out, "13 targetCurve 9 -200 f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff 17000000000 123456700 same\n");
    const auto decoded = Plumbline::DecodeTargetCurve(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, record);
    // Vectors keep their own lengths.
    EXPECT_EQ(decoded->targetCurve->magnitudesLow.size(), 2u);
    EXPECT_EQ(decoded->targetCurve->magnitudesHigh.size(), 3u);
}

TEST(TargetCurveEncoding, InvalidInputsDecodeToNothing)
{
    const auto full = Plumbline::EncodeTargetCurve(TargetTest::FilledRecord());
    // Each entry breaks one rule, in an otherwise small and well-formed encoding where that is
    // possible. The numbers sit just outside the limits: instruments end at 5, genres at 9, and
    // 2^31 is one more than a signed 32-bit integer holds. The analysis mode may be missing, but
    // unlike the optional fields it may not be nil.
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
        {"instrument 6", OneKey("detectedInstrument", [](Writer& w) { w.Unsigned(6); })},
        {"genre 10", OneKey("detectedGenre", [](Writer& w) { w.Unsigned(10); })},
        {"genre -1", OneKey("detectedGenre", [](Writer& w) { w.Signed(-1); })},
        {"genre as float", OneKey("detectedGenre", [](Writer& w) { w.Float(1.5f); })},
        {"impact of 5", OneKey("impactTarget",
                               [](Writer& w) {
                                   // The field holds four floats; a fifth is an error and is not
                                   // dropped silently.
                                   w.ArrayHeader(5);
                                   for (int i = 0; i < 5; ++i) {
                                       w.Float(1.0f);
                                   }
                               })},
        {"17 uuid bytes", OneKey("uuid",
                                 [](Writer& w) {
                                     // One byte more than the identity holds. Shorter input is
                                     // padded instead, as the test of lenient forms shows.
                                     const char bytes[17] = {};
                                     w.MapHeader(1);
                                     w.Key("bytes");
                                     w.Bin(bytes, sizeof bytes);
                                 })},
        {"nil analysis mode", OneKey("analysisMode", [](Writer& w) { w.Nil(); })},
        {"analysis mode 2^31", OneKey("analysisMode", [](Writer& w) { w.Unsigned(0x80000000u); })},
        {"analysis mode float", OneKey("analysisMode", [](Writer& w) { w.Float(0.5f); })},
        {"nil inside a range", OneKey("loudnessPSRRange",
                                      [](Writer& w) {
                                          w.MapHeader(1);
                                          w.Key("min");
                                          // Nil stands for an absent top-level field, but it is no
                                          // valid number inside a range that is present.
                                          w.Nil();
                                      })},
        {"nil analyzer", OneKey("metadata",
                                [](Writer& w) {
                                    w.MapHeader(1);
                                    w.Key("analyzer");
                                    w.Nil();
                                })},
        {"timestamp of 5 bytes", OneKey("metadata",
                                        [](Writer& w) {
                                            w.MapHeader(1);
                                            w.Key("created");
                                            // Type -1 is the MessagePack timestamp, whose data is
                                            // 4, 8 or 12 bytes long, so 5 bytes fit no form.
                                            w.Ext(-1, "abcde", 5);
                                        })},
        {"extension type 1", OneKey("metadata",
                                    [](Writer& w) {
                                        w.MapHeader(1);
                                        w.Key("created");
                                        // The length would suit a timestamp, so it is the type
                                        // alone that makes this invalid.
                                        w.Ext(1, "abcd", 4);
                                    })},
        {"timestamp beyond the tick range", OneKey("metadata",
                                                   [](Writer& w) {
                                                       // Four zero bytes of nanoseconds, then the seconds
                                                       // as a big-endian signed 64-bit number: 2^63 - 1.
                                                       // Multiplied by 10,000,000 ticks per second this
                                                       // overflows 64 bits, so the decoder has to refuse it
                                                       // and not wrap around.
                                                       const char data[12] = {0, 0, 0, 0, 0x7f, -1, -1, -1, -1, -1, -1, -1};
                                                       w.MapHeader(1);
                                                       w.Key("created");
                                                       w.Ext(-1, data, sizeof data);
                                                   })},
        {"bool as integer", OneKey("useGenreForStabilizerTarget", [](Writer& w) { w.Unsigned(1); })},
        {"energy range of 3", OneKey("targetCurve",
                                     [](Writer& w) {
                                         w.MapHeader(1);
                                         w.Key("energyBounds");
                                         w.ArrayHeader(1);
                                         w.MapHeader(1);
                                         w.Key("energyRange");
                                         // A range is a pair of a low and a high value, so three
                                         // numbers do not fit.
                                         w.ArrayHeader(3);
                                         w.Float(0.0f);
                                         w.Float(0.0f);
                                         w.Float(0.0f);
                                     })},
        {"binary key", Write([](Writer& w) {
             w.MapHeader(1);
             // The same 12 characters as a valid key, but written as binary. Keys must be text.
             w.Bin("analysisMode", 12);
             w.Unsigned(0);
         })},
        {"not a map", Write([](Writer& w) { w.ArrayHeader(0); })},
        {"empty", {}},
        // A header that announces four billion pairs is refused without allocating them.
        {"huge map header", {0xdf, 0xff, 0xff, 0xff, 0xff}},
    };
    for (const auto& [name, bytes] : cases) {
        EXPECT_FALSE(Plumbline::DecodeTargetCurve(bytes)) << name;
    }
    // Tries each shorter prefix, from the empty one up to one byte less than the whole. ASSERT
    // stops at the first that decodes, as the cuts after it would add little.
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        const std::vector<std::uint8_t> prefix(full.begin(), full.begin() + cut);
        ASSERT_FALSE(Plumbline::DecodeTargetCurve(prefix)) << "cut at " << cut;
    }
    std::vector<std::uint8_t> longer = full;
    // Bytes after the complete map are ignored, so a record may be followed by other data.
    longer.insert(longer.end(), {0xc0, 0x01, 0xff});
    EXPECT_TRUE(Plumbline::DecodeTargetCurve(longer));
}

TEST(TargetCurveEncoding, LenientForms)
{
    // A 4-byte identity is padded with zeros.
    auto uuid = Plumbline::DecodeTargetCurve(OneKey("uuid", [](Writer& w) {
        w.MapHeader(1);
        w.Key("bytes");
        // The identity is given here as text, although the encoder writes it as binary; both kinds
        // are accepted.
        w.Text("\x01\x02\x03\x04");
    }));
    ASSERT_TRUE(uuid && uuid->uuid);
    EXPECT_EQ(uuid->uuid->bytes, (std::array<std::uint8_t, 16>{1, 2, 3, 4}));

    // An unknown fourteenth key is ignored, the first of a repeated key counts, and float64 and
    // integer forms are accepted for floats.
    const ReferenceData filled = TargetTest::FilledRecord();
    auto bytes = Plumbline::EncodeTargetCurve(filled);
    // The count goes from 13 to 15, the most this one-byte header can hold. A third extra pair
    // would need a longer header.
    bytes[0] = 0x8f; // two more pairs
    // Bare pairs without a map header, to be counted by the header changed above.
    const auto extra = Write([](Writer& w) {
        w.Key("somethingNew");
        w.ArrayHeader(1);
        w.Nil();
        w.Key("loudnessTarget");
        // If the later entry won, the loudness would become 3 and the comparison with the filled
        // record would fail.
        w.Unsigned(3);
    });
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    auto decoded = Plumbline::DecodeTargetCurve(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, filled);

    // 0x81 is a map of one pair, 0xae a text of 14 characters and 0xcb a float64. The bits c0 2d
    // give a minus sign, exponent 3 and mantissa 1.8125, and 1.8125 * 8 = 14.5.
    const std::vector<std::uint8_t> float64 = {0x81, 0xae, 'l', 'o', 'u', 'd', 'n', 'e', 's', 's', 'T', 'a', 'r', 'g',
                                               'e', 't', 0xcb, 0xc0, 0x2d, 0, 0, 0, 0, 0, 0};
    auto loud = Plumbline::DecodeTargetCurve(float64);
    ASSERT_TRUE(loud);
    EXPECT_EQ(loud->loudnessTarget, -14.5f);
    // The analysis mode key is missing here and falls back to 0, whereas a nil under that key is
    // an error.
    EXPECT_EQ(loud->analysisMode, 0);

    // Missing keys of present nested maps keep their defaults.
    auto partial = Plumbline::DecodeTargetCurve(OneKey("loudnessPSRRange", [](Writer& w) { w.MapHeader(0); }));
    // An empty map makes the range present with its default values. A nil would have left it
    // absent.
    ASSERT_TRUE(partial && partial->loudnessPSRRange);
    EXPECT_EQ(*partial->loudnessPSRRange, Plumbline::LoudnessRange{});
    EXPECT_EQ(partial->loudnessPSRRange->min, 1.0f);
}

TEST(TargetCurveEncoding, TimestampForms)
{
    struct Case {
        const char* name;
        // One tick is 100 ns, so 10,000,000 of them make a second.
        std::int64_t ticks;
        // d6ff is the 4-byte form, which holds unsigned 32-bit seconds and no fraction. d7ff is
        // the 8-byte form with nanoseconds and 34-bit seconds. c70c is the 12-byte form with
        // signed 64-bit seconds.
        const char* form; // first two bytes after "created"
        std::int64_t seconds;
        std::int64_t nanoseconds;
    };
    // The rows step over the limits of each form: 2^32 - 1 seconds still takes 4 bytes, 2^32 takes
    // 8 and 2^34 takes 12. Times before 1970 need the 12-byte form. Seconds round down, as
    // nanoseconds cannot be negative: -0.1 s becomes -1 s plus 900,000,000 ns.
    const Case cases[] = {
        {"1970-01-01T00:00:01Z", 10'000'000, "d6ff", 1, 0},
        {"1970-01-01T00:00:00.5Z", 5'000'000, "d7ff", 0, 500'000'000},
        {"2106-02-07T06:28:15Z", 4'294'967'295LL * 10'000'000, "d6ff", 4'294'967'295LL, 0},
        {"2106-02-07T06:28:16Z", 4'294'967'296LL * 10'000'000, "d7ff", 4'294'967'296LL, 0},
        {"1960-01-01T00:00:00Z", -315'619'200LL * 10'000'000, "c70c", -315'619'200, 0},
        {"1969-12-31T23:59:59.9Z", -1'000'000, "c70c", -1, 900'000'000},
        {"2514-05-30T01:53:04Z", (1LL << 34) * 10'000'000, "c70c", 1LL << 34, 0},
    };
    for (const Case& c : cases) {
        ReferenceData record;
        record.metadata.emplace().created = Referencing::TimePoint(Referencing::Ticks(c.ticks));
        const auto bytes = Plumbline::EncodeTargetCurve(record);
        EXPECT_EQ(TargetTest::Hex(After(bytes, "created", 2)), c.form) << c.name;
        auto check = XqTest::RunPython(R"PY(
import sys, msgpack
ts = msgpack.unpackb(sys.stdin.buffer.read(), timestamp=0)["metadata"]["created"]
print(ts.seconds, ts.nanoseconds)
)PY",
                                       {}, std::string(bytes.begin(), bytes.end()));
        ASSERT_EQ(check.exitCode, 0) << check.err;
        EXPECT_EQ(check.out, std::to_string(c.seconds) + " " + std::to_string(c.nanoseconds) + "\n") << c.name;
        const auto decoded = Plumbline::DecodeTargetCurve(bytes);
        ASSERT_TRUE(decoded && decoded->metadata && decoded->metadata->created) << c.name;
        // Comparing raw ticks shows that splitting into seconds and nanoseconds and joining them
        // again loses nothing, also for negative times.
        EXPECT_EQ(decoded->metadata->created->time_since_epoch().count(), c.ticks) << c.name;
    }
}

// Only the metadata entry is read: the rest of the record may be anything.
TEST(TargetCurveEncoding, MetadataAloneIsReadFromAnyMap)
{
    using Metadata = std::optional<Referencing::ReferenceMetadata>;
    const ReferenceData filled = TargetTest::FilledRecord();
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::optional<Metadata> expected;
    };
    // A malformed curve does no harm as long as the metadata itself is well formed or absent. A
    // value of the wrong type under the metadata key fails the read, while a nil counts as absent.
    const std::vector<Case> cases = {
        {"a whole record", Plumbline::EncodeTargetCurve(filled), Metadata(filled.metadata)},
        {"nil metadata", Plumbline::EncodeTargetCurve(ReferenceData{}), Metadata()},
        {"no metadata key, other keys malformed", OneKey("targetCurve", [](Writer& w) { w.Signed(5); }),
         Metadata()},
        {"metadata alone", OneKey("metadata",
                                  [](Writer& w) {
                                      w.MapHeader(1);
                                      w.Key("analyzer");
                                      w.Text("other");
                                  }),
         Metadata(Referencing::ReferenceMetadata{"other", std::nullopt, std::nullopt})},
        {"mistyped metadata", OneKey("metadata", [](Writer& w) { w.Signed(5); }), std::nullopt},
        {"not a map", Write([](Writer& w) { w.ArrayHeader(0); }), std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Plumbline::DecodeReferenceMetadata(c.bytes), c.expected) << c.name;
    }
}

TEST(TargetRecord, DefaultsCopiesAndMetadataPresence)
{
    const ReferenceData empty;
    EXPECT_FALSE(empty.targetCurve || empty.detectedInstrument || empty.detectedGenre || empty.impactTarget ||
                 empty.loudnessTarget || empty.loudnessPSRRange || empty.imagerTarget || empty.correlationProfile ||
                 empty.vocalBalanceRange || empty.useGenreForStabilizerTarget || empty.uuid || empty.metadata);
    EXPECT_EQ(empty.analysisMode, 0);
    ReferenceData withMetadata;
    // Present but empty metadata is different from none, so the two records must not compare
    // equal.
    withMetadata.metadata.emplace();
    EXPECT_NE(withMetadata, empty);

    ReferenceData filled = TargetTest::FilledRecord();
    // The copy is taken before the move and serves as the reference, since the moved-from record
    // no longer has a known content.
    const ReferenceData copy = filled;
    const ReferenceData moved = std::move(filled);
    EXPECT_EQ(moved, copy);

    EXPECT_STREQ(XqCore::EnumName(Referencing::GenreClass::Hip_Hop), "Hip_Hop");
    EXPECT_EQ(static_cast<int>(Referencing::GenreClass::Hip_Hop), 4);
    // 6 and 10 are the first values past the end, the same limits that the decoder enforces. The
    // conversion reports them with an empty result.
    EXPECT_FALSE(XqCore::EnumFromIntegralNothrow<Referencing::InstrumentClass>(6));
    EXPECT_FALSE(XqCore::EnumFromIntegralNothrow<Referencing::GenreClass>(10));
    EXPECT_EQ(XqCore::EnumFromIntegralNothrow<Referencing::InstrumentClass>(5), Referencing::InstrumentClass::Other);
}

TEST(TargetRecord, SharedRecordsAreOneImmutableObject)
{
    ReferenceData source = TargetTest::FilledRecord();
    const Referencing::SharedReferenceData first = Referencing::MakeSharedReferenceData(source);
    const Referencing::SharedReferenceData holder = first;
    // The shared record has its own copy, so a later change to the source must not show through.
    source.loudnessTarget = 0.0f;
    EXPECT_EQ(holder.get(), first.get());
    EXPECT_EQ(*holder, TargetTest::FilledRecord());
    Referencing::SharedReferenceData selected = first;
    // Choosing another record moves one pointer. The holders of the old record keep seeing the old
    // content.
    selected = Referencing::MakeSharedReferenceData(ReferenceData{});
    EXPECT_EQ(*holder, TargetTest::FilledRecord());
    // The two owners left are first and holder, because selected let go of the record when it was
    // reassigned.
    EXPECT_EQ(first.use_count(), 2);
}

} // namespace

// The key rules of the metadata view: the first "metadata" wins even over a malformed second one,
// a key that differs in case is another key, and a key that is not text anywhere fails the read.
TEST(TargetCurveEncoding, MetadataViewKeyRules)
{
    using Metadata = std::optional<Referencing::ReferenceMetadata>;
    // Returns a callback that writes a map with just an analyzer. The text pointer is captured by
    // value, so it must outlive the call; the string literals used here do.
    const auto analyzerOnly = [](const char* text) {
        return [text](Writer& w) {
            w.MapHeader(1);
            w.Key("analyzer");
            w.Text(text);
        };
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::optional<Metadata> expected;
    };
    // An entry that was already found does not end the read: the integer key behind it still makes
    // the result fail. A second metadata entry with a bad value is skipped, since its key is valid
    // text.
    const std::vector<Case> cases = {
        {"first of two wins", Write([&](Writer& w) {
             w.MapHeader(2);
             w.Key("metadata");
             analyzerOnly("first")(w);
             w.Key("metadata");
             w.Signed(5);
         }),
         Metadata(Referencing::ReferenceMetadata{"first", std::nullopt, std::nullopt})},
        {"other letter case", OneKey("Metadata", analyzerOnly("x")), Metadata()},
        {"empty map", Write([](Writer& w) { w.MapHeader(0); }), Metadata()},
        {"integer key after the entry", Write([&](Writer& w) {
             w.MapHeader(2);
             w.Key("metadata");
             analyzerOnly("x")(w);
             w.Signed(1);
             w.Nil();
         }),
         std::nullopt},
        {"binary key", Write([](Writer& w) {
             w.MapHeader(1);
             // The same eight characters as the real key, but in binary form, so this is an error
             // and not an unknown key.
             w.Bin("metadata", 8);
             w.Nil();
         }),
         std::nullopt},
        {"array as metadata", OneKey("metadata", [](Writer& w) { w.ArrayHeader(0); }), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Plumbline::DecodeReferenceMetadata(c.bytes), c.expected) << c.name;
    }
}
