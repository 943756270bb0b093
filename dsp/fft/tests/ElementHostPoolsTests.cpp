/*
 * Runs the partitioned convolver and the FIR designer on memory and transforms obtained solely
 * through the element host interface. FakeHost forwards those requests to real pools and counts
 * the transform preparations, so the test can check what was reserved during construction and that
 * processing then allocates nothing.
 */
#include "dsp/fft/ElementHostPools.h"
#include "dsp/fft/Fir.h"
#include "dsp/fft/PartConvNoLock.h"
#include "dsp/fft/tests/OracleSupport.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

namespace {

// An element host known only by its element interface, with its own pools behind it.
class FakeHost : public DSP::ElementHost {
public:
    void ReserveProcessingMemory(std::uint32_t bytes) override { memory.ReserveProcessingMemory(bytes); }
    void* AllocateProcessingMemory(std::uint32_t bytes) override
    {
        return memory.AllocateProcessingMemory(bytes);
    }
    void ReleaseProcessingMemory(void* block, std::uint32_t bytes) override
    {
        memory.ReleaseProcessingMemory(block, bytes);
    }
    bool IsProcessingActive() override { return true; }
    Atomic::CriticalSection& GetProcessingLock() override { return lock; }
    std::uint32_t GetUsedProcessingMemory() override { return memory.GetUsedProcessingMemory(); }
    void PrepareFFT(std::uint32_t order) override
    {
        // Counts requests, including repeated ones for the same order.
        ++prepared;
        transforms.Reserve(order);
    }
    IPP::FFTState_Float* GetFFT(std::uint32_t order) override { return transforms.Get(order); }
    void* GetFFTWorkBuffer() override { return transforms.GetWorkBuffer(); }

    DSP::SimpleProcessingMemoryPool memory;
    DSP::UtilProcessingFFTPool transforms{"PluginFFTPool"};
    Atomic::CriticalSection lock{"PluginProcessingLock"};
    int prepared = 0;
};

TEST(ElementHostPools, ConvolverAndDesignThroughTheHost)
{
    FakeHost host;
    DSP::ElementHost* element = &host;
    DSP::PartConvNoLock conv(1500, 1, 1, 7, 9, element, true);
    // Exponents 7 to 9 give partitions of 128, 256 and 512, with one transform size for each.
    EXPECT_EQ(host.prepared, 3);
    // Equality holds because the convolver is the only user that has reserved memory so far.
    EXPECT_EQ(host.memory.GetReservedSize(), conv.GetScratchSize());
    const auto h = FftTest::Noise(1500, 31), x = FftTest::Noise(3000, 32);
    const auto want = FftTest::FftConvolve({{x, h}});
    const float* ir = h.data();
    conv.SetImpulseResponse(1500, &ir, false, true);
    auto y = x;
    XqTest::AllocationCounter counter;
    for (std::size_t done = 0; done < y.size(); done += 300) {
        conv.Process(300, y.data() + done);
    }
    EXPECT_EQ(counter.Count(), 0u);
    const double tol = 2e-5 * std::max(1.0, FftTest::MaxAbs(want[0]));
    for (std::size_t t = 0; t < y.size(); ++t) {
        ASSERT_NEAR(y[t], want[0][t], tol) << t;
    }

    Fir fir(element);
    fir.PrepareDesign(128);
    // A design of 128 taps prepares order 8, a transform of 256 points.
    EXPECT_TRUE(host.transforms.GetPool().IsPrepared(8));
    // 65 magnitudes are 128 / 2 + 1 bins, from zero to half the sample rate. A flat response of 1
    // becomes a single tap of 1 at the centre, 128 / 2 - 1 = 63.
    std::vector<float> ones(65, 1.0f), out(128, 3.0f);
    fir.DesignLinearPhase(ones.data(), 128, 8.0f, out.data(), 0);
    EXPECT_NEAR(out[63], 1.0f, 1e-6);
    EXPECT_EQ(host.memory.GetUsedProcessingMemory(), 0u);

    // A null host is accepted, and the lookup then returns null, so callers must check the result.
    Fir none(static_cast<DSP::ElementHost*>(nullptr));
    EXPECT_EQ(none.GetFFT(128), nullptr);
}

} // namespace
