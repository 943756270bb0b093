/*
 * Tests the chunk format by itself, without a plug-in: a four-byte text length, low byte first,
 * followed by a zlib stream of typed JSON. Serialize, GetSize and Write lead from tree to chunk,
 * Inflate and Parse back again. For input that Write would not produce, Deflate and WithLength put
 * a chunk together by hand, so that the announced length and the stream can disagree.
 */
#include "PluginCore/Plugin/StateChunk.h"

#include "ChunkOracle.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace StateChunkTests {

namespace {

using PluginCore::StateChunk;
using String = XqCore::Private::String;

// Holds one value of each kind the tests look at, including a nested dictionary and raw bytes. The
// explicit integer types matter, since they decide between the UInt and Int tags.
Util::Dictionary SampleTree()
{
    Util::Dictionary inner;
    inner[String("Gain")] = Util::DictionaryValue(-3.25f);
    inner[String("On")] = Util::DictionaryValue(true);
    inner[String("Bytes")] = Util::DictionaryValue(Util::DictionaryData{0, 1, 2, 255});
    Util::Dictionary tree;
    tree[String("DSP State")] = Util::DictionaryValue(std::move(inner));
    tree[String("Major Version")] = Util::DictionaryValue(std::uint32_t{1});
    tree[String("Offset")] = Util::DictionaryValue(std::int32_t{-7});
    // The literal is split because a hex escape takes in all hex digits that follow: written as
    // one, the final e would become part of \x9f.
    tree[String("Name")] = Util::DictionaryValue("Stra\xc3\x9f" "e");
    return tree;
}

std::vector<std::uint8_t> MakeChunk(const Util::Dictionary& tree)
{
    const String text = StateChunk::Serialize(tree);
    std::vector<std::uint8_t> chunk(StateChunk::GetSize(text.StdString()));
    EXPECT_TRUE(StateChunk::Write(text.StdString(), chunk));
    return chunk;
}

// A zlib stream of arbitrary bytes, made with zlib's own one-shot call.
std::vector<std::uint8_t> Deflate(const std::string& text)
{
    // compressBound gives the worst case; compress then stores the real length in size. Without
    // the resize below, the unused rest would count as padding after the stream.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::vector<std::uint8_t> out(size);
    EXPECT_EQ(compress(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size())),
              Z_OK);
    out.resize(size);
    return out;
}

// Nothing ties n to the stream, so a test can announce any length it likes. The low byte comes
// first: 1000 is 0x3E8 and becomes E8 03 00 00.
std::vector<std::uint8_t> WithLength(std::uint32_t n, const std::vector<std::uint8_t>& stream)
{
    std::vector<std::uint8_t> chunk(4 + stream.size());
    for (int i = 0; i < 4; ++i)
        chunk[i] = static_cast<std::uint8_t>(n >> (8 * i));
    std::copy(stream.begin(), stream.end(), chunk.begin() + 4);
    return chunk;
}

TEST(StateChunk, PythonReadsTheChunkAsLengthZlibAndTypedJSON)
{
    PluginTest::ExpectChunkTree(MakeChunk(SampleTree()), R"(
assert tree['Major Version'] == {'Type': 'UInt', 'Value': 1}, tree['Major Version']
assert tree['Offset'] == {'Type': 'Int', 'Value': -7}
assert tree['Name'] == {'Type': 'String', 'Value': 'Stra\u00dfe'}
dsp = tree['DSP State']
assert dsp['Type'] == 'Dictionary'
assert dsp['Value']['Gain'] == {'Type': 'Float', 'Value': -3.25}
assert dsp['Value']['On'] == {'Type': 'Bool', 'Value': True}
assert dsp['Value']['Bytes']['Type'] == 'Base64'
)");
}

TEST(StateChunk, InflatedTextParsesBackToTheSameTree)
{
    const Util::Dictionary tree = SampleTree();
    const auto text = StateChunk::Inflate(MakeChunk(tree));
    ASSERT_TRUE(text);
    const auto parsed = StateChunk::Parse(*text);
    ASSERT_TRUE(parsed);
    // The type tags in the text make this possible: a bare JSON number would not tell an Int from
    // a UInt.
    EXPECT_EQ(*parsed, tree);
}

TEST(StateChunk, WriteFillsExactlyTheAnnouncedSize)
{
    const String text = StateChunk::Serialize(SampleTree());
    const std::uint32_t size = StateChunk::GetSize(text.StdString());
    std::vector<std::uint8_t> larger(size + 1, 0xEE);
    EXPECT_FALSE(StateChunk::Write(text.StdString(), larger));
    std::vector<std::uint8_t> smaller(size - 1, 0xEE);
    EXPECT_FALSE(StateChunk::Write(text.StdString(), smaller));
    EXPECT_EQ(smaller[0], 0xEE) << "a buffer too small is left alone";
    // Shorter than the length header itself.
    std::vector<std::uint8_t> tiny(2);
    EXPECT_FALSE(StateChunk::Write(text.StdString(), tiny));
}

TEST(StateChunk, ATextThatCannotBeCompressedMeasuresAsTheHeaderAndFailsToSave)
{
    // Longer than a chunk may announce, so compression refuses it. A size of 0 would read to the
    // host module as an empty state that it stores as a successful save.
    const std::string text(std::size_t{StateChunk::kMaxTextBytes} + 1, 'a');
    // A run of one letter would shrink to very little, so it is the length of the text that causes
    // the refusal, not the size of the result.
    EXPECT_TRUE(StateChunk::Compress(text).empty());
    EXPECT_EQ(StateChunk::GetSize(text), StateChunk::kHeaderBytes);
    std::vector<std::uint8_t> buffer(StateChunk::kHeaderBytes, 0xEE);
    // The buffer has just the size GetSize named and Write still fails. A caller must check
    // Write's result and can't take a nonzero size as a promise.
    EXPECT_FALSE(StateChunk::Write(text, buffer));
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(StateChunk::kHeaderBytes, 0xEE));
}

TEST(StateChunk, HostileChunksAreRefused)
{
    const std::string text = StateChunk::Serialize(SampleTree()).StdString();
    const std::vector<std::uint8_t> stream = Deflate(text);
    const auto n = static_cast<std::uint32_t>(text.size());
    std::vector<std::uint8_t> truncated = WithLength(n, stream);
    // A zlib stream ends in a four-byte checksum, so cutting five bytes also removes the last byte
    // of compressed data.
    truncated.erase(truncated.end() - 5, truncated.end());
    std::vector<std::uint8_t> damaged = WithLength(n, stream);
    // Index 10 is the seventh byte of the stream, behind the two-byte zlib header, so the damage
    // hits the data and not the header.
    damaged[10] ^= 0x55;
    damaged[11] ^= 0xAA;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> chunk;
    };
    // Each row breaks one thing. Announcing n - 1 must fail rather than return a shortened text,
    // and the 40 zero bytes already fail as a zlib header.
    const Case cases[] = {
        {"empty", {}},
        {"three bytes", {1, 0, 0}},
        {"length only, no stream", WithLength(n, {})},
        {"announces 4 GiB", WithLength(0xFFFFFFFFu, stream)},
        {"announces one byte over the cap", WithLength(StateChunk::kMaxTextBytes + 1, stream)},
        {"announces less than the stream holds", WithLength(n - 1, stream)},
        {"stream cut short", truncated},
        {"stream damaged", damaged},
        {"no zlib stream at all", WithLength(n, std::vector<std::uint8_t>(40, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(StateChunk::Inflate(c.chunk));
    }
}

TEST(StateChunk, LenientCasesKeepOnlyWhatWasInflated)
{
    const std::string text = StateChunk::Serialize(SampleTree()).StdString();
    const auto n = static_cast<std::uint32_t>(text.size());

    // Padding after a complete stream is ignored.
    std::vector<std::uint8_t> padded = WithLength(n, Deflate(text));
    // The stream marks its own end, so the 64 zeros are not read as part of it.
    padded.insert(padded.end(), 64, 0);
    const auto fromPadded = StateChunk::Inflate(padded);
    ASSERT_TRUE(fromPadded);
    EXPECT_EQ(std::string(fromPadded->begin(), fromPadded->end()), text);

    // An announced length beyond the text: the result is the text alone, no zero tail to parse.
    const auto fromLonger = StateChunk::Inflate(WithLength(n + 1000, Deflate(text)));
    ASSERT_TRUE(fromLonger);
    // The announced length is only an upper limit: with n + 1000 announced, the result still has n
    // bytes.
    EXPECT_EQ(fromLonger->size(), text.size());
    EXPECT_TRUE(StateChunk::Parse(*fromLonger));
}

TEST(StateChunk, TextsThatAreNoTypedTreeDoNotParse)
{
    // In order: no text, an array as the root, a value without a type, a type without a value, an
    // unknown type, and an object that is never closed.
    const char* texts[] = {"", "[]", "{\"a\": 1}", "{\"a\": {\"Type\": \"UInt\"}}", "{\"a\": {\"Type\": \"Nope\", \"Value\": 1}}",
                           "{"};
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        const std::string s(t);
        EXPECT_FALSE(StateChunk::Parse(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(s.data()), s.size())));
    }
}

} // namespace

} // namespace StateChunkTests
