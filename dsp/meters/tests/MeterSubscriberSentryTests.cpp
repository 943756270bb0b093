/*
 * Ties a meter subscription to the lifetime of a sentry object. The sentry adds a subscriber when
 * made and removes it when destroyed, and it drops its provider pointer if the provider goes away
 * first.
 */
#include "dsp/meters/MeterSubscriberSentry.h"

#include "CountingMeter.h"
#include "tools/testsupport/TestElementHost.h"
#include <gtest/gtest.h>

TEST(MeterSubscriberSentry, SubscribesForItsLifetime)
{
    XqTest::TestElementHost host;
    MeterTest::CountingMeter meter(&host);
    {
        auto a = DSP::Meter::MeterSubscriberSentry::Make(meter.delegate.get());
        auto b = DSP::Meter::MeterSubscriberSentry::Make(meter.delegate.get());
        // Two sentries on one provider count separately; leaving the scope must undo both.
        EXPECT_EQ(meter.delegate->GetSubscriberCount(), 2u);
        EXPECT_TRUE(meter.delegate->HasShuttle());
    }
    EXPECT_EQ(meter.delegate->GetSubscriberCount(), 0u);
    // A null provider is accepted and still yields a sentry, just one without a provider.
    auto empty = DSP::Meter::MeterSubscriberSentry::Make(nullptr);
    EXPECT_EQ(empty->GetProvider(), nullptr);
}

TEST(MeterSubscriberSentry, ForgetsProviderDestroyedFirst)
{
    XqTest::TestElementHost host;
    MeterTest::CountingMeter meter(&host);
    auto sentry = DSP::Meter::MeterSubscriberSentry::Make(meter.delegate.get());
    meter.delegate.reset();
    EXPECT_EQ(sentry->GetProvider(), nullptr);
    sentry.reset(); // must not touch the provider
}
