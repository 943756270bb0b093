#pragma once

#include "XqBase/common/String.h"
#include "controller/BoolParam.h"
#include "controller/EnumParam.h"
#include "controller/FloatParam.h"

#include <memory>
#include <vector>

// Parameters whose identity stays while the parameter that holds their value is exchanged.
// Listeners attached to a wrapper hear value, range and default announcements, never the
// exchange itself. Without an outside parameter a wrapper falls back on a memory parameter that
// it owns. A bound outside parameter may be destroyed at any time; the wrapper then falls back.
// UI thread: no lock, no thread check; announcements run synchronously on the changing thread.
namespace Controller {

class PersistentFloatParam : public FloatParam {
public:
    // Starts on an owned memory parameter with these values.
    PersistentFloatParam(float defaultValue, value_range<float> range, XqCore::Private::String unit = {});
    // Starts on the given parameter, or on a fresh memory parameter (0 in [0, 1]) when null.
    explicit PersistentFloatParam(FloatParam* param);
    ~PersistentFloatParam() override;

    // Re-binds to another parameter; null falls back on the owned one. For the components that
    // manage bindings only; controls use the parameter interface.
    void setParam(FloatParam* param);

    boost::any GetBinding() const override { return m_inner->GetBinding(); }
    value_range<float> GetValueRange() const override { return m_inner->GetValueRange(); }
    float GetDefaultValue() const override { return m_inner->GetDefaultValue(); }
    XqCore::Private::String GetUnit() const override { return m_inner->GetUnit(); }
    bool GetFlag() const override { return m_inner->GetFlag(); }

protected:
    void StoreValue(float value) override { m_inner->SetValue(value); }
    float LoadValue() const override { return m_inner->GetValue(); }
    void BeginGesture() override;
    void EndGesture() override { m_gesture.reset(); }

private:
    void ConnectLastValue();

    std::unique_ptr<FloatParam> m_owned;
    FloatParam* m_inner = nullptr;
    std::shared_ptr<GrabbedParamHandle<float>> m_gesture;
    Connection m_valueConnection;
    Connection m_rangeConnection;
    Connection m_destructionConnection;
    float m_lastReported = 0.0f;
};

class PersistentBoolParam : public BoolParam {
public:
    explicit PersistentBoolParam(bool defaultValue);
    // Starts on the given parameter, or on a fresh memory parameter (true) when null.
    explicit PersistentBoolParam(BoolParam* param);
    ~PersistentBoolParam() override;

    // As PersistentFloatParam::setParam. Unbinding copies the outside value into the owned
    // parameter every time.
    void setParam(BoolParam* param);

    boost::any GetBinding() const override { return m_inner->GetBinding(); }
    bool GetDefaultValue() const override { return m_inner->GetDefaultValue(); }

protected:
    void StoreValue(bool value) override { m_inner->SetValue(value); }
    bool LoadValue() const override { return m_inner->GetValue(); }
    void BeginGesture() override;
    void EndGesture() override { m_gesture.reset(); }

private:
    void ConnectLastValue();

    std::unique_ptr<BoolParam> m_owned;
    BoolParam* m_inner = nullptr;
    std::shared_ptr<GrabbedParamHandle<bool>> m_gesture;
    Connection m_valueConnection;
    Connection m_destructionConnection;
    bool m_lastReported = false;
};

class PersistentEnumParam : public EnumParam {
public:
    // Range [0, n - 1] for n names, empty without names.
    PersistentEnumParam(unsigned int defaultValue, std::vector<XqCore::Private::String> names);
    // Starts on the given parameter, or on a fresh memory parameter (0, empty range) when null.
    explicit PersistentEnumParam(EnumParam* param);
    ~PersistentEnumParam() override;

    // As PersistentFloatParam::setParam.
    void setParam(EnumParam* param);

    boost::any GetBinding() const override { return m_inner->GetBinding(); }
    value_range<unsigned int> GetValueRange() const override { return m_inner->GetValueRange(); }
    unsigned int GetDefaultValue() const override { return m_inner->GetDefaultValue(); }
    XqCore::Private::String GetValueName(unsigned int value) const override
    {
        return m_inner->GetValueName(value);
    }

    // Ranges of more values than this get no names when unbinding copies the inner parameter.
    static constexpr unsigned long long MaxCopiedNames = 1u << 16;

protected:
    void StoreValue(unsigned int value) override { m_inner->SetValue(value); }
    unsigned int LoadValue() const override { return m_inner->GetValue(); }
    void BeginGesture() override;
    void EndGesture() override { m_gesture.reset(); }

private:
    void ConnectLastValue();

    EnumParam* m_inner = nullptr;
    std::shared_ptr<GrabbedParamHandle<unsigned int>> m_gesture;
    std::unique_ptr<EnumParam> m_owned;
    Connection m_valueConnection;
    Connection m_rangeConnection;
    Connection m_destructionConnection;
    unsigned int m_lastReported = 0;
};

} // namespace Controller
