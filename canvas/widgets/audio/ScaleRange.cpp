/*
 * Reads and writes a minimum and a maximum through two raw pointers, which lead either to
 * parameters held here by shared pointer or to the caller's own. Copies work on the same values,
 * but each has its own connections, so Write silences only the listeners of the object it is
 * called on. Reading with either pointer null gives an inverted pair or no defaults, and writing
 * then does nothing.
 */
#include "canvas/widgets/audio/ScaleRange.h"

namespace UI {

ScaleRange::ScaleRange(value_range<float> limits, std::pair<float, float> values,
                       std::optional<std::pair<float, float>> defaults)
    : m_ownedMax(std::make_shared<Controller::FloatParamMemory>(values.second, limits)),
      m_ownedMin(std::make_shared<Controller::FloatParamMemory>(values.first, limits))
{
    if (defaults) {
        m_ownedMax->SetDefaultValue(defaults->second);
        m_ownedMin->SetDefaultValue(defaults->first);
    }
    // From here on the code uses the raw pointers alone, whoever owns the parameters. Copies take
    // the shared pointers along, so these addresses stay valid after the first holder is gone.
    m_maxParam = m_ownedMax.get();
    m_minParam = m_ownedMin.get();
}

ScaleRange::ScaleRange(Controller::FloatParam* minParam, Controller::FloatParam* maxParam)
    : m_external(true), m_maxParam(maxParam), m_minParam(minParam)
{
}

ScaleRange::ScaleRange(const ScaleRange& other)
    : m_external(other.m_external), m_ownedMax(other.m_ownedMax), m_ownedMin(other.m_ownedMin),
      m_maxParam(other.m_maxParam), m_minParam(other.m_minParam)
{
}

ScaleRange::~ScaleRange()
{
    // The parameters can outlive this object, in a copy or with the caller, and would otherwise go
    // on calling its handlers.
    m_maxConnection.Disconnect();
    m_minConnection.Disconnect();
}

std::pair<float, float> ScaleRange::Get() const
{
    if (!m_minParam || !m_maxParam)
        return {1.0f, 0.0f};
    return {m_minParam->GetValue(), m_maxParam->GetValue()};
}

std::pair<float, float> ScaleRange::GetLimits() const
{
    if (!m_minParam || !m_maxParam)
        return {1.0f, 0.0f};
    return {m_minParam->GetValueRange().min, m_maxParam->GetValueRange().max};
}

void ScaleRange::SetLimits(value_range<float> limits)
{
    if (m_external || !m_minParam || !m_maxParam)
        return;
    m_minParam->SetValueRange(limits);
    m_maxParam->SetValueRange(limits);
}

void ScaleRange::SetDefaults(std::pair<float, float> range)
{
    if (m_external || !m_minParam || !m_maxParam)
        return;
    m_minParam->SetDefaultValue(range.first);
    m_maxParam->SetDefaultValue(range.second);
}

std::optional<std::pair<float, float>> ScaleRange::GetDefaults() const
{
    if (!m_minParam || !m_maxParam)
        return std::nullopt;
    return std::pair<float, float>{m_minParam->GetDefaultValue(), m_maxParam->GetDefaultValue()};
}

bool ScaleRange::Write(std::pair<float, float> range, bool force)
{
    if (!m_minParam || !m_maxParam)
        return false;
    const auto [min, max] = range;
    if (!force) {
        const auto [curMin, curMax] = Get();
        // Inverted pairs all mean the same, so (5, 2) over a stored (1, 0) is no change.
        if (curMax < curMin && max < min)
            return false;
        if (min == curMin && max == curMax)
            return false;
    }
    // A span of 0.5, as in (3, 3.5), is refused and (3, 4) passes. Without the first test an
    // inverted pair would be refused too, since its difference is negative.
    if (min <= max && max - min < 1.0f)
        return false;
    // Both blocks last until the return, so the handler never sees one new value beside one old
    // one. The caller has to act on the result itself.
    ConnectionBlock blockMax(&m_maxConnection, true);
    ConnectionBlock blockMin(&m_minConnection, true);
    if (max >= min) {
        m_maxParam->SetValue(max);
        m_minParam->SetValue(min);
    } else {
        m_minParam->SetValue(1.0f);
        m_maxParam->SetValue(0.0f);
    }
    return true;
}

} // namespace UI
