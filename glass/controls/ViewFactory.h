#pragma once

#include "glass/core/View.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>

namespace UI {
class WindowFactory;
}

namespace Glass {

// Makes the Glass widget views known to a canvas's class registry, so that layout files and the
// design tools create them by class name inside a Glass parent. The object only registers: the
// window factory keeps every creator, so the object may go as soon as its constructor returns.
// UI thread only.
class ViewFactory {
public:
    using MakeView = std::function<std::shared_ptr<View>()>;

    // Registers the nine Glass widget classes in turn; a refused class does not stop the others.
    explicit ViewFactory(UI::WindowFactory* windowFactory);

    // The window factory's answer: false when the name or the class is already registered, and
    // then nothing is recorded here.
    template <class T> bool Register(std::string_view name)
    {
        // The size stands until the parent's next layout sets the real frame.
        MakeView make = [] { return std::shared_ptr<View>(View::Make<T>(View::Rect(0, 0, 100, 100))); };
        return RegisterMaker(name, std::move(make), typeid(T));
    }

    const std::unordered_map<std::string, MakeView>& GetRegistered() const { return m_registered; }

private:
    bool RegisterMaker(std::string_view name, MakeView make, const std::type_info& type);

    UI::WindowFactory* m_windowFactory;
    std::unordered_map<std::string, MakeView> m_registered;
};

} // namespace Glass
