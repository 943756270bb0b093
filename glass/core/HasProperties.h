#pragma once

#include "XqBase/common/String.h"
#include "controller/Properties/PropertyHolder.h"
#include "controller/Trackable.h"
#include "glass/core/PropertyDefinition.h"

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Util {
class StyleSheet;
}

namespace Glass::Private {
struct PropertyTableEntry;
}

// Where a Glass view meets the property system. Every view with named properties derives, in this
// order, from Glass::View, HasPropertiesBase (its holder and the lifetime token of its did-set
// connections), then one HasProperties mixin per property group, constructed with the view's own
// pointer:
//
//     class Dial : public View, public HasPropertiesBase, public HasProperties<Dial, DialProperties::List> {
//     public:
//         Dial(MVTag tag, const Rect& frame) : View(tag, frame), HasProperties(this) {}
//         void didSet(DialProperties::Angle);   // one public overload per tag that has a handler
//     };
//
// Layout files, style sheets, bindings and code all write the holder; the holder's change signal
// then runs the tag's did-set handler. UI thread only.
namespace Glass {

// A tag's name as the holder's key, made once.
template <class Tag> const XqCore::Private::String& PropertyKeyOf()
{
    // Never destroyed: instances that a host ends from an exit handler still reach it.
    static const auto* const key = new XqCore::Private::String(PropertyNameOf<Tag>());
    return *key;
}

class HasPropertiesBase {
public:
    virtual ~HasPropertiesBase() = 0;
    HasPropertiesBase(const HasPropertiesBase&) = delete;
    HasPropertiesBase& operator=(const HasPropertiesBase&) = delete;

    // The holder in use, never null: the owned one or the borrowed one.
    Util::PropertyHolder* GetPropertyHolder() const { return m_holder; }
    // Did-set handlers are connected with it, so none runs once the view's properties go.
    const Trackable& GetTrackable() const { return m_trackable; }

    // The holder keeps the sheet and applies it to every property; an empty one detaches.
    void SetStyleSheet(std::shared_ptr<Util::StyleSheet> sheet);
    // "Class" as the list of names; the listed classes' style values are applied.
    void SetClasses(const std::vector<std::string>& classes);
    // The names of "Class" (a text split at blanks); none when it is missing or of another type.
    std::vector<std::string> GetClasses() const;

    // The current value of a tag's property; empty when the holder lacks it or holds another type,
    // which no view that registered the tag reaches.
    template <class Tag> std::optional<typename Tag::ValueType> FindPropertyValue() const
    {
        using T = typename Tag::ValueType;
        const XqCore::Private::checked_value<T> value =
            m_holder->GetValue<T>(PropertyKeyOf<Tag>());
        if (!value.valid)
            return std::nullopt;
        return value.value;
    }
    // The same, with the tag's default in the case that cannot happen after registration.
    template <class Tag> typename Tag::ValueType GetPropertyValue() const
    {
        std::optional<typename Tag::ValueType> value = FindPropertyValue<Tag>();
        return value ? std::move(*value) : Tag::DefaultValue();
    }

    // Adds each definition's property (a style-sheet value for the view's classes replaces the
    // default) and connects its did-set function with the trackable; runs none of them. A name
    // already present keeps its property and connects nothing. Called by the mixins.
    void registerProperties(std::vector<std::unique_ptr<PropertyDefinitionBase>> definitions);
    // The same from a class's shared table; each did-set function receives `view`.
    void registerProperties(const Private::PropertyTableEntry* entries, std::size_t count, void* view);

protected:
    // A new holder of its own ("Class" only).
    HasPropertiesBase();
    // A holder that stays the caller's (a hosted canvas window's), never deleted here.
    explicit HasPropertiesBase(Util::PropertyHolder* holder);

private:
    // Destroyed in reverse: the trackable first, so no handler runs while the holder goes.
    std::unique_ptr<Util::PropertyHolder> m_ownedHolder;
    Util::PropertyHolder* m_holder;
    Trackable m_trackable;
};

namespace Private {

// The did-set function of one tag for views of class V, over the view's address: a tag that V has
// a `didSet` overload for calls it with a fresh tag; a display property then (or only) redraws the
// view; any other tag has none (kFunction is null).
template <class V, class Tag> struct DidSetOf {
    static constexpr bool kHandled = requires(V & v) { v.didSet(Tag{}); };
    static constexpr bool kDisplay = std::is_base_of_v<DisplayProperty, Tag>;
    static void Run(void* address)
    {
        V* view = static_cast<V*>(address);
        if constexpr (kHandled)
            view->didSet(Tag{});
        if constexpr (kDisplay)
            view->SetNeedsDisplay();
    }
    static constexpr void (*kFunction)(void*) = (kHandled || kDisplay) ? &Run : nullptr;
};

// The same as a function object that keeps only the plain pointer; empty for a tag without one.
template <class V, class Tag, class F = std::function<void()>> struct DidSetFactory {
    static F Create(V* view)
    {
        if constexpr (DidSetOf<V, Tag>::kFunction != nullptr)
            return F([view] { DidSetOf<V, Tag>::Run(view); });
        else
            return F();
    }
};

// One property of a group as every view of one class registers it, made once per class and
// shared by all its views: the holder's name and type name, the maker of a fresh default (called
// for each view, as defaults may own state of their own) and the did-set function, if any.
struct PropertyTableEntry {
    XqCore::Private::String name;
    XqCore::Private::String typeName;
    Util::PropertyDeserializationResult (*makeDefault)() = nullptr;
    void (*didSet)(void* view) = nullptr;
};

} // namespace Private

template <class V, class List> class HasProperties;

// One property group on view class V. V derives from HasPropertiesBase before this mixin, so the
// holder exists when the mixin registers its group.
template <class V, class... Tags> class HasProperties<V, PropertyList<Tags...>> {
public:
    using Definitions = std::vector<std::unique_ptr<PropertyDefinitionBase>>;
    using Table = std::array<Private::PropertyTableEntry, sizeof...(Tags)>;

    // One definition per tag, last tag first (registration runs in that order), each holding the
    // did-set function made for `view`.
    static Definitions MakeDefinitions(V* view)
    {
        using Make = std::unique_ptr<PropertyDefinitionBase> (*)(V*);
        static constexpr Make kMakers[] = {&makeDefinition<Tags>...};
        Definitions definitions;
        definitions.reserve(sizeof...(Tags));
        for (std::size_t i = sizeof...(Tags); i-- > 0;)
            definitions.push_back(kMakers[i](view));
        return definitions;
    }

    // What MakeDefinitions says, once for the class: the entries in registration order. Never
    // destroyed: views that a host ends from an exit handler still reach it.
    static const Table& GetTable()
    {
        static const auto* const table = new Table([] {
            Table made;
            std::size_t next = sizeof...(Tags);
            ((made[--next] = makeEntry<Tags>()), ...);
            return made;
        }());
        return *table;
    }

protected:
    // `view` is the object under construction; only its HasPropertiesBase part is used now.
    explicit HasProperties(V* view)
    {
        HasPropertiesBase* base = view;
        const Table& table = GetTable();
        base->registerProperties(table.data(), table.size(), static_cast<void*>(view));
    }

private:
    template <class Tag> static std::unique_ptr<PropertyDefinitionBase> makeDefinition(V* view)
    {
        return std::make_unique<Tag>(Private::DidSetFactory<V, Tag>::Create(view));
    }
    template <class Tag> static Private::PropertyTableEntry makeEntry()
    {
        const Tag definition;
        return {XqCore::Private::String(definition.GetName()), XqCore::Private::String(definition.GetTypeName()),
                [] { return Tag().GetDefaultValue(); }, Private::DidSetOf<V, Tag>::kFunction};
    }
};

// Writes a tag's property; the holder's change signal then runs its did-set function. False when
// the holder lacks the property or holds another type.
template <class Tag> bool SetProperty(Util::PropertyHolder& holder, typename Tag::ValueType value)
{
    return holder.SetValue<typename Tag::ValueType>(PropertyKeyOf<Tag>(), std::move(value));
}
template <class Tag> bool SetProperty(HasPropertiesBase& view, typename Tag::ValueType value)
{
    return SetProperty<Tag>(*view.GetPropertyHolder(), std::move(value));
}

} // namespace Glass
