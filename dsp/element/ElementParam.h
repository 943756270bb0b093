/*
 * Lets callers read, write and describe one element parameter through small typed handles that
 * hold a shared pointer to an implementation object. A typed handle forwards each access to that
 * object, or falls back to a neutral answer when it holds none. The variant wraps a float, bool or
 * enumeration handle, so code that doesn't know the type at compile time can pass tagged values
 * through it. Copies share one implementation, so a write made through one copy goes to the same
 * object the others read.
 */
#pragma once

#include "XqBase/common/String.h"
#include "controller/ValueRange.h"
#include "dsp/element/Element.h"
#include "dsp/element/ElementTypes.h"

#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

namespace DSP {

class ElementDispatcher;

// What stands behind a parameter handle. GetValue/SetValue run on the thread they name; the other
// operations read data fixed at registration (either thread). No allocation except GetName.
template <class T> class ElementParamImplBase {
public:
    virtual ~ElementParamImplBase() = default;
    virtual T GetValue(ElementThreadID thread) const = 0;
    virtual void SetValue(ElementThreadID thread, const T& value, ParamValueSource source) = 0;
    virtual value_range<T> GetRange() const = 0;
    virtual T GetDefault() const = 0;
    virtual const ParamSpec& GetSpec() const = 0;
    virtual void BeginGesture() = 0;
    virtual void EndGesture() = 0;
    virtual ElementDispatcher* GetElement() const = 0;
    virtual XqCore::Private::String GetName() const = 0;
};

class ElementParamEnumImplBase : public ElementParamImplBase<unsigned int> {
public:
    virtual XqCore::Private::String GetValueLabel(unsigned int value) const = 0;
};

// A copyable handle of one parameter; an empty handle answers neutrally. Copies may be made and
// dropped on either thread (atomic reference counts, no allocation).
template <class T> class ElementParam {
public:
    using Impl = ElementParamImplBase<T>;

    ElementParam() = default;
    explicit ElementParam(std::shared_ptr<Impl> impl) : m_impl(std::move(impl)) {}
    virtual ~ElementParam() = default;
    // Declaring the copies and the destructor keeps the compiler from adding move operations.
    // std::move on a handle therefore copies it, at the cost of a reference count step, and the
    // source stays filled.
    ElementParam(const ElementParam&) = default;
    ElementParam& operator=(const ElementParam&) = default;

    // An empty handle gives 0, 0.0f or false, which looks like a real value; ask IsValid to tell
    // them apart.
    T GetValue(ElementThreadID thread) const { return m_impl ? m_impl->GetValue(thread) : T{}; }
    // Const covers only the handle's pointer: a const handle can still change the parameter.
    void SetValue(ElementThreadID thread, const T& value, ParamValueSource source) const
    {
        if (m_impl)
            m_impl->SetValue(thread, value, source);
    }
    value_range<T> GetRange() const { return m_impl ? m_impl->GetRange() : value_range<T>{}; }
    T GetDefault() const { return m_impl ? m_impl->GetDefault() : T{}; }
    const ParamSpec& GetSpec() const { return m_impl ? m_impl->GetSpec() : EmptyParamSpec(); }
    void BeginGesture() const
    {
        if (m_impl)
            m_impl->BeginGesture();
    }
    void EndGesture() const
    {
        if (m_impl)
            m_impl->EndGesture();
    }
    ElementDispatcher* GetElement() const { return m_impl ? m_impl->GetElement() : nullptr; }
    XqCore::Private::String GetName() const { return m_impl ? m_impl->GetName() : XqCore::Private::String(); }
    bool IsValid() const { return m_impl != nullptr; }
    // Borrowed pointer: it stays valid only while some handle or other shared owner keeps the
    // implementation alive.
    Impl* GetImpl() const { return m_impl.get(); }
    const std::shared_ptr<Impl>& GetSharedImpl() const { return m_impl; }

    bool RefersTo(const ElementDispatcher* element, const XqCore::Private::String& name) const
    {
        // The element is compared first, so the name string, which may allocate, is built only
        // when the elements match.
        return GetElement() == element && GetName() == name;
    }
    // Equality means the same element and name, not the same value or implementation object. Two
    // empty handles compare equal: null element, empty name.
    friend bool operator==(const ElementParam& a, const ElementParam& b)
    {
        return a.GetElement() == b.GetElement() && a.GetName() == b.GetName();
    }

private:
    std::shared_ptr<Impl> m_impl;
};

class ElementParamEnum : public ElementParam<unsigned int> {
public:
    ElementParamEnum() = default;
    // Both pointers share ownership of one object; the second keeps the enumeration type so that
    // labels need no downcast. A null argument leaves both empty.
    explicit ElementParamEnum(const std::shared_ptr<ElementParamEnumImplBase>& impl)
        : ElementParam<unsigned int>(impl), m_enumImpl(impl)
    {
    }
    ~ElementParamEnum() override = default;
    ElementParamEnum(const ElementParamEnum&) = default;
    ElementParamEnum& operator=(const ElementParamEnum&) = default;

    XqCore::Private::String GetValueLabel(unsigned int value) const
    {
        return m_enumImpl ? m_enumImpl->GetValueLabel(value) : XqCore::Private::String();
    }

private:
    // Copying into a plain ElementParam<unsigned int> drops this pointer, and with it the access
    // to labels.
    std::shared_ptr<ElementParamEnumImplBase> m_enumImpl;
};

// One handle of any kind: 0 float, 1 bool, 2 enumeration. The default is an empty float handle.
class ElementParamVariant {
public:
    using Variant = std::variant<ElementParam<float>, ElementParam<bool>, ElementParamEnum>;

    ElementParamVariant() = default;
    ElementParamVariant(ElementParam<float> p) : m_v(std::move(p)) {}
    ElementParamVariant(ElementParam<bool> p) : m_v(std::move(p)) {}
    ElementParamVariant(ElementParamEnum p) : m_v(std::move(p)) {}

    std::size_t index() const { return m_v.index(); }
    const Variant& Get() const { return m_v; }

    // The value for the thread, tagged with the handle's type.
    ParamValue ReadValue(ElementThreadID thread) const
    {
        // The alternative is picked by position, so the result's index equals the handle's and
        // WriteValue accepts it back. A bool handle reading true gives index 1 holding true.
        switch (m_v.index()) {
        case 1:
            return ParamValue(std::in_place_index<1>, std::get<1>(m_v).GetValue(thread));
        case 2:
            return ParamValue(std::in_place_index<2>, std::get<2>(m_v).GetValue(thread));
        default:
            return ParamValue(std::in_place_index<0>, std::get<0>(m_v).GetValue(thread));
        }
    }
    ParamValue GetValue(ElementThreadID thread) const { return ReadValue(thread); }

    // Sets the value when its type is the handle's (never converted), with the thread's default
    // source; true then, also for an empty handle.
    bool WriteValue(ElementThreadID thread, const ParamValue& value) const
    {
        // This check also makes the std::get calls on the value below unable to throw. For
        // example, 1.0f (index 0) offered to a bool handle (index 1) returns false and writes
        // nothing.
        if (value.index() != m_v.index())
            return false;
        const ParamValueSource source = DefaultSource(thread);
        switch (m_v.index()) {
        case 1:
            std::get<1>(m_v).SetValue(thread, std::get<1>(value), source);
            break;
        case 2:
            std::get<2>(m_v).SetValue(thread, std::get<2>(value), source);
            break;
        default:
            std::get<0>(m_v).SetValue(thread, std::get<0>(value), source);
            break;
        }
        return true;
    }
    bool Apply(ElementThreadID thread, const ParamValue& value) const { return WriteValue(thread, value); }

    // The visitor gets the name passed in, which isn't checked against the handle's own GetName.
    void Visit(const XqCore::Private::String& name, Element::ParamVisitor& visitor)
    {
        switch (m_v.index()) {
        case 1:
            visitor.VisitBool(name, std::get<1>(m_v));
            break;
        case 2:
            visitor.VisitEnum(name, std::get<2>(m_v));
            break;
        default:
            visitor.VisitFloat(name, std::get<0>(m_v));
            break;
        }
    }

    // Null when another kind is held. The pointer refers into this object, so it ends with it or
    // when a handle of another kind is assigned.
    const ElementParam<float>* AsFloat() const { return std::get_if<0>(&m_v); }
    const ElementParam<bool>* AsBool() const { return std::get_if<1>(&m_v); }
    const ElementParamEnum* AsEnum() const { return std::get_if<2>(&m_v); }

    const ParamSpec& GetSpec() const
    {
        // The spelled-out return type matters: plain deduction would return a copy, and the
        // reference handed to the caller would dangle.
        return std::visit([](const auto& p) -> const ParamSpec& { return p.GetSpec(); }, m_v);
    }
    XqCore::Private::String GetName() const
    {
        return std::visit([](const auto& p) { return p.GetName(); }, m_v);
    }

private:
    // The order of alternatives is a contract: the switches, the As functions and the indices of
    // ParamValue all rely on it, so they must change together.
    Variant m_v;
};

} // namespace DSP
