/*
 * Checks the wrapper that presents a concrete meter through a common holder interface. A posted
 * command goes to the mailbox until a forwarder is set, and to the mailbox again once the
 * forwarder is cleared; a static execution counter shows which route was taken.
 */
#include "dsp/meters/MeterDSPHolder.h"

#include "CountingMeter.h"
#include "tools/testsupport/TestElementHost.h"
#include <gtest/gtest.h>

#include <any>
#include <vector>

namespace MeterDSPHolderTests {

namespace {

class NoCommand final : public DSP::DSPCommand {
public:
    bool Execute() override
    {
        ++executed;
        return false;
    }
    static inline int executed = 0;
};

} // namespace

TEST(MeterDSPHolder, ForwarderReplacesMailboxUntilCleared)
{
    XqTest::TestElementHost host;
    MeterTest::CountingMeter meter(&host, 44100.7f);
    DSP::Meter::MeterDSPHolderImpl<MeterTest::CountingMeter> holder(&meter, "Count");

    EXPECT_EQ(holder.GetResultName(), XqCore::Private::String("Count"));
    EXPECT_EQ(holder.GetName(), XqCore::Private::String("Counting Meter"));
    // The fraction is cut off: 44100.7 reads back as 44100, not 44101.
    EXPECT_EQ(holder.GetSamplingRate(), 44100);
    EXPECT_EQ(holder.GetNumChannels(), 1u);
    EXPECT_EQ(holder.GetHost(), &host);

    NoCommand::executed = 0;
    holder.PostCommand(new NoCommand);
    EXPECT_EQ(NoCommand::executed, 1); // idle host: the mailbox runs it at once

    std::vector<DSP::DSPCommand*> forwarded;
    holder.SetCommandForwarder([&](DSP::DSPCommand* c) { forwarded.push_back(c); });
    // Can live on the stack because the forwarder just stores the pointer; had the mailbox run it,
    // the count below would be 2.
    NoCommand mine;
    holder.PostCommand(&mine);
    EXPECT_EQ(forwarded.size(), 1u);
    EXPECT_EQ(NoCommand::executed, 1);

    holder.SetCommandForwarder(nullptr);
    holder.PostCommand(new NoCommand);
    EXPECT_EQ(NoCommand::executed, 2);
    EXPECT_EQ(forwarded.size(), 1u);
}

TEST(MeterDSPHolder, ElementCastsOnlyToItsOwnType)
{
    XqTest::TestElementHost host;
    MeterTest::CountingMeter meter(&host);
    DSP::Meter::MeterDSPHolderImpl<MeterTest::CountingMeter> holder(&meter, "Count");
    std::any element = holder.GetElement();
    EXPECT_EQ(std::any_cast<MeterTest::CountingMeter*>(element), &meter);
    // The pointer form of any_cast yields null on a type mismatch instead of throwing, and it
    // matches the exact stored type.
    EXPECT_EQ(std::any_cast<DSP::ElementImpl*>(&element), nullptr);
}

} // namespace MeterDSPHolderTests
