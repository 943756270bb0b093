/*
 * Exercises how a PlumblineContext finds peers and links to one of them or to the built-in
 * equalizer. A fake IPC publishes and withdraws numbered peers, the context turns them into a
 * sorted connection list, and ApplySelection picks an entry whose link the tests then inspect. The
 * link mode reads 0 without a link, 1 for a remote peer and 2 for the built-in equalizer.
 * OnPostInit must run before the built-in entry exists, and the editor must be open before a
 * remote link is made. The colour parser is checked apart from this, with a table and no fixture.
 */
#include "ContextFixture.h"

#include "controller/FloatParam.h"

#include <gtest/gtest.h>

namespace {

using namespace ContextTest;
using Context::PlumblineContext;
using Context::PlumblineContextBase;

struct ContextLinksThreaded : ::testing::Test {
    ContextLinksThreaded()
    {
        // The fixture's constructor runs before the test body, so each context a test creates
        // there already finds the installed subsystems.
        IsolatedSettings();
        subsystems.Install();
    }
    // Flattens each entry to "name/kind", so one comparison covers order, names and kinds. The
    // "None" entry has an empty kind and therefore reads "None/".
    std::vector<std::string> Names(PlumblineContext& c)
    {
        std::vector<std::string> names;
        for (const auto& e : c.GetConnectionList().GetValue())
            names.push_back(e.name.StdString() + "/" + e.kind.StdString());
        return names;
    }
    // The same text serves as the key of the fake IPC's values, as the mothership a peer names and
    // as the selection, so the tests can compare them directly.
    static std::string Id(int n) { return Util::UuidToString(UuidOf(n)).StdString(); }

    Subsystems subsystems;
    std::shared_ptr<UI::CanvasUICodeToken> token = MakeToken();
    XqCore::Private::ConfigFileImpl settings{"SOFTWARE/Korvane/ContextTest"};
};

TEST_F(ContextLinksThreaded, PeersAreAcceptedByTheirMajorVersion)
{
    FakeIPC ipc;
    struct Case {
        // nullopt stands for a peer that publishes no version at all, which is a different case
        // from an empty version text.
        std::optional<const char*> version;
        bool accepted;
    };
    int n = 1;
    // The major version must be exactly 2, either alone or followed by a dot. "20" shows that a
    // leading 2 is not enough, and " 2.1" that blanks in front are not skipped.
    for (const Case& c : {Case{"2.1", true}, Case{"2", true}, Case{"2.", true}, Case{"20", false}, Case{"3.0", false},
                          Case{"", false}, Case{" 2.1", false}, Case{std::nullopt, false}}) {
        // A fresh id per case keeps a version stored for an earlier case from being found by a
        // later one, which matters most for the case that stores none.
        const Util::Uuid id = UuidOf(n++);
        if (c.version)
            ipc.strings[{Util::UuidToString(id).StdString(), "veltrane2.version"}] = *c.version;
        EXPECT_EQ(PlumblineContextBase::AcceptPeer(ipc, id), c.accepted) << c.version.value_or("(none)");
    }
}

TEST_F(ContextLinksThreaded, ListFiltersHostsOfListedModulesAndSortsFoldingCase)
{
    PlumblineContext context(token);
    auto& ipc = *subsystems.ipc;
    // A hosts the equalizer module B; C names no host; D names itself, which nobody else does.
    ipc.Publish(UuidOf(1), "Alpha host", String(Id(1)));
    // Naming peer 1 as mothership does two things: this entry gets the kind "eq", and peer 1
    // itself drops out of the list.
    ipc.Publish(UuidOf(2), "beta", String(Id(1)));
    ipc.Publish(UuidOf(3), "Alpha");
    ipc.Publish(UuidOf(4), "alpha2", String(Id(4)));
    // "None" leads although it would sort after "Alpha". Peer 4 stays listed because the only peer
    // naming it as mothership is itself.
    EXPECT_EQ(Names(context), (std::vector<std::string>{"None/", "Alpha/spectrum", "alpha2/spectrum", "beta/eq"}));
    const auto list = context.GetConnectionList().GetValue();
    // Index 3 is "beta": its own id is kept apart from the id of the host it belongs to.
    EXPECT_EQ(list[3].id.StdString(), Id(2));
    EXPECT_EQ(list[3].mothershipId.StdString(), Id(1));

    // Once the built-in equalizer exists it is second, whatever the names.
    ModuleSet modules;
    context.OnPostInit(&modules.set, &settings);
    EXPECT_EQ(Names(context), (std::vector<std::string>{"None/", "Built-in Equalizer/eq", "Alpha/spectrum",
                                                        "alpha2/spectrum", "beta/eq"}));
    // "AAA" sorts before "Alpha" but still lands third, since the first two places are fixed. The
    // new peer shows up without an explicit refresh.
    ipc.Publish(UuidOf(5), "AAA");
    EXPECT_EQ(Names(context), (std::vector<std::string>{"None/", "Built-in Equalizer/eq", "AAA/spectrum",
                                                        "Alpha/spectrum", "alpha2/spectrum", "beta/eq"}));
}

TEST_F(ContextLinksThreaded, ASelectionFollowsItsModuleWhenTheHostPublishesItAgain)
{
    ModuleSet modules;
    PlumblineContext context(token);
    context.OnPostInit(&modules.set, &settings);
    auto& ipc = *subsystems.ipc;
    ipc.Publish(UuidOf(1), "Host", String(Id(1)));
    ipc.Publish(UuidOf(2), "EQ module", String(Id(1)));
    // The mothership is passed empty, yet Id(1) is read back below, so it comes from what the peer
    // published.
    context.ApplySelection(String(Id(2)), "");
    EXPECT_EQ(context.GetSelectedEQ().GetValue().StdString(), Id(2));
    EXPECT_EQ(context.GetSelectedMothership().StdString(), Id(1));
    EXPECT_EQ(context.GetEQConnection()->GetConnectedPeer(), UuidOf(2));

    ipc.Withdraw(UuidOf(2));
    // Id 7 carries the same name and mothership as the withdrawn id 2. That is enough for both the
    // selection and the connection to move to it without another ApplySelection.
    ipc.Publish(UuidOf(7), "EQ module", String(Id(1)));
    EXPECT_EQ(context.GetSelectedEQ().GetValue().StdString(), Id(7));
    EXPECT_EQ(context.GetEQConnection()->GetConnectedPeer(), UuidOf(7));

    // The host names itself as its own mothership, so it stands in for its withdrawn module...
    ipc.Withdraw(UuidOf(7));
    EXPECT_EQ(context.GetSelectedEQ().GetValue().StdString(), Id(1));
    // ...and with the host gone too, the selection is cleared.
    ipc.Withdraw(UuidOf(1));
    EXPECT_EQ(context.GetSelectedEQ().GetValue(), "");
    EXPECT_FALSE(context.GetEQConnection()->GetConnectedPeer());

    // The built-in equalizer has no mothership, so the one passed here is dropped and reads back
    // as empty.
    context.ApplySelection("__builtin__", String(Id(1)));
    EXPECT_EQ(context.GetSelectedEQ().GetValue(), "__builtin__");
    EXPECT_EQ(context.GetSelectedMothership(), "");
}

TEST_F(ContextLinksThreaded, RemoteLinkExistsOnlyWhileTheEditorIsOpen)
{
    ModuleSet modules;
    PlumblineContext context(token);
    context.OnPostInit(&modules.set, &settings);
    auto& ipc = *subsystems.ipc;
    // The remote values differ from each other and lie inside their ranges: index 2 of 0 to 3, and
    // -6 within -60 to 10. Reading them back through the context shows that they were mirrored.
    Controller::EnumParamMemory remoteType(2u, {0u, 3u}, std::vector<String>{"a", "b", "c", "d"});
    Controller::FloatParamMemory remoteGain(-6.0f, {-60.0f, 10.0f});
    // The answers stand in the order of the requested keys checked in resolveCalls below: slot 0
    // stays empty, slot 1 is the spectrum type and slot 2 the gain. An empty answer does not keep
    // the link from being made.
    ipc.resolvable[Id(3)] = {Controller::KVCAny(), Controller::KVCAny(static_cast<Controller::KVCObject*>(&remoteType)),
                             Controller::KVCAny(static_cast<Controller::KVCObject*>(&remoteGain))};
    ipc.floats[{Id(3), "veltrane2.samplingRate"}] = 96000.0f;
    ipc.strings[{Id(3), "veltrane2.spectrumColor"}] = "#FF8000";
    ipc.Publish(UuidOf(3), "Other");
    std::vector<int> modes;
    context.ConnectionChanged().Connect(context, [&](const Context::ConnectionInfo& info) { modes.push_back(info.mode); });

    context.ApplySelection(String(Id(3)), "");
    // Selecting a peer only records the choice. The mode stays 0 until the editor opens.
    EXPECT_EQ(context.GetConnectionInfo().mode, 0);
    context.OnEditorOpened();
    const Context::ConnectionInfo info = context.GetConnectionInfo();
    EXPECT_EQ(info.mode, 1);
    EXPECT_EQ(info.meterKeyPath.StdString(), "remote." + Id(3) + ".veltrane2.audio");
    EXPECT_EQ(info.samplingRate, 96000.0f);
    ASSERT_EQ(subsystems.remoteControllers.size(), 1u);
    EXPECT_EQ(info.controller, subsystems.remoteControllers[0]);
    // One opening makes a single resolve call that carries all three keys, rather than one call
    // per key.
    ASSERT_EQ(ipc.resolveCalls.size(), 1u);
    ASSERT_EQ(ipc.subscriptions.size(), 1u);
    EXPECT_FALSE(ipc.subscriptions[0].expired()) << "the link holds the remote values' subscriptions";
    EXPECT_EQ(ipc.resolveCalls[0][0].kind, 9);
    EXPECT_EQ(ipc.resolveCalls[0][1].kind, 1);
    EXPECT_EQ(ipc.resolveCalls[0][2].kind, 2);

    // The spectrum type and the output gain mirror the remote ones.
    EXPECT_EQ(context.GetSpectrumType().GetValue(), 2u);
    remoteType.SetValue(3);
    EXPECT_EQ(context.GetSpectrumType().GetValue(), 3u);
    EXPECT_EQ(context.GetOutputGain().GetValue(), -6.0f);
    context.GetOutputGain().SetValue(-12.0f);
    EXPECT_EQ(remoteGain.GetValue(), -12.0f);
    const auto colour = context.GetRemoteSpectrumColour();
    ASSERT_TRUE(colour);
    // The green byte of "#FF8000" is 0x80, which is 128, so the component is 128/255.
    EXPECT_FLOAT_EQ(colour->green, 128.0f / 255.0f);

    // The view state is kept across a reconnection to the same target.
    subsystems.remoteControllers[0]->viewState = 42;
    context.OnEditorClosed();
    EXPECT_EQ(context.GetConnectionInfo().mode, 0);
    EXPECT_TRUE(ipc.subscriptions[0].expired()) << "and drops them with the link";
    // Read after the link is gone, so the following remote change to 5 can be shown not to arrive,
    // whatever value an unlinked gain holds.
    const float unlinked = context.GetOutputGain().GetValue();
    remoteGain.SetValue(5.0f);
    EXPECT_EQ(context.GetOutputGain().GetValue(), unlinked);
    context.OnEditorOpened();
    // Reopening makes a second controller instead of reusing the first, so the view state of 42
    // has to be carried over to it.
    ASSERT_EQ(subsystems.remoteControllers.size(), 2u);
    EXPECT_EQ(subsystems.remoteControllers[1]->viewState, std::optional<std::uint64_t>(42));
    EXPECT_FALSE(modes.empty());
    EXPECT_EQ(modes.back(), 1);

    // A colour that does not parse reads as grey; a rate that is not finite as none.
    ipc.strings[{Id(3), "veltrane2.spectrumColor"}] = "orange";
    ipc.floats[{Id(3), "veltrane2.samplingRate"}] = std::numeric_limits<float>::quiet_NaN();
    // The new texts and rates are read without reconnecting, so both getters look at the current
    // remote value on each call.
    EXPECT_FLOAT_EQ(context.GetRemoteSpectrumColour()->red, 186.0f / 255.0f);
    EXPECT_EQ(context.GetRemoteSamplingRate(), 0.0f);
    // Closing drops the link while remoteType, remoteGain and modes still exist. They are declared
    // after the context and so are destroyed before it.
    context.OnEditorClosed();
}

TEST_F(ContextLinksThreaded, BuiltInLinkDrivesTheGainModule)
{
    ModuleSet modules;
    PlumblineContext context(token);
    context.OnPostInit(&modules.set, &settings);
    auto* gain = Controller::GetParam<Controller::FloatParam>(*context.GetValueTree(), "dsp.Simple Gain.Gain(dB)");
    ASSERT_NE(gain, nullptr);
    // OnPostInit alone selects the built-in equalizer. No ApplySelection is needed to reach mode
    // 2.
    ASSERT_EQ(context.GetLinkMode(), 2);
    context.GetOutputGain().SetValue(-3.0f);
    EXPECT_FLOAT_EQ(gain->GetValue(), -3.0f);
    EXPECT_EQ(context.GetOutputGain().GetUnit(), "dB");

    // With an empty selection the output gain is a value of its own: -70 is clamped to -60 and 12
    // to 10, while the module's gain stays at the -3 it got through the link.
    context.ApplySelection("", "");
    EXPECT_EQ(context.GetLinkMode(), 0);
    context.GetOutputGain().SetValue(-70.0f);
    EXPECT_FLOAT_EQ(gain->GetValue(), -3.0f);
    EXPECT_EQ(context.GetOutputGain().GetValue(), -60.0f);
    context.GetOutputGain().SetValue(12.0f);
    EXPECT_EQ(context.GetOutputGain().GetValue(), 10.0f);
}

TEST(ContextColour, ParseTable)
{
    struct Case {
        const char* text;
        // The value has alpha in the top byte, then red, green and blue. nullopt means that the
        // text is refused.
        std::optional<std::uint32_t> colour;
    };
    for (const Case& c : {
             // The leading # is optional, and surrounding blanks and lower case are accepted.
             // Without an alpha part alpha is FF. With one, a separating character is needed:
             // "FF8000 80" gives 0x80FF8000, while "#FF8000AA" is refused.
             Case{"#FF8000", 0xFFFF8000u},
             Case{"FF8000", 0xFFFF8000u},
             Case{"  #ff8000 ", 0xFFFF8000u},
             Case{"FF8000 80", 0x80FF8000u},
             Case{"FF8000x80", 0x80FF8000u},
             Case{"#FF800", std::nullopt},
             Case{"#FF8000AA", std::nullopt},
             Case{"GG8000", std::nullopt},
             Case{"FF80GG", std::nullopt},
             Case{"FF8000 GG", std::nullopt},
             Case{"", std::nullopt},
             Case{"#", std::nullopt},
         })
        EXPECT_EQ(PlumblineContextBase::ParseColour(c.text), c.colour) << c.text;
}

} // namespace
