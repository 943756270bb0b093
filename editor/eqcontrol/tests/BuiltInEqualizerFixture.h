#pragma once

#include "controller/KeyValueCoding.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/eq/EQElement.h"
#include "dsp/host/PluginElementHost.h"
#include "editor/eqcontrol/BuiltInEqualizerViewController.h"
#include "tools/testsupport/IsolatedRegistry.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace EqControlTest {

// A DSP set with the EQ element in a value tree as the context arranges it, and the built-in
// controller over it; the element host may be one that records what the elements tell it.
template <class Host = DSP::PluginElementHost> struct BasicBuiltInEqualizer {
    static constexpr std::uint32_t kBlock = 512;

    explicit BasicBuiltInEqualizer(float rate = 48000.0f) : rate(rate)
    {
        XqTest::IsolatedRegistryRoots();
        Controller::InstallEqualizerViewControllers();
        host.SetMaxBlockSize(kBlock);
        host.SetInSetupState(true);
        set.CreateModules(rate, DSP::kConfigStereo);
        host.SetInSetupState(false);
        tree.emplace("dsp", Controller::KVCAny(static_cast<Controller::KVCObject*>(&set)));
        tree.emplace("meter", Controller::KVCAny(static_cast<Controller::KVCObject*>(set.GetMeterSet())));
        controller = Controller::MakeBuiltInEqualizerViewController(&tree, [] { return true; }, rate);
    }

    template <class P> P* Band(int band, const char* name)
    {
        return Controller::GetParam<P>(set, XqCore::Private::String(fmt::format("EQ.Band {} {}", band, name)));
    }

    // The same signal on both channels through the EQ element, in blocks; the left channel's output.
    void Process(std::vector<float>& mono)
    {
        std::vector<float> right(mono);
        for (std::size_t at = 0; at < mono.size(); at += kBlock) {
            const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(kBlock, mono.size() - at));
            float* channels[2] = {mono.data() + at, right.data() + at};
            DSP::ProcessCallScope call(host, nullptr);
            set.GetEQ()->ProcessInPlace(n, channels);
        }
    }

    float rate;
    Host host;
    DSP::DSPSet set{&host, 0};
    Controller::KeyValueCodingMap tree;
    std::shared_ptr<Controller::BuiltInEqualizerViewController> controller;
};

using BuiltInEqualizer = BasicBuiltInEqualizer<>;

} // namespace EqControlTest
