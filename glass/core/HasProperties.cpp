/*
 * Connects a view to its property holder: it registers property groups, hooks up their change
 * handlers and converts the class list between standard strings and the holder's own. Registration
 * takes either definition objects or a class's shared table; both add the property first and
 * connect afterwards.
 */
#include "glass/core/HasProperties.h"

#include "controller/Properties/StyleSheet.h"

namespace Glass {

using XqCore::Private::String;

// The owned holder must be declared before m_holder, which takes its pointer from it.
HasPropertiesBase::HasPropertiesBase()
    : m_ownedHolder(std::make_unique<Util::PropertyHolder>()), m_holder(m_ownedHolder.get())
{
}

// m_ownedHolder stays null, so the caller's holder must outlive this object.
HasPropertiesBase::HasPropertiesBase(Util::PropertyHolder* holder) : m_holder(holder) {}

// Pure virtual, yet a body is required because derived destructors call it.
HasPropertiesBase::~HasPropertiesBase() = default;

void HasPropertiesBase::SetStyleSheet(std::shared_ptr<Util::StyleSheet> sheet)
{
    m_holder->SetStyleSheet(std::move(sheet));
}

void HasPropertiesBase::SetClasses(const std::vector<std::string>& classes)
{
    std::vector<String> names(classes.begin(), classes.end());
    m_holder->SetValue(String("Class"), Util::ClassList(std::move(names)));
}

std::vector<std::string> HasPropertiesBase::GetClasses() const
{
    const auto list = m_holder->GetValue<Util::ClassList>(String("Class"));
    std::vector<std::string> names;
    if (!list.valid)
        return names;
    for (const String& name : list.value.Names())
        names.push_back(name.StdString());
    return names;
}

void HasPropertiesBase::registerProperties(std::vector<std::unique_ptr<PropertyDefinitionBase>> definitions)
{
    for (const std::unique_ptr<PropertyDefinitionBase>& definition : definitions) {
        Util::PropertyDeserializationResult defaultValue = definition->GetDefaultValue();
        const String typeName(definition->GetTypeName());
        const String name(definition->GetName());
        const Util::PropertyHolder::PropertyHandle handle = m_holder->AddProperty(
            name, typeName, std::move(defaultValue.value), std::move(defaultValue.scratchSpace));
        // No handle means nothing to connect to, so the handler is dropped and the loop goes on.
        if (!handle)
            continue;
        if (std::optional<std::function<void()>> didSet = definition->GetDidSet())
            handle.record->changed.Connect(m_trackable, std::move(*didSet));
    }
}

void HasPropertiesBase::registerProperties(const Private::PropertyTableEntry* entries, std::size_t count, void* view)
{
    for (std::size_t i = 0; i < count; ++i) {
        const Private::PropertyTableEntry& entry = entries[i];
        Util::PropertyDeserializationResult defaultValue = entry.makeDefault();
        const Util::PropertyHolder::PropertyHandle handle = m_holder->AddProperty(
            entry.name, entry.typeName, std::move(defaultValue.value), std::move(defaultValue.scratchSpace));
        // A null didSet marks a tag with neither a handler nor a redraw.
        if (!handle || !entry.didSet)
            continue;
        // Two plain pointers: the slot needs no allocation of its own.
        handle.record->changed.Connect(m_trackable, [didSet = entry.didSet, view] { didSet(view); });
    }
}

} // namespace Glass
