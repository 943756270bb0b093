/*
 * Makes layout objects and windows from a registered class name, and finds the name again from an
 * object's class. Registration fills two maps together, name to creator and class to name, so both
 * directions agree. Window creators are wrapped into the general creator form, so CreateWindow
 * goes through Create and turns the result back into a window. RegisterStandardClasses copies the
 * shared defaults as they stand at that moment; a class added to them later is not picked up until
 * it is called again.
 */
#include "canvas/core/WindowFactory.h"

#include "canvas/core/DesignInterface.h"
#include "canvas/core/Window.h"

#include <stdexcept>

namespace UI {

WindowFactory& WindowFactory::GetMutableDefaults()
{
    // Constructed on the first call, so code registering during static initialisation in another
    // source file still finds a ready object.
    static WindowFactory defaults;
    return defaults;
}

const WindowFactory& WindowFactory::GetDefaults()
{
    return GetMutableDefaults();
}

void WindowFactory::RegisterStandardClasses()
{
    const WindowFactory& defaults = GetDefaults();
    if (&defaults == this)
        return;
    // A default is skipped when either half is taken: a factory that already holds the class under
    // another name keeps that name. RegisterImpl writes both maps, so at() finds a creator for a
    // name listed in m_names.
    for (const auto& [type, name] : defaults.m_names)
        if (m_creators.count(name) == 0 && m_names.count(type) == 0) {
            m_creators.emplace(name, defaults.m_creators.at(name));
            m_names.emplace(type, name);
        }
}

bool WindowFactory::RegisterImpl(const String& name, Creator creator, const std::type_info& type)
{
    if (!creator || m_creators.count(name) != 0 || m_names.count(std::type_index(type)) != 0)
        return false;
    m_creators.emplace(name, std::move(creator));
    m_names.emplace(std::type_index(type), name);
    return true;
}

WindowFactory::Creator WindowFactory::AdaptWindowCreator(WindowCreator creator)
{
    return [creator = std::move(creator)](Frame* frame, Vuzizi::DesignInterface* parent,
                                          const String& name) -> Vuzizi::DesignInterface* {
        if (!creator)
            throw std::logic_error("window class registered without a creator");
        // A parent that is no window reaches the creator as null; Create then attaches the
        // parentless result to the real parent.
        auto* parentWindow = dynamic_cast<WindowDesignInterface*>(parent);
        Window* window = creator(frame, parentWindow ? parentWindow->GetWindow() : nullptr, name);
        return window ? window->GetDesignInterface() : nullptr;
    };
}

std::vector<WindowFactory::String> WindowFactory::GetTypeNames() const
{
    std::vector<String> names;
    names.reserve(m_creators.size());
    for (const auto& entry : m_creators)
        names.push_back(entry.first);
    return names;
}

Vuzizi::DesignInterface* WindowFactory::Create(const String& name, Frame* frame, Vuzizi::DesignInterface* parent,
                                               const String& instanceName) const
{
    const auto found = m_creators.find(name);
    if (found == m_creators.end())
        return nullptr;
    Vuzizi::DesignInterface* object = found->second(frame, parent, instanceName);
    if (!object)
        return nullptr;
    // A constructor given the parent may have attached the object already, so only one still
    // without a parent is adopted.
    if (parent && !object->GetParent())
        parent->AdoptChild(object);
    object->SetCreatedByLayout(true);
    return object;
}

Window* WindowFactory::CreateWindow(const String& name, Frame* frame, const String& instanceName) const
{
    return CreateWindow(name, frame, nullptr, instanceName);
}

Window* WindowFactory::CreateWindow(const String& name, Frame* frame, Window* parent, const String& instanceName) const
{
    Vuzizi::DesignInterface* object =
        Create(name, frame, parent ? parent->GetDesignInterface() : nullptr, instanceName);
    if (!object)
        return nullptr;
    object->SetDynamicLayout(0);
    auto* window = dynamic_cast<WindowDesignInterface*>(object);
    return window ? window->GetWindow() : nullptr;
}

std::optional<WindowFactory::String> WindowFactory::GetTypeName(Vuzizi::DesignInterface* object) const
{
    if (!object)
        return std::nullopt;
    const auto found = m_names.find(std::type_index(object->GetObjectType()));
    if (found == m_names.end())
        return std::nullopt;
    return found->second;
}

} // namespace UI
