#pragma once

#include "dsp/blocks/PolygonBag.h"
#include "dsp/blocks/PolygonSweep.h"

#include <set>
#include <vector>

// One cross section of a polygon bag: the inside intervals of the other coordinate at `position`
// (x = low end, y = high end, ascending).
struct PolygonSlice {
    double position = 0.0;
    std::vector<FloatPoint> intervals;

    PolygonSlice() = default;
    explicit PolygonSlice(double p) : position(p) {}

    // Gains of the N/2 + 1 bins of a real FFT of size N for the intervals (Hz); `weights` holds
    // N/2 + 1 floats. Audio thread: no allocation.
    void ToBinWeights(float sampleRate, std::uint32_t fftSize, float* weights) const;
    // Spectra: `count` arrays of N/2 + 1 complex bins (real, imaginary). Bins outside the intervals
    // are zeroed with hard edges, or with raised-cosine transitions `widthMel` mels wide.
    void MaskSpectra(float sampleRate, std::uint32_t fftSize, std::uint32_t count,
                     float* const* spectra) const;
    void MaskSpectraSoft(float sampleRate, std::uint32_t fftSize, std::uint32_t count, float* const* spectra,
                         float widthMel) const;
};

// x ascending, y descending, kind, loop, vertex.
struct SliceIndexOrder {
    bool operator()(const SweepEvent& a, const SweepEvent& b) const;
};

// Incremental state of slicing one bag at rising x positions. Holds loop and vertex numbers only:
// the bag it was built from must stay unchanged while it is used. One thread at a time.
struct PolygonSliceIndex {
    std::set<SweepEvent, SliceIndexOrder> events;
    double lastPosition = 0.0;
    bool hasLastPosition = false;
    std::set<SweepEvent, SliceIndexOrder>::const_iterator cursor;
    std::set<EdgeId> activeEdges;
};
