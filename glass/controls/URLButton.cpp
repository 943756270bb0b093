/*
 * Builds buttons whose click opens the address held in their URL property. Init passes an empty
 * handler set through adjustHandlers, which wraps whatever click it finds, and hands the result to
 * the primitive. The factory functions build on each other: the text and image forms start from
 * MakeURLButton and then set their own properties.
 */
#include "glass/controls/URLButton.h"

#include "XqBase/Util/Shell.h"
#include "canvas/core/Cursor.h"
#include "canvas/core/Window.h"

#include <string>

namespace Glass {

namespace {

constexpr Color kLinkColour{9 / 255.0f, 178 / 255.0f, 222 / 255.0f, 1.0f};

} // namespace

URLButton::URLButton(MVTag tag, const Rect& frame)
    : Button(tag, frame), HasProperties<URLButton, URLButtonProperties::List>(this)
{
    GetBackingView()->SetCursor(UI::Cursor(UI::Cursor::Hand), false);
}

URLButton::~URLButton() = default;

// Has to run once a shared_ptr owns the button, since adjustHandlers takes weak_from_this; before
// that the weak pointer would be empty and a click would open nothing.
void URLButton::Init()
{
    Button::Init();
    std::optional<Primitive::Button::Handlers> handlers;
    adjustHandlers(handlers);
    GetPrimitive()->SetHandlers(std::move(handlers));
}

// Wraps rather than replaces: the earlier onClick is moved into the new closure before the
// assignment overwrites it, so a handler set by a caller still runs.
void URLButton::adjustHandlers(std::optional<Primitive::Button::Handlers>& handlers)
{
    if (!handlers)
        handlers.emplace();
    // The click holds the button weakly, which needs its owner: not from the constructor.
    handlers->onClick = [self = weak_from_this(), before = std::move(handlers->onClick)] {
        if (before)
            before();
        // Locked only after the earlier click has run, as that may have released the button; the
        // shared pointer then keeps it alive while the property is read.
        const std::shared_ptr<View> view = self.lock();
        if (!view)
            return;
        // Read at click time, not captured, so a URL set after Init is the one that opens. A
        // button without one does nothing.
        const std::optional<std::string> url =
            static_cast<URLButton&>(*view).GetPropertyValue<URLButtonProperties::URL>();
        if (url)
            (void)Util::OpenURLOrFile(XqCore::Private::String(*url));
    };
}

void SetButtonTextColors(ButtonBase& button, const std::optional<Color>& colour)
{
    ButtonProperties::SetFamily<ButtonProperties::TextColor>(button, colour);
}

// Clears the background for the whole property family, not just the normal state, so none returns
// in another mode.
std::shared_ptr<URLButton> MakeURLButton(std::string_view url)
{
    std::shared_ptr<URLButton> button = View::Make<URLButton>(View::Rect(0.0f, 0.0f, 100.0f, 100.0f));
    ButtonProperties::SetFamily<ButtonProperties::BackgroundColor>(*button, std::nullopt);
    (void)SetProperty<URLButtonProperties::URL>(*button, std::string(url));
    return button;
}

std::shared_ptr<URLButton> MakeTextURLButton(std::string_view text, std::string_view url)
{
    std::shared_ptr<URLButton> button = MakeURLButton(url);
    SetButtonTextColors(*button, kLinkColour);
    (void)SetProperty<ButtonProperties::Text>(*button, std::string(text));
    (void)SetProperty<ButtonProperties::Padding>(*button, 0.0f);
    return button;
}

std::shared_ptr<URLButton> MakeImageURLButton(const Image& image, std::string_view url)
{
    std::shared_ptr<URLButton> button = MakeURLButton(url);
    ButtonProperties::SetFamily<ButtonProperties::Image>(*button, std::optional<Image>(image));
    return button;
}

} // namespace Glass
