#pragma once

#include "XqBase/common/String.h"

#include <functional>
#include <map>
#include <optional>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace Vuzizi {
class DesignInterface;
}

namespace UI {

class Frame;
class Window;

// The classes that layout files and the design tools make by name, and the name of each class for
// the layout writer. A name has one creator and a class one name; names compare byte by byte.
// Each canvas owns one; UI thread only.
class WindowFactory {
public:
    using String = XqCore::Private::String;
    using Creator =
        std::function<Vuzizi::DesignInterface*(Frame* frame, Vuzizi::DesignInterface* parent, const String& name)>;
    using WindowCreator = std::function<Window*(Frame* frame, Window* parent, const String& name)>;

    // The standard classes every new canvas's factory starts with; the widget libraries add theirs
    // before any canvas exists, and tests may add more.
    static const WindowFactory& GetDefaults();
    static WindowFactory& GetMutableDefaults();

    // False, and the first registration kept, when the name or the class is taken.
    bool RegisterImpl(const String& name, Creator creator, const std::type_info& type);
    template <class T> bool Register(const String& name, WindowCreator creator)
    {
        return RegisterImpl(name, AdaptWindowCreator(std::move(creator)), typeid(T));
    }
    // Built from (frame, parent, name) with the class's other arguments at their defaults; a name
    // already registered counts as done and changes nothing.
    template <class T> bool Register(const String& name)
    {
        if (IsRegistered(name))
            return true;
        return Register<T>(name, [](Frame* frame, Window* parent, const String& instance) -> Window* {
            return new T(frame, parent, instance);
        });
    }

    // Adds every class of the defaults whose name and class this factory does not hold yet.
    void RegisterStandardClasses();

    bool IsRegistered(const String& name) const { return m_creators.count(name) != 0; }
    std::vector<String> GetTypeNames() const;

    // A new object of the named class, adopted by `parent` when it did not attach itself there and
    // marked as made at run time; null for an unknown name or a failing creator.
    Vuzizi::DesignInterface* Create(const String& name, Frame* frame, Vuzizi::DesignInterface* parent,
                                    const String& instanceName) const;
    // The same for canvas windows, which start in the first saving mode; null when what was made
    // is no canvas window.
    Window* CreateWindow(const String& name, Frame* frame, const String& instanceName) const;
    Window* CreateWindow(const String& name, Frame* frame, Window* parent, const String& instanceName) const;

    // The name of the object's exact class; none for a subclass of a registered class.
    std::optional<String> GetTypeName(Vuzizi::DesignInterface* object) const;

private:
    static Creator AdaptWindowCreator(WindowCreator creator);

    std::map<String, Creator> m_creators;
    std::map<std::type_index, String> m_names;
};

} // namespace UI
