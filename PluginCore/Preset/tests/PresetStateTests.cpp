/*
 * Exercises the preset state element, which stores several texts in one fixed-size byte image. A
 * fixture with a 44-byte layout reads images in, looks at the texts and writes them out again,
 * while two connected callbacks log the load signals in order. The same layout rules are then
 * tried with extreme slot sizes, where the size calculation must not wrap. Audio passes through
 * the element unchanged.
 */
#include "PluginCore/Preset/PresetState.h"
#include "tools/testsupport/TestElementHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace PresetStateTests {

namespace {

using String = XqCore::Private::String;
using Bytes = std::vector<std::uint8_t>;

// Two entries; slots of 8, 4 and 16 bytes: 8 + 4 + 2 x 16 = 44.
class PresetStateTest : public ::testing::Test {
protected:
    PresetStateTest()
    {
        state.Loaded().Connect(tracker, [this] { signals.push_back("loaded"); });
        state.AfterLoaded().Connect(tracker, [this] { signals.push_back("afterLoaded"); });
    }

    // The buffer starts as 0xEE rather than zero, so a byte the element fails to write stands out
    // when compared with a zero-padded image.
    Bytes Image() const
    {
        Bytes bytes(state.GetExtraBytesSize(), 0xEE);
        state.WriteExtraBytes(bytes);
        return bytes;
    }
    // An image with the given slot contents, zero-padded.
    static Bytes Compose(const std::string& primary, const std::string& secondary, const std::string& entry0,
                         const std::string& entry1)
    {
        // The slots start at 0, 8, 12 and 28, the running sums of 8, 4 and 16. The copies are not
        // limited to their slot, so callers must pass texts that fit: at most 8, 4, 16 and 16
        // bytes.
        Bytes bytes(44, 0);
        std::memcpy(bytes.data(), primary.data(), primary.size());
        std::memcpy(bytes.data() + 8, secondary.data(), secondary.size());
        std::memcpy(bytes.data() + 12, entry0.data(), entry0.size());
        std::memcpy(bytes.data() + 28, entry1.data(), entry1.size());
        return bytes;
    }

    // The host comes before the state because the state is built with its address, and members are
    // destroyed in reverse order.
    XqTest::TestElementHost host;
    DSP::PresetState state{&host, 48000.0f, DSP::kConfigStereo, 2, 8, 4, 16};
    Trackable tracker;
    std::vector<std::string> signals;
};

TEST_F(PresetStateTest, ANewElementOffersAZeroImageAndNoParameters)
{
    EXPECT_EQ(state.GetName(), "PresetState");
    EXPECT_EQ(state.GetExtraBytesSize(), 44u);
    EXPECT_EQ(state.GetDefaultExtraBytesSize(), 44u);
    EXPECT_FALSE(state.HasVariableSizeExtraBytes());
    EXPECT_EQ(Image(), Bytes(44, 0));
    EXPECT_EQ(state.GetNumParams(), 0u);
    EXPECT_TRUE(state.GetParams().empty());

    float left[4] = {0.5f, -1.0f, 0.25f, 0.0f};
    float right[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    float* channels[2] = {left, right};
    state.ProcessInPlace(4, channels);
    EXPECT_EQ(left[1], -1.0f);
    EXPECT_EQ(right[3], 4.0f);

    state.Setup(44100.0f, DSP::kConfigMono);
    EXPECT_EQ(state.GetSamplingRate(), 44100.0f);
    EXPECT_EQ(state.GetNumChannels(), 1u);
}

// A slot of n bytes yields at most n - 1 bytes of text, so "ABCDEFGH" in the 8-byte slot reads as
// "ABCDEFG". Writing back fills the rest with zeros, which also removes what stood behind an
// earlier zero.
TEST_F(PresetStateTest, ReadingAnImageTakesEachSlotUpToItsFirstZeroOrLastButOneByte)
{
    struct Case {
        Bytes image;
        std::string primary, secondary, entry0, entry1;
        Bytes written;
    };
    const Case cases[] = {
        {Compose("Verse", "Hi", "Lead vocal", "Fifteen chars!!"), "Verse", "Hi", "Lead vocal", "Fifteen chars!!",
         Compose("Verse", "Hi", "Lead vocal", "Fifteen chars!!")},
        // Slots without any zero byte: the last byte of each is dropped.
        {Compose("ABCDEFGH", "WXYZ", "0123456789abcdef", "ponmlkjihgfedcba"), "ABCDEFG", "WXY", "0123456789abcde",
         "ponmlkjihgfedcb", Compose("ABCDEFG", "WXY", "0123456789abcde", "ponmlkjihgfedcb")},
        // A zero in the middle ends the text; what follows it is not kept.
        {Compose(std::string("AB\0CD", 5), "", std::string("\0x", 2), "UTF-\xc3\xa9"), "AB", "", "", "UTF-\xc3\xa9",
         Compose("AB", "", "", "UTF-\xc3\xa9")},
    };
    for (const Case& c : cases) {
        // Cleared per case because the log keeps growing; each read must add exactly one "loaded"
        // followed by one "afterLoaded".
        signals.clear();
        state.ReadExtraBytes(c.image);
        EXPECT_EQ(state.GetPrimaryText().StdString(), c.primary);
        EXPECT_EQ(state.GetSecondaryText().StdString(), c.secondary);
        EXPECT_EQ(state.GetEntry(0).StdString(), c.entry0);
        EXPECT_EQ(state.GetEntry(1).StdString(), c.entry1);
        EXPECT_EQ(Image(), c.written);
        EXPECT_EQ(signals, (std::vector<std::string>{"loaded", "afterLoaded"}));
    }
}

// The cut happens on writing, not on setting. The 22-byte text stays whole in memory, while its
// 16-byte slot receives the first 15 bytes and a zero.
TEST_F(PresetStateTest, EntriesAreCutToTheirSlotAndIndexesAreChecked)
{
    state.SetEntry(0, "exactly 15 byte");
    state.SetEntry(1, "a text of twenty-two b");
    state.SetEntry(2, "nowhere");
    EXPECT_EQ(state.GetEntry(2), "");
    EXPECT_EQ(state.GetEntry(1), "a text of twenty-two b") << "the element keeps the whole text";
    EXPECT_EQ(Image(), Compose("", "", "exactly 15 byte", "a text of twent"));
    // Handing an entry its own text back must not shorten or empty it.
    state.SetEntry(1, state.GetEntry(1));
    EXPECT_EQ(state.GetEntry(1), "a text of twenty-two b");
    EXPECT_EQ(state.GetEntryCount(), 2u);
}

// The length must be exactly 44: neighbours such as 43 and 45 fail just like 0 or the double, 88.
// A refused read raises no signal, and a refused write leaves the caller's buffer as it was.
TEST_F(PresetStateTest, RangesOfAnotherLengthChangeNothing)
{
    state.ReadExtraBytes(Compose("Kept", "", "", ""));
    signals.clear();
    for (std::size_t size : {0u, 1u, 43u, 45u, 88u}) {
        Bytes wrong(size, 'z');
        state.ReadExtraBytes(wrong);
        state.WriteExtraBytes(wrong);
        state.WriteDefaultExtraBytes(wrong);
        EXPECT_EQ(wrong, Bytes(size, 'z')) << size;
    }
    EXPECT_EQ(state.GetPrimaryText(), "Kept");
    EXPECT_TRUE(signals.empty());
}

// The texts now loaded must not leak into the default image. "Initial preset" is cut to "Initial",
// the 7 bytes that fit the 8-byte slot beside its closing zero.
TEST_F(PresetStateTest, TheDefaultImageHoldsOnlyTheDefaultPrimaryText)
{
    state.ReadExtraBytes(Compose("Current", "Two", "x", "y"));
    Bytes defaults(44, 0xEE);
    state.WriteDefaultExtraBytes(defaults);
    EXPECT_EQ(defaults, Bytes(44, 0));
    state.SetDefaultPrimaryText("Initial preset");
    state.WriteDefaultExtraBytes(defaults);
    EXPECT_EQ(defaults, Compose("Initial", "", "", ""));
}

TEST(PresetStateLayout, SlotSizesAreComputedWithoutWrapAndBadLayoutsAreRefused)
{
    XqTest::TestElementHost host;
    struct Case {
        std::uint32_t entries, primary, secondary, entry;
        std::uint32_t size;
    };
    // An expected size of 0 marks a refused layout. A zero entry slot is accepted as long as there
    // are no entries. The largest accepted total is 0xFFFFFFFD + 1 + 1 = 0xFFFFFFFF, and one byte
    // more would no longer fit 32 bits.
    const Case cases[] = {
        {0, 8, 4, 16, 12},
        {0, 8, 4, 0, 12},
        {1, 1, 1, 0xFFFFFFFDu, 0xFFFFFFFFu},
        {0, 0, 4, 16, 0},
        {2, 8, 0, 16, 0},
        {2, 8, 4, 0, 0},
        // 8 + 4 + 2^31 x 2 wraps to 12 in 32 bits.
        {0x80000000u, 8, 4, 2, 0},
        {1, 0xFFFFFFFFu, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entries << " " << c.primary << " " << c.secondary << " " << c.entry);
        DSP::PresetState state(&host, 48000.0f, DSP::kConfigMono, c.entries, c.primary, c.secondary, c.entry);
        EXPECT_EQ(state.GetExtraBytesSize(), c.size);
        if (c.size != 0)
            continue;
        // A refused layout has no entries and takes no image of any size.
        EXPECT_EQ(state.GetEntryCount(), 0u);
        state.SetEntry(0, "x");
        EXPECT_EQ(state.GetEntry(0), "");
        int loaded = 0;
        Trackable tracker;
        state.Loaded().Connect(tracker, [&] { ++loaded; });
        // Size 0 equals the reported size yet must not count as a load. 12 is what the wrapped sum
        // would give, and 44 is the image size of the fixture's valid layout.
        for (std::size_t size : {0u, 12u, 44u}) {
            Bytes bytes(size, 'A');
            state.ReadExtraBytes(bytes);
            state.WriteExtraBytes(bytes);
            EXPECT_EQ(bytes, Bytes(size, 'A'));
        }
        EXPECT_EQ(loaded, 0);
        EXPECT_EQ(state.GetPrimaryText(), "");
    }
}

} // namespace

} // namespace PresetStateTests
