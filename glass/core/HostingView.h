#pragma once

#include "canvas/core/Canvas.h"
#include "canvas/core/OverlayWindow.h"
#include "canvas/core/Window.h"
#include "glass/core/HasProperties.h"
#include "glass/core/UIControl.h"
#include "glass/core/View.h"
#include "glass/core/ViewDesignInterface.h"

#include <memory>
#include <string>
#include <type_traits>

// Glass views whose backing window is a canvas window of class T (UI::Window or a subclass): the
// Glass tree lays the window out like any view while it keeps drawing and handling input as a
// canvas window. The view owns the window; its properties are the window's. UI thread only.
namespace Vuzizi {

template <class T> class View : public Glass::View, public Glass::HasPropertiesBase {
    static_assert(std::is_base_of_v<UI::Window, T>);

public:
    // `window` is not null; the view owns it from here on.
    View(MVTag tag, T* window, const Rect& frame)
        : Glass::View(tag, window, frame), Glass::HasPropertiesBase(window)
    {
        window->ReplaceDesignInterface(std::make_unique<internal::ViewDesignInterface>(window, this));
    }

    T& GetHostedWindow() const { return static_cast<T&>(*GetBackingView()); }

    // Mirrors the window's focus changes to the focus-listening ancestors. Throws
    // std::bad_weak_ptr when no shared pointer holds the view.
    void Init() override
    {
        const std::shared_ptr<Glass::View> self = shared_from_this();
        Glass::View* view = self.get();
        GetHostedWindow().FocusChangedSignal().Connect(std::weak_ptr<void>(self), [view](bool focused) {
            if (focused)
                view->OnFocusGained();
            else
                view->OnFocusLost();
        });
    }
};

// A hosted canvas window that also takes part in Glass keyboard focus.
template <class T> class ViewCanFocus : public View<T>, public Glass::CanFocus {
public:
    using View<T>::View;
};

// The empty canvas window that a View<UI::Window> made by MakeView hosts.
class PlainWindow final : public UI::Window {
public:
    PlainWindow(UI::Frame* frame, UI::Window* parent, String name)
        : UI::Window(frame, parent, std::move(name))
    {
    }
};

// A new T in the canvas's detached frame and the view that hosts it, initialised. The named form
// gives the window that name and the view that identifier; the other leaves the window to be
// named with the view's uuid text.
template <class T, class V = View<T>>
std::shared_ptr<V> MakeView(UI::Canvas* canvas, const XqCore::Private::String& name)
{
    UI::Frame* frame = canvas->GetDetachedFrame();
    T* window;
    if constexpr (std::is_same_v<T, UI::Window>)
        window = new PlainWindow(frame, nullptr, name);
    else if constexpr (std::is_constructible_v<T, UI::Frame*, UI::Window*, XqCore::Private::String,
                                               UI::OverlayWindow::LayerRenderMode>)
        window = new T(frame, nullptr, name, UI::OverlayWindow::Layered);
    else
        window = new T(frame, nullptr, name);
    const Glass::View::Rect rect(0.0f, 0.0f, static_cast<float>(window->Width()),
                                 static_cast<float>(window->Height()));
    if (window->GetFrame())
        window->SetParent(nullptr, nullptr);
    std::shared_ptr<V> view = Glass::View::Make<V>(window, rect);
    if (!name.IsEmpty())
        view->SetIdentifier(std::string(name.c_str(), name.size()));
    return view;
}

template <class T, class V = View<T>> std::shared_ptr<V> MakeView(UI::Canvas* canvas)
{
    return MakeView<T, V>(canvas, XqCore::Private::String());
}

} // namespace Vuzizi
