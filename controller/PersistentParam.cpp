#include "controller/PersistentParam.h"

#include "controller/ParamMemory.h"

namespace Controller {

using XqCore::Private::String;

namespace {

// True when the inner range has to be announced on re-binding: the ranges are not both empty
// and differ at either end.
template <class T> bool RangeMustBeAnnounced(const value_range<T>& before, const value_range<T>& after)
{
    if (before.IsEmpty() && after.IsEmpty())
        return false;
    return before.min != after.min || before.max != after.max;
}

// Unequal or unordered.
template <class T> bool Differs(const T& a, const T& b)
{
    return !(a == b);
}

} // namespace

PersistentFloatParam::PersistentFloatParam(float defaultValue, value_range<float> range, String unit)
    : FloatParam(nullptr)
{
    m_owned = std::make_unique<FloatParamMemory>(defaultValue, range, std::move(unit));
    m_lastReported = defaultValue;
    SetValueRange(range);
    SetDefaultValue(defaultValue);
    setParam(nullptr);
    ConnectLastValue();
}

PersistentFloatParam::PersistentFloatParam(FloatParam* param) : FloatParam(nullptr)
{
    m_lastReported = param ? param->GetValue() : 0.0f;
    setParam(param);
    ConnectLastValue();
}

PersistentFloatParam::~PersistentFloatParam()
{
    // Deleting the owned parameter below must not re-enter setParam.
    m_destructionConnection.Disconnect();
    m_valueConnection.Disconnect();
    m_rangeConnection.Disconnect();
    m_gesture.reset();
    m_owned.reset();
}

void PersistentFloatParam::ConnectLastValue()
{
    GetValueChangedSignal().Connect(static_cast<const Trackable&>(*this),
                                    [this](const float& value) { m_lastReported = value; });
}

void PersistentFloatParam::BeginGesture()
{
    // The new handle exists before the old one is released.
    std::shared_ptr<GrabbedParamHandle<float>> handle = m_inner->Grab();
    m_gesture = std::move(handle);
}

void PersistentFloatParam::setParam(FloatParam* param)
{
    m_valueConnection.Disconnect();
    m_rangeConnection.Disconnect();
    m_destructionConnection.Disconnect();

    if (param) {
        const bool valueChanges = m_inner && Differs(m_inner->GetValue(), param->GetValue());
        const bool announceRange =
            m_inner && RangeMustBeAnnounced(m_inner->GetValueRange(), param->GetValueRange());
        m_inner = param;
        if (announceRange)
            SetValueRange(param->GetValueRange());
        if (valueChanges)
            NotifyValueChanged();
    } else {
        if (!m_owned) {
            if (m_inner) {
                m_owned = std::make_unique<FloatParamMemory>(m_inner->GetDefaultValue(),
                                                             m_inner->GetValueRange(), m_inner->GetUnit());
                m_owned->SetValue(m_inner->GetValue());
            } else {
                m_owned = std::make_unique<FloatParamMemory>(0.0f, value_range<float>{0.0f, 1.0f});
            }
        }
        m_inner = m_owned.get();
        SetDefaultValue(m_inner->GetDefaultValue());
        SetValueRange(m_inner->GetValueRange());
    }

    const Trackable& self = *this;
    m_valueConnection =
        m_inner->GetValueChangedSignal().Connect(self, [this](const float&) { NotifyValueChanged(); });
    m_rangeConnection = m_inner->GetValueRangeChangedSignal().Connect(
        self, [this](const value_range<float>&) { SetValueRange(m_inner->GetValueRange()); });
    if (Differs(m_lastReported, GetValue()))
        NotifyValueChanged();
    // The outside parameter is half destroyed when this runs: only forget it.
    m_destructionConnection = m_inner->DestroyedSignal().Connect(self, [this] {
        m_inner = nullptr;
        setParam(nullptr);
    });
}

PersistentBoolParam::PersistentBoolParam(bool defaultValue) : BoolParam(nullptr)
{
    m_owned = std::make_unique<BoolParamMemory>(defaultValue);
    m_lastReported = defaultValue;
    SetValueRange({false, true});
    SetDefaultValue(defaultValue);
    setParam(nullptr);
    ConnectLastValue();
}

PersistentBoolParam::PersistentBoolParam(BoolParam* param) : BoolParam(nullptr)
{
    m_lastReported = param ? param->GetValue() : false;
    if (param)
        SetValueRange(param->GetValueRange());
    SetDefaultValue(false);
    setParam(param);
    ConnectLastValue();
}

PersistentBoolParam::~PersistentBoolParam()
{
    m_destructionConnection.Disconnect();
    m_valueConnection.Disconnect();
    m_gesture.reset();
    m_owned.reset();
}

void PersistentBoolParam::ConnectLastValue()
{
    GetValueChangedSignal().Connect(static_cast<const Trackable&>(*this),
                                    [this](const bool& value) { m_lastReported = value; });
}

void PersistentBoolParam::BeginGesture()
{
    std::shared_ptr<GrabbedParamHandle<bool>> handle = m_inner->Grab();
    m_gesture = std::move(handle);
}

void PersistentBoolParam::setParam(BoolParam* param)
{
    m_valueConnection.Disconnect();
    m_destructionConnection.Disconnect();

    if (param) {
        const bool valueChanges = m_inner && m_inner->GetValue() != param->GetValue();
        m_inner = param;
        if (valueChanges)
            NotifyValueChanged();
        SetDefaultValue(param->GetDefaultValue());
    } else {
        if (!m_owned)
            m_owned = std::make_unique<BoolParamMemory>(m_inner ? m_inner->GetDefaultValue() : true);
        if (m_inner)
            m_owned->SetValue(m_inner->GetValue());
        m_inner = m_owned.get();
        SetDefaultValue(m_inner->GetDefaultValue());
    }

    const Trackable& self = *this;
    m_valueConnection =
        m_inner->GetValueChangedSignal().Connect(self, [this](const bool&) { NotifyValueChanged(); });
    if (m_lastReported != GetValue())
        NotifyValueChanged();
    m_destructionConnection = m_inner->DestroyedSignal().Connect(self, [this] {
        m_inner = nullptr;
        setParam(nullptr);
    });
}

namespace {

value_range<unsigned int> RangeOfNames(std::size_t count)
{
    if (count == 0)
        return {};
    return {0, static_cast<unsigned int>(count - 1)};
}

} // namespace

PersistentEnumParam::PersistentEnumParam(unsigned int defaultValue, std::vector<String> names)
    : EnumParam(nullptr)
{
    const value_range<unsigned int> range = RangeOfNames(names.size());
    m_owned = std::make_unique<EnumParamMemory>(defaultValue, std::move(names));
    m_lastReported = defaultValue;
    SetValueRange(range);
    SetDefaultValue(defaultValue);
    setParam(nullptr);
    ConnectLastValue();
}

PersistentEnumParam::PersistentEnumParam(EnumParam* param) : EnumParam(nullptr)
{
    m_lastReported = param ? param->GetValue() : 0u;
    setParam(param);
    ConnectLastValue();
}

PersistentEnumParam::~PersistentEnumParam()
{
    m_destructionConnection.Disconnect();
    m_valueConnection.Disconnect();
    m_rangeConnection.Disconnect();
    m_owned.reset();
    m_gesture.reset();
}

void PersistentEnumParam::ConnectLastValue()
{
    GetValueChangedSignal().Connect(static_cast<const Trackable&>(*this),
                                    [this](const unsigned int& value) { m_lastReported = value; });
}

void PersistentEnumParam::BeginGesture()
{
    std::shared_ptr<GrabbedParamHandle<unsigned int>> handle = m_inner->Grab();
    m_gesture = std::move(handle);
}

void PersistentEnumParam::setParam(EnumParam* param)
{
    m_valueConnection.Disconnect();
    m_rangeConnection.Disconnect();
    m_destructionConnection.Disconnect();

    if (param) {
        const bool valueChanges = m_inner && m_inner->GetValue() != param->GetValue();
        const bool announceRange =
            m_inner && RangeMustBeAnnounced(m_inner->GetValueRange(), param->GetValueRange());
        m_inner = param;
        if (announceRange)
            SetValueRange(param->GetValueRange());
        if (valueChanges)
            NotifyValueChanged();
    } else {
        if (!m_owned) {
            if (m_inner) {
                const value_range<unsigned int> range = m_inner->GetValueRange();
                std::vector<String> names;
                // A huge outside range is copied without names rather than exhausting memory.
                const unsigned long long count = EnumParamMemory::ValueCount(range);
                if (count <= MaxCopiedNames) {
                    names.reserve(static_cast<std::size_t>(count));
                    for (unsigned long long v = range.min; count != 0 && v <= range.max; ++v)
                        names.push_back(m_inner->GetValueName(static_cast<unsigned int>(v)));
                }
                m_owned =
                    std::make_unique<EnumParamMemory>(m_inner->GetDefaultValue(), range, std::move(names));
                m_owned->SetValue(m_inner->GetValue());
            } else {
                m_owned = std::make_unique<EnumParamMemory>(0u, std::vector<String>{});
            }
        }
        m_inner = m_owned.get();
        SetValueRange(m_inner->GetValueRange());
        SetDefaultValue(m_inner->GetDefaultValue());
    }

    const Trackable& self = *this;
    m_valueConnection =
        m_inner->GetValueChangedSignal().Connect(self, [this](const unsigned int&) { NotifyValueChanged(); });
    m_rangeConnection = m_inner->GetValueRangeChangedSignal().Connect(
        self, [this](const value_range<unsigned int>&) { SetValueRange(m_inner->GetValueRange()); });
    if (m_lastReported != GetValue())
        NotifyValueChanged();
    m_destructionConnection = m_inner->DestroyedSignal().Connect(self, [this] {
        m_inner = nullptr;
        setParam(nullptr);
    });
}

} // namespace Controller
