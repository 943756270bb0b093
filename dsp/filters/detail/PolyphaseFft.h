#pragma once

#include "dsp/fft/FFTImpl.h"
#include "dsp/fft/FFTStates.h"
#include "dsp/fft/IPPVector.h"
#include "dsp/filters/detail/PolyphaseRun.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace XqResampler::detail {

// Transform sizes for the sums of an L/M polyphase table of T taps per phase, `outputs` outputs per
// call; empty when the direct dot products would cost about as much or less (large L or M, short
// filters, small blocks).
struct PolyphaseFftPlan {
    std::uint32_t fftSize = 0;
    std::uint32_t subTaps = 0; // taps of one sub-filter: one phase row read every M-th input frame
    std::uint64_t bytes = 0;   // spectra, streams and transform state
};
std::optional<PolyphaseFftPlan> PlanPolyphaseFft(std::uint32_t L, std::uint32_t M, std::uint32_t T,
                                                 std::uint32_t outputs);

// RunPolyphase's outputs by overlap-save transforms in double precision. Output n has the fine
// position K = position * L + phase + n * M; its class K mod (L * M) fixes the phase row and where
// the window starts among the M streams x[s + M t], so each output is a sum over the streams of
// one correlation with a sub-filter of the class. A round transforms once each stream that a
// class needs and inverts one sum per phase; a sub-filter with one tap above the design's rounding
// (half-band prototypes at 2:1) is summed directly, and its stream needs no transform. The results match the direct sums to within transform rounding,
// about 1e-15 of the largest input in the round. A round whose input holds a value that is not
// finite runs the direct sums, so such values reach only the outputs whose windows hold them.
// Construction (set-up thread) plans and allocates; Run: one thread, no allocation, no lock.
class PolyphaseFft {
public:
    // `table` and `phaseRow` as in PolyphaseRun; only the rows are read, here.
    PolyphaseFft(const PolyphaseFftPlan& plan, const double* table, const std::uint32_t* phaseRow, std::uint32_t L,
                 std::uint32_t M, std::uint32_t T);

    // As RunPolyphase; run.stride frames of each channel's history may be read.
    std::uint32_t Run(const PolyphaseRun& run, double* const* outputs, std::uint32_t maxOutputs, bool untilFull,
                      std::int64_t fill, std::int64_t& position, std::uint32_t& phase);

private:
    double* Spectrum(std::uint32_t cls, std::uint32_t stream)
    {
        return m_spectra.data() + (static_cast<std::size_t>(cls) * m_M + stream) * 8 * m_pairs;
    }
    std::size_t StreamStride() const { return 4 * static_cast<std::size_t>(m_pairs); }
    // The sums of `count` outputs from fine position K on, channel by channel, reading the history
    // before frame `end`.
    void Round(const PolyphaseRun& run, double* const* outputs, std::uint32_t first, std::uint32_t count,
               std::int64_t K, std::int64_t end);

    std::uint32_t m_L;
    std::uint32_t m_M;
    std::uint32_t m_T;
    std::uint32_t m_size;
    std::uint32_t m_subTaps;
    std::uint32_t m_perClass; // outputs of one class in a round
    std::uint32_t m_pairs;    // pairs of bins, the last one padded: N / 4 + 1
    // Per class and stream: a sub-filter summed by transforms, one tap summed directly, or nothing.
    static constexpr std::int32_t kDense = -1;
    static constexpr std::int32_t kZero = -2;
    struct Term {
        std::int32_t tap = kDense;
        double value = 0.0;
    };
    std::vector<Term> m_terms;
    std::shared_ptr<const IPP::FFTState_Double> m_fft; // shared by the process's converters
    IPP::Vector<std::uint8_t> m_work;
    IPP::Vector<double> m_spectra; // L * M classes of M conjugated sub-filter spectra, as SumProducts reads them
    IPP::Vector<double> m_streams; // M stream spectra, each padded to whole pairs of bins
    IPP::Vector<double> m_sum;
    IPP::Vector<double> m_time;
};

} // namespace XqResampler::detail
