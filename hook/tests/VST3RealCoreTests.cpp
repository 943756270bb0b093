#include "VST3TestHost.h"

#include "XqBase/common/ConfigFileImpl.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>

// The bundle over the real core library: the one built beside the bundle (or the one that
// XQ_TEST_VELTRANE_CORE names). The core is built with the tests, so a missing one is a failure.
namespace {

using HookTest::Vst3TestHost;

std::string RealCorePath()
{
    if (const char* named = std::getenv("XQ_TEST_VELTRANE_CORE"))
        return named;
    std::error_code error;
    const auto beside = std::filesystem::path(XQ_HOOK_BUNDLE).parent_path() / "libVeltraneCore.so";
    const auto resolved = std::filesystem::canonical(beside, error);
    return error ? beside.string() : resolved.string();
}

bool Loadable(const std::string& path)
{
    if (path.empty())
        return false;
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    const bool core = dlsym(library, "PluginCoreCallback") != nullptr;
    dlclose(library);
    return core;
}

TEST(VST3RealCore, SineThroughTheProductAndItsStateIntoAFreshInstance)
{
    const std::string core = RealCorePath();
    ASSERT_TRUE(Loadable(core)) << "no loadable core library (" << core << ")";
    XqTest::TempFolder folder;
    XqTest::EnvScope user("XQ_REGISTRY_USER_ROOT", folder.Join("user"));
    XqTest::EnvScope machine("XQ_REGISTRY_MACHINE_ROOT", folder.Join("machine"));
    XqCore::Private::ConfigFileImpl("SOFTWARE/Korvane/Veltrane 3").SetString("CorePath", core);
    const std::string bundle = folder.Join("Veltrane 3.so");
    std::filesystem::copy_file(XQ_HOOK_BUNDLE, bundle);

    Vst3TestHost host(bundle);
    ASSERT_TRUE(host.IsLoaded()) << host.Error();
    Vst3TestHost::Instance a;
    ASSERT_TRUE(host.Create(a));
    const Vst3::int32 count = a.controller->getParameterCount();
    ASSERT_GT(count, 0);

    Vst3::SpeakerArrangement stereo[1] = {Vst3::SpeakerArr::kStereo};
    EXPECT_EQ(a.processor->setBusArrangements(stereo, 1, stereo, 1), Vst3::kResultTrue);
    Vst3::ProcessSetup setup{Vst3::kRealtime, Vst3::kSample32, 512, 48000.0};
    ASSERT_EQ(a.processor->setupProcessing(setup), Vst3::kResultOk);
    ASSERT_EQ(a.component->setActive(1), Vst3::kResultOk);

    // A continuous automatable parameter, moved to a quarter of its range.
    Vst3::ParamID moved = 0;
    bool found = false;
    for (Vst3::int32 i = 0; i < count && !found; ++i) {
        Vst3::ParameterInfo info{};
        if (a.controller->getParameterInfo(i, info) == Vst3::kResultOk && info.stepCount == 0 &&
            (info.flags & Vst3::ParameterInfo::kCanAutomate)) {
            moved = info.id;
            found = true;
        }
    }
    ASSERT_TRUE(found);
    auto* changes = new HookTest::ParameterChanges;
    changes->Add(moved, 0, 0.25);

    const std::size_t frames = 512;
    double energy = 0.0;
    for (int block = 0; block < 20; ++block) {
        std::vector<float> sine(frames);
        for (std::size_t k = 0; k < frames; ++k)
            sine[k] = static_cast<float>(0.25 * std::sin(2.0 * M_PI * 440.0 * double(block * frames + k) / 48000.0));
        std::vector<Vst3TestHost::Bus> in = {{sine, sine}}, out = {{std::vector<float>(frames), std::vector<float>(frames)}};
        ASSERT_EQ(Vst3TestHost::Process(a.processor, in, out, static_cast<Vst3::int32>(frames), block == 0 ? changes : nullptr),
                  Vst3::kResultOk);
        for (const auto& channel : out[0])
            for (float v : channel) {
                ASSERT_TRUE(std::isfinite(v));
                energy += double(v) * v;
            }
    }
    changes->release();
    EXPECT_GT(energy, 0.0);
    EXPECT_NEAR(a.controller->getParamNormalized(moved), 0.25, 0.01);

    auto* saved = new HookTest::MemoryStream;
    ASSERT_EQ(a.component->getState(saved), Vst3::kResultOk);
    ASSERT_GE(saved->bytes.size(), 12u);
    Vst3TestHost::Instance b;
    ASSERT_TRUE(host.Create(b));
    saved->position = 0;
    ASSERT_EQ(b.component->setState(saved), Vst3::kResultOk);
    for (Vst3::int32 i = 0; i < count; ++i)
        EXPECT_NEAR(b.controller->getParamNormalized(static_cast<Vst3::ParamID>(i)),
                    a.controller->getParamNormalized(static_cast<Vst3::ParamID>(i)), 1e-6)
            << i;
    saved->release();

    a.component->setActive(0);
    Vst3TestHost::Destroy(a);
    Vst3TestHost::Destroy(b);
}

} // namespace
