/*
 * Pins down the binary parameter block byte by byte: its layout, its size checks and what a failed
 * read leaves in the element. A block holds the kind-0 parameters in name order without padding,
 * then a four-byte length of the extra bytes, which is zero for the elements used here. The tests
 * write a block from one element, read it into another or compare the two, and then damage copies
 * of it to see them refused.
 */
#include "dsp/host/ElementParamBlock.h"
#include "dsp/host/PluginElementHost.h"
#include "dsp/host/tests/TestElements.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using DSPHostTest::AllKindsModule;
using DSPHostTest::SetUI;
using DSPHostTest::UIValue;

// Lowercase digit pairs, the form Python's bytes.hex() returns, so the script can compare strings.
// The buffer has room for two digits and the terminator.
std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    char pair[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        text += pair;
    }
    return text;
}

class ElementParamBlock : public ::testing::Test {
protected:
    void SetUp() override { host.SetInSetupState(false); }
    DSP::PluginElementHost host;
};

TEST_F(ElementParamBlock, LayoutMatchesPythonStruct)
{
    AllKindsModule element(&host);
    SetUI(element, "Gain", -3.5f);
    SetUI(element, "On", false);
    SetUI(element, "Mode", 2u);
    SetUI(element, "Width", 12.25f);
    // A config parameter, set only to prove that the block leaves it out.
    SetUI(element, "Cfg Level", -40.0f);

    const std::uint32_t size = DSP::GetElementParamBlockSize(element);
    std::vector<std::uint8_t> block(size);
    ASSERT_TRUE(DSP::WriteElementParamBlock(element, block));

    // Python lays out the saved parameters itself: kind-0 parameters sorted by the bytes of their
    // names, then the extra-byte length.
    const XqTest::PythonResult py = XqTest::RunPython(R"(
import struct, sys
params = [('Gain', 'f', -3.5, 0), ('On', '?', False, 0), ('Mode', 'I', 2, 0), ('Width', 'f', 12.25, 0),
          ('Cfg Level', 'f', -40.0, 1), ('Cfg/Flag', '?', False, 1), ('Cfg\\Style', 'I', 2, 1),
          ('Scratch', 'f', 0.5, 2)]
saved = sorted((p for p in params if p[3] == 0), key=lambda p: p[0].encode())
out = b''.join(struct.pack('<' + p[1], p[2]) for p in saved) + struct.pack('<I', 0)
assert sys.argv[1] == out.hex(), (sys.argv[1], out.hex())
print(len(out))
)",
                                                      {Hex(block)});
    // The script asserts equality itself, so a mismatch ends in a non-zero exit code with both hex
    // strings in err.
    ASSERT_EQ(py.exitCode, 0) << py.err;
    EXPECT_EQ(std::stoul(py.out), size);
    // Gain 4, On 1, Mode 4, Width 4 and the length field 4 make 17 bytes.
    EXPECT_EQ(size, 4u + 1u + 4u + 4u + 4u);

    AllKindsModule other(&host);
    EXPECT_EQ(DSP::CompareElementParamBlock(other, block, 0.0f), false);
    ASSERT_TRUE(DSP::ReadElementParamBlock(other, block));
    EXPECT_EQ(DSP::CompareElementParamBlock(other, block, 0.0f), true);
    EXPECT_FLOAT_EQ(UIValue<float>(other, "Gain"), -3.5f);
    EXPECT_EQ(UIValue<bool>(other, "On"), false);
    EXPECT_EQ(UIValue<unsigned>(other, "Mode"), 2u);
    EXPECT_FLOAT_EQ(UIValue<float>(other, "Width"), 12.25f);
    // Not in the block, so the reading element keeps its own default instead of the writer's -40.
    EXPECT_FLOAT_EQ(UIValue<float>(other, "Cfg Level"), -6.0f);

    std::vector<std::uint8_t> defaults(DSP::GetElementDefaultParamBlockSize(element));
    ASSERT_TRUE(DSP::WriteElementDefaultParamBlock(element, defaults));
    ASSERT_TRUE(DSP::ReadElementParamBlock(other, defaults));
    EXPECT_FLOAT_EQ(UIValue<float>(other, "Gain"), 0.0f);
    EXPECT_EQ(UIValue<bool>(other, "On"), true);
    EXPECT_FLOAT_EQ(UIValue<float>(other, "Width"), 100.0f);
}

TEST_F(ElementParamBlock, ShortLongAndLyingBlocks)
{
    AllKindsModule element(&host);
    const std::uint32_t size = DSP::GetElementParamBlockSize(element);

    std::vector<std::uint8_t> shortBlock(size - 1, 0xEE);
    EXPECT_FALSE(DSP::WriteElementParamBlock(element, shortBlock));
    EXPECT_FALSE(DSP::CompareElementParamBlock(element, shortBlock, 1.0f).valid);

    std::vector<std::uint8_t> longBlock(size + 1, 0xEE);
    // An oversized block is reported as a failure, yet its first 17 bytes are filled and the 18th
    // is left alone; cutting that byte off gives a valid block.
    EXPECT_FALSE(DSP::WriteElementParamBlock(element, longBlock));
    EXPECT_EQ(longBlock.back(), 0xEE);
    std::vector<std::uint8_t> exact(longBlock.begin(), longBlock.end() - 1);
    EXPECT_EQ(DSP::CompareElementParamBlock(element, exact, 0.0f), true); // written in full
    EXPECT_FALSE(DSP::CompareElementParamBlock(element, longBlock, 0.0f).valid);
    EXPECT_FALSE(DSP::ReadElementParamBlock(element, longBlock));

    // Length fields that claim more than the block holds, up to the largest 32-bit value.
    for (std::uint32_t claimed : {1u, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
        // The length is the last four bytes, lowest byte first. The two large claims would wrap if
        // added to the offset in 32 bits: 17 + 0xFFFFFFF0 gives 1, which looks as if it fits.
        std::vector<std::uint8_t> lying = exact;
        for (int i = 0; i < 4; ++i)
            lying[size - 4 + i] = static_cast<std::uint8_t>(claimed >> (8 * i));
        EXPECT_FALSE(DSP::ReadElementParamBlock(element, lying)) << claimed;
        EXPECT_FALSE(DSP::CompareElementParamBlock(element, lying, 0.0f).valid) << claimed;
    }

    // Values read before a failure keep their new values; a non-finite float is skipped.
    std::vector<std::uint8_t> truncated(exact.begin(), exact.begin() + 5);
    // Five bytes hold all of Gain and a quarter of Mode. Gain is skipped as non-finite, then Mode
    // runs out of bytes and the read fails.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(truncated.data(), &nan, 4);
    truncated[4] = 0; // Mode's first byte only
    SetUI(element, "Gain", 1.0f);
    EXPECT_FALSE(DSP::ReadElementParamBlock(element, truncated));
    EXPECT_FLOAT_EQ(UIValue<float>(element, "Gain"), 1.0f);
    EXPECT_EQ(DSP::ReadElementParamBlock(element, {}), false);
}

TEST_F(ElementParamBlock, ElementWithoutSavedParametersHasAFourByteBlock)
{
    DSPHostTest::ConfigOnlyModule element(&host);
    EXPECT_EQ(DSP::GetElementParamBlockSize(element), 4u);
    // Filled with 0xAA so the zeros checked below must come from the write.
    std::vector<std::uint8_t> block(4, 0xAA);
    ASSERT_TRUE(DSP::WriteElementParamBlock(element, block));
    EXPECT_EQ(block, (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(DSP::CompareElementParamBlock(element, block, 0.0f), true);

    const auto& params = element.GetParams();
    EXPECT_FALSE(DSP::IsParamInBlock(params.at(XqCore::Private::String("Level"))));
    EXPECT_EQ(DSP::GetParamBlockWidth(params.at(XqCore::Private::String("Level"))), 0u);
}

TEST_F(ElementParamBlock, BoolBytesOtherThanZeroAreTrue)
{
    AllKindsModule element(&host);
    std::vector<std::uint8_t> block(DSP::GetElementParamBlockSize(element));
    SetUI(element, "On", false);
    ASSERT_TRUE(DSP::WriteElementParamBlock(element, block));
    // Offset 8 is 4 bytes of Gain plus 4 of Mode, since the names sort as Gain, Mode, On, Width.
    block[8] = 0x7F; // "On" follows "Gain" and "Mode"
    EXPECT_EQ(DSP::CompareElementParamBlock(element, block, 0.0f), false);
    ASSERT_TRUE(DSP::ReadElementParamBlock(element, block));
    EXPECT_EQ(UIValue<bool>(element, "On"), true);
    // The element holds just a bool, so the match shows that the byte is compared by truth, not by
    // its exact value.
    EXPECT_EQ(DSP::CompareElementParamBlock(element, block, 0.0f), true);
}

} // namespace
