/*
 * Checks how a consumer backed by a result delegate decides whether to run the fill function.
 * Without a subscriber it is inactive and leaves the decimation counter alone; with one, each call
 * advances the counter and the fill runs when a block is due and a record is free.
 */
#include "dsp/meters/DataStreamConsumer.h"

#include "CountingMeter.h"
#include "tools/testsupport/TestElementHost.h"
#include <gtest/gtest.h>

#include <functional>

namespace DataStreamConsumerTests {

using DSP::Meter::DataStreamResult;

TEST(DataStreamConsumer, DecimationThreeGivesBlocksThreeAndSix)
{
    XqTest::TestElementHost host;
    MeterTest::CountingMeter element(&host);
    DSP::Meter::MeterResultDelegate<DataStreamResult> delegate(&element, "Stream");
    DSP::Meter::MeterResultDelegateDataStreamConsumer consumer(&delegate);
    int fills = 0;
    DSP::Meter::DataStreamFillFunction fill([&](DataStreamResult&) { ++fills; });

    consumer.Consume(0, fill);
    EXPECT_FALSE(consumer.IsActive());
    EXPECT_EQ(delegate.GetDecimationCounter(), 0u);

    delegate.SetDecimation(3);
    delegate.AddSubscriber();
    EXPECT_TRUE(consumer.IsActive());
    for (int i = 0; i < 7; ++i) {
        consumer.Consume(static_cast<std::uint32_t>(i), fill);
    }
    EXPECT_EQ(fills, 2);

    // With every record lent out the fill is skipped, but the counter still advances.
    delegate.GetManager().freeSlots.clear();
    // These are calls eight and nine. The ninth is due under a decimation of 3 but finds no
    // record, so fills stays at 2 while the counter reaches 9.
    consumer.Consume(0, fill);
    consumer.Consume(0, fill);
    EXPECT_EQ(fills, 2);
    EXPECT_EQ(delegate.GetDecimationCounter(), 9u);
    delegate.RemoveSubscriber();
}

TEST(DataStreamConsumer, EmptyFillFunctionIsAnError)
{
    XqTest::TestElementHost host;
    MeterTest::CountingMeter element(&host);
    DSP::Meter::MeterResultDelegate<DataStreamResult> delegate(&element, "Stream");
    DSP::Meter::MeterResultDelegateDataStreamConsumer consumer(&delegate);
    // The subscriber is needed for the throw: an inactive consumer returns without calling the
    // fill function.
    delegate.AddSubscriber();
    DSP::Meter::DataStreamFillFunction empty;
    EXPECT_THROW(consumer.Consume(0, empty), std::bad_function_call);
    delegate.RemoveSubscriber();
}

} // namespace DataStreamConsumerTests
