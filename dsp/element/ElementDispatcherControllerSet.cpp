/*
 * Makes controllers for an element's parameters on first request and caches them by name. Each
 * typed request looks up the parameter and passes it to Make, which wraps it, copies its range,
 * and connects it to the parameter's change signal. The set shares ownership of the controllers
 * and hands out raw pointers.
 */
#include "dsp/element/ElementDispatcherControllerSet.h"

#include "dsp/element/ElementDispatcher.h"

namespace Controller {

// The parameter is held as a raw pointer, both here and in the storage, and must outlive the
// controller.
ElementDispatcherFloatController::ElementDispatcherFloatController(DSP::ElementDispatcherParam<float>* param)
    : FloatParam(std::make_unique<ElementDispatcherParamStorage<float>>(param)), m_param(param)
{
}

boost::any ElementDispatcherFloatController::GetIdentity() const
{
    return ElementParamIdentity(m_param->GetElement(), m_param->GetName());
}

ElementDispatcherBoolController::ElementDispatcherBoolController(DSP::ElementDispatcherParam<bool>* param)
    : BoolParam(std::make_unique<ElementDispatcherParamStorage<bool>>(param)), m_param(param)
{
}

boost::any ElementDispatcherBoolController::GetIdentity() const
{
    return ElementParamIdentity(m_param->GetElement(), m_param->GetName());
}

// The parameter's class is named explicitly because enumerations have their own,
// ElementDispatcherParamEnum.
ElementDispatcherEnumController::ElementDispatcherEnumController(DSP::ElementDispatcherParamEnum* param)
    : EnumParam(
          std::make_unique<ElementDispatcherParamStorage<unsigned int, DSP::ElementDispatcherParamEnum>>(
              param)),
      m_param(param)
{
}

boost::any ElementDispatcherEnumController::GetIdentity() const
{
    return ElementParamIdentity(m_param->GetElement(), m_param->GetName());
}

ElementDispatcherControllerSet::ElementDispatcherControllerSet(DSP::ElementDispatcher* element)
    : m_element(element)
{
}

ElementDispatcherControllerSet::~ElementDispatcherControllerSet() = default;

template <class C, class T, class P>
C* ElementDispatcherControllerSet::Make(const XqCore::Private::String& name, P* param)
{
    const auto found = m_controllers.find(name);
    if (found != m_controllers.end()) {
        // A name already cached with another controller type gives null, not a second controller.
        auto* held = std::get_if<std::shared_ptr<C>>(&found->second);
        return held ? held->get() : nullptr;
    }
    if (!param)
        return nullptr;
    auto controller = std::make_shared<C>(param);
    // Bool parameters have no range to copy.
    if constexpr (!std::is_same_v<T, bool>)
        controller->SetValueRange(param->GetRange());
    // Taken before the move below empties the shared pointer.
    C* raw = controller.get();
    m_controllers.emplace(name, Entry(std::move(controller)));
    // The signal's value is ignored; the controller is only told that something changed. Without a
    // signal it is still returned, but gets no such notice.
    if (auto signal = m_element->GetParamChangeSignal<T>(param->GetIndex()))
        signal->Connect(static_cast<const Trackable&>(*raw), [raw](T) { raw->NotifyValueChanged(); });
    return raw;
}

ElementDispatcherFloatController*
ElementDispatcherControllerSet::MakeFloatController(const XqCore::Private::String& name)
{
    return Make<ElementDispatcherFloatController, float>(name, m_element->FindFloatParam(name));
}

ElementDispatcherBoolController*
ElementDispatcherControllerSet::MakeBoolController(const XqCore::Private::String& name)
{
    return Make<ElementDispatcherBoolController, bool>(name, m_element->FindBoolParam(name));
}

ElementDispatcherEnumController*
ElementDispatcherControllerSet::MakeEnumController(const XqCore::Private::String& name)
{
    return Make<ElementDispatcherEnumController, unsigned int>(name, m_element->FindEnumParam(name));
}

} // namespace Controller
