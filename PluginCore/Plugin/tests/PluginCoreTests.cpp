#include "FakePluginCore.h"

#include "PluginCore/Plugin/PluginFactory.h"
#include "PluginCore/Protocol/HookRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <thread>

using XqPluginCore::InterfaceLanguage;

namespace {

TEST(LanguageOverride, FirstLangItemDecides)
{
    struct Case {
        const char* configuration;
        std::optional<InterfaceLanguage> expected;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"Lang:de", InterfaceLanguage::De},
        {"verbose|LANG:de|Lang:ja", InterfaceLanguage::De}, // case-blind prefix, first match only
        {"Lang:xx|Lang:de", std::nullopt},                  // the first match names no language
        {"lang:ZH", InterfaceLanguage::Zh},
        {"Lang:en|x", InterfaceLanguage::En},
        {"Language:de", std::nullopt},
        {"Lang:", std::nullopt},
        {"Lan", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XqPluginCore::PluginCore::ParseLanguageOverride(c.configuration), c.expected) << c.configuration;
}

TEST(LanguageOverride, ComesFromTheStaticInformationThreaded)
{
    CoreStaticInfoParams info{};
    std::strcpy(info.coreConfiguration, "x|Lang:fr");
    info.pluginFormat = 11;
    FakePluginCore core(nullptr, nullptr, info);
    EXPECT_EQ(core.GetLanguageOverride(), InterfaceLanguage::Fr);
    EXPECT_EQ(core.GetPluginFormat(), 11u);
    EXPECT_TRUE(core.IsStateDirty());
    EXPECT_EQ(core.GetHostByte(), 0);
}

// A module that answers the core's requests from a table the test fills.
struct FakeModule {
    std::function<std::int32_t(std::uint32_t selector, std::uint32_t thread, void* data)> answer;
    std::vector<std::uint32_t> selectors;
    std::vector<std::uint32_t> versions;

    static std::int32_t Callback(std::uint32_t version, std::uint32_t selector, std::uint32_t thread,
                                 PluginHookInstance* instance, void* data)
    {
        auto* module = reinterpret_cast<FakeModule*>(instance);
        module->versions.push_back(version);
        module->selectors.push_back(selector);
        return module->answer ? module->answer(selector, thread, data) : 0;
    }
    PluginHookInstance* Instance() { return reinterpret_cast<PluginHookInstance*>(this); }
};

TEST(SendersThreaded, WrapEveryCallInTheHostHooks)
{
    FakeModule module;
    FakePluginCore core(&FakeModule::Callback, module.Instance());
    ParameterGestureData seen{};
    module.answer = [&](std::uint32_t selector, std::uint32_t, void* data) {
        if (selector == 1)
            std::memcpy(&seen, data, sizeof seen);
        return 0;
    };
    core.SendParameterGesture(2, 17, 0.25f);
    core.SendLatencyChanged(0, 512);
    EXPECT_EQ(seen.kind, 2u);
    EXPECT_EQ(seen.index, 17u);
    EXPECT_EQ(seen.value, 0.25f);
    EXPECT_EQ(module.selectors, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(module.versions, (std::vector<std::uint32_t>{1100, 1100}));
    EXPECT_EQ(core.beforeHostSelectors, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(core.afterHostCalls, 2);
}

TEST(SendersThreaded, WithoutAModuleTheyRaise)
{
    FakePluginCore core;
    EXPECT_FALSE(core.HasHookCall());
    EXPECT_THROW(core.SendLatencyChanged(0, 1), std::bad_function_call);
}

TEST(SendersThreaded, HostInformationIsCachedOnceAnswered)
{
    FakeModule module;
    FakePluginCore core(&FakeModule::Callback, module.Instance());
    static const char name[] = "Some Host";
    int asked = 0;
    std::int32_t result = 7;
    module.answer = [&](std::uint32_t selector, std::uint32_t, void* data) {
        if (selector != 12)
            return 2;
        ++asked;
        auto& info = *static_cast<HostInfoData*>(data);
        info.name = name;
        info.nameLength = 4;
        info.value = 0.0f;
        info.flag = 1;
        return result;
    };
    EXPECT_TRUE(core.GetHostName().IsEmpty()); // the module refused: nothing cached
    result = 0;
    EXPECT_EQ(core.GetHostName(), "Some");
    EXPECT_EQ(core.GetHostFlag(), true);
    const int askedBefore = asked;
    EXPECT_EQ(core.GetHostName(), "Some");
    EXPECT_EQ(asked, askedBefore);
    // A version of 0.0 means unknown: asked again each time, stays unset.
    EXPECT_EQ(core.GetHostVersion(), std::nullopt);
    EXPECT_GT(asked, askedBefore);
}

TEST(SendersThreaded, AnswersOfTheModule)
{
    FakeModule module;
    FakePluginCore core(&FakeModule::Callback, module.Instance());
    ResizeEditorData resized{};
    module.answer = [&](std::uint32_t selector, std::uint32_t thread, void* data) -> std::int32_t {
        switch (selector) {
        case 10:
            static_cast<CanResizeEditorData*>(data)->canResize = 1;
            return 0;
        case 11:
            resized = *static_cast<ResizeEditorData*>(data);
            return 0;
        case 13: {
            auto& track = *static_cast<TrackNameData*>(data);
            track.present = 1;
            track.length = 3;
            track.text = "Bus";
            return 0;
        }
        case 15:
            static_cast<HostMouseOfferData*>(data)->answered = 1;
            return 0;
        case 17: {
            EXPECT_EQ(thread, 0u);
            auto& setup = *static_cast<ProcessingSetupData*>(data);
            setup = {1, 0, 2};
            return 0;
        }
        case 18:
            static_cast<HostFloatData*>(data)->value = 1.5f;
            return 0;
        default:
            return 7;
        }
    };
    EXPECT_TRUE(core.HostCanResizeEditor());
    core.RequestEditorResize(5000, 100); // the product's limits: 800..1920 x 600..1080
    EXPECT_EQ(resized.width, 1920);
    EXPECT_EQ(resized.height, 600);
    EXPECT_EQ(core.GetHostTrackName(), std::optional<XqCore::Private::String>("Bus"));
    const std::uint8_t offer[144] = {};
    EXPECT_TRUE(core.SendMouseOffer(offer));
    bool flag = false;
    int first = -1, second = -1;
    EXPECT_TRUE(core.GetProcessingSetup(flag, first, second));
    EXPECT_TRUE(flag);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(core.GetHostFloatA(), 1.5f);
    EXPECT_EQ(core.GetHostFloatB(), std::nullopt);
    EXPECT_EQ(core.GetHostOptionalValue(), std::nullopt);
    bool answered = true;
    std::int32_t answer = 0;
    EXPECT_FALSE(core.QueryTransport(1, 2, 3, 4, answered, answer));
}

} // namespace

namespace {

TEST(PluginFactoryThreaded, OneFactoryForConcurrentFirstCalls)
{
    XqPluginCore::PluginFactoryImpl* seen[2] = {};
    std::thread a([&] { seen[0] = XqPluginCore::PluginFactory::Instance(); });
    std::thread b([&] { seen[1] = XqPluginCore::PluginFactory::Instance(); });
    a.join();
    b.join();
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(&XqPluginCore::PluginFactory::DefinitionInstance(), &seen[0]->GetDefinition());
}

} // namespace
