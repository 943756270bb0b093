#include "canvas/draw/StringWidthCache.h"

#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using UI::FontDescription;
using UI::StringWidthCache;
using String = XqCore::Private::String;

// The file written by hand, independent of the data stream.
struct Bytes {
    std::string data;
    Bytes& U32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(char((v >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes& F32(float f)
    {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    Bytes& Byte(std::uint8_t b)
    {
        data.push_back(char(b));
        return *this;
    }
    Bytes& Str(const std::string& s)
    {
        U32(std::uint32_t(s.size()));
        data += s;
        return *this;
    }
    // One entry in face "Arial" 12 px, scale 1, no optional number, all numbers and flags 0.
    Bytes& Entry(const std::string& text, std::uint32_t width)
    {
        Str(text).F32(1.0f).Byte(0).Str("Arial").Str("").F32(12.0f).U32(0).U32(0).U32(0);
        for (int i = 0; i < 5; ++i)
            Byte(0);
        return U32(width);
    }
    static Bytes Header(std::uint32_t signature = 0x34134132, std::uint32_t version = 4,
                        const std::string& engine = "fontconfig+FreeType+HarfBuzz")
    {
        Bytes b;
        b.U32(signature).U32(version).Str(engine);
        return b;
    }
};

struct CacheFolder {
    XqTest::TempFolder temp;
    std::string folder = temp.Join("cache");
    std::string file = folder + "/stringCache.dat";

    void Write(const std::string& bytes)
    {
        std::filesystem::create_directories(folder);
        std::ofstream(file, std::ios::binary) << bytes;
    }
    std::string Read() const
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

FontDescription Arial()
{
    return FontDescription("Arial", 12.0f);
}

TEST(StringWidthCache, KeysEntriesAndFontsNeverCached)
{
    StringWidthCache cache;
    auto font = Arial();
    cache.Insert("abc", font, 1.0f, 40);
    EXPECT_EQ(cache.Lookup("abc", font, 1.0f), 40u);

    // Neither the font file nor the second name takes part in the identity.
    auto sameEntry = font;
    sameEntry.fontFile = "/nowhere/face.ttf";
    sameEntry.secondName = "Other";
    sameEntry.word2 = 7;
    sameEntry.flagB = false;
    EXPECT_EQ(cache.Lookup("abc", sameEntry, 1.0f), 40u);
    cache.Insert("abc", sameEntry, 1.0f, 99);
    EXPECT_EQ(cache.GetEntryCount(), 1u);
    EXPECT_EQ(cache.Lookup("abc", font, 1.0f), 40u);

    auto with = [&](auto change) {
        auto f = font;
        change(f);
        return f;
    };
    const FontDescription others[] = {
        with([](FontDescription& f) { f.bold = true; }),
        with([](FontDescription& f) { f.optionalNumber = 0u; }),
        with([](FontDescription& f) { f.faceName = "Arial Black"; }),
        with([](FontDescription& f) { f.size = 13.0f; }),
        with([](FontDescription& f) { f.textRendering = 1; }),
        with([](FontDescription& f) { f.flagC = true; }),
        with([](FontDescription& f) { f.underline = true; }),
    };
    for (const auto& other : others)
        EXPECT_FALSE(cache.Lookup("abc", other, 1.0f));
    EXPECT_FALSE(cache.Lookup("abc", font, 2.0f));
    EXPECT_FALSE(cache.Lookup(String("abc\0x", 5), font, 1.0f));

    cache.Insert("", font, 1.0f, 5);
    EXPECT_FALSE(cache.Lookup("", font, 1.0f));
    auto systemKind = with([](FontDescription& f) { f.kind = 2; });
    cache.Insert("abc", systemKind, 1.0f, 5);
    EXPECT_FALSE(cache.Lookup("abc", systemKind, 1.0f));
    auto fileKind = with([](FontDescription& f) {
        f.kind = 2;
        f.fontFile = "/nowhere/face.ttf";
    });
    cache.Insert("abc", fileKind, 1.0f, 6);
    EXPECT_EQ(cache.Lookup("abc", fileKind, 1.0f), 6u);

    cache.Remove("abc", font, 1.0f);
    EXPECT_FALSE(cache.Lookup("abc", font, 1.0f));
}

// Texts "t0000".."tNNNN": the greater text comes first in key order.
std::string Text(int i)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "t%04d", i);
    return buffer;
}

TEST(StringWidthCache, OverflowKeepsTheMostValuableHalf)
{
    StringWidthCache cache;
    auto font = Arial();
    cache.Insert(Text(0).c_str(), font, 1.0f, 10);
    cache.Insert(Text(1).c_str(), font, 1.0f, 500);
    cache.Lookup(Text(0).c_str(), font, 1.0f); // score 11
    cache.Lookup(Text(1).c_str(), font, 1.0f); // score 501
    for (int i = 2; i < 5461; ++i)
        cache.Insert(Text(i).c_str(), font, 1.0f, 1);
    EXPECT_EQ(cache.GetEntryCount(), 5461u);
    cache.Insert(Text(5461).c_str(), font, 1.0f, 1);
    ASSERT_EQ(cache.GetEntryCount(), 2730u);
    EXPECT_TRUE(cache.Lookup(Text(0).c_str(), font, 1.0f));
    EXPECT_TRUE(cache.Lookup(Text(1).c_str(), font, 1.0f));
    // Of the unused entries, the first in key order (greatest texts) went.
    EXPECT_TRUE(cache.Lookup(Text(2).c_str(), font, 1.0f));
    EXPECT_TRUE(cache.Lookup(Text(2729).c_str(), font, 1.0f));
    EXPECT_FALSE(cache.Lookup(Text(2730).c_str(), font, 1.0f));
    EXPECT_FALSE(cache.Lookup(Text(5461).c_str(), font, 1.0f));

    // A larger budget is taken only above the save budget.
    cache.SetMemoryLimit(512);
    EXPECT_EQ(cache.GetMemoryLimit(), 1024u);
    cache.SetMemoryLimit(2048);
    EXPECT_EQ(cache.GetMemoryLimit(), 2048u);
}

TEST(StringWidthCache, SaveKeepsTheSaveBudgetAndRoundTrips)
{
    struct Case {
        int held;
        std::uint32_t written;
    } cases[] = {{3000, 2730}, {2731, 2730}, {2730, 2730}, {10, 10}};
    for (const auto& c : cases) {
        CacheFolder dir;
        {
            StringWidthCache cache(String(dir.folder.c_str()));
            for (int i = 0; i < c.held; ++i)
                cache.Insert(Text(i).c_str(), Arial(), 1.0f, std::uint32_t(i));
        }
        StringWidthCache loaded(String(dir.folder.c_str()));
        EXPECT_EQ(loaded.GetEntryCount(), c.written) << c.held;
        // Widths come back with their keys.
        EXPECT_EQ(loaded.Lookup(Text(0).c_str(), Arial(), 1.0f), 0u) << c.held;
    }
}

TEST(StringWidthCache, WritesTheFileLayout)
{
    CacheFolder dir;
    std::string fontPath = dir.temp.Join("face.ttf");
    std::ofstream(fontPath) << "face";
    const auto stamp = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1700000000)));
    std::filesystem::last_write_time(fontPath, stamp);

    auto font = FontDescription("Liberation", 11.5f);
    font.fontFile = fontPath.c_str();
    font.secondName = "Second";
    font.optionalNumber = 77u;
    font.kind = -3;
    font.textRendering = 1;
    font.thirdOption = 9;
    font.flagA = font.italic = true;
    {
        StringWidthCache cache(String(dir.folder.c_str()));
        cache.Insert("Wörd", font, 1.5f, 321);
    }
    Bytes expected = Bytes::Header();
    expected.U32(1).Str(fontPath).U32(1700000000).U32(1);
    expected.Str("Wörd").F32(1.5f).Byte(1).U32(77).Str("Liberation").Str("Second").F32(11.5f);
    expected.U32(std::uint32_t(-3)).U32(1).U32(9).Byte(1).Byte(0).Byte(0).Byte(1).Byte(0).U32(321);
    EXPECT_EQ(dir.Read(), expected.data);

    // The same key is found after loading, and the file stays valid while the font is unchanged.
    {
        StringWidthCache loaded(String(dir.folder.c_str()));
        EXPECT_EQ(loaded.Lookup("Wörd", font, 1.5f), 321u);
    }
    std::filesystem::last_write_time(fontPath, stamp + std::chrono::seconds(5));
    StringWidthCache changed(String(dir.folder.c_str()));
    EXPECT_EQ(changed.GetEntryCount(), 0u);
}

TEST(StringWidthCache, BadFilesLoadNothingOrWhatCameBefore)
{
    Bytes five = Bytes::Header();
    five.U32(0).U32(5);
    for (int i = 0; i < 5; ++i)
        five.Entry(Text(i), std::uint32_t(10 + i));
    Bytes duplicate = Bytes::Header();
    duplicate.U32(0).U32(2).Entry("same", 1).Entry("same", 2);
    Bytes missingFont = Bytes::Header();
    missingFont.U32(1).Str("/nowhere/gone.ttf").U32(5).U32(1).Entry("a", 1);
    Bytes hugeCounts = Bytes::Header();
    hugeCounts.U32(0xFFFFFFFF);
    Bytes hugeEntries = Bytes::Header();
    hugeEntries.U32(0).U32(0xFFFFFFFF).Entry("a", 1);
    Bytes hugeString = Bytes::Header();
    hugeString.U32(0).U32(1).U32(0x7FFFFFFF).Str("x");
    Bytes nanScale = Bytes::Header();
    nanScale.U32(0).U32(1).Str("a").F32(std::nanf("")).Byte(0).Str("Arial").Str("").F32(12).U32(0).U32(0).U32(0);
    nanScale.data += std::string(5, '\0');
    nanScale.U32(1);

    struct Case {
        const char* name;
        std::string bytes;
        std::uint32_t entries;
    } cases[] = {
        {"version 3", Bytes::Header(0x34134132, 3).U32(0).U32(1).Entry("a", 1).data, 0},
        {"signature", Bytes::Header(0x34134133).U32(0).U32(1).Entry("a", 1).data, 0},
        {"another text engine", Bytes::Header(0x34134132, 4, "GDI+").U32(0).U32(1).Entry("a", 1).data, 0},
        {"no engine tag", Bytes::Header(0x34134132, 4, "").data.substr(0, 8) + Bytes().U32(0).U32(1).Entry("a", 1).data, 0},
        {"empty file", "", 0},
        {"missing font file", missingFont.data, 0},
        {"cut in the fifth entry", five.data.substr(0, five.data.size() - 7), 4},
        {"whole", five.data, 5},
        {"duplicate key", duplicate.data, 1},
        {"huge font-file count", hugeCounts.data, 0},
        {"huge entry count", hugeEntries.data, 1},
        {"huge string", hugeString.data, 0},
        {"NaN scale", nanScale.data, 0},
    };
    for (const auto& c : cases) {
        CacheFolder dir;
        dir.Write(c.bytes);
        StringWidthCache cache(String(dir.folder.c_str()));
        EXPECT_EQ(cache.GetEntryCount(), c.entries) << c.name;
        if (std::string(c.name) == "duplicate key") {
            EXPECT_EQ(cache.Lookup("same", Arial(), 1.0f), 1u);
        }
    }
}

TEST(StringWidthCache, LoadedEntriesStartUnused)
{
    // With no hits, an overflow right after loading evicts in key order.
    CacheFolder dir;
    Bytes file = Bytes::Header();
    file.U32(0).U32(5461);
    for (int i = 0; i < 5461; ++i)
        file.Entry(Text(i), 1000);
    dir.Write(file.data);
    StringWidthCache cache(String(dir.folder.c_str()));
    ASSERT_EQ(cache.GetEntryCount(), 5461u);
    cache.Lookup(Text(5460).c_str(), Arial(), 1.0f);
    cache.Insert("a-new-text", Arial(), 1.0f, 1);
    EXPECT_EQ(cache.GetEntryCount(), 2730u);
    EXPECT_TRUE(cache.Lookup(Text(5460).c_str(), Arial(), 1.0f));
    EXPECT_TRUE(cache.Lookup(Text(0).c_str(), Arial(), 1.0f));
    EXPECT_FALSE(cache.Lookup(Text(5459).c_str(), Arial(), 1.0f));
}

} // namespace
