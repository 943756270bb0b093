/*
 * Drives the core through its C entry, linked into the test, and checks what start-up, a new
 * instance and the debug transport leave behind. The first test needs a process in which the entry
 * has not been called yet, because start-up succeeds once per process. The second makes an
 * instance by hand, call by call, and compares its equalizer controller with the instance's value
 * tree. The third lets CoreHost make the instances and talks to them in encoded messages; replies
 * land in a log that the test reads after each step.
 */
#include "PluginCore/Context/ContextSubsystems.h"
#include "PluginCore/Context/ConnectionSelection.h"
#include "PluginCore/Context/PlumblineContextBase.h"
#include "PluginCore/Plugin/Plugin.h"
#include "PluginCore/Protocol/CoreProtocol.h"
#include "PluginCore/Protocol/CoreRecords.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/WindowFactory.h"
#include "editor/eqcontrol/BuiltInEqualizerViewController.h"
#include "editor/rodedo/EQBandController.h"
#include "messaging/LiteMessages.h"
#include "messaging/MeterResultRecords.h"
#include "messaging/PublishDelegate.h"
#include "tools/corehost/CoreHost.h"
#include "tools/testsupport/IsolatedRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

// Declared by hand, so it must be kept equal to the exported definition: with C linkage the name
// carries no parameter types, and the linker would accept a signature that differs.
extern "C" std::int32_t PluginCoreCallback(std::uint32_t version, std::uint32_t selector, std::uint32_t thread,
                                           PluginCoreInstance* instance, void* data);

namespace {

// The entry runs start-up before it hands the call to the dispatcher, so a call with no instance
// and no data is enough to trigger it.
std::int32_t CallWithoutARecord()
{
    return PluginCoreCallback(kPluginCoreInterfaceVersion, 0, kUIThread, nullptr, nullptr);
}

// The entry's first call puts the subsystems in place, even a call that fails; a later call
// installs nothing again, so what was set since stays.
TEST(CoreStartUpThreaded, TheFirstEntryCallInstallsTheSubsystemsOnce)
{
    // Holds only while nothing in this process has called the entry; a test that did so earlier
    // would make it fail.
    EXPECT_FALSE(Context::GetContextSubsystems().makeTargetList);
    EXPECT_EQ(CallWithoutARecord(), 5);
    const Context::ContextSubsystems& installed = Context::GetContextSubsystems();
    EXPECT_TRUE(installed.makeReferenceController);
    EXPECT_TRUE(installed.makeTargetList);
    EXPECT_TRUE(installed.makeCapture);
    EXPECT_TRUE(installed.makeAssistant);
    UI::Canvas canvas;
    // The factories above are one part of start-up; this looks at the canvas side, on a canvas
    // made after the call.
    EXPECT_TRUE(canvas.GetWindowFactory().IsRegistered("PixmapKnob"));

    // A copy is edited and installed whole, so the other factories keep their values. The cleared
    // one is the probe: a second installation would fill it again.
    Context::ContextSubsystems changed = installed;
    changed.makeTargetList = nullptr;
    Context::InstallContextSubsystems(std::move(changed));
    EXPECT_EQ(CallWithoutARecord(), 5);
    EXPECT_FALSE(Context::GetContextSubsystems().makeTargetList);
}

// Stands in for the host and answers 0 to whatever the core asks, without looking at the request
// or filling in data.
std::int32_t SilentHook(std::uint32_t, std::uint32_t, std::uint32_t, PluginHookInstance*, void*)
{
    return 0;
}

// Passes a typed selector through the entry's plain integers and turns the result back into a
// CoreRetval. Each call claims to come from the UI thread.
CoreRetval Call(CoreCallbackSelector selector, PluginCoreInstance* instance, void* data)
{
    return static_cast<CoreRetval>(
        PluginCoreCallback(kPluginCoreInterfaceVersion, static_cast<std::uint32_t>(selector), kUIThread, instance, data));
}

// An instance made through the entry has the built-in equalizer's view controller over its own EQ
// element: bands by their 0-based keys, dynamic-EQ meters by their 1-based names.
TEST(CoreStartUpThreaded, AnInstanceWithTheEQElementHasTheBuiltInEqualizerController)
{
    XqTest::IsolatedRegistryRoots();
    PluginCoreInstance* instance = nullptr;
    auto params = std::make_unique<CreateInstanceParams>();
    // Fields not set below reach the core as zero.
    std::memset(params.get(), 0, sizeof(CreateInstanceParams));
    params->hookCallback = &SilentHook;
    std::strcpy(params->corePath, "/opt/test/libVeltraneCore.so");
    // The core hands the new instance back by writing to this local variable, which starts as null
    // so that the check after the call means something.
    params->instanceOut = &instance;
    params->sampleRate = 44100.0f;
    params->channelConfig = 1;
    ASSERT_EQ(Call(CoreCallbackSelector::CreateInstance, nullptr, params.get()), CoreRetval::Success);
    ASSERT_NE(instance, nullptr);
    // The configuration repeats the rate and channel setting given at creation; the controller's
    // sampling rate is compared with the same 44100 below.
    AudioConfigurationData config{44100.0f, 1};
    ASSERT_EQ(Call(CoreCallbackSelector::SetAudioConfiguration, instance, &config), CoreRetval::Success);
    ASSERT_EQ(Call(CoreCallbackSelector::PostInit, instance, nullptr), CoreRetval::Success);

    auto* plugin = dynamic_cast<Plugin*>(FromCoreInstance(instance));
    ASSERT_NE(plugin, nullptr);
    auto* context = dynamic_cast<Context::PlumblineContextBase*>(plugin->GetContext());
    ASSERT_NE(context, nullptr);
    const Context::ConnectionInfo info = context->GetConnectionInfo();
    EXPECT_EQ(info.mode, 2);
    // The cast gives null when the connection holds another kind of controller, so the next check
    // covers both a missing and a wrong one.
    const auto controller = std::dynamic_pointer_cast<Controller::BuiltInEqualizerViewController>(info.controller);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetSamplingRate(), 44100.0f);
    // Compared as one string, so the order counts as well as the content: each number from 0 to 17
    // stands in it once.
    EXPECT_EQ(controller->GetSupportedBandShapesController()->GetValue(),
              XqCore::Private::String("0,1,3,4,7,12,10,13,11,14,15,2,6,9,5,8,17,16"));
    const Controller::KeyValueCoding& tree = *context->GetValueTree();
    using Provider = Controller::BuiltInEqualizerViewController::MeterProvider;
    // Band 0 pairs "dsp.EQ.Band 0 Gain" with "meter.EQ.Dynamic EQ Gain Band 1", and band 7 pairs
    // "Band 7" with "Band 8". Using two bands catches an index that is ignored or shifted by one.
    for (int band : {0, 7}) {
        const std::string index = std::to_string(band);
        const std::string number = std::to_string(band + 1);
        const Rodedo::EQBandController& b = *controller->GetFirstEQController()->GetBand(band);
        EXPECT_EQ(b.GetOptions().frequency,
                  Controller::GetParam<Controller::FloatParam>(tree, ("dsp.EQ.Band " + index + " Frequency").c_str()));
        EXPECT_EQ(b.GetOptions().gain,
                  Controller::GetParam<Controller::FloatParam>(tree, ("dsp.EQ.Band " + index + " Gain").c_str()));
        const auto* gainMeter = Controller::GetParam<Provider>(tree, ("meter.EQ.Dynamic EQ Gain Band " + number).c_str());
        // Without this check a misspelt path could pass: a null here would equal a null from the
        // controller. The two checks that follow compare addresses, so the controller must hold
        // the tree's own meter object.
        ASSERT_NE(gainMeter, nullptr);
        EXPECT_EQ(controller->GetDynamicGainMeter(band), gainMeter);
        EXPECT_EQ(b.GetGainResultProvider(), gainMeter);
    }
    EXPECT_EQ(controller->GetBypassController(),
              Controller::GetParam<Controller::BoolParam>(tree, "dsp.EQ.Bypass"));

    // Comes after the checks, since they read through pointers into the instance.
    EXPECT_EQ(Call(CoreCallbackSelector::Uninitialize, instance, nullptr), CoreRetval::Success);
    EXPECT_EQ(Call(CoreCallbackSelector::DestroyInstance, instance, nullptr), CoreRetval::Success);
}

// What the core sends over the debug transport, one packet per message, decoded.
struct TransportLog {
    std::vector<RKVCLite::PublisherToSubscriberMessages::Message> messages;
    // Static, so that its address fits the sink's plain function pointer; the log comes back
    // through the context pointer. A failed assertion leaves only this function, and the packet is
    // then not logged.
    static void Receive(void* context, const std::uint8_t* data, std::size_t size)
    {
        auto* log = static_cast<TransportLog*>(context);
        auto message = RKVCLite::DecodeResponse(std::span(reinterpret_cast<const char*>(data), size));
        ASSERT_TRUE(message) << "a packet that is not one message";
        log->messages.push_back(std::move(*message));
    }
};

// The span only borrows the encoded bytes, which stay alive until the call has returned. A failed
// assertion ends this helper but not the test that called it.
void Send(CoreHost::Instance& instance, const RKVCLite::SubscriberToPublisherMessages::Message& request)
{
    const RKVCLite::LiteBytes bytes = RKVCLite::EncodeMessage(request);
    ByteSpanData span{};
    span.data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    span.byteCount = static_cast<std::int32_t>(bytes.size());
    ASSERT_EQ(Call(CoreCallbackSelector::DebugTransportReceive, instance.Handle(), &span), CoreRetval::Success);
}

// With the developer setting on, a tool on the host's debug transport gets a value, follows its
// changes and follows a meter's results; with it off the instance answers nothing. The meter is
// the correlation of a tone against the same tone 60 degrees later: cos 60 = 0.5.
TEST(CoreDebugTransportThreaded, AToolFollowsAValueAndAMeterOnlyWithTheDeveloperSetting)
{
    namespace In = RKVCLite::SubscriberToPublisherMessages;
    namespace Out = RKVCLite::PublisherToSubscriberMessages;
    // Comes before the host and its instances, because the test writes a setting that the second
    // instance must find.
    XqTest::IsolatedRegistryRoots();
    CoreHost host(&PluginCoreCallback, "/opt/test/libVeltraneCore.so", std::cout);
    constexpr const char* kGain = "dsp.EQ.Band 0 Gain";
    constexpr std::uint32_t kGainIndex = 15; // "EQ Band 0 Gain" among the instance's parameters
    constexpr const char* kCorrelation = "meter.Phase Meter.Correlation";
    {
        CoreHost::Instance closed(host, 48000.0f, 2);
        TransportLog log;
        DebugTransportSinkData sink{&TransportLog::Receive, &log};
        ASSERT_EQ(Call(CoreCallbackSelector::SetDebugTransportSink, closed.Handle(), &sink), CoreRetval::Success);
        Send(closed, In::Get{kGain, "float"});
        // An empty log means silence, not delay: with the setting on, the reply below is already
        // there when Send returns.
        EXPECT_TRUE(log.messages.empty());
        auto* plugin = dynamic_cast<Plugin*>(FromCoreInstance(closed.Handle()));
        ASSERT_NE(plugin, nullptr);
        // The next instance starts with the developer setting on.
        plugin->GetSettingsStore()->SetBool("EnableDebugTransport", true);
    }

    CoreHost::Instance instance(host, 48000.0f, 2);
    auto* plugin = dynamic_cast<Plugin*>(FromCoreInstance(instance.Handle()));
    ASSERT_NE(plugin, nullptr);
    TransportLog log;
    DebugTransportSinkData sink{&TransportLog::Receive, &log};
    ASSERT_EQ(Call(CoreCallbackSelector::SetDebugTransportSink, instance.Handle(), &sink), CoreRetval::Success);
    // Set by parameter index and read back by path, which also shows that the two name the same
    // value.
    instance.SetAuxParameter(kGainIndex, 2.0f);
    Send(instance, In::Get{kGain, "float"});
    ASSERT_EQ(log.messages.size(), 1u);
    const auto* got = std::get_if<Out::GetResult>(&log.messages[0]);
    ASSERT_NE(got, nullptr);
    ASSERT_TRUE(got->value);
    EXPECT_EQ(RKVCLite::RemoteParams_details::FloatParamInfo::ReadValue(*got->value), 2.0f);

    Send(instance, In::Subscribe{kGain, "float"});
    Send(instance, In::Subscribe{kCorrelation, "SingleValueResult"});
    // The earlier Get reply and one reply for each subscription; subscribing alone sends no event.
    ASSERT_EQ(log.messages.size(), 3u);
    for (std::size_t i : {1u, 2u}) {
        const auto* subscribed = std::get_if<Out::SubscribeResult>(&log.messages[i]);
        ASSERT_NE(subscribed, nullptr);
        EXPECT_TRUE(subscribed->subscriptionMetaData) << subscribed->kvcPath;
    }
    // Emptied so that the next change is message 0. The count of one also shows that the meter
    // sends nothing before audio has run.
    log.messages.clear();
    instance.SetAuxParameter(kGainIndex, -4.5f);
    ASSERT_EQ(log.messages.size(), 1u);
    const auto* changed = std::get_if<Out::Event>(&log.messages[0]);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->kvcPath, kGain);
    EXPECT_EQ(RKVCLite::RemoteParams_details::FloatParamInfo::ReadValue(changed->eventData), -4.5f);

    // Up to ten seconds of the tones, in blocks with the host's idle time between them, until the
    // meter has settled on the phase's cosine.
    std::optional<float> last;
    // Counts samples across blocks to keep the tones continuous. A 1000 Hz period is 48 samples,
    // so a block of 512 ends inside a period, and starting again from zero would make the phase
    // jump.
    std::uint64_t position = 0;
    constexpr std::uint32_t kBlock = 512;
    std::vector<float> left(kBlock), right(kBlock);
    // The limit is 937 blocks, just under ten seconds of audio; the loop ends sooner once a result
    // lies within 0.01 of 0.5.
    for (int block = 0; block < 10 * 48000 / 512 && !(last && std::fabs(*last - 0.5f) < 0.01f); ++block) {
        for (std::uint32_t i = 0; i < kBlock; ++i) {
            const double phase = 2.0 * std::numbers::pi * 1000.0 * static_cast<double>(position + i) / 48000.0;
            left[i] = static_cast<float>(0.3 * std::sin(phase));
            // The level cancels out: the mean product is 0.3 * 0.3 / 2 * 0.5 = 0.0225, and divided
            // by the mean square of 0.045 it gives 0.5.
            right[i] = static_cast<float>(0.3 * std::sin(phase + std::numbers::pi / 3.0));
        }
        float* channels[2] = {left.data(), right.data()};
        instance.ProcessBlock(channels, kBlock, static_cast<double>(position));
        position += kBlock;
        plugin->onIdle();
        for (const Out::Message& message : log.messages) {
            const auto* event = std::get_if<Out::Event>(&message);
            ASSERT_NE(event, nullptr);
            // The gain subscription is still active, so events for other paths are passed over
            // rather than failed.
            if (event->kvcPath != kCorrelation)
                continue;
            // One batch: an array of records, one bin each.
            const msgpack::object_handle batch = msgpack::unpack(event->eventData.data(), event->eventData.size());
            ASSERT_EQ(batch.get().type, msgpack::type::ARRAY);
            // The records point into memory that the unpacked batch owns, so it has to outlive
            // this loop. Later records overwrite earlier ones, which leaves the newest result in
            // last.
            for (const msgpack::object& record : batch.get().via.array) {
                ASSERT_EQ(record.type, msgpack::type::BIN);
                last = MeterResults::DecodeResult<DSP::Meter::SingleValueResult>(
                           array_ref<char>(record.via.bin.ptr, record.via.bin.size))
                           .fValue;
            }
        }
        // Otherwise the next round would read the same events again.
        log.messages.clear();
    }
    // Stops here when no result came, because the next line reads the optional's value.
    ASSERT_TRUE(last) << "no meter results over the transport";
    EXPECT_NEAR(*last, 0.5f, 0.01f);
    // The log is destroyed before the instance, which was declared first, so the sink is taken off
    // while its context still exists.
    sink = {nullptr, nullptr};
    EXPECT_EQ(Call(CoreCallbackSelector::SetDebugTransportSink, instance.Handle(), &sink), CoreRetval::Success);
}

} // namespace
