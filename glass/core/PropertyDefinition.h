#pragma once

#include "controller/Properties/PropertyDeserializationResult.h"

#include <boost/any.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// How a named, typed property of a Glass view is declared: a definition gives the name, the type
// name under which serializers know the type, a fresh default and the function to run after every
// store (the did-set function). A view makes one definition per property while it is being built,
// registers it on its holder and destroys it; only the holder's value and the signal connection
// outlive it. UI thread.
namespace Glass {

class PropertyDefinitionBase {
public:
    PropertyDefinitionBase() = default;
    explicit PropertyDefinitionBase(std::function<void()> didSet) : m_didSet(std::move(didSet)) {}
    PropertyDefinitionBase(PropertyDefinitionBase&&) noexcept = default;
    PropertyDefinitionBase& operator=(PropertyDefinitionBase&&) noexcept = default;
    PropertyDefinitionBase(const PropertyDefinitionBase&) = delete;
    PropertyDefinitionBase& operator=(const PropertyDefinitionBase&) = delete;
    virtual ~PropertyDefinitionBase() = default;

    virtual std::string GetName() const = 0;
    virtual std::string GetTypeName() const = 0;
    // An empty scratch value and a new default of exactly the type's value type.
    virtual Util::PropertyDeserializationResult GetDefaultValue() const = 0;
    // A copy of the did-set function; none when it is empty.
    virtual std::optional<std::function<void()>> GetDidSet() const
    {
        if (!m_didSet)
            return std::nullopt;
        return m_didSet;
    }

private:
    std::function<void()> m_didSet;
};

// Marks a tag whose did-set function only redraws the view.
struct DisplayProperty {};
// Marks a tag whose change asks for a new layout; the view's own `didSet` for it does that.
struct LayoutProperty {};
// Marks a tag that the design tools treat as part of the view's interface; no effect on did-sets.
struct UIProperty {};

// A tag's display name: its `kName`, or what its static `DisplayName()` builds (tags made from a
// template, whose names are formed from their arguments).
template <class Tag> std::string PropertyNameOf()
{
    if constexpr (requires { Tag::DisplayName(); })
        return Tag::DisplayName();
    else
        return std::string(Tag::kName);
}

// Tag supplies its name (above) and `DefaultValue()`; PT the value type and `TypeName()`.
template <class Tag, class PT> class PropertyDefinition : public PropertyDefinitionBase {
public:
    using ValueType = typename PT::ValueType;
    using PropertyDefinitionBase::PropertyDefinitionBase;

    std::string GetName() const override { return PropertyNameOf<Tag>(); }
    std::string GetTypeName() const override { return PT::TypeName(); }
    Util::PropertyDeserializationResult GetDefaultValue() const override
    {
        return {boost::any(), boost::any(ValueType(Tag::DefaultValue()))};
    }
};

// The ordered tags of one property group.
template <class... Tags> struct PropertyList {
};

} // namespace Glass

// Declares a tag: a definition of its own with its name and default.
#define XQ_GLASS_PROPERTY(Tag, PT, PropertyName, ...)                                                        \
    struct Tag : ::Glass::PropertyDefinition<Tag, PT> {                                                      \
        using ::Glass::PropertyDefinition<Tag, PT>::PropertyDefinition;                                      \
        static constexpr std::string_view kName = PropertyName;                                              \
        static ValueType DefaultValue() { return ValueType(__VA_ARGS__); }                                   \
    }
// The same for a property whose change only asks the view to redraw.
#define XQ_GLASS_DISPLAY_PROPERTY(Tag, PT, PropertyName, ...)                                                \
    struct Tag : ::Glass::PropertyDefinition<Tag, PT>, ::Glass::DisplayProperty {                            \
        using ::Glass::PropertyDefinition<Tag, PT>::PropertyDefinition;                                      \
        static constexpr std::string_view kName = PropertyName;                                              \
        static ValueType DefaultValue() { return ValueType(__VA_ARGS__); }                                   \
    }
// The same for a property whose change asks the view's parent and the view for layout, then for a
// redraw.
#define XQ_GLASS_UI_PROPERTY(Tag, PT, PropertyName, ...)                                                     \
    struct Tag : ::Glass::PropertyDefinition<Tag, PT>,                                                       \
                 ::Glass::DisplayProperty,                                                                   \
                 ::Glass::LayoutProperty,                                                                    \
                 ::Glass::UIProperty {                                                                       \
        using ::Glass::PropertyDefinition<Tag, PT>::PropertyDefinition;                                      \
        static constexpr std::string_view kName = PropertyName;                                              \
        static ValueType DefaultValue() { return ValueType(__VA_ARGS__); }                                   \
    }
