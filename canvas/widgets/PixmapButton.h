#pragma once

#include "XqBase/common/String.h"
#include "canvas/widgets/Button.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace UI {

class DIBits;
class Image;

// A push button drawn only from images: the normal one, the pressed one and an optional disabled
// one at its origin, unstretched, with an optional overlay centred on top (one pixel lower while
// pressed). Setting an image sizes the button to it unless that is switched off. An image that
// does not load counts as no image. Subclasses choose other images through the Get... hooks.
// UI thread only.
class PixmapButton : public Button {
public:
    using String = XqCore::Private::String;

    PixmapButton(Frame* frame, Window* parent, String name);
    ~PixmapButton() override;

    void Draw(DrawContext& dc) override;
    void OnScaleFactorChanged() override { Invalidate(); }
    std::uint8_t GetDisabledAlpha() override { return m_hasCustomDisabledAlpha ? m_customDisabledAlpha : 135; }

    void SetImages(std::shared_ptr<Image> normal, std::shared_ptr<Image> pressed);
    void SetImages(const std::shared_ptr<DIBits>& normal, const std::shared_ptr<DIBits>& pressed);
    // "<prefix>Normal.png" and "<prefix>Pressed.png"; a folder prefix ends with its separator.
    void SetImagePathPrefix(const String& prefix);
    virtual void SetOverlayImages(const std::shared_ptr<DIBits>& normal, const std::shared_ptr<DIBits>& pressed,
                                  Point normalOffset, Point pressedOffset);
    virtual void SetOverlayImages(std::shared_ptr<Image> normal, std::shared_ptr<Image> pressed, Point normalOffset,
                                  Point pressedOffset);

    virtual std::shared_ptr<Image> GetCurrentImage();
    // The overlay and its top-left corner in the button.
    virtual std::optional<std::pair<std::shared_ptr<Image>, Point>> GetCurrentOverlay();
    virtual std::uint8_t GetImageAlpha() { return GetEffectiveAlpha(); }
    virtual std::uint8_t GetOverlayAlpha() { return GetEffectiveAlpha(); }

    void SetCustomDisabledAlpha(std::optional<std::uint8_t> alpha);
    bool GetResizeToImage() const { return m_resizeToImage; }
    void SetResizeToImage(bool resize) { m_resizeToImage = resize; }
    bool GetShiftOverlayWhenPressed() const { return m_shiftOverlayWhenPressed; }
    void SetShiftOverlayWhenPressed(bool shift) { m_shiftOverlayWhenPressed = shift; }

    // The image of an archive path; null for an empty path or one that does not load.
    static std::shared_ptr<Image> LoadImage(const String& path);
    // Null stays null, an empty bitmap too.
    static std::shared_ptr<Image> WrapBitmap(const std::shared_ptr<DIBits>& bitmap);
    // Left, top of an image centred in a w x h area, then moved.
    static Point CentredIn(int width, int height, const Image& image, Point offset);

protected:
    std::shared_ptr<Image> m_normalImage;
    std::shared_ptr<Image> m_pressedImage;
    std::shared_ptr<Image> m_disabledImage;
    std::shared_ptr<Image> m_normalOverlay;
    std::shared_ptr<Image> m_pressedOverlay;
    Point m_normalOverlayOffset{0, 0};
    Point m_pressedOverlayOffset{0, 0};
    std::uint8_t m_customDisabledAlpha = 0;
    bool m_hasCustomDisabledAlpha = false;
    bool m_resizeToImage = true;
    bool m_shiftOverlayWhenPressed = true;

private:
    void OnImageProperty(const char* property, std::shared_ptr<Image> PixmapButton::*slot);
};

} // namespace UI
