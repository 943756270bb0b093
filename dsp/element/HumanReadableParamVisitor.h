/*
 * Gathers changed parameters into three maps owned by the caller, split by value type. Each visit
 * reads the UI-side value, skips it when the spec's kind is not 0 or the value equals the default,
 * and otherwise stores it under the parameter's name. The maps are held by reference and not
 * cleared here, so they must outlive the visitor, and entries from before stay in them.
 */
#pragma once

#include "dsp/element/ElementParam.h"

#include <map>

namespace DSP {

// Collects the parameters whose UI-side value differs from their default (kind 0 only).
class HumanReadableParamVisitor : public Element::ParamVisitor {
public:
    HumanReadableParamVisitor(std::map<XqCore::Private::String, float>& floats,
                              std::map<XqCore::Private::String, bool>& bools,
                              std::map<XqCore::Private::String, XqCore::Private::String>& enums)
        : m_floats(floats), m_bools(bools), m_enums(enums)
    {
    }

    void VisitFloat(const XqCore::Private::String& name, ElementParam<float>& p) override
    {
        const float v = p.GetValue(UIThread);
        // NaN compares unequal to everything, so a NaN value is recorded as a change.
        if (p.GetSpec().kind == 0 && !(v == p.GetDefault()))
            m_floats[name] = v;
    }
    void VisitBool(const XqCore::Private::String& name, ElementParam<bool>& p) override
    {
        const bool v = p.GetValue(UIThread);
        if (p.GetSpec().kind == 0 && v != p.GetDefault())
            m_bools[name] = v;
    }
    void VisitEnum(const XqCore::Private::String& name, ElementParamEnum& p) override
    {
        const unsigned int v = p.GetValue(UIThread);
        // Stores the label text instead of the number, so values that share a label look the same
        // in the map.
        if (p.GetSpec().kind == 0 && v != p.GetDefault())
            m_enums[name] = p.GetValueLabel(v);
    }

private:
    std::map<XqCore::Private::String, float>& m_floats;
    std::map<XqCore::Private::String, bool>& m_bools;
    std::map<XqCore::Private::String, XqCore::Private::String>& m_enums;
};

} // namespace DSP
