/*
 * Checks the result records by themselves, without a meter: what they write to a dictionary, how
 * they report their size, and how stream buffers are set up, viewed and copied. Stream views refer
 * to the record's own buffers, so writing through a view changes the record.
 */
#include "dsp/meters/DataStreamResult.h"
#include "dsp/meters/ResultBase.h"

#include <gtest/gtest.h>

#include <stdexcept>

using DSP::Meter::DataStreamResult;
using DSP::Meter::SingleValueResult;

namespace {

std::size_t Keys(const Util::Dictionary& d)
{
    return d.size();
}

} // namespace

TEST(MeterResultRecords, SingleValueDictionaryHoldsOnlyPresentKeys)
{
    SingleValueResult r;
    r.fValue = -3.5f;
    r.uSampleFrames = 512;
    Util::Dictionary d = r.ToDictionary();
    // The unset time and channel leave no key behind; setting both below raises the count to 4.
    EXPECT_EQ(Keys(d), 2u);
    ASSERT_NE(d["Value"].GetFloat(), nullptr);
    EXPECT_EQ(*d["Value"].GetFloat(), -3.5f);
    EXPECT_EQ(*d["Sample Frames"].GetUInt(), 512u);

    r.sampleTime = (std::uint64_t{1} << 32) + 5;
    r.channel = 1;
    d = r.ToDictionary();
    EXPECT_EQ(Keys(d), 4u);
    // The dictionary keeps the low 32 bits of the time, so 2^32 + 5 is written as 5.
    EXPECT_EQ(*d["Time"].GetUInt(), 5u);
    EXPECT_EQ(*d["Channel"].GetUInt(), 1u);
}

TEST(MeterResultRecords, ExtendedValidityFlagIsNotWritten)
{
    Plumbline::ExtendedSingleValueResult a;
    Plumbline::ExtendedSingleValueResult b;
    EXPECT_TRUE(a.isValid);
    a.fValue = b.fValue = 2.0f;
    a.uSampleFrames = b.uSampleFrames = 7;
    b.isValid = false;
    // The records differ in the validity flag alone, so equal dictionaries show that it is left
    // out.
    EXPECT_TRUE(a.ToDictionary() == b.ToDictionary());
    EXPECT_GE(a.GetDataSize(), sizeof(SingleValueResult));
}

TEST(MeterResultRecords, DataStreamDictionaryIsTimeAndEmptyValue)
{
    DataStreamResult r;
    r.Setup({{0, "A"}}, {{0, 2}}, 16);
    Util::Dictionary d = r.ToDictionary();
    EXPECT_EQ(Keys(d), 1u);
    ASSERT_NE(d["Value"].GetDictionary(), nullptr);
    EXPECT_TRUE(d["Value"].GetDictionary()->empty());
    r.sampleTime = 77;
    EXPECT_EQ(*r.ToDictionary()["Time"].GetUInt(), 77u);
}

TEST(MeterResultRecords, DataStreamSizesCountSamples)
{
    DataStreamResult r;
    r.Setup({{0, "Main"}, {1, "Side"}}, {{0, 2}, {1, 1}}, 1024);
    // The size is in samples, not bytes: (2 + 1) channels * 1024 frames = 3072.
    EXPECT_EQ(r.GetDataSize(), 3072u);
    // An index never set up yields an empty stream that counts nothing.
    EXPECT_EQ(r.GetStreamView(5).ChannelCount(), 0u);
    // The lookup itself has added an entry for index 5, so reading an unknown index changes the
    // map.
    EXPECT_EQ(r.m_mapIndexToData.count(5), 1u);
    EXPECT_EQ(r.GetDataSize(), 3072u);
}

TEST(MeterResultRecords, SetupKeepsExistingBuffers)
{
    DataStreamResult r;
    r.Setup({{0, "A"}}, {{0, 1}}, 64);
    // Index 0 exists already and keeps its 64 frames; the new length of 128 applies to index 1,
    // which is added here.
    r.Setup({{0, "A"}, {1, "B"}}, {{0, 1}, {1, 2}}, 128);
    EXPECT_EQ(r.GetStreamView(0u).frames, 64u);
    EXPECT_EQ(r.GetStreamView(1u).frames, 128u);
    EXPECT_EQ(r.GetStreamView(1u).ChannelCount(), 2u);
}

TEST(MeterResultRecords, StreamViewsByNameFirstIndexWins)
{
    DataStreamResult r;
    // Indices 0 and 2 share the name "X" but have 1 and 3 channels, so the channel count tells
    // which one a lookup by name returns.
    r.Setup({{0, "X"}, {1, "Y"}, {2, "X"}}, {{0, 1}, {1, 1}, {2, 3}}, 8);
    r.GetStreamView(0u).ChannelPointers()[0][3] = 1.5f;
    DSP::Meter::StreamViewMap views = r.GetStreamViewsByName();
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views.at("X").ChannelCount(), 1u);
    EXPECT_EQ(views.at("X").ChannelPointers()[0][3], 1.5f);
    EXPECT_EQ(r.GetStreamView(XqCore::Private::String("X")).ChannelCount(), 1u);
    EXPECT_EQ(r.GetStreamView(XqCore::Private::String("none")).ChannelCount(), 0u);

    // This lookup creates a stream entry for index 9, which has no name, and collecting the views
    // by name then throws.
    r.GetStreamView(9u);
    EXPECT_THROW(r.GetStreamViewsByName(), std::out_of_range);
}

TEST(MeterResultRecords, DataStreamCopyIsDeep)
{
    DataStreamResult r;
    r.Setup({{0, "A"}}, {{0, 2}}, 4);
    r.GetStreamView(0u).ChannelPointers()[1][2] = 9.0f;
    r.m_runningSettleCount = 3;
    DataStreamResult copy(r);
    // Clearing the sample in the source shows whether the copy has its own buffer: it must still
    // read 9.
    r.GetStreamView(0u).ChannelPointers()[1][2] = 0.0f;
    EXPECT_EQ(copy.GetStreamView(0u).ChannelPointers()[1][2], 9.0f);
    EXPECT_EQ(copy.m_runningSettleCount, 3u);
}
