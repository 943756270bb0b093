/*
 * Builds scales from pairs of closures that turn a value in a range into a position and back, and
 * reads and writes their names. The curved kinds put a power, a logarithm or an exponential
 * between linear remaps, or work on log2 directly. A piecewise scale wraps other scales and hands
 * a value to the first segment that holds it. MakeFromString runs ScaleReader, which ends in the
 * same factories that code calls directly. The range arrives with the call, so the closures hold
 * parameters but no range.
 */
#include "glass/style/FloatScale.h"

#include "glass/style/StyleSyntax.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace Glass {

namespace {

using Range = value_range<float>;

constexpr Range kUnit{0.0f, 1.0f};

// A reversed range or a NaN bound fails the comparison and so counts as zero width.
float Width(const Range& r) noexcept
{
    return r.max >= r.min ? r.max - r.min : 0.0f;
}

// "%f" without the locale: six decimals, '.'.
std::string FixedSix(float value)
{
    return fmt::format("{:.6f}", value);
}

// E and L of the log and exp kinds: exponentiate over [0, b] and map [1, e^b] onto `to`, and back.
float Stretch(float x, float b, const Range& from, const Range& to) noexcept
{
    // With b = 1 and x halfway through `from`, e^0.5 is about 1.649, so the result lies 0.649 /
    // 1.718, about 0.378, of the way along `to`. The lower bound is 1 because e^0 is 1.
    return RemapValueRange(std::exp(RemapValueRange(x, from, Range{0.0f, b})), Range{1.0f, std::exp(b)}, to);
}

// Undoes Stretch when given the same b and the two ranges swapped, which is how LogScale and
// ExpScale get their inverses.
float Shrink(float x, float b, const Range& from, const Range& to) noexcept
{
    return RemapValueRange(std::log(RemapValueRange(x, from, Range{1.0f, std::exp(b)})), Range{0.0f, b}, to);
}

struct OctaveFrame {
    float shift;
    float low;
    float high;
};

OctaveFrame Octaves(const Range& r) noexcept
{
    constexpr float kFloor = 1e-6f;
    // log2 needs a positive start. For 0..1 the shift is 1e-6 and the bounds become 1e-6 and
    // 1.000001; for -5..5 the shift is 5.000001 and the upper bound 10.000001.
    if (r.min < kFloor)
        return {kFloor - r.min, kFloor, Width(r) + kFloor};
    return {0.0f, r.min, r.max};
}

// The segments of a piecewise scale over one range, walked without allocating: segment 0 runs from
// the start to entry 0 with the base scale, segment i from entry i-1 to entry i with entry i-1's
// scale, the last from the last entry to the end.
struct Piecewise {
    FloatScale base;
    std::vector<FloatScale::PiecewiseEntry> entries;

    // `scale` points into the Piecewise being walked, so a Segment must not be kept after that
    // object is gone.
    struct Segment {
        const FloatScale* scale;
        Range positions;
        Range values;
    };

    // The visitor returns true to stop the walk. Neighbouring segments share a bound, and the
    // earlier one is offered it first. The result is false when no segment was accepted.
    template <class Visit> bool Walk(const Range& range, Visit visit) const
    {
        const auto value = [&](float f) { return RemapValueRange(f, kUnit, range); };
        const std::size_t n = entries.size();
        for (std::size_t i = 0; i <= n; ++i) {
            const FloatScale* scale = i == 0 ? &base : &entries[i - 1].second;
            const Range positions{i == 0 ? 0.0f : entries[i - 1].first.position,
                                  i == n ? 1.0f : entries[i].first.position};
            const Range values{i == 0 ? range.min : value(entries[i - 1].first.value),
                               i == n ? range.max : value(entries[i].first.value)};
            if (visit(Segment{scale, positions, values}))
                return true;
        }
        return false;
    }
};

// Reads one form of the scale language; no blanks anywhere.
class ScaleReader {
public:
    explicit ScaleReader(std::string_view text) : m_text(text) {}

    std::optional<FloatScale> Scale()
    {
        if (std::optional<FloatScale> simple = Simple())
            return simple;
        return PiecewiseForm();
    }

private:
    std::optional<FloatScale> Simple()
    {
        if (Style::ReadLiteral(m_text, m_pos, "linear"))
            return FloatScale();
        if (Style::ReadLiteral(m_text, m_pos, "equal_octave"))
            return FloatScale::EqualOctaveScale();
        if (const std::optional<float> a = Keyed("power_"))
            return FloatScale::PowerScale(*a);
        if (const std::optional<float> b = Keyed("exp_"))
            return FloatScale::ExpScale(*b);
        if (const std::optional<float> b = Keyed("log_"))
            return FloatScale::LogScale(*b);
        return std::nullopt;
    }

    // keyword number; a non-finite number fails the keyword.
    std::optional<float> Keyed(std::string_view keyword)
    {
        // Works on a copy of the position: a keyword without a usable number must leave m_pos
        // alone, as Simple then tries the next keyword from there.
        std::size_t at = m_pos;
        if (!Style::ReadLiteral(m_text, at, keyword))
            return std::nullopt;
        const std::optional<float> number = Finite(at);
        if (number)
            m_pos = at;
        return number;
    }

    std::optional<float> Finite(std::size_t& at)
    {
        std::size_t p = at;
        const std::optional<float> number = Style::ReadNumber(m_text, p);
        if (!number || !std::isfinite(*number))
            return std::nullopt;
        at = p;
        return number;
    }

    std::optional<FloatScale> PiecewiseForm()
    {
        const std::size_t start = m_pos;
        if (!Style::ReadLiteral(m_text, m_pos, "piecewise[")) {
            m_pos = start;
            return std::nullopt;
        }
        std::optional<FloatScale> base = Simple();
        if (!base || !Style::ReadLiteral(m_text, m_pos, ",")) {
            m_pos = start;
            return std::nullopt;
        }
        std::vector<FloatScale::PiecewiseEntry> entries;
        std::optional<FloatScale::PiecewiseEntry> entry = Entry();
        if (!entry) {
            m_pos = start;
            return std::nullopt;
        }
        entries.push_back(std::move(*entry));
        for (;;) {
            // A comma belongs to the entry after it, so when that entry fails the comma is given
            // back too. The bracket test below then fails, which refuses the whole form, as for a
            // trailing comma.
            const std::size_t before = m_pos;
            if (!Style::ReadLiteral(m_text, m_pos, ",") || !(entry = Entry())) {
                m_pos = before;
                break;
            }
            entries.push_back(std::move(*entry));
        }
        if (!Style::ReadLiteral(m_text, m_pos, "]")) {
            m_pos = start;
            return std::nullopt;
        }
        return FloatScale::PiecewiseScale(std::move(*base), std::move(entries));
    }

    std::optional<FloatScale::PiecewiseEntry> Entry()
    {
        std::size_t at = m_pos;
        if (!Style::ReadLiteral(m_text, at, "("))
            return std::nullopt;
        const std::optional<float> position = Finite(at);
        if (!position || !Style::ReadLiteral(m_text, at, ","))
            return std::nullopt;
        const std::optional<float> value = Finite(at);
        if (!value || !Style::ReadLiteral(m_text, at, ","))
            return std::nullopt;
        // Simple reads at m_pos, not at a local position, so the member moves ahead here and is
        // put back on failure.
        const std::size_t saved = m_pos;
        m_pos = at;
        std::optional<FloatScale> scale = Simple();
        if (!scale || !Style::ReadLiteral(m_text, m_pos, ")")) {
            m_pos = saved;
            return std::nullopt;
        }
        return FloatScale::PiecewiseEntry{FloatScale::PiecewiseBreakPoint{*position, *value}, std::move(*scale)};
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

} // namespace

// Does not clamp: 15 from 0..10 onto 0..1 gives 1.5. A zero-width `from` divides by zero, so a
// caller that needs a finite result must check the width first, as VisibleFraction does.
float RemapValueRange(float x, const value_range<float>& from, const value_range<float>& to) noexcept
{
    return (x - from.min) / Width(from) * Width(to) + to.min;
}

FloatScale::FloatScale()
    : FloatScale([](float v, Range r) { return RemapValueRange(v, r, kUnit); },
                 [](float p, Range r) { return RemapValueRange(p, kUnit, r); }, "linear")
{
}

FloatScale::FloatScale(Mapping toNormalized, Mapping fromNormalized, std::string name)
    : m_toNormalized(std::move(toNormalized)), m_fromNormalized(std::move(fromNormalized)), m_name(std::move(name))
{
}

// std::exchange empties the source explicitly, since a plain move leaves a std::function or a
// string in an unspecified state.
FloatScale::FloatScale(FloatScale&& other) noexcept
    : m_toNormalized(std::exchange(other.m_toNormalized, nullptr)),
      m_fromNormalized(std::exchange(other.m_fromNormalized, nullptr)), m_name(std::exchange(other.m_name, {})),
      m_isPiecewise(other.m_isPiecewise)
{
}

FloatScale& FloatScale::operator=(FloatScale&& other) noexcept
{
    if (this != &other) {
        m_toNormalized = std::exchange(other.m_toNormalized, nullptr);
        m_fromNormalized = std::exchange(other.m_fromNormalized, nullptr);
        m_name = std::exchange(other.m_name, {});
        m_isPiecewise = other.m_isPiecewise;
    }
    return *this;
}

FloatScale FloatScale::EqualOctaveScale()
{
    return FloatScale(
        [](float v, Range r) {
            const OctaveFrame f = Octaves(r);
            // For 20..20000 a value of 200 gives log2(10) / log2(1000), a position of 1/3: one of
            // three equal tenfold steps.
            return (std::log2(v + f.shift) - std::log2(f.low)) / (std::log2(f.high) - std::log2(f.low));
        },
        [](float p, Range r) {
            const OctaveFrame f = Octaves(r);
            return f.low * std::exp2((std::log2(f.high) - std::log2(f.low)) * p) - f.shift;
        },
        "equal_octave");
}

FloatScale FloatScale::PowerScale(float exponent)
{
    return FloatScale(
        [exponent](float v, Range r) {
            // With exponent 2 over 0..100, the value 25 is the fraction 0.25 and lands at 0.5; the
            // inverse squares 0.5 and returns 25.
            return RemapValueRange(std::pow(RemapValueRange(v, r, kUnit), 1.0f / exponent), kUnit, kUnit);
        },
        [exponent](float p, Range r) {
            return RemapValueRange(std::pow(RemapValueRange(p, kUnit, kUnit), exponent), kUnit, r);
        },
        "power_" + FixedSix(exponent));
}

FloatScale FloatScale::LogScale(float parameter)
{
    return FloatScale([parameter](float v, Range r) { return Stretch(v, parameter, r, kUnit); },
                      [parameter](float p, Range r) { return Shrink(p, parameter, kUnit, r); },
                      "log_" + FixedSix(parameter));
}

FloatScale FloatScale::ExpScale(float parameter)
{
    // The helpers change places compared with LogScale: with parameter 1 the middle of the range
    // lands at about 0.62 instead of 0.378.
    return FloatScale([parameter](float v, Range r) { return Shrink(v, parameter, r, kUnit); },
                      [parameter](float p, Range r) { return Stretch(p, parameter, kUnit, r); },
                      "exp_" + FixedSix(parameter));
}

FloatScale FloatScale::PiecewiseScale(FloatScale base, std::vector<PiecewiseEntry> entries)
{
    if (entries.empty())
        return base;
    std::string joined;
    for (const PiecewiseEntry& entry : entries) {
        if (!joined.empty())
            joined += ',';
        joined += fmt::format("({},{},{})", Style::ShortestText(entry.first.position),
                              Style::ShortestText(entry.first.value), entry.second.GetName());
    }
    // Must be built before `base` is moved into `pieces`, since the move empties the name that is
    // read here.
    std::string name = fmt::format("piecewise[{},{}]", base.GetName(), joined);
    // Each mapping owns its copy, so a scale never refers outside itself.
    const Piecewise pieces{std::move(base), std::move(entries)};
    FloatScale scale(
        [pieces](float v, Range r) {
            // Stays 0 when no segment holds v, as for NaN or, with break points in 0..1, a value
            // on either side of the range.
            float result = 0.0f;
            pieces.Walk(r, [&](const Piecewise::Segment& s) {
                if (!(s.values.min <= v && v <= s.values.max))
                    return false;
                // Take a linear base, the entry (0.5, 0.25, linear) and the range 0..100: v = 50
                // falls in the second segment, with values 25..100 and positions 0.5..1. Its scale
                // gives 25 / 75 = 0.333, which becomes 0.5 + 0.333 * 0.5 = 0.667.
                result = RemapValueRange(s.scale->ToNormalized(v, s.values), kUnit, s.positions);
                return true;
            });
            return result;
        },
        [pieces](float p, Range r) {
            float result = r.min;
            pieces.Walk(r, [&](const Piecewise::Segment& s) {
                if (!(s.positions.min <= p && p <= s.positions.max))
                    return false;
                result = s.scale->FromNormalized(RemapValueRange(p, s.positions, kUnit), s.values);
                return true;
            });
            return result;
        },
        std::move(name));
    scale.m_isPiecewise = true;
    return scale;
}

std::optional<FloatScale> FloatScale::MakeFromString(const std::string& text) noexcept
{
    // Building strings and closures can throw, which must not leave a noexcept function; such a
    // failure looks like unreadable text.
    try {
        return ScaleReader(text).Scale();
    } catch (...) {
        return std::nullopt;
    }
}

float NormalizedValue(float value, ScaledFloatInterval interval)
{
    return interval.scale.ToNormalized(value, interval.interval);
}

float VisibleFraction(float value, ScaledFloatInterval interval, value_range<float> window)
{
    // The negated test also catches a NaN bound, and it keeps the remap below from dividing by a
    // zero width.
    if (!(window.max > window.min))
        return 0.0f;
    // For a window of 0.25..0.75 the position 0.5 gives 0.5 and 0.8 gives 1.1; a result outside
    // 0..1 lies outside the window.
    return RemapValueRange(NormalizedValue(value, interval), window, kUnit);
}

} // namespace Glass
