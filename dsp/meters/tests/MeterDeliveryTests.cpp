/*
 * Drives a counting meter and follows its results to subscribers. ProcessInPlace plays the
 * processing side: it takes in posted commands, fills a free slot and posts the result.
 * ServiceCommandQueues plays the UI side, where batches reach the signals and records start their
 * way back to the pool. Outside the two threaded cases both sides run by turns on one thread, so
 * the order of these calls decides what has arrived.
 */
#include "dsp/meters/MeterResultDelegate.h"
#include "tools/testsupport/AllocationCounter.h"

#include "CountingMeter.h"
#include "tools/testsupport/TestElementHost.h"
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using DSP::Meter::ResultBase;
using DSP::Meter::SingleValueResult;

namespace {

// Subscribes through the provider's signals, as a meter window does.
struct Subscriber : Trackable {
    // Connecting to the signals does not count as subscribing: results start to flow after
    // AddSubscriber, which the tests call themselves.
    explicit Subscriber(DSP::Meter::MeterResultProvider<SingleValueResult>& provider)
    {
        provider.resultsSignal.Connect(*this,
                                       [this](boost::any*, const std::vector<SingleValueResult*>& batch) {
                                           ++batches;
                                           for (SingleValueResult* r : batch) {
                                               values.push_back(r->fValue);
                                               // A missing stamp is stored as the largest 64-bit
                                               // value, so it cannot be mistaken for a real
                                               // position of 0.
                                               times.push_back(r->sampleTime.value_or(~std::uint64_t(0)));
                                           }
                                       });
        provider.baseResultsSignal.Connect(*this, [this](const std::vector<ResultBase*>& batch) {
            for (ResultBase* r : batch) {
                // The downcast holds because this provider's records are SingleValueResult
                // objects, whichever signal hands them out.
                baseValues.push_back(static_cast<SingleValueResult*>(r)->fValue);
            }
        });
    }
    int batches = 0;
    std::vector<float> values;
    std::vector<float> baseValues;
    std::vector<std::uint64_t> times;
};

class MeterDeliveryTest : public ::testing::Test {
protected:
    void Process(int blocks)
    {
        float sample[64] = {};
        float* channels[1] = {sample};
        for (int i = 0; i < blocks; ++i) {
            meter.ProcessInPlace(64, channels);
        }
    }
    // Command delivery without a block.
    void Deliver()
    {
        // The block has zero samples, so there is no data for the channel pointer to refer to.
        float* channels[1] = {nullptr};
        meter.ProcessInPlace(0, channels);
    }

    // Declaration order matters: the meter takes the host's address and the subscriber connects to
    // the meter's delegate. Destruction runs in reverse, so the subscriber goes first and the host
    // last.
    XqTest::TestElementHost host;
    MeterTest::CountingMeter meter{&host};
    Subscriber subscriber{*meter.delegate};
};

// Both ends are included: Range(50, 200, 50) gives 50, 100, 150, 200.
std::vector<float> Range(int first, int last, int step = 1)
{
    std::vector<float> v;
    for (int i = first; i <= last; i += step) {
        v.push_back(static_cast<float>(i));
    }
    return v;
}

} // namespace

TEST_F(MeterDeliveryTest, NothingIsHandedOutWithoutSubscriber)
{
    Process(10);
    // Without a subscriber the ten blocks do not even advance the decimation counter, and no pool
    // has been built.
    EXPECT_EQ(meter.delegate->GetDecimationCounter(), 0u);
    EXPECT_EQ(meter.delegate->GetManager().numSlots, 0u);
    EXPECT_EQ(meter.delegate->AcquireResultSlot(), nullptr);
}

TEST_F(MeterDeliveryTest, IdleArmingInstallsPoolAtOnce)
{
    // With the host idle the setup does not wait for a block: the pool is complete when this call
    // returns.
    meter.delegate->AddSubscriber();
    DSP::Meter::MeterResultManager<SingleValueResult>& m = meter.delegate->GetManager();
    EXPECT_TRUE(m.active);
    EXPECT_EQ(m.numSlots, 4096u);
    EXPECT_EQ(m.freeSlots.size(), 4096u);
    EXPECT_EQ(m.slotStorage[0].holder, meter.delegate->GetHolder());
    meter.delegate->RemoveSubscriber();
}

TEST_F(MeterDeliveryTest, BatchesArriveOnceInOrderThroughBothSignals)
{
    // The flag must be set before subscribing. On an idle host the setup would run inside
    // AddSubscriber and the manager would already be active below.
    host.processingActive = true;
    meter.delegate->AddSubscriber();
    EXPECT_FALSE(meter.delegate->GetManager().active);
    Process(1); // delivers the setup and the shuttle before the block: the block is already served
    for (int round = 0; round < 5; ++round) {
        meter.ServiceCommandQueues();
        Process(7);
    }
    // The loop leaves results still under way. Servicing, an empty block and servicing again bring
    // them home without producing another value, so the total stays 1 + 5 * 7 = 36.
    meter.ServiceCommandQueues();
    Deliver();
    meter.ServiceCommandQueues();
    EXPECT_EQ(subscriber.values, Range(1, 36));
    EXPECT_EQ(subscriber.baseValues, subscriber.values);
    meter.delegate->RemoveSubscriber();
}

TEST_F(MeterDeliveryTest, DecimationFiftyLetsEveryFiftiethBlockThrough)
{
    host.processingActive = true;
    meter.delegate->SetDecimation(50);
    meter.delegate->AddSubscriber();
    for (int round = 0; round < 20; ++round) {
        Process(10);
        meter.ServiceCommandQueues();
    }
    Deliver();
    meter.ServiceCommandQueues();
    // 20 rounds of 10 blocks make 200 blocks. The meter's value counts the held-back blocks too,
    // so the four results read 50, 100, 150 and 200.
    EXPECT_EQ(subscriber.values, Range(50, 200, 50));
    meter.delegate->RemoveSubscriber();
}

TEST_F(MeterDeliveryTest, ResubscriptionReusesTravellingShuttle)
{
    host.processingActive = true;
    meter.delegate->AddSubscriber();
    EXPECT_EQ(host.posted.load(), 2); // setup and shuttle
    Process(3);
    meter.delegate->RemoveSubscriber();
    meter.delegate->AddSubscriber();
    // Leaving and returning before the shuttle has come home posts nothing new. The shuttle under
    // way simply serves the new subscription, and values 1 to 5 arrive without a gap.
    EXPECT_EQ(host.posted.load(), 2);
    meter.ServiceCommandQueues();
    Process(2);
    meter.ServiceCommandQueues();
    Deliver();
    meter.ServiceCommandQueues();
    EXPECT_EQ(subscriber.values, Range(1, 5));
    EXPECT_TRUE(meter.delegate->HasShuttle());

    // Once the shuttle is gone a new subscriber gets a new one; the pool stays.
    const SingleValueResult* storage = meter.delegate->GetManager().slotStorage.data();
    meter.delegate->RemoveSubscriber();
    // With no subscriber left, this block and the servicing after it let the shuttle end its trip
    // instead of being sent out again.
    Process(1);
    meter.ServiceCommandQueues();
    EXPECT_FALSE(meter.delegate->HasShuttle());
    EXPECT_EQ(host.posted.load(), 3); // the slots are reinstalled
    meter.delegate->AddSubscriber();
    // Setup and a new shuttle add two posts to the earlier three.
    EXPECT_EQ(host.posted.load(), 5);
    EXPECT_EQ(meter.delegate->GetManager().slotStorage.data(), storage);
    Process(1);
    // One of the 4096 slots is held by the result of the block just processed.
    EXPECT_EQ(meter.delegate->GetManager().freeSlots.size(), 4095u);
    meter.delegate->RemoveSubscriber();
}

TEST_F(MeterDeliveryTest, PoolBoundsPostingWhileUINeverServices)
{
    host.processingActive = true;
    meter.delegate->AddSubscriber();
    // More blocks than slots: the first 4096 results use up the pool and the remaining 904 blocks
    // find no free slot, so the posted list cannot grow further.
    Process(5000);
    DSP::Meter::MeterResultManager<SingleValueResult>& m = meter.delegate->GetManager();
    EXPECT_EQ(m.postedResults.size(), 4096u);
    EXPECT_TRUE(m.freeSlots.empty());
    meter.delegate->RemoveSubscriber();
}

TEST_F(MeterDeliveryTest, StampsUseTransportElseProcessingPosition)
{
    meter.delegate->AddSubscriber();
    meter.sampleOffset = 10;
    host.hasSamplePosition = true;
    host.samplePosition = 48000;
    host.blockOffset = 5;
    host.processingPosition = 700;
    Process(1);
    host.samplePosition = 0; // a position of 0 counts as none
    Process(1);
    host.hasSamplePosition = false;
    Process(1);
    meter.ServiceCommandQueues();
    // With a valid transport position the stamp is 48000 + 5 + 10 = 48015. Otherwise it is the
    // processing position plus the meter's own offset, 700 + 10 = 710, and the host's block offset
    // is left out.
    EXPECT_EQ(subscriber.times, (std::vector<std::uint64_t>{48015, 710, 710}));
    meter.delegate->RemoveSubscriber();
}

TEST_F(MeterDeliveryTest, ProducerStampAndSettleIndexArePreserved)
{
    meter.delegate->AddSubscriber();
    meter.delegate->SetSettleIndex(4);
    SingleValueResult* r = meter.delegate->AcquireResultSlot();
    ASSERT_NE(r, nullptr);
    // Stamping before PostResult is what is tested: posting must keep a time that is already
    // there.
    r->sampleTime = 123;
    meter.delegate->GetManager().PostResult(r);
    EXPECT_EQ(*r->sampleTime, 123u);
    EXPECT_EQ(*r->settleIndex, 4);
    meter.delegate->RemoveSubscriber();
}

TEST_F(MeterDeliveryTest, DisabledDelegateHandsOutNothing)
{
    meter.delegate->AddSubscriber();
    meter.delegate->SetEnabled(false);
    EXPECT_EQ(meter.delegate->AcquireResultSlot(), nullptr);
    // A refused request does not count towards decimation either. Enabling again is enough to get
    // slots; no new subscription is needed.
    EXPECT_EQ(meter.delegate->GetDecimationCounter(), 0u);
    meter.delegate->SetEnabled(true);
    EXPECT_NE(meter.delegate->AcquireResultSlot(), nullptr);
    meter.delegate->RemoveSubscriber();
}

TEST_F(MeterDeliveryTest, ProcessingPathNeitherAllocatesNorMovesPool)
{
    host.processingActive = true;
    meter.delegate->AddSubscriber();
    // The first block takes in the setup and the shuttle, so one-time work is finished before
    // counting starts.
    Process(1);
    meter.ServiceCommandQueues();
    float sample[64] = {};
    float* channels[1] = {sample};
    std::size_t allocations = 0;
    {
        XqTest::AllocationCounter counter;
        for (int i = 0; i < 100; ++i) {
            meter.ProcessInPlace(64, channels);
        }
        // Read inside the scope and before the assertion, so that allocations made by the test
        // framework are not counted. The 100 blocks stay far below the 4096 slots, so the pool
        // does not run dry.
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0u);
    meter.delegate->RemoveSubscriber();
}

TEST(MeterDeliveryLifetime, DestroyedSignalComesFirst)
{
    XqTest::TestElementHost host;
    auto meter = std::make_unique<MeterTest::CountingMeter>(&host);
    Trackable tracker;
    bool destroyed = false;
    meter->delegate->destroyedSignal.Connect(tracker, [&] { destroyed = true; });
    // The subscription is left open on purpose: the meter is destroyed while it still has a
    // subscriber.
    meter->delegate->AddSubscriber();
    meter.reset();
    EXPECT_TRUE(destroyed);
}

// A real processing thread delivers while the UI thread services: every result exactly once, in order.
TEST(MeterDeliveryThreaded, EveryResultOnceInOrder)
{
    XqTest::TestElementHost host;
    host.processingActive = true;
    MeterTest::CountingMeter meter(&host);
    Subscriber subscriber(*meter.delegate);
    meter.delegate->AddSubscriber();

    constexpr int kBlocks = 20000;
    std::atomic<bool> done{false};
    std::thread processing([&] {
        float sample[32] = {};
        float* channels[1] = {sample};
        for (int i = 0; i < kBlocks; ++i) {
            meter.ProcessInPlace(32, channels);
            // Giving up the time slice every 64 blocks lets the UI loop return records before the
            // pool is used up.
            if (i % 64 == 0) {
                std::this_thread::yield();
            }
        }
        done = true;
    });
    while (!done.load()) {
        meter.ServiceCommandQueues();
        std::this_thread::yield();
    }
    // Only one thread may act as the processing side. After the join this thread can take over
    // that role without overlapping calls.
    processing.join();
    float sample[32] = {};
    float* channels[1] = {sample};
    // Alternates servicing with empty blocks, so commands can cross between the sides several
    // times while no new value is produced.
    const auto settle = [&] {
        for (int i = 0; i < 4; ++i) {
            meter.ServiceCommandQueues();
            meter.ProcessInPlace(0, channels);
        }
        meter.ServiceCommandQueues();
    };
    // Blocks processed while the pool ran dry (a slow UI thread) carry no result; once the records
    // are back, the next block's result arrives. What arrived is strictly increasing.
    settle();
    // This is block 20001. It finds a free slot because settle has returned the records, so its
    // value must be the last one received.
    meter.ProcessInPlace(32, channels);
    settle();
    ASSERT_FALSE(subscriber.values.empty());
    for (std::size_t i = 1; i < subscriber.values.size(); ++i) {
        // Strictly less rules out both duplicates and reordering but allows gaps. Block counts
        // this small are exact in a float, so neighbouring values cannot round to the same number.
        ASSERT_LT(subscriber.values[i - 1], subscriber.values[i]) << i;
    }
    EXPECT_EQ(subscriber.values.back(), static_cast<float>(kBlocks + 1));
    EXPECT_EQ(subscriber.baseValues, subscriber.values);
    meter.delegate->RemoveSubscriber();
}

// Subscribers come and go on the UI thread while the processing thread delivers: nothing is
// delivered twice or out of order, and every record is free again once the flow stops.
TEST(MeterDeliveryThreaded, SubscriptionsComeAndGoWhileProcessing)
{
    XqTest::TestElementHost host;
    host.processingActive = true;
    MeterTest::CountingMeter meter(&host);
    Subscriber subscriber(*meter.delegate);

    std::atomic<bool> done{false};
    std::thread processing([&] {
        float sample[16] = {};
        float* channels[1] = {sample};
        for (int i = 0; i < 20000; ++i) {
            meter.ProcessInPlace(16, channels);
            if (i % 32 == 0) {
                std::this_thread::yield();
            }
        }
        done = true;
    });
    int round = 0;
    while (!done.load()) {
        // Subscribes at rounds 0, 50, 100 and unsubscribes at 25, 75, 125, so the count moves
        // between 0 and 1.
        if (round % 50 == 0) {
            meter.delegate->AddSubscriber();
        } else if (round % 50 == 25) {
            meter.delegate->RemoveSubscriber();
        }
        meter.ServiceCommandQueues();
        ++round;
        std::this_thread::yield();
    }
    processing.join();
    // Processing may finish between an add and its matching remove, which leaves one subscription
    // open.
    if (meter.delegate->GetSubscriberCount() != 0) {
        meter.delegate->RemoveSubscriber();
    }
    float* none[1] = {nullptr};
    // Empty blocks and servicing by turns bring the shuttle and its records home before the pool
    // is inspected.
    for (int i = 0; i < 4; ++i) {
        meter.ProcessInPlace(0, none);
        meter.ServiceCommandQueues();
    }
    for (std::size_t i = 1; i < subscriber.values.size(); ++i) {
        ASSERT_LT(subscriber.values[i - 1], subscriber.values[i]) << i;
    }
    EXPECT_FALSE(meter.delegate->HasShuttle());
    DSP::Meter::MeterResultManager<SingleValueResult>& m = meter.delegate->GetManager();
    // The pool does not exist if the processing thread finished before the first round could
    // subscribe; then there is nothing to check.
    if (m.numSlots != 0) {
        EXPECT_EQ(m.freeSlots.size(), m.numSlots);
        EXPECT_TRUE(m.postedResults.empty());
    }
}

TEST_F(MeterDeliveryTest, ThrowingSubscriberDoesNotStopTheFlow)
{
    Trackable tracker;
    int calls = 0;
    meter.delegate->resultsSignal.Connect(tracker, [&](boost::any*, const std::vector<SingleValueResult*>&) {
        // The call is counted before the throw, so the expected total of 2 shows that the failing
        // subscriber was called again for the next batch.
        if (++calls == 1) {
            throw std::runtime_error("subscriber failure");
        }
    });
    meter.delegate->AddSubscriber();
    Process(1);
    EXPECT_NO_THROW(meter.ServiceCommandQueues());
    Process(1);
    meter.ServiceCommandQueues();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(meter.delegate->HasShuttle());
    meter.delegate->RemoveSubscriber();
}
