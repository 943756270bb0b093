#pragma once

#include "XqBase/common/String.h"

#include <functional>
#include <map>
#include <vector>

namespace UI {

class Frame;
class Window;

// The window classes that layout files and the design tools can make, by their layout type name.
// UI thread.
class WindowFactory {
public:
    using String = XqCore::Private::String;
    using Maker = std::function<Window*(Frame* frame, Window* parent, const String& name)>;

    // False, and the first maker kept, when the type name is taken or the maker is empty.
    bool Register(const String& typeName, Maker maker);
    bool IsRegistered(const String& typeName) const { return m_makers.count(typeName) != 0; }
    // Null for an unknown type name.
    Window* Create(const String& typeName, Frame* frame, Window* parent, const String& name) const;
    std::vector<String> GetTypeNames() const;

private:
    std::map<String, Maker> m_makers;
};

} // namespace UI
