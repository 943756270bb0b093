#pragma once

#include "dsp/eq/BandMagnitude.h"
#include "dsp/eq/CrossfadeConvolver.h"
#include "dsp/eq/DynamicEQ.h"
#include "dsp/fft/Fir.h"
#include "dsp/fft/ProcessingMemoryPool.h"

#include <cstdint>
#include <span>
#include <vector>

// The dynamic equalizer's "FIR" band pass: once per block every enabled band's gain curve is
// condensed to one amplitude (its geometric mean), the bands' magnitudes are multiplied on the
// kernel's bin grid, a linear-phase kernel is designed from the product and the block is filtered
// with it through the crossfading convolver. A block whose bands are as the last kernel's were,
// but for amplitudes within kFIRGainStepDb of those, runs on that kernel again.
// Audio thread: no allocation (scratch from the pool, whose reservation covers
// GetFIRBandPassMemory), no lock.
namespace DSP::Shared::DynamicEQ {

// The Kaiser parameter of the kernel window.
inline constexpr float kFIRKernelBeta = 9.0f;

// The geometric mean of a band's amplitude curve, each value counted as at least 1e-10.
float BlockAmplitude(std::span<const float> curve);

// A band's response stays within this many decibels of the one its block amplitude asks for.
inline constexpr float kFIRGainStepDb = 0.02f;

// What the last kernel was designed from. Setup allocates (set-up thread); the pass reads and
// writes it on the audio thread.
struct FIRDesignState {
    void Setup(std::size_t bands);
    // 0: a kernel for every block.
    float gainStepDb = kFIRGainStepDb;
    bool designed = false;
    std::vector<BandSections> sections; // at the designed amplitude; empty for a band without sections
    std::vector<float> amplitudes;
    std::vector<std::uint8_t> active;
};

// One amplitude curve per band, each of `frames` values (a table, so any band count fits; a null
// table or 0 frames counts as amplitude 1 for every band).
struct BandCurves {
    const float* const* curves = nullptr;
    std::uint32_t frames = 0;
};

// magnitude: L/2 + 1 bins.
void AccumulateBandResponse(std::span<float> magnitude, std::span<const BandRecord> bands, BandCurves curves,
                            const float* grid);

// channels: the convolver's C channels of its block length, filtered in place.
void ProcessBandsFIR(float* const* channels, std::span<const BandRecord> bands, BandCurves curves,
                     CrossfadeConvolver& convolver, Fir& designer, const float* grid, ProcessingMemoryPool& pool,
                     FIRDesignState& state);

// Scratch the pass takes from the pool for kernel length L and a band count, the designer's included.
std::uint32_t GetFIRBandPassMemory(std::uint32_t kernelLength, std::uint32_t bands);

} // namespace DSP::Shared::DynamicEQ
