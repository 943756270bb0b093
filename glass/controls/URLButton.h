#pragma once

#include "glass/controls/Button.h"
#include "glass/core/ViewProperties.h"
#include "glass/draw/Image.h"

#include <memory>
#include <string_view>

namespace Glass {

// A button that opens its "URL" when clicked (a release over it, or the end of a keyboard press),
// through the shell layer, which alone decides what it opens. The hand cursor shows over it. UI
// thread only.
class URLButton : public Button, public HasProperties<URLButton, URLButtonProperties::List> {
public:
    URLButton(MVTag tag, const Rect& frame);
    ~URLButton() override;

    // Installs the click that opens the address.
    void Init() override;

protected:
    // An interaction's click runs first, then the address opens.
    void adjustHandlers(std::optional<Primitive::Button::Handlers>& handlers) override;
};

// A link button with no background in any mode and the address as its "URL" (present, also when
// empty).
std::shared_ptr<URLButton> MakeURLButton(std::string_view url);
// The same, showing the text in the link colour in every mode, with no padding.
std::shared_ptr<URLButton> MakeTextURLButton(std::string_view text, std::string_view url);
// The same, showing the image in every mode.
std::shared_ptr<URLButton> MakeImageURLButton(const Image& image, std::string_view url);

// All eight text colours of a button.
void SetButtonTextColors(ButtonBase& button, const std::optional<Color>& colour);

} // namespace Glass
