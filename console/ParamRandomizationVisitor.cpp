#include "console/ParamRandomizationVisitor.h"

#include <cstdint>
#include <string>
#include <utility>

namespace ConsoleCommand {

namespace {

using XqCore::Private::String;

constexpr std::uint32_t kNotStored = 2;

std::string Text(float value)
{
    return String::NumberDouble(static_cast<double>(value)).StdString();
}

std::string Text(bool value)
{
    return value ? "1" : "0";
}

std::string Text(unsigned int value)
{
    return String::NumberUInt(value).StdString();
}

const char* Flag(bool value)
{
    return value ? "1" : "0";
}

// Rounds half away from zero, as the enumeration's index is chosen.
unsigned int RoundIndex(float x)
{
    const float shifted = x >= 0.0f ? x + 0.5f : x - 0.5f;
    return static_cast<unsigned int>(static_cast<std::int64_t>(shifted));
}

} // namespace

ParamRandomizationVisitor::RandGeneratorDelegate::RandGeneratorDelegate(std::uint32_t seed)
    : m_random(Util::UniformRandomBounds{0.0f, 1.0f}, false, seed)
{
}

float ParamRandomizationVisitor::RandGeneratorDelegate::NextUniform()
{
    return m_random.Next();
}

std::uint32_t ParamRandomizationVisitor::RandGeneratorDelegate::GetSeed() const
{
    return m_random.GetSeed();
}

ParamRandomizationVisitor::ParamRandomizationVisitor(std::shared_ptr<RandGeneratorDelegate> generator,
                                                     String* table, String* firstDefaultMismatch,
                                                     String* firstSeedMismatch, Counts* counts,
                                                     String elementName, const Options* options)
    : m_generator(std::move(generator)), m_table(table), m_firstDefaultMismatch(firstDefaultMismatch),
      m_firstSeedMismatch(firstSeedMismatch), m_counts(counts), m_elementName(std::move(elementName)),
      m_options(options)
{
}

bool ParamRandomizationVisitor::Skips(std::uint32_t kind) const
{
    if (kind == kNotStored)
        return true;
    if (kind == 0)
        return m_options->skipSessionParams;
    if (kind == 1)
        return m_options->skipConfigParams;
    return false;
}

template <class T, class Handle, class Draw>
void ParamRandomizationVisitor::Visit(const char* typeWord, const String& name, Handle& param, Draw draw)
{
    const std::uint32_t kind = param.GetSpec().kind;
    if (Skips(kind))
        return;
    const T defaultValue = param.GetDefault();
    const value_range<T> range = param.GetRange();
    const T before = param.GetValue(DSP::UIThread);

    std::string row = m_elementName.StdString() + '\t' + typeWord + '\t' + name.StdString() + '\t' +
                      (kind == 0 ? "param" : "config") + '\t' + Text(range.min) + '\t' + Text(range.max) +
                      '\t' + Text(defaultValue) + '\t' + Text(before) + '\t';

    const float r = m_generator ? m_generator->NextUniform() : 0.0f;
    const T seedValue = draw(r, range, defaultValue);
    if (m_options->setValues)
        param.SetValue(DSP::UIThread, m_options->scramble ? seedValue : defaultValue,
                       DSP::DefaultSource(DSP::UIThread));
    const T after = param.GetValue(DSP::UIThread);
    // Exact comparisons: a NaN equals nothing.
    const bool equalsDefault = after == defaultValue;
    const bool equalsSeed = after == seedValue;

    row += Text(after) + '\t' + Flag(!(after == before)) + '\t' + Flag(equalsDefault) + '\t' +
           Text(seedValue) + '\t' + Flag(equalsSeed) + '\n';
    m_table->StdString() += row;

    const std::string head = "Element " + m_elementName.StdString() + ' ' + typeWord + " param " +
                             name.StdString() + " value " + Text(after);
    if (!equalsDefault && m_firstDefaultMismatch->IsEmpty())
        *m_firstDefaultMismatch = String(head + " default " + Text(defaultValue));
    if (!equalsSeed && m_firstSeedMismatch->IsEmpty())
        *m_firstSeedMismatch = String(head + " seed " + Text(seedValue));

    ++m_counts->visited;
    if (range.min >= range.max)
        ++m_counts->singleValueRange;
    if (equalsDefault)
        ++m_counts->equalToDefault;
    if (equalsSeed)
        ++m_counts->equalToSeed;
}

void ParamRandomizationVisitor::VisitFloat(const String& name, DSP::ElementParam<float>& param)
{
    const bool nonDefault = m_options->nonDefault;
    Visit<float>("float", name, param, [nonDefault](float r, value_range<float> range, float defaultValue) {
        float v = range.min + (range.max - range.min) * r;
        if (nonDefault && v == defaultValue)
            v = range.min == v ? range.max : range.min;
        return v;
    });
}

void ParamRandomizationVisitor::VisitBool(const String& name, DSP::ElementParam<bool>& param)
{
    const bool nonDefault = m_options->nonDefault;
    Visit<bool>("bool", name, param, [nonDefault](float r, value_range<bool>, bool defaultValue) {
        bool v = r >= 0.5f;
        if (nonDefault && v == defaultValue)
            v = !v;
        return v;
    });
}

void ParamRandomizationVisitor::VisitEnum(const String& name, DSP::ElementParamEnum& param)
{
    const bool nonDefault = m_options->nonDefault;
    Visit<unsigned int>("enum", name, param,
                        [nonDefault](float r, value_range<unsigned int> range, unsigned int defaultValue) {
                            const float low = static_cast<float>(range.min);
                            const float x = low + (static_cast<float>(range.max) - low) * r;
                            unsigned int v = RoundIndex(x);
                            if (nonDefault && v == defaultValue)
                                v = v == range.min ? range.max : range.min;
                            return v;
                        });
}

} // namespace ConsoleCommand
