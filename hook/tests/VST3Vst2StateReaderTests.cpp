/*
 * Builds VST 2 state bytes by hand and checks which payload VST3Vst2StateReader finds in them, or
 * that it refuses them. Small writers append words, text and padding to a byte vector, and the
 * builders nest the results from the inside out: product chunk, program or bank record, optional
 * wrapper. PayloadOf runs Parse and then FindPayload and turns either outcome into text, so the
 * tests compare plain strings.
 */
#include "hook/VST3Vst2StateReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Hook::VST3Vst2StateReader;
using Bytes = std::vector<std::uint8_t>;

// Record fields are big-endian: 0x01020304 becomes 01 02 03 04. The shift must be signed, as the
// loop ends at -8.
void PutBE(Bytes& b, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<std::uint8_t>(v >> shift));
}
// The product's chunk is little-endian, unlike the record around it: 0x01020304 becomes 04 03 02
// 01.
void PutLE(Bytes& b, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        b.push_back(static_cast<std::uint8_t>(v >> shift));
}
void PutText(Bytes& b, const char* magic)
{
    // Four bytes go out without the terminating null, so `magic` needs at least four characters.
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(magic[i]));
}
void Append(Bytes& b, const Bytes& more)
{
    b.reserve(b.size() + more.size());
    for (std::uint8_t v : more)
        b.push_back(v);
}
void Pad(Bytes& b, std::size_t n, std::uint8_t v)
{
    for (std::size_t i = 0; i < n; ++i)
        b.push_back(v);
}

// The product's chunk as its VST 2 version wrote it: (skip record pairs) then a length and payload.
Bytes ProductChunk(const std::string& payload, std::uint32_t skipPairs = 0)
{
    Bytes chunk;
    for (std::uint32_t i = 0; i < skipPairs; ++i) {
        // A skip counts from the start of its own field: 8 at offset 0 leads to offset 8, past the
        // filler word, and the 4 there leads to offset 12. Two pairs put the length at offset 24.
        PutLE(chunk, 8); // skip to the next u32, which skips 4 more
        PutLE(chunk, 0xEEEEEEEE);
        PutLE(chunk, 4);
    }
    PutLE(chunk, static_cast<std::uint32_t>(payload.size()));
    for (char c : payload)
        chunk.push_back(static_cast<std::uint8_t>(c));
    Pad(chunk, 5, 0); // room the reader insists on behind the payload
    return chunk;
}

// A record as VST 2 hosts save it: "CcnK", the size of what follows, the record's magic and
// version, the plug-in's id and version, then `rest`.
Bytes Record(const char* magic, std::uint32_t version, const Bytes& rest)
{
    Bytes body;
    PutText(body, magic);
    PutBE(body, version);
    PutText(body, "Vlt3"); // fxID
    PutBE(body, 1);        // fxVersion
    Append(body, rest);
    Bytes out;
    PutText(out, "CcnK");
    // The size leaves out the magic and itself, 8 bytes in all.
    PutBE(out, static_cast<std::uint32_t>(body.size()));
    Append(out, body);
    return out;
}

// `chunkSizeField` is written as given, so a test can announce a size the chunk doesn't have. The
// chunk starts at offset 160 of the record: 24 + 8 + 124 + 4.
Bytes ChunkBank(const Bytes& chunk, std::uint32_t currentProgram, std::uint32_t chunkSizeField)
{
    Bytes rest;
    PutBE(rest, 4); // programs
    PutBE(rest, currentProgram);
    Pad(rest, 124, 0);
    PutBE(rest, chunkSizeField);
    Append(rest, chunk);
    return Record("FBCh", 2, rest);
}

Bytes ChunkProgram(const Bytes& chunk)
{
    Bytes rest;
    PutBE(rest, 1); // parameters
    Pad(rest, 28, 'n');
    PutBE(rest, static_cast<std::uint32_t>(chunk.size()));
    Append(rest, chunk);
    return Record("FPCh", 1, rest);
}

// `countField` is likewise independent of programs.size(). Each program is a complete record with
// its own size.
Bytes ProgramBank(const std::vector<Bytes>& programs, std::uint32_t currentProgram, std::uint32_t countField)
{
    Bytes rest;
    PutBE(rest, countField);
    PutBE(rest, currentProgram);
    Pad(rest, 124, 0);
    for (const Bytes& p : programs)
        Append(rest, ChunkProgram(p));
    return Record("FxBk", 2, rest);
}

Bytes Wrapped(const Bytes& inner)
{
    Bytes out;
    PutText(out, "VstW");
    PutBE(out, 8);
    PutBE(out, 1);
    PutBE(out, 0);
    Append(out, inner);
    return out;
}

// An accepted empty payload gives "", which differs from both refusal marks.
std::string PayloadOf(const Bytes& bytes)
{
    const auto state = VST3Vst2StateReader::Parse(bytes);
    if (!state)
        return "<not vst2>";
    const auto payload = VST3Vst2StateReader::FindPayload(*state);
    if (!payload)
        return "<rejected>";
    return std::string(payload->begin(), payload->end());
}

TEST(VST3Vst2StateReader, FindsThePayloadOfProgramsAndBanks)
{
    EXPECT_EQ(PayloadOf(ChunkProgram(ProductChunk("single"))), "single");
    EXPECT_EQ(PayloadOf(Wrapped(ChunkProgram(ProductChunk("wrapped")))), "wrapped");
    // Parse accepts this record; the refusal comes from FindPayload.
    EXPECT_EQ(PayloadOf(ChunkBank(ProductChunk("bank0"), 0, 0)), "<rejected>"); // chunk size field 0
    const Bytes bank0 = ProductChunk("bank0");
    EXPECT_EQ(PayloadOf(ChunkBank(bank0, 0, static_cast<std::uint32_t>(bank0.size()))), "bank0");
    // Current program 2: four u32 skips come before the length.
    const Bytes bank2 = ProductChunk("third", 2);
    EXPECT_EQ(PayloadOf(ChunkBank(bank2, 2, static_cast<std::uint32_t>(bank2.size()))), "third");
    // Each program has its own chunk here, so program 1 needs no skips before its length.
    EXPECT_EQ(PayloadOf(ProgramBank({ProductChunk("p0"), ProductChunk("p1")}, 1, 2)), "p1");
    EXPECT_EQ(PayloadOf(ChunkProgram(ProductChunk(""))), "");
}

TEST(VST3Vst2StateReader, OtherBytesAreNotVst2)
{
    EXPECT_EQ(PayloadOf({}), "<not vst2>");
    EXPECT_EQ(PayloadOf({0x01, 0x02}), "<not vst2>");
    Bytes header = {0xC1, 0x16, 0x71, 0x00, 3, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(PayloadOf(header), "<not vst2>");
}

// Hostile banks: every announced size or offset that leaves the bytes is refused without reading
// past them (the test runs under AddressSanitizer in the sanitizer build).
TEST(VST3Vst2StateReader, HostileBanksAreRefused)
{
    std::vector<std::pair<const char*, Bytes>> cases;

    Bytes chunk = ProductChunk("payload");
    // In 32 bits, 160 + 0xFFFFFFF0 wraps to 144, which would seem to lie inside the bank.
    Bytes bigChunkSize = ChunkBank(chunk, 0, 0xFFFFFFF0u);
    cases.push_back({"chunk size beyond the bank", bigChunkSize});

    Bytes bigSize = ChunkProgram(chunk);
    // Byte 4 is the highest byte of the big-endian size.
    bigSize[4] = 0x7F; // CcnK size
    cases.push_back({"CcnK size beyond the bytes", bigSize});

    const Bytes whole = ChunkBank(chunk, 0, static_cast<std::uint32_t>(chunk.size()));
    ASSERT_GT(whole.size(), 20u);
    // The last 20 bytes are the 16-byte chunk and its size field, while the CcnK size still counts
    // them.
    const Bytes truncated(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() - 20));
    cases.push_back({"cut bank", truncated});

    Bytes lengthTooBig;
    // Adding the 4 bytes of the length field in 32 bits would wrap to 3.
    PutLE(lengthTooBig, 0xFFFFFFFFu);
    Pad(lengthTooBig, 16, 0);
    cases.push_back({"payload length near 2^32", ChunkBank(lengthTooBig, 0, static_cast<std::uint32_t>(lengthTooBig.size()))});

    Bytes skipOut;
    PutLE(skipOut, 0xFFFFFFF0u); // first skip leaves the chunk
    PutLE(skipOut, 0);
    Pad(skipOut, 16, 0);
    cases.push_back({"skip beyond the chunk", ChunkBank(skipOut, 1, static_cast<std::uint32_t>(skipOut.size()))});

    Bytes skips;
    PutLE(skips, 0);
    // Two skips per program make 0xFFFFFFFE here, beyond a signed 32-bit count.
    cases.push_back({"zero skips then no room for a length", ChunkBank(skips, 0x7FFFFFFF, 4)});

    Bytes exactFit;
    PutLE(exactFit, 3);
    Pad(exactFit, 3, 'a');
    cases.push_back({"payload without the trailing room", ChunkBank(exactFit, 0, static_cast<std::uint32_t>(exactFit.size()))});

    cases.push_back({"negative current program", ChunkBank(chunk, 0x80000000u, static_cast<std::uint32_t>(chunk.size()))});
    cases.push_back({"current program beyond the programs", ProgramBank({ProductChunk("p0")}, 1, 1)});
    // Program 0 is present and intact, yet the false count alone must get the bank refused.
    cases.push_back({"program count beyond the bytes", ProgramBank({ProductChunk("p0")}, 0, 0x7FFFFFFF)});

    for (const auto& [name, bytes] : cases) {
        const std::string result = PayloadOf(bytes);
        // Either refusal will do, since the cases fail at different stages; a returned payload
        // fails the test.
        EXPECT_TRUE(result == "<rejected>" || result == "<not vst2>") << name << ": " << result;
    }
}

} // namespace
