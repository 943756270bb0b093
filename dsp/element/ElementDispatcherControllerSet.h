/*
 * Presents dispatcher parameters to the UI as float, bool and enum controllers. A controller keeps
 * no copy of range, default, unit or labels: it asks its parameter on each call and also passes
 * gestures on to it. Values take their own route, through the ParamStorage adapter, which reads
 * and writes the parameter's UI side. The set hands out controllers by name as raw pointers while
 * holding them in shared pointers, so a caller must not delete one or use it after the set is
 * gone.
 */
#pragma once

#include "controller/BoolParam.h"
#include "controller/EnumParam.h"
#include "controller/FloatParam.h"
#include "dsp/element/ControllerSet.h"
#include "dsp/element/ElementDispatcherParam.h"

#include <boost/any.hpp>

#include <map>
#include <memory>
#include <utility>
#include <variant>

namespace DSP {
class ElementDispatcher;
}

namespace Controller {

// A controller's value lives in the dispatcher parameter's UI side. UI thread.
template <class T, class P = DSP::ElementDispatcherParam<T>>
class ElementDispatcherParamStorage : public ParamStorage<T> {
public:
    // The parameter is not owned and is dereferenced without a check, so it must be non-null and
    // outlive this object.
    explicit ElementDispatcherParamStorage(P* param) : m_param(param) {}
    void SetValue(T value) override
    {
        // The write goes to the UI side and its source also names the UI thread, so this must not
        // be called from the processing thread.
        m_param->SetValue(DSP::UIThread, value, DSP::ParamValueSource{0, DSP::UIThread});
    }
    T GetValue() const override { return m_param->GetValue(DSP::UIThread); }

private:
    // P is a template argument of its own because the enum parameter class wraps an
    // ElementDispatcherParam<unsigned int> instead of deriving from it; the storage for an enum
    // therefore has to name that class explicitly.
    P* m_param;
};

using ElementParamIdentity = std::pair<DSP::Element*, XqCore::Private::String>;

// Besides the value, this one exposes the unit and the displaySetting flag from the parameter's
// spec, which the bool and enum controllers do not.
class ElementDispatcherFloatController : public FloatParam {
public:
    explicit ElementDispatcherFloatController(DSP::ElementDispatcherParam<float>* param);
    boost::any GetIdentity() const;
    // The (element, parameter name) pair that tells the editor which element parameter this is.
    boost::any GetBinding() const override { return GetIdentity(); }
    value_range<float> GetValueRange() const override { return m_param->GetRange(); }
    // Ignored on purpose of the data flow: the default is fixed when the parameter is constructed,
    // and GetDefaultValue keeps returning that one.
    void SetDefaultValue(float) override {}
    float GetDefaultValue() const override { return m_param->GetDefault(); }
    XqCore::Private::String GetUnit() const override { return m_param->GetSpec().units; }
    XqCore::Private::String GetUnits() const { return GetUnit(); }
    bool GetFlag() const override { return m_param->GetSpec().displaySetting; }
    bool GetDisplaySetting() const { return GetFlag(); }
    DSP::ElementDispatcherParam<float>* GetDispatcherParam() const { return m_param; }

protected:
    // The parameter adds its own element and name to the gesture, so the controller needs neither.
    // Each begin needs a matching end.
    void BeginGesture() override { m_param->BeginGesture(); }
    void EndGesture() override { m_param->EndGesture(); }

private:
    // Not owned; it is used unchecked by the accessors above and must stay valid as long as the
    // controller.
    DSP::ElementDispatcherParam<float>* m_param;
};

class ElementDispatcherBoolController : public BoolParam {
public:
    explicit ElementDispatcherBoolController(DSP::ElementDispatcherParam<bool>* param);
    boost::any GetIdentity() const;
    // The (element, parameter name) pair that tells the editor which element parameter this is.
    boost::any GetBinding() const override { return GetIdentity(); }
    value_range<bool> GetValueRange() const override { return m_param->GetRange(); }
    void SetDefaultValue(bool) override {}
    bool GetDefaultValue() const override { return m_param->GetDefault(); }

protected:
    void BeginGesture() override { m_param->BeginGesture(); }
    void EndGesture() override { m_param->EndGesture(); }

private:
    DSP::ElementDispatcherParam<bool>* m_param;
};

// Works on ElementDispatcherParamEnum rather than the plain unsigned int parameter, because only
// the former holds the value labels.
class ElementDispatcherEnumController : public EnumParam {
public:
    explicit ElementDispatcherEnumController(DSP::ElementDispatcherParamEnum* param);
    boost::any GetIdentity() const;
    // The (element, parameter name) pair that tells the editor which element parameter this is.
    boost::any GetBinding() const override { return GetIdentity(); }
    value_range<unsigned int> GetValueRange() const override { return m_param->GetRange(); }
    void SetDefaultValue(unsigned int) override {}
    unsigned int GetDefaultValue() const override { return m_param->GetDefault(); }
    XqCore::Private::String GetValueName(unsigned int value) const override
    {
        // A value outside the range, or one without a label, gives an empty string, so callers
        // need no range check first.
        return m_param->GetValueLabel(value);
    }
    XqCore::Private::String GetValueText(unsigned int value) const { return GetValueName(value); }

protected:
    void BeginGesture() override { m_param->BeginGesture(); }
    void EndGesture() override { m_param->EndGesture(); }

private:
    DSP::ElementDispatcherParamEnum* m_param;
};

// The default controller set of a dispatcher: one controller per requested name, made on first
// request and owned here. UI thread.
class ElementDispatcherControllerSet : public ControllerSet {
public:
    explicit ElementDispatcherControllerSet(DSP::ElementDispatcher* element);
    ~ElementDispatcherControllerSet() override;

    FloatParam* GetFloatParam(const XqCore::Private::String& name) override
    {
        return MakeFloatController(name);
    }
    BoolParam* GetBoolParam(const XqCore::Private::String& name) override { return MakeBoolController(name); }
    EnumParam* GetEnumParam(const XqCore::Private::String& name) override { return MakeEnumController(name); }

    // These return the concrete controller types, while the overrides above return the same
    // objects as their base types. Use them where members such as GetDispatcherParam are needed.
    ElementDispatcherFloatController* MakeFloatController(const XqCore::Private::String& name);
    ElementDispatcherBoolController* MakeBoolController(const XqCore::Private::String& name);
    ElementDispatcherEnumController* MakeEnumController(const XqCore::Private::String& name);

private:
    using Entry = std::variant<std::shared_ptr<ElementDispatcherFloatController>,
                               std::shared_ptr<ElementDispatcherBoolController>,
                               std::shared_ptr<ElementDispatcherEnumController>>;
    template <class C, class T, class P> C* Make(const XqCore::Private::String& name, P* param);

    DSP::ElementDispatcher* m_element;
    // Keyed by name alone, with the variant recording the kind: one name can hold a float, a bool
    // or an enum controller, but not two of them at once.
    std::map<XqCore::Private::String, Entry> m_controllers;
};

} // namespace Controller
