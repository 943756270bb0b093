#pragma once

#include "canvas/core/Window.h"

#include <cstdint>
#include <memory>

namespace UI {

class DIBits;
class Image;

// Shows one image centred in its rectangle, optionally tinted, and reports clicks. Never takes
// keyboard focus: it is disabled from the start. UI thread only.
class Bitmap : public Window {
public:
    // The form layout files use: no image, at (0, 0).
    Bitmap(Frame* frame, Window* parent, String name);
    Bitmap(Frame* frame, Window* parent, String name, const String& imagePath, Point position,
           DynamicLayout layout);
    Bitmap(Frame* frame, Window* parent, String name, std::shared_ptr<DIBits> bitmap, Point position,
           DynamicLayout layout);
    ~Bitmap() override;

    void Draw(DrawContext& dc) override;
    bool OnLeftMouseDown(Point, int) override;
    bool OnLeftMouseDoubleClick(Point, int) override;
    bool OnRightMouseDown(Point, int) override;

    // Both take the image's size while size-to-image is on.
    void SetImage(const String& path);
    void SetImage(std::shared_ptr<DIBits> bitmap);
    const std::shared_ptr<Image>& GetImage() const { return m_image; }
    // Off also clears the fixed width and height, so the window may be resized again.
    void SetSizeToImage(bool sizeToImage);
    // Tints the current image; the "Color Overlay" property is left as it is.
    void SetColorOverlay(std::uint32_t colour);

    Signal<>& LeftButtonSignal() { return m_leftButton; }
    Signal<>& DoubleClickSignal() { return m_doubleClick; }
    Signal<>& RightButtonSignal() { return m_rightButton; }

private:
    void init(Point position, DynamicLayout layout);
    void ImageTaken();
    void SizeToImage();
    void ReloadImage();
    void UpdateOverlay();
    void InvalidateIfShown();

    Signal<> m_leftButton;
    Signal<> m_doubleClick;
    Signal<> m_rightButton;
    std::shared_ptr<Image> m_image;
    bool m_clicksHandled = true;
    bool m_sizeToImage = true;
};

} // namespace UI
