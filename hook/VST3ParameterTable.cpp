/*
 * Turns the core's parameter records into a table and answers the host from it: values mapped both
 * ways, parameter info and display text. The constructor cleans the records once, so the later
 * methods can rely on terminated texts and finite ranges. An entry's id is its index, with the
 * core's parameters first and the MIDI controllers after them. FillInfo and Text go through the
 * same two mappings, which keeps the default, the displayed text and the plain value in agreement.
 */
#include "hook/VST3ParameterTable.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Hook {
namespace {

using String = XqCore::Private::String;

constexpr std::uint32_t kMaxTitleChars = 128;
constexpr std::uint32_t kFirstLogTypeCode = 15;
constexpr std::uint32_t kLastLogTypeCode = 22;
// One unit in the last place of a float just below 1: the most a normalised value loses when a
// host stores it in single precision is half of this.
constexpr double kDefaultSnap = 0x1p-24;

String TextField(char* field, std::size_t size)
{
    // A field may be filled to its last byte without a terminator, so that byte is given up to end
    // the text.
    field[size - 1] = '\0';
    return String(field);
}

double SafeLog10(double x)
{
    // Near 0 the logarithm is replaced by a huge finite number, so no infinity enters the quotient
    // in PlainToNormalized. A clearly negative x still gives NaN, which that method turns into 0.
    if (std::fabs(x) < 1e-36)
        return -1e35;
    return std::log10(x);
}

double Clamp(double v, double lo, double hi)
{
    return std::min(std::max(v, lo), hi);
}

std::uint32_t CharCount(const String& text)
{
    std::uint32_t count = 0;
    // UTF-8 continuation bytes start with the bits 10; counting the other bytes counts each
    // character once, however many bytes it has.
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u)
            ++count;
    return count;
}

// Cuts UTF-8 text after `chars` characters.
String CutChars(const String& text, std::uint32_t chars)
{
    std::uint32_t seen = 0;
    unsigned int i = 0;
    for (; i < text.size(); ++i) {
        // The loop stops at the first byte of the character after the last one kept, so a
        // multi-byte character is never split.
        if ((static_cast<unsigned char>(text[i]) & 0xC0u) != 0x80u) {
            if (seen == chars)
                break;
            ++seen;
        }
    }
    return text.Left(i);
}

// Splits at a character, keeping empty pieces; an empty text gives no piece.
std::vector<String> Labels(const String& text)
{
    if (text.empty())
        return {};
    return text.Split('\t');
}

} // namespace

VST3ParameterTable::VST3ParameterTable(std::span<PluginParamInfo> records, bool logMapping, bool midiControllers)
    : m_logMapping(logMapping)
{
    m_coreCount = static_cast<std::uint32_t>(records.size());
    m_entries.reserve(records.size() + (midiControllers ? kMidiControllerCount : 0));
    for (std::uint32_t i = 0; i < records.size(); ++i) {
        PluginParamInfo& r = records[i];
        ParameterEntry e;
        // Find indexes m_entries directly, so the id must equal the position at which the entry is
        // pushed.
        e.id = i;
        e.kind = r.type;
        e.typeCode = r.kindCode;
        e.title = OneLine(TextField(r.name, sizeof r.name));
        e.units = OneLine(TextField(r.units, sizeof r.units));
        e.valueTexts = TextField(r.valueLabels, sizeof r.valueLabels);
        // Non-finite ranges from the core would poison every mapping: they read as 0.
        e.min = std::isfinite(r.minimum) ? r.minimum : 0.0f;
        e.max = std::isfinite(r.maximum) ? r.maximum : 0.0f;
        e.defaultValue = std::isfinite(r.defaultValue) ? r.defaultValue : e.min;
        e.minusInfinity = r.displayFlag != 0;
        e.automatable = r.automatable != 0 || r.automatableAgain != 0;
        // Type code 0 marks the bypass parameter; if several records have it, the last one wins.
        if (e.typeCode == 0)
            m_bypass = i;
        // A stepped range without labels gets its own numbers as labels when it starts at 0 or
        // above and has at most 100 values. A range of 1 to 3 gives "1", "2" and "3", so Text
        // shows 1 for the lowest step, where it would otherwise show the step number 0.
        if (e.kind == kStepped && e.valueTexts.empty()) {
            const double a = std::round(e.min);
            const double b = std::round(e.max);
            if (a >= 0 && b >= a && b - a + 1 <= 100) {
                String labels;
                for (double v = a; v <= b; v += 1.0) {
                    if (v > a)
                        labels += '\t';
                    labels += String::NumberInt(static_cast<int>(v));
                }
                e.valueTexts = labels;
            }
        }
        m_entries.push_back(std::move(e));
    }
    if (midiControllers) {
        for (std::uint32_t k = 0; k < kMidiControllerCount; ++k) {
            ParameterEntry e;
            e.id = m_coreCount + k;
            e.kind = kContinuous;
            e.typeCode = kPluginParamNoKind;
            e.title = String("Controller %1").Arg(k);
            e.units = "cc";
            e.min = 0.0f;
            // Entries 128 and 129 span 14 bits, the ones below them 7 bits.
            e.max = k >= 128 ? 16383.0f : 127.0f;
            e.defaultValue = 8192.0f;
            m_entries.push_back(std::move(e));
        }
    }
    m_inGesture.assign(m_entries.size(), 0);
}

bool VST3ParameterTable::IsLogarithmic(const ParameterEntry& entry) const
{
    return m_logMapping && entry.typeCode >= kFirstLogTypeCode && entry.typeCode <= kLastLogTypeCode;
}

double VST3ParameterTable::NormalizedToPlain(std::uint32_t id, double n) const
{
    const ParameterEntry* e = Find(id);
    if (!e)
        return 1.0;
    if (!std::isfinite(n))
        n = 0.0;
    n = Clamp(n, 0.0, 1.0);
    const double lo = e->min, hi = e->max;
    // Hosts keep normalised values in single precision and read the default back through this
    // mapping: anything within that precision of the default's normalised value is the default.
    const double def = e->defaultValue;
    // The default must lie inside the range, whichever way round its ends are. PlainToNormalized
    // clamps an outside default to one end, and that end would then wrongly read as the default.
    if (std::isfinite(def) && def >= std::min(lo, hi) && def <= std::max(lo, hi) &&
        std::fabs(n - PlainToNormalized(id, def)) <= kDefaultSnap)
        return def;
    double p;
    // Adding and removing 1 keeps the ends in place and the base above 0: for 0 to 999, n = 0
    // gives 0, n = 1 gives 999 and n = 0.5 gives 1000^0.5 - 1, about 30.6.
    if (IsLogarithmic(*e))
        p = lo + std::pow(hi - lo + 1.0, n) - 1.0;
    else
        p = lo + n * (hi - lo);
    // A logarithmic range the core gave reversed has no real power: the value reads as the minimum.
    if (!std::isfinite(p))
        p = lo;
    return Clamp(p, std::min(lo, hi), std::max(lo, hi));
}

double VST3ParameterTable::PlainToNormalized(std::uint32_t id, double p) const
{
    const ParameterEntry* e = Find(id);
    if (!e)
        return 1.0;
    if (!std::isfinite(p))
        p = 0.0;
    const double lo = e->min, hi = e->max;
    p = Clamp(p, std::min(lo, hi), std::max(lo, hi));
    double n;
    if (IsLogarithmic(*e)) {
        // The inverse of the power above: for 0 to 999, 30.6 gives log10(31.6) / log10(1000),
        // about 0.5. A span of 1 means equal ends, whose logarithm of 0 cannot be a divisor.
        const double span = hi - lo + 1.0;
        n = span == 1.0 ? 0.0 : SafeLog10(p - lo + 1.0) / SafeLog10(span);
    } else {
        n = lo == hi ? 0.0 : (p - lo) / (hi - lo);
    }
    // A reversed logarithmic range can end here as NaN, which a clamp would not reliably remove.
    if (!std::isfinite(n))
        n = 0.0;
    return Clamp(n, 0.0, 1.0);
}

bool VST3ParameterTable::FillInfo(std::uint32_t id, Vst3::ParameterInfo& info) const
{
    const ParameterEntry* e = Find(id);
    if (!e)
        return false;
    info.id = id;
    ToString128(e->title, info.title);
    ToString128(e->title, info.shortTitle);
    ToString128(e->units, info.units);
    // VST 3 counts the steps between values, not the values: a stepped range of 0 to 4 gives 4 for
    // its five values, and 0 means continuous.
    switch (e->kind) {
    case kSwitch: info.stepCount = 1; break;
    case kStepped:
        // A reversed or huge range from the core must not give a negative or overflowing count.
        info.stepCount = static_cast<Vst3::int32>(
            Clamp(std::trunc(static_cast<double>(e->max) - e->min), 0.0, static_cast<double>(INT32_MAX)));
        break;
    default: info.stepCount = 0; break;
    }
    // Hosts group parameters by unit: every parameter sits in the root unit, never in whatever
    // the host's structure held before.
    info.unitId = Vst3::kRootUnitId;
    info.defaultNormalizedValue = PlainToNormalized(id, e->defaultValue);
    info.flags = 0;
    if (e->automatable)
        info.flags |= Vst3::ParameterInfo::kCanAutomate;
    if (m_bypass && *m_bypass == id)
        info.flags |= Vst3::ParameterInfo::kIsBypass;
    return true;
}

std::optional<String> VST3ParameterTable::Text(std::uint32_t id, double normalized) const
{
    const ParameterEntry* e = Find(id);
    if (!e)
        return std::nullopt;
    const double p = NormalizedToPlain(id, normalized);
    switch (e->kind) {
    case kContinuous:
        if (e->minusInfinity && p <= e->min)
            return String("-Inf");
        return String::NumberDouble(p, 2);
    case kSwitch: {
        const std::vector<String> labels = Labels(e->valueTexts);
        const bool on = p >= 0.5;
        // Labels are used for a switch only when there are exactly two, off first; other counts
        // fall back to the fixed words.
        if (labels.size() == 2)
            return on ? labels[1] : labels[0];
        return String(on ? "On" : "Off");
    }
    case kStepped: {
        // Labels are counted from the minimum: in a range of 1 to 3, p = 2.4 rounds to 2 and gives
        // step 1, the second label. A step without a label is shown as its number.
        const double s = std::round(p) - std::round(static_cast<double>(e->min));
        const int step = static_cast<int>(Clamp(s, -2147483647.0, 2147483647.0));
        const std::vector<String> labels = Labels(e->valueTexts);
        if (!labels.empty() && step >= 0 && static_cast<std::size_t>(step) < labels.size())
            return labels[static_cast<std::size_t>(step)];
        return String::NumberInt(step);
    }
    default:
        return std::nullopt;
    }
}

String VST3ParameterTable::OneLine(const String& text)
{
    // A name can carry several spellings, one per line: "Freq\nFrequency" gives "Frequency". Among
    // lines of equal length the first is kept.
    const std::vector<String> lines = text.Split('\n');
    const String* best = nullptr;
    std::uint32_t bestChars = 0;
    for (const String& line : lines) {
        const std::uint32_t chars = CharCount(line);
        if (chars <= kMaxTitleChars && (!best || chars > bestChars)) {
            best = &line;
            bestChars = chars;
        }
    }
    if (best)
        return *best;
    return lines.empty() ? String() : CutChars(lines.front(), kMaxTitleChars);
}

void VST3ParameterTable::ToString128(const String& text, Vst3::String128 out)
{
    const String::WideText wide = text.ToWide();
    Vst3::CopyString16(out, 128, wide.get());
}

bool VST3ParameterTable::InGesture(std::uint32_t id) const
{
    return id < m_inGesture.size() && m_inGesture[id] != 0;
}

void VST3ParameterTable::SetInGesture(std::uint32_t id, bool value)
{
    if (id < m_inGesture.size())
        m_inGesture[id] = value ? 1 : 0;
}

} // namespace Hook
