/*
 * Checks how FillPluginInfo turns a plug-in definition and the facts about its host into the flat
 * PluginInfo record. Each record starts out filled with 0xEE, so a test can tell a field that was
 * written, even with zero, from bytes that were left alone. The same product record is checked
 * twice: through the C++ members, and by a Python script that reads the raw bytes at fixed
 * offsets. LongNameDefinition feeds the limits: text cut at a character boundary, a pair list that
 * is too long, and sizes that depend on format and host. The last test needs no record and covers
 * the size limits and version unpacking of the definition.
 */
#include "PluginCore/Plugin/HostApplication.h"
#include "PluginCore/Plugin/PluginDefinition.h"
#include "PluginCore/Plugin/PluginInfoDescription.h"
#include "PluginCore/Protocol/PluginInfo.h"
#include "tools/testsupport/Python.h"

#include "HexText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace PluginInfoDescriptionTests {

using namespace XqPluginCore;

namespace {

// A definition with a 300-byte maker full name made of two-byte characters after two ASCII bytes,
// so a plain cut at 255 bytes would split a character.
class LongNameDefinition : public PluginDefinitionImpl {
public:
    String GetMakerFullName() const override
    {
        std::string name = "Ko";
        // Two ASCII bytes plus 149 two-byte characters give exactly 300 bytes, so each é starts at
        // an even offset and byte 255 falls inside one.
        while (name.size() < 300)
            name += "\xC3\xA9"; // é
        return name;
    }
    std::uint32_t GetDefaultChannelConfig() const override { return channelConfig; }
    std::int32_t GetAlternateWidth() const override { return 1000; }
    std::int32_t GetAlternateHeight() const override { return 700; }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> GetPairList() const override
    {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
        // Twenty pairs from (1, 101) to (20, 120), five more than the record keeps, and none with
        // a first value of 0, which would look like the terminator.
        for (std::uint32_t i = 1; i <= 20; ++i)
            pairs.emplace_back(i, 100 + i);
        return pairs;
    }
    // Left public and writable so that the host test can change it from row to row.
    std::uint32_t channelConfig = 1;
};

// Filling with a byte that is neither 0 nor a usual value makes a skipped write visible. The
// memset over the whole object relies on PluginInfo being plain data, and also covers padding and
// reserved ranges.
std::unique_ptr<PluginInfo> FreshInfo()
{
    auto info = std::make_unique<PluginInfo>();
    std::memset(info.get(), 0xEE, sizeof(PluginInfo));
    return info;
}

TEST(PluginInfoDescription, ProductValues)
{
    PluginDefinitionImpl definition;
    auto info = FreshInfo();
    FillPluginInfo(definition, 11, kHostUnknown, true, *info);
    EXPECT_STREQ(info->makerName, "Korvane");
    EXPECT_STREQ(info->makerFullName, "Korvane, Inc.");
    EXPECT_STREQ(info->productCodeText, "VLT3");
    EXPECT_STREQ(info->versionedProductName, "Veltrane 3");
    EXPECT_STREQ(info->versionText, "3.0.0");
    // Two decimal digits each for the minor and patch parts: 3 * 10000 + 0 * 100 + 0 is 30000,
    // matching the text 3.0.0.
    EXPECT_EQ(info->versionNumber, 30000u);
    EXPECT_EQ(info->buildNumber, 886u);
    // The Python test checks the same number in hexadecimal, 0x007116C1.
    EXPECT_EQ(info->pluginId, 7411393u);
    EXPECT_EQ(info->hasAraBlock, 0u);
    EXPECT_EQ(info->araBlock[0], 0xEE); // not written without a block
    EXPECT_EQ(info->channelLayouts[2], 1u);
    EXPECT_EQ(info->channelLayouts[3], 0u);
    EXPECT_EQ(info->productCode, FourCharCode("VLT3"));
    EXPECT_EQ(info->audioUnitType, 0x61756678u);
    EXPECT_EQ(info->subCategoryBits, 16u);
    EXPECT_STREQ(info->makerNameVariants, "Korvane\nXqkv\nXq");
    EXPECT_STREQ(info->productNameVariants, "Veltrane 3\nVeltraneGauge3\nVeltrGauge3\nVelGau3");
    EXPECT_EQ(info->valueV3, -1);
    EXPECT_EQ(info->editorWidth, 800);
    EXPECT_EQ(info->editorHeight, 600);
    EXPECT_EQ(info->pairFirst[0], 0u);
    EXPECT_EQ(info->reserved6900[0], 0xEE); // ranges the core does not own stay as they were
    EXPECT_EQ(info->reserved8012[0], 0xEE);
    EXPECT_EQ(info->textT7[1], static_cast<char>(0xEE)); // only the NUL of an empty text is written
}

// Every field of the product's record as Python's struct reads it at the published offsets, and
// the ranges the core does not own still holding what the module put there.
TEST(PluginInfoDescription, PythonReadsEveryProductFieldAtItsOffset)
{
    PluginDefinitionImpl definition;
    std::vector<PluginInfo> info(1);
    std::memset(info.data(), 0xEE, sizeof(PluginInfo));
    FillPluginInfo(definition, 11, kHostUnknown, true, info[0]);
    // The record goes to the script as hex text on standard input. Because the script spells out
    // offsets and widths itself, a member moved in the C++ struct fails here even though the C++
    // checks above would still pass. The last text starts at 8412 and is 1024 wide, which ends
    // exactly at the asserted size of 9436.
    const auto result = XqTest::RunPython(R"(
import sys, struct
r = bytes.fromhex(sys.stdin.read().strip())
assert len(r) == 9436, len(r)
def text(offset, width, want):
    field = r[offset:offset + width]
    assert b'\0' in field, offset
    got = field.split(b'\0')[0].decode('utf-8')
    assert got == want, (offset, got, want)
def u32(offset, want):
    got, = struct.unpack_from('<I', r, offset)
    assert got == want, (offset, got, want)
def i32(offset, want):
    got, = struct.unpack_from('<i', r, offset)
    assert got == want, (offset, got, want)
def fourcc(code):
    return struct.unpack('>I', code.encode())[0]
def untouched(first, end):
    assert r[first:end] == b'\xee' * (end - first), (first, end)
text(0, 64, 'Korvane'); text(64, 256, 'Korvane, Inc.'); text(576, 64, 'VLT3'); text(640, 64, 'Veltrane')
text(704, 256, 'Veltrane 3'); u32(960, 0); untouched(964, 1092); text(1092, 64, '3.0.0')
u32(1156, 30000); u32(1160, 886); u32(1164, 0x007116C1); u32(1168, 0); u32(1172, 1)
for offset, want in [(1176, 0), (1180, 0), (1184, 0), (1188, 0), (1192, 0), (1196, 0)]:
    u32(offset, want)
for i in range(21):
    u32(1200 + 4 * i, 1 if i < 3 else 0)
u32(1284, 1); u32(1288, 1); u32(1292, 0); u32(1296, 1); u32(1300, 0); u32(1304, 1)
text(1308, 64, ''); u32(1372, 1); u32(1376, 1); i32(1380, 800); i32(1384, 600)
text(1388, 1024, ''); i32(2412, -1); u32(2416, 1); text(2420, 64, ''); text(2484, 1024, '')
untouched(3508, 3560)
u32(3560, fourcc('VLT3')); u32(3564, 16); text(3568, 256, 'Veltrane 3')
text(3824, 1024, 'Korvane\nXqkv\nXq'); u32(4848, fourcc('Xqkv'))
text(4852, 1024, 'Veltrane 3\nVeltraneGauge3\nVeltrGauge3\nVelGau3'); text(5876, 1024, '')
untouched(6900, 7924)
u32(7924, fourcc('VLT3')); u32(7928, 1); u32(7932, 0); u32(7936, 0); u32(7940, 1)
for offset in [7944, 7948, 7952, 7956, 7960, 7964, 7968, 7972]:
    u32(offset, 0)
for i in range(9):
    u32(7976 + 4 * i, 0)
untouched(8012, 8016)
for i in range(6):
    u32(8016 + 4 * i, 0)
untouched(8040, 8048)
for i in range(4):
    u32(8048 + 4 * i, 0)
u32(8064, 1); text(8068, 64, ''); text(8132, 64, 'Veltrane 3'); u32(8196, 0); u32(8260, 0)
u32(8324, 0x61756678); u32(8328, fourcc('Xqkv')); u32(8332, fourcc('VLT3')); text(8336, 64, 'Veltrane 3')
u32(8400, fourcc('Xqkv')); u32(8404, fourcc('VLT3')); u32(8408, 0); text(8412, 1024, '')
print('ok')
)",
                                          {}, PluginTest::Hex(info));
    // A failed assert ends Python with a nonzero code, and the traceback in the error output names
    // the offset with the found and expected values.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The script prints this after its last check, so it also shows that the script ran to its
    // end.
    EXPECT_EQ(result.out, "ok\n");
}

TEST(PluginInfoDescription, LongTextsAreCutOnACharacterBoundary)
{
    LongNameDefinition definition;
    auto info = FreshInfo();
    FillPluginInfo(definition, 11, kHostUnknown, true, *info);
    const std::size_t length = std::strlen(info->makerFullName);
    EXPECT_EQ(length, 254u); // "Ko" and 126 two-byte characters; the 127th would not fit in 255
    // 0xA9 is the second byte of é, so the last character is whole. The cast is needed because a
    // signed char would compare as a negative number.
    EXPECT_EQ(static_cast<unsigned char>(info->makerFullName[length - 1]), 0xA9);

    // Filled without a terminator, so each byte that CopyDescriptionText writes can be told from
    // one it leaves.
    char field[4];
    std::memset(field, 'x', sizeof field);
    CopyDescriptionText(field, 3, "\xE2\x82\xAC"); // a three-byte character does not fit in 2
    EXPECT_EQ(field[0], '\0');
    // When nothing fits, the terminator alone is written and the rest of the field stays as it
    // was.
    EXPECT_EQ(field[1], 'x');
    // Three bytes and the terminator fill a width of 4 exactly, so this is the smallest width that
    // keeps the character.
    CopyDescriptionText(field, 4, "\xE2\x82\xAC");
    EXPECT_STREQ(field, "\xE2\x82\xAC");
}

TEST(PluginInfoDescription, PairListHoldsFifteenAndATerminator)
{
    LongNameDefinition definition;
    auto info = FreshInfo();
    FillPluginInfo(definition, 11, kHostUnknown, true, *info);
    // Index 14 holds the fifteenth pair, (15, 115). The sixteenth entry must read 0 rather than
    // the 0xEE fill, which proves that the terminator is written and pairs 16 to 20 are dropped.
    EXPECT_EQ(info->pairFirst[14], 15u);
    EXPECT_EQ(info->pairSecond[14], 115u);
    EXPECT_EQ(info->pairFirst[15], 0u);
    EXPECT_EQ(info->pairSecond[15], 0u);
}

TEST(PluginInfoDescription, HostDependentFields)
{
    LongNameDefinition definition;
    // The first four members are the inputs and the last two the expected results. A width of 800
    // means the default size was chosen and 1000 the alternate size.
    struct Case {
        std::uint32_t format;
        std::int64_t host;
        bool traitD;
        std::uint32_t channelConfig;
        std::int32_t width;
        std::uint32_t storedChannelConfig;
    };
    // Rows are grouped so that one input decides at a time: the two VST rows differ only in the
    // host, and the last two rows show that a configuration of 0 is raised to 1 for Live but kept
    // for another host.
    const Case cases[] = {
        {11, kHostUnknown, true, 1, 800, 1},  // VST 3, trait D: default size
        {7, kHostUnknown, true, 1, 1000, 1},  // format 7: alternate size
        {4, kHostUnknown, true, 1, 1000, 1},
        {11, 24, false, 1, 1000, 1},          // trait D 0: alternate size
        {2, 5, true, 1, 1000, 1},             // VST in Cubase
        {2, 24, true, 1, 800, 1},
        {11, kHostLive, true, 0, 800, 1},     // Live always gets configuration 1
        {11, 24, true, 0, 800, 0},
    };
    for (const Case& c : cases) {
        definition.channelConfig = c.channelConfig;
        // A new record for each row keeps a value stored by the previous row from satisfying this
        // one.
        auto info = FreshInfo();
        FillPluginInfo(definition, c.format, c.host, c.traitD, *info);
        EXPECT_EQ(info->editorWidth, c.width) << c.format << " " << c.host;
        EXPECT_EQ(info->defaultChannelConfig, c.storedChannelConfig) << c.format << " " << c.host;
    }
}

TEST(PluginDefinition, LimitsDefaultToTheDefaultSize)
{
    struct DefaultsOnly : PluginDefinitionImpl {
        // The qualified call skips the override in PluginDefinitionImpl and runs the base version.
        // That version still reaches GetDefaultWidth through virtual dispatch, so the limit
        // follows the 1024 below.
        std::optional<std::int32_t> GetMaximumWidth() const override { return PluginDefinition::GetMaximumWidth(); }
        std::int32_t GetDefaultWidth() const override { return 1024; }
    } defaults;
    EXPECT_EQ(defaults.GetMaximumWidth(), 1024);
    PluginDefinitionImpl product;
    // The product sets its own limit instead of falling back to its default width of 800.
    EXPECT_EQ(product.GetMaximumWidth(), 1920);
    EXPECT_EQ(UnpackVersionNumber(30000), (std::array<std::uint32_t, 3>{3, 0, 0}));
    EXPECT_EQ(UnpackVersionNumber(30102), (std::array<std::uint32_t, 3>{3, 1, 2}));
    // A four-digit number uses one digit per part and drops the last: 3120 gives 3, 1, 2. The
    // five-digit rule would have read it as 0, 31, 20.
    EXPECT_EQ(UnpackVersionNumber(3120), (std::array<std::uint32_t, 3>{3, 1, 2}));
}

} // namespace

} // namespace PluginInfoDescriptionTests
