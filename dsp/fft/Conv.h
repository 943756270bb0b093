#pragma once

#include "dsp/fft/FFTImpl.h"
#include "dsp/fft/IPPVector.h"
#include "platform/vector/CpuFeatures.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace DSP {

// Multichannel, multi-filter convolver by overlap-save with one transform per hop, for filters of
// moderate length; no latency. Where every channel meets the same filters (modes 0 and 2), two
// channels share one complex transform, one as its real part and one as its imaginary part.
// SetChannels / SetFilter allocate (owner's set-up, never while a Process runs); Process: one
// thread, no allocation, no lock. T is float or double.
template <typename T> class Conv {
public:
    virtual ~Conv() = default;

    // Gives every channel a history as long as the first's and zeroes all of them.
    void SetChannels(std::uint32_t numChannels);
    // Sets filter `index` of numFilters (all of one length); restarts every channel from silence.
    void SetFilter(std::uint32_t index, const T* coefficients, std::uint32_t numFilters,
                   std::uint32_t length);
    void SetBlockSize(std::uint32_t blockSize) { m_blockSize = blockSize; }
    // The build of the spectral products and copies (AVX2 where the processor has it by default).
    void SetKernels(XqPlatform::Vector::Kernels kernels) { m_kernels = kernels; }

    // mode 0: filter 0 on every channel; 1: filter c on channel c; 3: filters c + numChannels * j
    // (numChannels results per channel); 2 and others: every filter (one result per filter). The
    // j-th result of channel c goes to outputs[j][c] with separateTables, else outputs[0][c + j *
    // numChannels], from outputOffset on.
    void Process(const T* const* input, std::uint32_t numFrames, T* const* const* outputs,
                 std::uint32_t outputOffset, int mode, bool separateTables);
    // The same on float input, widened as it enters the histories. A member template, so that the
    // float convolver has no second member of its own input's signature.
    template <typename In>
        requires(std::is_same_v<In, float> && std::is_same_v<T, double>)
    void Process(const In* const* input, std::uint32_t numFrames, T* const* const* outputs,
                 std::uint32_t outputOffset, int mode, bool separateTables);

    // Mode 0 on channels in pairs through the complex transform, each hop's results handed on instead
    // of written: sink(context, c, start, pair, m) for channels c and c + 1 (c even) and frames
    // start to start + m of the block, pair holding m complex values whose real parts are channel
    // c's and imaginary parts channel c + 1's, valid during the call. False, and nothing done, where
    // the channels do not pair (an odd count, no complex transform).
    using PairSink = void (*)(void* context, std::uint32_t c, std::uint32_t start, const T* pair,
                              std::uint32_t m);
    bool ProcessPairs(const T* const* input, std::uint32_t numFrames, PairSink sink, void* context);
    // The same on float input, a member template as Process's.
    template <typename In>
        requires(std::is_same_v<In, float> && std::is_same_v<T, double>)
    bool ProcessPairs(const In* const* input, std::uint32_t numFrames, PairSink sink, void* context);

    std::uint32_t GetFFTSize() const { return m_fftSize; }
    std::uint32_t GetHop() const { return m_hop; }
    std::uint32_t GetNumChannels() const { return m_numChannels; }

private:
    using ComplexFFT = IPP::FFTImpl<
        IPP::FFTStateOfKind<std::is_same_v<T, double> ? XqPlatform::Vector::FftKind::ComplexDouble
                                                      : XqPlatform::Vector::FftKind::ComplexFloat>,
        XqPlatform::Vector::Complex<T>>;

    void Hop(std::uint32_t filter, std::uint32_t m, bool fromInputSpectrum, T* out);
    template <typename In>
    void Run(const In* const* input, std::uint32_t numFrames, T* const* const* outputs, std::uint32_t outputOffset,
             int mode, bool separateTables);
    // Channels c and c + 1 through the complex transform, for every filter of the mode; each hop's
    // result of filter j goes to out(j, start, pair, m).
    template <typename In, typename Out>
    void ProcessPair(const In* const* input, std::uint32_t numFrames, std::uint32_t c, std::uint32_t count,
                     const Out& out);
    template <typename In>
    bool RunPairs(const In* const* input, std::uint32_t numFrames, PairSink sink, void* context);
    // Moves the channels' histories to the layout the next Process reads (pairs or one by one).
    void UsePairedHistories(bool paired);

    std::uint32_t m_numChannels = 0;
    std::uint32_t m_fftSize = 0;
    std::uint32_t m_hop = 0;
    std::uint32_t m_blockSize = 0;
    std::vector<IPP::Vector<T>> m_filters;
    std::vector<IPP::Vector<T>> m_filterSpectra;
    IPP::Vector<T> m_timeBuffer;
    IPP::Vector<T> m_spectrumBuffer;
    IPP::Vector<T> m_inputSpectrum;
    std::vector<IPP::Vector<T>> m_histories;
    std::unique_ptr<FFTImpl<T>> m_fft;
    // The paired path: each filter's whole spectrum (N complex bins, laid out for the products), and per pair
    // of channels their histories interleaved, which hold the state while m_paired is set.
    std::vector<IPP::Vector<T>> m_pairSpectra;
    std::vector<IPP::Vector<T>> m_pairHistories;
    IPP::Vector<T> m_pairSpectrum;
    IPP::Vector<T> m_pairProduct;
    IPP::Vector<T> m_pairTime;
    std::unique_ptr<ComplexFFT> m_complexFft;
    bool m_paired = false;
    XqPlatform::Vector::Kernels m_kernels = XqPlatform::Vector::Kernels::Best;
};

extern template class Conv<float>;
extern template class Conv<double>;

} // namespace DSP
