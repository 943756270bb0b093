/*
 * Applies the palette and image files to buttons by writing their mode-and-state properties. For
 * images the broad write comes first and narrower ones replace parts of it, so the order decides
 * which image a pair ends up with. CreateImageButton joins the helpers into one finished button,
 * while ImageButtonStateImages changes only the images of a button that exists.
 */
#include "glass/controls/ImageButton.h"

#include "glass/controls/URLButton.h"

#include <fmt/format.h>

namespace Glass {

namespace {

using M = Primitive::Button::Mode;
using S = Primitive::Button::State;
namespace BP = ButtonProperties;

std::optional<Image> LoadImage(const std::string& path, const Image::Loader& loader)
{
    return Image::MakeOptional(Resource::Path{path}, ImageLoadMode::Lazy, loader);
}

} // namespace

namespace ButtonPalette {
Color Base()
{
    return Color::FromRGB(0x566068, 1.0f);
}
Color Raised()
{
    return Color::FromRGB(0x74828C, 1.0f);
}
Color Label()
{
    return Color::FromRGB(0xEBEBEB, 1.0f);
}
Color MutedLabel()
{
    return Color::FromRGB(0xA5ACB2, 1.0f);
}
} // namespace ButtonPalette

void SetPaletteTextColors(ButtonBase& button)
{
    SetButtonTextColors(button, ButtonPalette::Label());
}

void SetPaletteBackgrounds(ButtonBase& button, const Color& activeBackground)
{
    // The cascade from Normal/Active fills five of the eight pairs: the four Active ones and
    // HoverPressed/Inactive. The three writes after it fill the other three, so no background is
    // left to the button's defaults.
    SetButtonBackgroundFrom<M::Normal, S::Active>(button, activeBackground);
    std::optional<ColorOrGradient> base;
    base.emplace(std::in_place_type<Color>, ButtonPalette::Base());
    std::optional<ColorOrGradient> raised;
    raised.emplace(std::in_place_type<Color>, ButtonPalette::Raised());
    (void)SetProperty<BP::BackgroundColor<M::Normal, S::Inactive>>(button, base);
    (void)SetProperty<BP::BackgroundColor<M::Pressed, S::Inactive>>(button, base);
    (void)SetProperty<BP::BackgroundColor<M::Hover, S::Inactive>>(button, raised);
}

std::shared_ptr<Button> CreateImageButton(const Color& activeBackground, std::string imagePath,
                                          const Image::Loader& loader)
{
    std::shared_ptr<Button> button = View::Make<Button>(View::Rect(0.0f, 0.0f, 100.0f, 100.0f));
    SetPaletteTextColors(*button);
    if (!imagePath.empty())
        if (std::optional<Image> image = LoadImage(imagePath, loader)) {
            // The tint is part of the image value, so it is set before the image is written to the
            // properties.
            image->tint = ButtonPalette::Label();
            BP::SetFamily<BP::Image>(*button, image);
        }
    SetPaletteBackgrounds(*button, activeBackground);
    return button;
}

void ImageButtonStateImages(ButtonBase& button, std::string_view baseName, bool keepNormalForHover,
                            bool keepNormalForActive, const Image::Loader& loader)
{
    const std::string normalName = fmt::format("{}.png", baseName);
    // For the base name "play" the files are play.png, play-active.png and play-hover.png; with
    // keepNormalForActive the second is play.png again.
    const std::string activeName = keepNormalForActive ? normalName : fmt::format("{}-active.png", baseName);
    const std::string hoverName = keepNormalForHover ? normalName : fmt::format("{}-hover.png", baseName);
    const std::optional<Image> normal = LoadImage(normalName, loader);
    const std::optional<Image> active = LoadImage(activeName, loader);
    const std::optional<Image> hover = LoadImage(hoverName, loader);
    // Written first because it covers every pair; after the active and hover images it would
    // replace them. HoverPressed/Inactive keeps this image, as neither later step touches it.
    if (normal)
        BP::SetFamily<BP::Image>(button, normal);
    if (active) {
        (void)SetProperty<BP::Image<M::Normal, S::Active>>(button, active);
        (void)SetProperty<BP::Image<M::Pressed, S::Active>>(button, active);
        (void)SetProperty<BP::Image<M::Hover, S::Active>>(button, active);
        (void)SetProperty<BP::Image<M::HoverPressed, S::Active>>(button, active);
    }
    if (hover)
        (void)SetProperty<BP::Image<M::Hover, S::Inactive>>(button, hover);
}

} // namespace Glass
