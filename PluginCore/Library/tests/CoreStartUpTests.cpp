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
#include "tools/testsupport/IsolatedRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

extern "C" std::int32_t PluginCoreCallback(std::uint32_t version, std::uint32_t selector, std::uint32_t thread,
                                           PluginCoreInstance* instance, void* data);

namespace {

std::int32_t CallWithoutARecord()
{
    return PluginCoreCallback(kPluginCoreInterfaceVersion, 0, kUIThread, nullptr, nullptr);
}

// The entry's first call puts the subsystems in place, even a call that fails; a later call
// installs nothing again, so what was set since stays.
TEST(CoreStartUp, TheFirstEntryCallInstallsTheSubsystemsOnce)
{
    EXPECT_FALSE(Context::GetContextSubsystems().makeTargetList);
    EXPECT_EQ(CallWithoutARecord(), 5);
    const Context::ContextSubsystems& installed = Context::GetContextSubsystems();
    EXPECT_TRUE(installed.makeReferenceController);
    EXPECT_TRUE(installed.makeTargetList);
    EXPECT_TRUE(installed.makeCapture);
    EXPECT_TRUE(installed.makeAssistant);
    UI::Canvas canvas;
    EXPECT_TRUE(canvas.GetWindowFactory().IsRegistered("PixmapKnob"));

    Context::ContextSubsystems changed = installed;
    changed.makeTargetList = nullptr;
    Context::InstallContextSubsystems(std::move(changed));
    EXPECT_EQ(CallWithoutARecord(), 5);
    EXPECT_FALSE(Context::GetContextSubsystems().makeTargetList);
}

std::int32_t SilentHook(std::uint32_t, std::uint32_t, std::uint32_t, PluginHookInstance*, void*)
{
    return 0;
}

CoreRetval Call(CoreCallbackSelector selector, PluginCoreInstance* instance, void* data)
{
    return static_cast<CoreRetval>(
        PluginCoreCallback(kPluginCoreInterfaceVersion, static_cast<std::uint32_t>(selector), kUIThread, instance, data));
}

// An instance made through the entry has the built-in equalizer's view controller over its own EQ
// element: bands by their 0-based keys, dynamic-EQ meters by their 1-based names.
TEST(CoreStartUp, AnInstanceWithTheEQElementHasTheBuiltInEqualizerController)
{
    XqTest::IsolatedRegistryRoots();
    PluginCoreInstance* instance = nullptr;
    auto params = std::make_unique<CreateInstanceParams>();
    std::memset(params.get(), 0, sizeof(CreateInstanceParams));
    params->hookCallback = &SilentHook;
    std::strcpy(params->corePath, "/opt/test/libVeltraneCore.so");
    params->instanceOut = &instance;
    params->sampleRate = 44100.0f;
    params->channelConfig = 1;
    ASSERT_EQ(Call(CoreCallbackSelector::CreateInstance, nullptr, params.get()), CoreRetval::Success);
    ASSERT_NE(instance, nullptr);
    AudioConfigurationData config{44100.0f, 1};
    ASSERT_EQ(Call(CoreCallbackSelector::SetAudioConfiguration, instance, &config), CoreRetval::Success);
    ASSERT_EQ(Call(CoreCallbackSelector::PostInit, instance, nullptr), CoreRetval::Success);

    auto* plugin = dynamic_cast<Plugin*>(FromCoreInstance(instance));
    ASSERT_NE(plugin, nullptr);
    auto* context = dynamic_cast<Context::PlumblineContextBase*>(plugin->GetContext());
    ASSERT_NE(context, nullptr);
    const Context::ConnectionInfo info = context->GetConnectionInfo();
    EXPECT_EQ(info.mode, 2);
    const auto controller = std::dynamic_pointer_cast<Controller::BuiltInEqualizerViewController>(info.controller);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetSamplingRate(), 44100.0f);
    EXPECT_EQ(controller->GetSupportedBandShapesController()->GetValue(),
              XqCore::Private::String("0,1,3,4,7,12,10,13,11,14,15,2,6,9,5,8,17,16"));
    const Controller::KeyValueCoding& tree = *context->GetValueTree();
    using Provider = Controller::BuiltInEqualizerViewController::MeterProvider;
    for (int band : {0, 7}) {
        const std::string index = std::to_string(band);
        const std::string number = std::to_string(band + 1);
        const Rodedo::EQBandController& b = *controller->GetFirstEQController()->GetBand(band);
        EXPECT_EQ(b.GetOptions().frequency,
                  Controller::GetParam<Controller::FloatParam>(tree, ("dsp.EQ.Band " + index + " Frequency").c_str()));
        EXPECT_EQ(b.GetOptions().gain,
                  Controller::GetParam<Controller::FloatParam>(tree, ("dsp.EQ.Band " + index + " Gain").c_str()));
        const auto* gainMeter = Controller::GetParam<Provider>(tree, ("meter.EQ.Dynamic EQ Gain Band " + number).c_str());
        ASSERT_NE(gainMeter, nullptr);
        EXPECT_EQ(controller->GetDynamicGainMeter(band), gainMeter);
        EXPECT_EQ(b.GetGainResultProvider(), gainMeter);
    }
    EXPECT_EQ(controller->GetBypassController(),
              Controller::GetParam<Controller::BoolParam>(tree, "dsp.EQ.Bypass"));

    EXPECT_EQ(Call(CoreCallbackSelector::Uninitialize, instance, nullptr), CoreRetval::Success);
    EXPECT_EQ(Call(CoreCallbackSelector::DestroyInstance, instance, nullptr), CoreRetval::Success);
}

} // namespace
