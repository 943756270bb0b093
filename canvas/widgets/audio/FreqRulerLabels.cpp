/*
 * Supplies the numbers and texts of a frequency ruler. A wanted span in Hz becomes a round step
 * with a decimal count, the step becomes label and minor-tick frequencies over a range, and the
 * formatter writes them using that same decimal count. The note helpers convert between
 * frequencies and semitone numbers, and a table gives piano key shapes. Positions may fall outside
 * the requested range, so callers filter them.
 */
#include "canvas/widgets/audio/FreqRulerLabels.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace UI {
namespace {

using XqCore::Private::String;

double SafeLog10(double x) { return std::fabs(x) < 1e-36 ? -1e35 : std::log10(x); }

// The exponent of the smallest power of ten not below x: 45 gives 2 and 0.3 gives 0.
int CeilLog10(double x)
{
    // Spans are small positive numbers in practice; keep absurd ones from overflowing the int.
    const double c = std::ceil(SafeLog10(x));
    return static_cast<int>(std::clamp(c, -300.0, 300.0));
}

std::string::size_type Separator(const std::string& text)
{
    const auto dot = text.find('.');
    return dot != std::string::npos ? dot : text.find(',');
}

// Trailing zeros after a separator, then a bare separator.
void DropTrailingZeros(std::string& text)
{
    // Without this test a whole number would lose real digits, "1000" becoming "1".
    if (Separator(text) == std::string::npos)
        return;
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && (text.back() == '.' || text.back() == ','))
        text.pop_back();
}

} // namespace

FreqLabelStep LinearLabelStep(double m)
{
    // For a span of 15 the candidates are 100, 50 and 20, so the step is 20 with halfStep set. For
    // 45 they are 100, 50 and 200, so it is 50.
    const int u = CeilLog10(m);
    const int a = CeilLog10(2.0 * m);
    const int v = CeilLog10(5.0 * m);
    const double c1 = std::pow(10.0, u);
    const double c2 = 0.5 * std::pow(10.0, a);
    const double c5 = std::pow(10.0, v) / 5.0;
    FreqLabelStep s;
    s.step = c1;
    if (c2 <= s.step)
        s.step = c2;
    if (c5 <= s.step)
        s.step = c5;
    s.halfStep = s.step == c5;
    // A span of 0.3 gives step 0.5: both exponents are 0, and the 5 form needs one more digit than
    // a power of ten, hence 1 decimal.
    s.decimals = a > 0 ? 0 : std::max(-a, -u) + (s.step != c1 ? 1 : 0);
    return s;
}

FreqLabelPositions LinearLabelFrequencies(double lo, double hi, const FreqLabelStep& step)
{
    FreqLabelPositions out;
    const double f = step.step;
    if (!(f > 0.0) || !std::isfinite(f) || !std::isfinite(lo) || !std::isfinite(hi))
        return out;
    // Rounding down can put the first label below lo: 30 to 130 by 50 gives 0, 50 and 100.
    const double k0 = std::floor(lo / f);
    const double k1 = std::floor(hi / f);
    if (k1 < k0 || k1 - k0 >= 100000.0)
        return out;
    const int count = static_cast<int>(k1 - k0) + 1;
    out.labels.reserve(count);
    out.minorTicks.reserve(count * (step.halfStep ? 1 : 4));
    for (int j = 0; j < count; ++j) {
        const double at = (j + k0) * f;
        out.labels.push_back(at);
        if (step.halfStep) {
            out.minorTicks.push_back(at + f / 2.0);
        } else {
            for (int t = 1; t <= 4; ++t)
                out.minorTicks.push_back(at + t * f / 5.0);
        }
    }
    return out;
}

String FormatFrequency(float hz, int decimals, bool kiloLabels)
{
    const int precision = std::max(decimals, 0);
    if (kiloLabels && hz >= 1000.0f && decimals <= 2) {
        std::string k = String::NumberDouble(hz / 1000.0).StdString();
        if (k.empty())
            return {};
        DropTrailingZeros(k);
        const std::string t = k + "k";
        const std::string p = String::NumberDouble(hz, precision).StdString();
        // Without a separator the whole number counts as the part before it, so "1000k" stays
        // as short as its digits allow.
        const auto sep = Separator(t);
        const std::string::size_type s = sep != std::string::npos ? sep : t.size() - 1;
        // The kilo form must be no longer than the plain one and carry at most two fraction
        // digits: "1.5k" replaces "1500", but "1.234k" does not replace "1234".
        if (t.size() <= p.size() && t.size() <= s + 4)
            return String(t);
    }
    std::string v = String::NumberDouble(hz, precision).StdString();
    if (Separator(v) != std::string::npos) {
        DropTrailingZeros(v);
        const auto sep = Separator(v);
        // Long texts keep just their fraction after a blank, so "12345.25" becomes " .25".
        if (v.size() > 6 && decimals > 0 && sep != std::string::npos)
            v = std::string(1, ' ').append(v, sep, std::string::npos);
    }
    return String(v);
}

int NoteNumberForFrequency(float hz)
{
    const double ln = std::fabs(hz) < 1e-36f ? -1e35 : std::log(static_cast<double>(hz));
    // Subtracts the logarithm of C0 and divides by ln(2)/12, one semitone. With 0.0 as the first
    // argument, std::max also turns the NaN of a negative frequency into 0.
    const double n = std::max(0.0, (ln - 2.79432561925334) / 0.05776226504666);
    return static_cast<int>(std::min(std::round(n), 1e9));
}

String NoteNameForFrequency(float hz)
{
    if (!(hz >= 15.0f && hz <= 20000.0f))
        return {};
    static const char* const names[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    const int n = NoteNumberForFrequency(hz);
    const int octave = n / 12;
    // Note 108 is the first one refused. 440 Hz is note 57: 57 / 12 is octave 4 and the remainder
    // 9 is A.
    if (octave >= 9)
        return {};
    return String("%1 %2").Arg(names[n % 12]).Arg(octave);
}

double FrequencyForMidiNote(double note) { return 8.175798915643707 * std::exp2(note * 0.08333333333333333); }

double MidiNoteForFrequency(double hz)
{
    // The factor is the reciprocal of the one in FrequencyForMidiNote. 440 Hz gives 69, twelve
    // above NoteNumberForFrequency.
    const double x = hz * 0.12231220585508575;
    if (std::fabs(x) < 1e-36)
        return -1.2e36;
    return 12.0 * std::log2(x);
}

PianoKeyShape PianoKeyShapeOf(int note)
{
    static constexpr PianoKeyShape kShapes[12] = {
        {false, 0.0, 0.5}, {true, 0.0, 0.0},  {false, 0.5, 0.5}, {true, 0.0, 0.0},
        {false, 0.5, 0.0}, {false, 0.0, 0.5}, {true, 0.0, 0.0},  {false, 0.5, 0.5},
        {true, 0.0, 0.0},  {false, 0.5, 0.5}, {true, 0.0, 0.0},  {false, 0.5, 0.0},
    };
    // Far below zero too: negative note numbers wrap like positive ones.
    return kShapes[((note % 12) + 12) % 12];
}

} // namespace UI
