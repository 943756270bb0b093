#pragma once

#include "XqBase/Util/ChannelConfig.h"
#include "dsp/host/PluginElementHost.h"
#include "tools/testsupport/NumpyOracle.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace EqTest {

// The plug-in host with its scratch pool, counting the gestures the controllers open and close.
class GestureHost : public DSP::PluginElementHost {
public:
    void BeginParamGesture(DSP::Element*, const XqCore::Private::String& id) override { ++open[id.c_str()]; }
    void EndParamGesture(DSP::Element*, const XqCore::Private::String& id) override
    {
        --open[id.c_str()];
        ++ended;
    }

    int OpenGestures() const
    {
        int n = 0;
        for (const auto& [id, count] : open)
            n += count;
        return n;
    }

    std::map<std::string, int> open;
    int ended = 0;
};

inline std::vector<float> Noise(std::size_t n, unsigned seed, float amplitude = 0.5f)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    std::vector<float> v(n);
    for (float& x : v)
        x = d(rng);
    return v;
}

template <class T> std::string Join(const std::vector<T>& v)
{
    std::ostringstream out;
    out.precision(17);
    for (const T& x : v)
        out << x << " ";
    return out.str();
}

inline std::vector<double> ParseNumbers(const std::string& text)
{
    std::istringstream in(text);
    std::vector<double> v;
    double x = 0.0;
    while (in >> x)
        v.push_back(x);
    return v;
}

// Runs scipy and returns the numbers it prints; fails the test on a Python error.
inline std::vector<double> Scipy(const std::string& script, const std::vector<std::string>& args,
                                 const std::string& input = {})
{
    return XqTest::RunNumberOracle(script, input, args);
}

// After a threaded run: one more block delivers the last commands and a poll follows; then no
// parameter is left in flight and both sides hold the same values.
template <class Equalizer> void SettleAndExpectSidesAgree(GestureHost& host, Equalizer& eq)
{
    {
        DSP::ProcessCallScope call(host, nullptr);
        std::vector<float> l(64), r(64);
        float* ch[2] = {l.data(), r.data()};
        eq.ProcessInPlace(64, ch);
    }
    eq.ServiceCommandQueues();
    eq.SyncParamChanges();
    for (std::uint32_t i = 0; i < eq.GetNumParams(); ++i) {
        EXPECT_FALSE(eq.HasChangesInFlight(i)) << i;
        EXPECT_EQ(eq.GetParamValueByID(DSP::DSPThread, eq.GetParamIDForIndex(i)),
                  eq.GetParamValueByID(DSP::UIThread, eq.GetParamIDForIndex(i)))
            << eq.GetParamIDForIndex(i).c_str();
    }
}

} // namespace EqTest
