#pragma once

#include <array>
#include <vector>

// The spectral part of a target record, beneath the views that draw it. Plain values without
// locking; a curve that several threads read is shared as a pointer to const.
namespace Plumbline {

struct EnergyBound {
    std::array<float, 2> freqRange{};   // lower and upper frequency in Hz
    std::array<float, 2> energyRange{}; // lower and upper bound of the region's energy
    bool operator==(const EnergyBound&) const = default;
};

// The spectral target curve. The magnitude vectors run parallel to `frequencies`, but nothing
// enforces equal lengths: each keeps the length it was filled or decoded with.
struct TargetCurve {
    std::vector<float> frequencies;        // Hz, ascending
    std::vector<float> magnitudesSmoothed; // dB, the curve itself
    std::vector<float> magnitudesRaw;      // dB, may be empty
    std::vector<float> magnitudesLow;      // dB, lower bound per bin
    std::vector<float> magnitudesHigh;     // dB, upper bound per bin
    std::vector<EnergyBound> energyBounds; // one per frequency region, ascending
    bool operator==(const TargetCurve&) const = default;
};

} // namespace Plumbline
