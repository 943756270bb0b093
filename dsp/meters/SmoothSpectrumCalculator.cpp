/*
 * Turns blocks of multichannel audio into a smoothed magnitude spectrum, by FFT bin or by
 * frequency band, with an optional peak hold. A block is mixed to one channel and appended to a
 * sliding input buffer; once that is full, a call windows it, transforms it, adds dither, averages
 * the magnitudes into the spectrum and then updates the peaks. Setters that change the size,
 * window, averaging or type go through a rebuild that clears the spectrum and peaks. Long silence
 * takes a shortcut that must leave the same values and dither state as the full path.
 */
#include "dsp/meters/SmoothSpectrumCalculator.h"

#include "XqBase/common/FFTPool.h"
#include "controller/AppliedFunctionValueReporter.h"
#include "controller/Param.h"
#include "controller/ParamMemoryStorage.h"
#include "controller/Trackable.h"
#include "dsp/blocks/RunningMax.h"
#include "dsp/element/RunningHann.h"
#include "dsp/fft/FFTStates.h"
#include "dsp/fft/IPPVector.h"
#include "dsp/fft/Windows.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace DSP {

namespace SmoothSpectrumCalculatorConstants {

const char* GetName(FFTSize v)
{
    return XqCore::EnumName(v);
}
const char* GetName(FFTWindow v)
{
    return XqCore::EnumName(v);
}
const char* GetName(AverageWindowSize v)
{
    return XqCore::EnumName(v);
}
const char* GetName(SpectrumType v)
{
    return XqCore::EnumName(v);
}
const char* GetName(ProcessingMethod v)
{
    return XqCore::EnumName(v);
}

// Each step doubles the length: value 2 gives 512 << 2 = 2048. Values past 4 are held at 8192, the
// length the buffers are reserved for.
unsigned GetFFTLength(FFTSize v)
{
    const unsigned i = std::min(static_cast<unsigned>(v), 4u);
    return 512u << i;
}

// The realtime and infinite modes get 0; neither uses the attack and release coefficients derived
// from this time.
unsigned GetAverageTimeMs(AverageWindowSize v)
{
    switch (v) {
    case AverageWindowSize::SIZE_1:
        return 1000;
    case AverageWindowSize::SIZE_3:
        return 3000;
    case AverageWindowSize::SIZE_5:
        return 5000;
    case AverageWindowSize::SIZE_10:
        return 10000;
    default:
        return 0;
    }
}

} // namespace SmoothSpectrumCalculatorConstants

using namespace SmoothSpectrumCalculatorConstants;

namespace {

constexpr unsigned kMaxFFTLength = 8192;
constexpr unsigned kBandFFTLength = 8192;
// Longest timed hold in frames: 60 s at 240 calls per second.
constexpr float kMaxPeakHoldFrames = 14400.0f;

const float kFullOctaveEdges[] = {20, 40, 80, 160, 320, 640, 1280, 2560, 5120, 10240, 20480};
const float kCriticalEdges[] = {20,   100,  200,  300,  400,  510,   630,   770,  920,
                                1080, 1270, 1480, 1720, 2000, 2320,  2700,  3150, 3700,
                                4400, 5300, 6400, 7700, 9500, 12000, 15500, 20000};

struct ThirdOctaveTable {
    float edges[32];
    ThirdOctaveTable()
    {
        // Edges rise by the cube root of 2, so every third one doubles: edges 0, 3 and 6 are 20,
        // 40 and 80 Hz.
        for (int k = 0; k < 32; ++k) {
            edges[k] = static_cast<float>(20.0 * std::pow(2.0, k / 3.0));
        }
    }
};

const ThirdOctaveTable kThirdOctave;

// The count is that of the edges, not of the gaps between them: band j starts above edges[j], and
// the last band takes everything above the last edge. The counts must agree with OutputCount,
// which sizes the spectrum these bands are written to.
std::pair<const float*, unsigned> BandTable(SpectrumType type)
{
    switch (type) {
    case SpectrumType::THIRD_OCTAVE:
        return {kThirdOctave.edges, 32};
    case SpectrumType::FULL_OCTAVE:
        return {kFullOctaveEdges, 11};
    default:
        return {kCriticalEdges, 26};
    }
}

// A rate that is zero, negative or not finite becomes 60, so the division by the rate in
// UpdateCoefficients stays defined.
float EffectiveRate(float rate)
{
    return std::isfinite(rate) && rate > 0.0f ? rate : 60.0f;
}

} // namespace

// Holds the settings, the buffers and the averaging state behind the public class. The output
// count, the spectrum and the peak spectrum are kept in step by UpdateFFTSize, so a change of size
// or type has to pass through Rebuild.
class SmoothSpectrumCalculator::Impl : public Trackable {
public:
    Impl(float sampleRate, unsigned channelCount);

    void Process(const MultichannelBufferView<const float>& view);
    // The buffer is sized first because SetWindowType takes the window's length from it. The
    // window is recomputed only when that length changed, but the spectrum is cleared on every
    // call.
    void Rebuild()
    {
        UpdateFFTSize();
        SetWindowType(m_windowType, false);
    }
    void UpdateFFTSize();
    void SetWindowType(FFTWindow type, bool force);
    void ConfigurePeakHold(float rate, const PeakHoldSetting& setting, unsigned count);

    // The band types use 8192 samples whatever FFT size is set; the chosen size counts for the
    // linear type alone.
    unsigned EffectiveLength() const
    {
        return m_spectrumType == SpectrumType::LINEAR ? GetFFTLength(m_fftSize) : kBandFFTLength;
    }
    unsigned OutputCount() const
    {
        switch (m_spectrumType) {
        case SpectrumType::LINEAR:
            // A real transform of n samples has n / 2 + 1 distinct bins: 2048 gives 1025.
            return EffectiveLength() / 2 + 1;
        case SpectrumType::THIRD_OCTAVE:
            return 32;
        case SpectrumType::FULL_OCTAVE:
            return 11;
        default:
            return 26;
        }
    }

    Controller::Param<float> m_updateRate;
    Controller::Param<PeakHoldSetting> m_peakHold;
    Controller::Param<unsigned int> m_outputCount;
    IPP::Vector<float> m_analysisBuffer;
    IPP::Vector<float> m_inputBuffer;
    // Valid samples at the front of the input buffer. It grows to the buffer's length and stays
    // there, the contents sliding down from then on, until a new length resets it.
    std::uint32_t m_fillPosition = 0;
    // How many samples just before the fill position are zero: a frame of nothing but zeros has
    // a zero transform, which is not computed.
    std::uint32_t m_zeroRun = 0;
    // A silent frame that left every realtime linear value as it was: the next silent frames
    // would leave them too (a silent bin's magnitude is the dither's, whatever its signs), so
    // they only step the dither's counter.
    bool m_atFloor = false;
    // Whether the last Process left the spectrum as the one before left it; a new size or mode
    // clears the spectrum between them.
    bool m_keptSpectrum = false;
    // Set by UpdateFFTSize and consumed by the next Process, which then cannot report the spectrum
    // as kept. It starts true because no earlier spectrum exists to compare with.
    bool m_spectrumCleared = true;
    IPP::Vector<float> m_fftOutput;
    IPP::Vector<float> m_magnitudes;
    std::vector<float> m_spectrum; // returned by reference to the callers
    IPP::Vector<float> m_peakSpectrum;
    IPP::Vector<float> m_window;
    RunningMaxs<float> m_runningMaxs;
    bool m_peakHoldEnabled = false;
    bool m_peakHoldInfinite = false;
    FFTWindow m_windowType = FFTWindow::HANN;
    float m_sampleRate;
    std::uint32_t m_channelCount;
    // Eight bits are enough: the dither's sign pattern repeats every 256 values.
    std::uint8_t m_ditherCounter = 0;
    // Frames already in the infinite average, used as the weight of the old value.
    float m_averageCount = 0.0f;
    FFTSize m_fftSize = FFTSize::SIZE_2048;
    AverageWindowSize m_averageWindowSize = AverageWindowSize::SIZE_REALTIME;
    SpectrumType m_spectrumType = SpectrumType::LINEAR;
    Util::FFTPool m_fftPool;
    std::vector<float> m_bandPower;
    std::vector<std::uint32_t> m_bandBinCount;
    ProcessingMethod m_processingMethod = ProcessingMethod::MidOrSum;

private:
    void ProcessFrame();
    void AddDither();
    float Average(float s, float a) const;
    // sink(k, a) takes bin k's magnitude.
    template <typename Sink> void LinearMagnitudes(const Sink& sink);
    void UpdateLinearSpectrum();
    void UpdateBandSpectrum();
    void UpdatePeakHold();
    void UpdateCoefficients();

    float m_attack = 1.0f;
    float m_release = 1.0f;
    // The realtime fall per frame; the coefficients are those of this rate and averaging time.
    float m_fall = 1.0f;
    // NaN compares unequal to every rate, so the first UpdateCoefficients call always computes.
    float m_coefficientsRate = std::numeric_limits<float>::quiet_NaN();
    AverageWindowSize m_coefficientsAverage = AverageWindowSize::SIZE_REALTIME;
};

SmoothSpectrumCalculator::Impl::Impl(float sampleRate, unsigned channelCount)
    : m_updateRate(Controller::MakeParamMemoryStorage<float>(60.0f)),
      m_peakHold(Controller::MakeParamMemoryStorage<PeakHoldSetting>(PeakHoldSetting{})),
      m_outputCount(Controller::MakeParamMemoryStorage<unsigned int>(0u)), m_sampleRate(sampleRate),
      m_channelCount(channelCount), m_fftPool(XqCore::Private::String("Smooth Spectrum FFTPool"))
{
    // Capacity for the longest transform is taken here, so later changes of size or type resize
    // these vectors within what they already own.
    m_inputBuffer.reserve(kMaxFFTLength);
    m_analysisBuffer.reserve(kMaxFFTLength);
    m_window.reserve(kMaxFFTLength);
    m_fftOutput.reserve(kMaxFFTLength + 2);
    m_magnitudes.assign(kMaxFFTLength / 2 + 1, 0.0f);
    m_spectrum.reserve(kMaxFFTLength / 2 + 1);
    m_peakSpectrum.reserve(kMaxFFTLength / 2 + 1);
    m_bandPower.reserve(32);
    m_bandBinCount.reserve(32);
    // Orders 9 to 13 are the lengths 512 to 8192, the whole range GetFFTLength can return.
    for (unsigned order = 9; order <= 13; ++order) {
        m_fftPool.Prepare(order);
    }
    UpdateFFTSize();
    SetWindowType(m_windowType, false);
    SetWindowType(FFTWindow::HANN, true);
    auto apply = [this](float rate, const PeakHoldSetting& setting, unsigned count) {
        ConfigurePeakHold(rate, setting, count);
    };
    Controller::ValueReporter_detail::hookUpValueReportersTrackable(
        *this, apply, static_cast<Controller::ValueReporter<float>*>(&m_updateRate),
        static_cast<Controller::ValueReporter<PeakHoldSetting>*>(&m_peakHold),
        static_cast<Controller::ValueReporter<unsigned int>*>(&m_outputCount));
    // The output count was set before the callback was hooked up, so the starting values are
    // applied directly.
    ConfigurePeakHold(m_updateRate.GetValue(), m_peakHold.GetValue(), m_outputCount.GetValue());
}

// Sizes the buffers and restarts the results. Input already collected survives when the length is
// unchanged, so a new averaging time does not have to wait for the buffer to refill; the spectrum,
// the peaks and the average restart either way.
void SmoothSpectrumCalculator::Impl::UpdateFFTSize()
{
    const unsigned n = EffectiveLength();
    if (m_inputBuffer.size() != n) {
        m_inputBuffer.assign(n, 0.0f);
        m_analysisBuffer.assign(n, 0.0f);
        m_fillPosition = 0;
        m_zeroRun = 0;
    }
    const unsigned count = OutputCount();
    m_spectrum.resize(count);
    m_outputCount.SetValue(count);
    m_peakSpectrum.resize(count);
    std::fill(m_peakSpectrum.begin(), m_peakSpectrum.end(), 0.0f);
    std::fill(m_spectrum.begin(), m_spectrum.end(), 0.0f);
    // An old count would weigh the cleared zeros as real frames: with 9 left over, a first
    // magnitude of 1.0 would show as 0.1.
    m_averageCount = 0.0f;
    // The cleared values are not the floor, so the next silent frame must be computed and not
    // skipped.
    m_atFloor = false;
    m_spectrumCleared = true;
}

// Fills the window for the current buffer length and scales it to a mean square of 1, which keeps
// the power of noise-like input comparable between window types. Without force, an unchanged type
// and length return at once.
void SmoothSpectrumCalculator::Impl::SetWindowType(FFTWindow type, bool force)
{
    const std::size_t n = m_inputBuffer.size();
    if (type == m_windowType && !force && m_window.size() == n) {
        return;
    }
    m_windowType = type;
    m_window.assign(n, 1.0f);
    if (n == 0) {
        return;
    }
    // Dividing by n - 1 makes the window symmetric, its first and last samples lying on the two
    // ends of the curve.
    const double m = static_cast<double>(n - 1);
    const double twoPi = 2.0 * std::numbers::pi;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i);
        double w = 1.0;
        switch (type) {
        case FFTWindow::HAMMING:
            w = 0.54 - 0.46 * std::cos(twoPi * x / m);
            break;
        case FFTWindow::BLACKMAN: {
            const double alpha = 0.16;
            // An alpha of 0.16 gives the weights 0.42, 0.5 and 0.08.
            w = (alpha + 1.0) / 2.0 - 0.5 * std::cos(twoPi * x / m) -
                (alpha / 2.0) * std::cos(2.0 * twoPi * x / m);
            break;
        }
        case FFTWindow::BARTLETT:
            w = x <= m / 2.0 ? 2.0 * x / m : 2.0 - 2.0 * x / m;
            break;
        case FFTWindow::KAISER: {
            const double beta = 12.0 * m / static_cast<double>(n);
            // t runs from -1 to 1 across the window, so the root is 0 at both ends and largest in
            // the middle. The max keeps a rounding error at the ends from putting a negative
            // number under the root.
            const double t = 2.0 * x / m - 1.0;
            w = BesselI0Series(beta * std::sqrt(std::max(0.0, 1.0 - t * t))) / BesselI0Series(beta);
            break;
        }
        case FFTWindow::HANN:
            w = 0.5 - 0.5 * std::cos(twoPi * x / m);
            break;
        default:
            break;
        }
        m_window[i] *= static_cast<float>(w);
    }
    double sumSquares = 0.0;
    for (float w : m_window) {
        sumSquares += static_cast<double>(w) * w;
    }
    if (sumSquares > 0.0) {
        // Makes the squares add up to n. A long Hann window has a mean square near 3/8, so it is
        // scaled by about 1.63.
        const float scale = static_cast<float>(std::sqrt(static_cast<double>(n)) / std::sqrt(sumSquares));
        for (float& w : m_window) {
            w *= scale;
        }
    }
}

// Takes the setting to one of three states: off, infinite (alternative 0) or timed (alternative
// 1). The timed state turns seconds into a number of frames, so it depends on the update rate and
// the output count as well.
void SmoothSpectrumCalculator::Impl::ConfigurePeakHold(float rate, const PeakHoldSetting& setting,
                                                       unsigned count)
{
    if (!setting) {
        m_peakHoldEnabled = false;
        return;
    }
    if (setting->which() == 0) {
        // Peaks are cleared only on entering the infinite hold. A repeated call, for example after
        // a new update rate, keeps what is held.
        if (!(m_peakHoldEnabled && m_peakHoldInfinite)) {
            std::fill(m_peakSpectrum.begin(), m_peakSpectrum.end(), 0.0f);
            // A frame kept at the floor would skip the hold the cleared peaks must take again.
            m_atFloor = false;
        }
        m_peakHoldEnabled = true;
        m_peakHoldInfinite = true;
        return;
    }
    m_peakHoldEnabled = true;
    m_peakHoldInfinite = false;
    if (count == 0) {
        return;
    }
    const float seconds =
        std::min(boost::get<std::chrono::duration<float>>(*setting).count(), kMaxPeakHoldSeconds);
    // The window counts frames, not seconds: 2 s at 60 frames per second is 120.
    const float x = std::min(seconds * EffectiveRate(rate), kMaxPeakHoldFrames);
    // Rounds to the nearest frame, halves away from zero: 0.5 s at 25 frames per second is 12.5
    // and becomes 13. The next line raises a hold of 0 s to one frame.
    const std::int32_t window = static_cast<std::int32_t>(x >= 0.0f ? x + 0.5f : x - 0.5f);
    m_runningMaxs.Resize(count, static_cast<std::uint32_t>(std::max(window, 1)), 0.0f);
}

// Appends the newest samples, mixed to one channel, and runs at most one frame however long the
// block is. The update rate therefore has to match the rate of these calls for the fall and
// averaging times to come out right.
void SmoothSpectrumCalculator::Impl::Process(const MultichannelBufferView<const float>& view)
{
    const std::uint32_t channels = std::min(view.ChannelCount(), m_channelCount);
    // Provisional: it stands if no frame is computed or the silence shortcut is taken, and
    // ProcessFrame lowers it otherwise.
    m_keptSpectrum = !m_spectrumCleared;
    m_spectrumCleared = false;
    if (channels == 0) {
        return;
    }
    const std::uint32_t n = static_cast<std::uint32_t>(m_inputBuffer.size());
    const std::uint32_t frames = view.frames;
    std::uint32_t p = 0;
    // A block at least as long as the buffer replaces it whole, so the old zero run no longer
    // counts.
    if (frames >= n) {
        m_fillPosition = n;
        m_zeroRun = 0;
    } else if (m_fillPosition + frames <= n) {
        p = m_fillPosition;
        m_fillPosition += frames;
    } else {
        // Slides the newest samples down to make room at the end: with n = 512, 500 filled and 100
        // new frames, 412 samples move from index 88 to 0. The source starts after the destination
        // here, so the forward copy is valid although the ranges overlap.
        const std::uint32_t keep = n - frames;
        std::copy(m_inputBuffer.begin() + (m_fillPosition - keep), m_inputBuffer.begin() + m_fillPosition,
                  m_inputBuffer.begin());
        p = keep;
        m_fillPosition = n;
        // Zeros that slid out of the buffer must not count towards a silent frame.
        m_zeroRun = std::min(m_zeroRun, keep);
    }
    const std::uint32_t count = std::min(n - p, frames);
    // Nonzero only for a block longer than the buffer: 600 frames into 512 skip the first 88 and
    // keep the newest.
    const std::uint32_t offset = frames - count;
    float* dst = m_inputBuffer.data() + p;
    const float* const* ch = view.ChannelPointers();
    // With a single channel the processing method has no effect, so channel 1 is not read.
    if (channels <= 1) {
        std::copy(ch[0] + offset, ch[0] + offset + count, dst);
    } else {
        // Side and the default mix are divided by the channel count, which for two channels gives
        // (L - R) / 2 and (L + R) / 2; Left and Right are copied unscaled.
        const float scale = 1.0f / static_cast<float>(channels);
        switch (m_processingMethod) {
        case ProcessingMethod::Side:
            for (std::uint32_t i = 0; i < count; ++i) {
                dst[i] = (ch[0][offset + i] - ch[1][offset + i]) * scale;
            }
            break;
        case ProcessingMethod::Left:
            std::copy(ch[0] + offset, ch[0] + offset + count, dst);
            break;
        case ProcessingMethod::Right:
            std::copy(ch[1] + offset, ch[1] + offset + count, dst);
            break;
        default:
            std::copy(ch[0] + offset, ch[0] + offset + count, dst);
            for (std::uint32_t c = 1; c < channels; ++c) {
                for (std::uint32_t i = 0; i < count; ++i) {
                    dst[i] += ch[c][offset + i];
                }
            }
            for (std::uint32_t i = 0; i < count; ++i) {
                dst[i] *= scale;
            }
            break;
        }
    }
    // Counted backwards from the newest sample. An all-zero block lengthens the earlier run, so
    // 300 zeros and 100 more give 400; otherwise only the block's own tail counts.
    std::uint32_t zeros = 0;
    while (zeros < count && dst[count - 1 - zeros] == 0.0f) {
        ++zeros;
    }
    m_zeroRun = zeros == count ? m_zeroRun + count : zeros;
    // Once full, the buffer stays full, so later calls each run a frame, and frames from shorter
    // blocks overlap.
    if (m_fillPosition == n) {
        ProcessFrame();
    }
}

// Only when the rate or the averaging time changed: the exponentials cost more than a small frame's
// magnitudes.
void SmoothSpectrumCalculator::Impl::UpdateCoefficients()
{
    const float rate = EffectiveRate(m_updateRate.GetValue());
    if (rate == m_coefficientsRate && m_averageWindowSize == m_coefficientsAverage) {
        return;
    }
    m_coefficientsRate = rate;
    m_coefficientsAverage = m_averageWindowSize;
    // A new fall or averaging time can move the values again, so the next silent frame has to be
    // computed.
    m_atFloor = false;
    // Spreads a fall of 10^-6, or 120 dB, over one second: at 60 frames per second the factor is
    // 10^-0.1, about 0.794, which is 2 dB a frame.
    m_fall = std::pow(10.0f, -6.0f / rate);
    const float t = static_cast<float>(GetAverageTimeMs(m_averageWindowSize)) / 1000.0f;
    const float ratio = static_cast<float>(1.0 - std::exp(-5.7564626));
    m_release = FallTimeToCoefficient(t, ratio, rate);
    // The rise gets a tenth of the averaging time: SIZE_3 falls over 3 s and rises over 0.3 s.
    m_attack = FallTimeToCoefficient(t / 10.0f, ratio, rate);
}

// Merges one band's new magnitude a into its old value s. The infinite branch leaves the count
// alone, because the bands of a frame share it; with a count of 3, s = 0.5 and a = 0.9 give 0.6.
// In realtime mode, s has already had its fall applied by ProcessFrame.
float SmoothSpectrumCalculator::Impl::Average(float s, float a) const
{
    switch (m_averageWindowSize) {
    case AverageWindowSize::SIZE_INFINITE:
        return (m_averageCount * s + a) / (m_averageCount + 1.0f);
    case AverageWindowSize::SIZE_REALTIME:
        return a > s ? a : s;
    default:
        return a > s ? s + (a - s) * m_attack : s + (a - s) * m_release;
    }
}

void SmoothSpectrumCalculator::Impl::ProcessFrame()
{
    const std::uint32_t n = static_cast<std::uint32_t>(m_inputBuffer.size());
    // Must come before the shortcut below, since a new rate or averaging time clears m_atFloor.
    UpdateCoefficients();
    const bool silent = m_zeroRun >= n;
    const bool realtimeLinear =
        m_spectrumType == SpectrumType::LINEAR && m_averageWindowSize == AverageWindowSize::SIZE_REALTIME;
    // A timed hold moves its window at every frame; an infinite one keeps what it holds.
    const bool holdKeeps = !m_peakHoldEnabled || m_peakHoldInfinite;
    if (silent && m_atFloor && realtimeLinear && holdKeeps && m_fftOutput.size() >= n + 2) {
        // Steps the counter exactly as the full path would, so the dither's signs after the
        // silence do not depend on whether frames were skipped.
        m_ditherCounter = static_cast<std::uint8_t>(m_ditherCounter + m_fftOutput.size());
        return;
    }
    const bool kept = m_keptSpectrum;
    m_keptSpectrum = false;
    m_atFloor = false;
    if (!silent) {
        const float* input = m_inputBuffer.data();
        const float* window = m_window.data();
        float* analysis = m_analysisBuffer.data();
        for (std::uint32_t i = 0; i < n; ++i) {
            analysis[i] = input[i] * window[i];
        }
    }
    // Only ever grows, so after a change to a shorter transform its size can exceed n + 2. The
    // dither counter steps by this whole size on each path.
    if (m_fftOutput.size() < n + 2) {
        m_fftOutput.resize(n + 2);
    }
    const IPP::FFTState_Float* state = m_fftPool.Get(Util::FFTPool::OrderOf(n));
    // Linear bins take the fall in the same pass as the new maxima.
    if (m_averageWindowSize == AverageWindowSize::SIZE_REALTIME &&
        (m_spectrumType != SpectrumType::LINEAR || state == nullptr)) {
        // The band types take their fall here, before the new maxima. Without a transform state
        // this fall is all the frame does.
        const float fall = m_fall;
        for (float& s : m_spectrum) {
            s *= fall;
        }
    }
    if (state == nullptr) {
        return;
    }
    if (silent) {
        // The transform of zeros is zeros, so windowing and transform are both skipped; the dither
        // is still added afterwards.
        std::fill(m_fftOutput.begin(), m_fftOutput.begin() + n + 2, 0.0f);
    } else {
        IPP::Forward(*state, m_analysisBuffer.data(), m_fftOutput.data(), m_fftPool.GetWorkBuffer());
    }
    if (realtimeLinear && silent && state != nullptr) {
        float* s = m_spectrum.data();
        const float fall = m_fall;
        bool changed = false;
        LinearMagnitudes([s, fall, &changed](unsigned k, float a) {
            // The fall ends at the dither's magnitude: with n = 2048 that is about 1.4e-10 * 2 /
            // 2048, or 1.4e-13. From there the new value wins each time and the bin stops
            // changing.
            const float held = s[k] * fall;
            const float v = a > held ? a : held;
            changed |= v != s[k];
            s[k] = v;
        });
        // Set only after a silent frame that changed no bin, with a hold that does not need to run
        // on every frame. Only then may later silent frames be skipped.
        m_atFloor = !changed && holdKeeps;
        m_keptSpectrum = kept && !changed;
    } else if (realtimeLinear) {
        float* s = m_spectrum.data();
        const float fall = m_fall;
        LinearMagnitudes([s, fall](unsigned k, float a) {
            const float held = s[k] * fall;
            s[k] = a > held ? a : held;
        });
    } else if (m_spectrumType == SpectrumType::LINEAR) {
        float* magnitudes = m_magnitudes.data();
        LinearMagnitudes([magnitudes](unsigned k, float a) { magnitudes[k] = a; });
        UpdateLinearSpectrum();
    } else {
        AddDither();
        UpdateBandSpectrum();
    }
    // Last, because the peaks are taken from the spectrum this frame has just updated.
    UpdatePeakHold();
}

namespace {

// The sign follows bit 7 of a counter that steps once per value and carries over frames.
float Dither(unsigned counter)
{
    return (counter & 0x80u) != 0 ? -1e-10f : 1e-10f;
}

} // namespace

// Adds the dither to the transform output in place, for the band types. The narrowing at the end
// loses nothing, since only the counter's position within 256 matters.
void SmoothSpectrumCalculator::Impl::AddDither()
{
    const std::size_t n = m_fftOutput.size();
    float* v = m_fftOutput.data();
    const unsigned start = m_ditherCounter;
    for (std::size_t k = 0; k < n; ++k) {
        v[k] += Dither(start + static_cast<unsigned>(k));
    }
    m_ditherCounter = static_cast<std::uint8_t>(start + n);
}

// The dithered, scaled magnitudes of the linear bins, as AddDither and then the magnitudes would
// give them, in one pass.
template <typename Sink> void SmoothSpectrumCalculator::Impl::LinearMagnitudes(const Sink& sink)
{
    const std::uint32_t n = static_cast<std::uint32_t>(m_inputBuffer.size());
    const float scale = 2.0f / static_cast<float>(n);
    const float* z = m_fftOutput.data();
    const unsigned start = m_ditherCounter;
    const unsigned bins = n / 2 + 1;
    // Bin k's counters are start + 2k and start + 2k + 1; each sign holds for 64 bins, so the bins
    // go in runs over which both stay put.
    const auto nextFlip = [](unsigned counter) { return ((counter >> 7) + 1) * 128; };
    for (unsigned k0 = 0; k0 < bins;) {
        const unsigned re0 = start + 2 * k0;
        // Ends the run at the first bin where either sign flips. With start = 5, the real part
        // flips at bin 62 and the imaginary part at bin 61 (5 + 2 * 61 + 1 = 128), so the first
        // run covers bins 0 to 60.
        const unsigned k1 = std::min({bins, (nextFlip(re0) - start + 1) / 2, (nextFlip(re0 + 1) - start) / 2});
        const float dre = Dither(re0);
        const float dim = Dither(re0 + 1);
        for (unsigned k = k0; k < k1; ++k) {
            const float re = z[2 * k] + dre;
            const float im = z[2 * k + 1] + dim;
            sink(k, std::sqrt(re * re + im * im) * scale);
        }
        k0 = k1;
    }
    // Advances by the whole buffer as AddDither does, not just by the values read here.
    m_ditherCounter = static_cast<std::uint8_t>(start + m_fftOutput.size());
}

// The averaged modes from the magnitudes (realtime takes its maxima as the magnitudes come).
void SmoothSpectrumCalculator::Impl::UpdateLinearSpectrum()
{
    const std::uint32_t bins = static_cast<std::uint32_t>(m_inputBuffer.size()) / 2 + 1;
    const float* a = m_magnitudes.data();
    float* s = m_spectrum.data();
    switch (m_averageWindowSize) {
    case AverageWindowSize::SIZE_INFINITE: {
        const float count = m_averageCount;
        for (std::uint32_t k = 0; k < bins; ++k) {
            s[k] = (count * s[k] + a[k]) / (count + 1.0f);
        }
        // Raised after the loop, so every bin of the frame is weighted with the same count.
        m_averageCount += 1.0f;
        break;
    }
    default: {
        const float attack = m_attack, release = m_release;
        for (std::uint32_t k = 0; k < bins; ++k) {
            // The coefficient is chosen per bin: one bin can rise with the attack while its
            // neighbour falls with the release.
            s[k] = s[k] + (a[k] - s[k]) * (a[k] > s[k] ? attack : release);
        }
        break;
    }
    }
}

// Walks the bins upwards once, keeping a running mean of the power in the current band. When a
// band's last bin has been added, the mean's root is averaged into the spectrum. This relies on
// both the edges and the bin frequencies being in ascending order.
void SmoothSpectrumCalculator::Impl::UpdateBandSpectrum()
{
    const auto [edges, bands] = BandTable(m_spectrumType);
    const std::uint32_t n = static_cast<std::uint32_t>(m_inputBuffer.size());
    // The bin spacing, the same as in GetBinFrequency: 48000 Hz and 8192 samples give 24000 /
    // 4097, about 5.86 Hz.
    const float delta = (m_sampleRate / 2.0f) / static_cast<float>(n / 2 + 1);
    const float nf = static_cast<float>(n);
    m_bandPower.assign(bands, 0.0f);
    m_bandBinCount.assign(bands, 0u);
    bool reached = false;
    std::uint32_t j = 0;
    for (std::uint32_t i = 0; i <= n / 2; ++i) {
        const float re = m_fftOutput[2 * i];
        const float im = m_fftOutput[2 * i + 1];
        // The first and last bins have no mirrored partner and use the real part unscaled; the
        // others get a factor of 4, the square of the doubling that stands in for their mirrored
        // half.
        const float t = (i == 0 || i == n / 2) ? re * re / (nf * nf) : (re * re + im * im) * 4.0f / (nf * nf);
        const float f = static_cast<float>(i) * delta;
        if (!reached) {
            // Bins at or below the first edge belong to no band: with a spacing of 5.86 Hz, bins 0
            // to 3 are skipped and bin 4, at 23.4 Hz, is the first used.
            if (f <= edges[0]) {
                continue;
            }
            reached = true;
            j = 0;
        }
        // A loop and not a single step, because one bin spacing can span several narrow bands. A
        // bin exactly on an edge stays in the lower band.
        while (j + 1 < bands && f > edges[j + 1]) {
            ++j;
        }
        const float c = static_cast<float>(m_bandBinCount[j]);
        m_bandPower[j] = (c * m_bandPower[j] + t) / (c + 1.0f);
        m_bandBinCount[j] += 1;
        bool filledBelow = false;
        // An empty band just below borrows from a neighbour: from band j - 2, or from band 1 when
        // band 0 is the empty one.
        if (j >= 1 && m_bandBinCount[j - 1] == 0) {
            const std::uint32_t from = j == 1 ? j : j - 2;
            m_bandPower[j - 1] = m_bandPower[from];
            m_bandBinCount[j - 1] = m_bandBinCount[from];
            filledBelow = true;
        }
        // A band is complete when the next bin would reach its upper edge: with edge 40 and
        // spacing 5.86, bin 6 at 35.2 Hz closes it. The last band has no upper edge and closes at
        // the last bin.
        const bool complete = (j < bands - 1 && edges[j + 1] <= f + delta) || (j == bands - 1 && i == n / 2);
        if (complete) {
            m_bandPower[j] = std::sqrt(m_bandPower[j]);
            m_spectrum[j] = Average(m_spectrum[j], m_bandPower[j]);
            if (filledBelow) {
                m_spectrum[j - 1] = j == 1 ? m_spectrum[1] : m_spectrum[j - 2];
            }
        }
    }
    // Counted once per frame, after all bands have used the old count.
    if (m_averageWindowSize == AverageWindowSize::SIZE_INFINITE) {
        m_averageCount += 1.0f;
    }
}

// Brings the peaks up to the current spectrum: an infinite hold keeps the larger value of each
// entry, a timed one hands the frame to the running maxima.
void SmoothSpectrumCalculator::Impl::UpdatePeakHold()
{
    if (!m_peakHoldEnabled) {
        return;
    }
    if (m_peakHoldInfinite) {
        const std::size_t n = std::min(m_peakSpectrum.size(), m_spectrum.size());
        for (std::size_t k = 0; k < n; ++k) {
            m_peakSpectrum[k] = std::max(m_peakSpectrum[k], m_spectrum[k]);
        }
        return;
    }
    // The running maxima are sized separately by ConfigurePeakHold, so their count is checked
    // against both vectors before raw pointers are passed.
    if (m_runningMaxs.GetCount() <= m_peakSpectrum.size() && m_runningMaxs.GetCount() <= m_spectrum.size()) {
        m_runningMaxs.Process(m_spectrum.data(), m_peakSpectrum.data());
    }
}

SmoothSpectrumCalculator::SmoothSpectrumCalculator(float sampleRate, unsigned channelCount)
    : m_impl(std::make_unique<Impl>(sampleRate, channelCount))
{
}

// Takes over the other object's settings, but not its collected input, spectrum or held peaks; the
// sample rate and channel count come from the arguments. The peak hold is set last, when the
// output count is final.
SmoothSpectrumCalculator::SmoothSpectrumCalculator(const SmoothSpectrumCalculator& other, float sampleRate,
                                                   unsigned channelCount)
    : m_impl(std::make_unique<Impl>(sampleRate, channelCount))
{
    SetUpdateRate(other.GetUpdateRate());
    SetFFTSize(other.GetFFTSize());
    m_impl->SetWindowType(other.GetFFTWindow(), false);
    m_impl->Rebuild();
    m_impl->m_averageWindowSize = other.GetAverageWindowSize();
    m_impl->Rebuild();
    m_impl->m_spectrumType = other.GetSpectrumType();
    m_impl->Rebuild();
    SetProcessingMethod(other.GetProcessingMethod());
    SetPeakHold(other.GetPeakHold());
}

SmoothSpectrumCalculator::~SmoothSpectrumCalculator() = default;

void SmoothSpectrumCalculator::Process(MultichannelBufferView<const float> view)
{
    m_impl->Process(view);
}

// The reference stays bound to the live vector, so later Process calls and rebuilding setters
// change what the caller sees.
const std::vector<float>& SmoothSpectrumCalculator::GetSpectrum() const
{
    return m_impl->m_spectrum;
}

bool SmoothSpectrumCalculator::KeptSpectrum() const
{
    return m_impl->m_keptSpectrum;
}

unsigned SmoothSpectrumCalculator::GetSpectrumSize() const
{
    return static_cast<unsigned>(m_impl->m_spectrum.size());
}

// A null pointer and size 0 mean that the hold is off.
std::pair<const float*, std::size_t> SmoothSpectrumCalculator::GetPeakHoldSpectrum() const
{
    if (!m_impl->m_peakHoldEnabled) {
        return {nullptr, 0};
    }
    const auto& p = m_impl->m_peakSpectrum;
    return {p.empty() ? nullptr : p.data(), p.size()};
}

void SmoothSpectrumCalculator::SetFFTSize(FFTSize v)
{
    if (static_cast<unsigned>(v) > static_cast<unsigned>(FFTSize::SIZE_8192)) {
        return;
    }
    m_impl->m_fftSize = v;
    // With a band type the size is only stored; it takes effect when SetSpectrumType returns to
    // the linear type and rebuilds.
    if (m_impl->m_spectrumType == SpectrumType::LINEAR) {
        m_impl->Rebuild();
    }
}

FFTSize SmoothSpectrumCalculator::GetFFTSize() const
{
    return m_impl->m_fftSize;
}

void SmoothSpectrumCalculator::SetFFTWindow(FFTWindow v)
{
    m_impl->SetWindowType(v, false);
    // Rebuilds even when the window is unchanged, so setting the same window again still clears
    // the spectrum and the peaks.
    m_impl->Rebuild();
}

FFTWindow SmoothSpectrumCalculator::GetFFTWindow() const
{
    return m_impl->m_windowType;
}

void SmoothSpectrumCalculator::SetAverageWindowSize(AverageWindowSize v)
{
    if (static_cast<unsigned>(v) > static_cast<unsigned>(AverageWindowSize::SIZE_INFINITE)) {
        return;
    }
    m_impl->m_averageWindowSize = v;
    m_impl->Rebuild();
}

AverageWindowSize SmoothSpectrumCalculator::GetAverageWindowSize() const
{
    return m_impl->m_averageWindowSize;
}

void SmoothSpectrumCalculator::SetSpectrumType(SpectrumType v)
{
    m_impl->m_spectrumType = v;
    m_impl->Rebuild();
}

SpectrumType SmoothSpectrumCalculator::GetSpectrumType() const
{
    return m_impl->m_spectrumType;
}

void SmoothSpectrumCalculator::SetProcessingMethod(ProcessingMethod v)
{
    // No rebuild: samples already mixed the old way stay in the input buffer until newer ones push
    // them out.
    m_impl->m_processingMethod = v;
}

ProcessingMethod SmoothSpectrumCalculator::GetProcessingMethod() const
{
    return m_impl->m_processingMethod;
}

void SmoothSpectrumCalculator::SetPeakHold(const PeakHoldSetting& setting)
{
    if (setting && setting->which() == 1) {
        const float s = boost::get<std::chrono::duration<float>>(*setting).count();
        // A negative or non-finite time leaves the earlier setting in force. An empty setting is
        // let through and switches the hold off.
        if (!std::isfinite(s) || s < 0.0f) {
            return;
        }
    }
    m_impl->m_peakHold.SetValue(setting);
}

SmoothSpectrumCalculator::PeakHoldSetting SmoothSpectrumCalculator::GetPeakHold() const
{
    return m_impl->m_peakHold.GetValue();
}

void SmoothSpectrumCalculator::SetUpdateRate(float rate)
{
    // Zero and negative rates are stored and read back as given; EffectiveRate replaces them with
    // 60 where they are used.
    if (!std::isfinite(rate)) {
        return;
    }
    m_impl->m_updateRate.SetValue(rate);
}

float SmoothSpectrumCalculator::GetUpdateRate() const
{
    return m_impl->m_updateRate.GetValue();
}

// The index is an FFT bin even for the band types, not a band number. At 48000 Hz with 2048
// samples, bin 10 is 10 * 24000 / 1025, about 234 Hz.
float SmoothSpectrumCalculator::GetBinFrequency(unsigned i) const
{
    const unsigned n = m_impl->EffectiveLength();
    return static_cast<float>(i) * (m_impl->m_sampleRate / 2.0f) / static_cast<float>(n / 2 + 1);
}

unsigned SmoothSpectrumCalculator::GetEffectiveFFTLength() const
{
    return m_impl->EffectiveLength();
}

} // namespace DSP
