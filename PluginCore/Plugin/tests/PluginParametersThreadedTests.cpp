#include "PluginTestHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace PluginParametersThreadedTests {

namespace {

using namespace PluginTest;
using String = XqCore::Private::String;

// Host automation on the processing thread while the UI thread reads and polls, each under the
// lock the dispatcher would take for it. The values stay inside the band gain range (-30..15 dB).
TEST(PluginParametersThreaded, ProcessingThreadChangesReachTheUISide)
{
    auto plugin = MakePlugin(nullptr);
    const std::uint32_t gain = Index(*plugin, "Band 0 Gain");
    const std::uint32_t freq = Index(*plugin, "Band 0 Frequency");
    constexpr int kChanges = 200;
    std::atomic<bool> done{false};
    int mismatches = 0;

    std::thread processing([&] {
        for (int i = 1; i <= kChanges; ++i) {
            auto lock = plugin->LockForThread(0);
            ParameterValueData set{gain, static_cast<float>(i % 12)};
            plugin->setParameterValue(0, set);
            ParameterValueData get{gain, -100.0f};
            plugin->getParameterValue(0, get);
            if (get.value != set.value)
                ++mismatches;
        }
        done.store(true);
    });
    while (!done.load()) {
        auto lock = plugin->LockForThread(1);
        ParameterValueData read{freq, 0.0f};
        plugin->getParameterValue(1, read);
        plugin->GetDSPSet()->PollParamChanges();
    }
    processing.join();

    EXPECT_EQ(mismatches, 0);
    auto lock = plugin->LockForThread(1);
    plugin->GetDSPSet()->PollParamChanges();
    ParameterValueData last{gain, 0.0f};
    plugin->getParameterValue(1, last);
    EXPECT_EQ(last.value, static_cast<float>(kChanges % 12));
}

} // namespace

} // namespace PluginParametersThreadedTests
