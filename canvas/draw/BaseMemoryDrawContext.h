#pragma once

#include "canvas/draw/DrawContext.h"

#include <any>

namespace UI {

// The software draw context over a 32-bit BGRA pixel surface. It owns the surface, the clip, the
// offset and the scale, and draws with the pixel primitives (fills, blends, blits, resampling);
// anti-aliased shapes go to the installed AntialiasedPainter. The surface is made by the first
// Resize; before it every drawing operation does nothing.
// UI thread only, no locks. Resize and AllocateBuffer allocate; drawing does not.
class BaseMemoryDrawContext : public DrawContext {
public:
    explicit BaseMemoryDrawContext(const XqCore::Private::String& name);
    ~BaseMemoryDrawContext() override;

    void Resize(Size size, float scale) override;
    void Present(const std::vector<Rect>& rects, Native::WindowHandle window, void* platform) override;
    void PresentRect(const Rect& rect, Native::WindowHandle window, Native::DeviceContext dc) override;
    void Clear() override;
    void ClearRect(const Rect& rect) override;
    Point GetWindowOrigin() const override { return m_windowOrigin; }
    void SetWindowOrigin(const Point& origin) override { m_windowOrigin = origin; }
    Rect GetClipRect() const override { return m_clip; }
    void SetClipRect(const Rect& rect) override;
    void SetClipState(const XqCore::Private::checked_value<Rect>& state) override { m_clipState = state; }
    Rect GetOrigin() const override { return m_origin; }
    void SetOrigin(const Rect& origin) override { m_origin = origin; }
    Point GetOffset() const override { return m_offset; }
    void SetOffset(const Point& offset) override { m_offset = offset; }
    float GetScaleFactor() const override;
    std::shared_ptr<Native::DIBSection> GetPixelBuffer() const override { return GetBuffer(); }
    void FillRect(const Rect& rect, DrawMode mode, std::uint32_t colour, std::uint8_t alpha) override;
    void FillRoundRect(const Rect& rect, unsigned radius, DrawMode mode, std::uint32_t colour,
                       std::uint8_t alpha) override;
    void FrameRect(const Rect& rect, unsigned radius, unsigned lineWidth, std::uint32_t colour,
                   std::uint8_t alpha) override;
    void DrawLine(const Point& from, const Point& to, std::uint32_t colour, bool antialias, std::uint8_t alpha,
                  float width) override;
    void DrawDottedLine(int orientation, int position, int from, int to, std::uint32_t colour,
                        std::uint8_t alpha) override;
    void DrawPoint(const Point& p, std::uint32_t colour, std::uint8_t alpha) override;
    void DrawText(TextPainter& font, const Rect& bounds, const Point& position, const XqCore::Private::String& text,
                  std::uint32_t colour, std::uint8_t alpha, int horizontalAlignment, int verticalAlignment) override;
    void DrawText(TextPainter& font, const Point& position, const XqCore::Private::String& text, std::uint32_t colour,
                  std::uint8_t alpha) override;
    void DrawImage(Image& image, const Rect& source, const Point& destination, std::uint8_t alpha) override;
    void DrawImage(Image& image, const Point& destination, std::uint8_t alpha) override;
    void DrawLayer(BaseMemoryDrawContext& source, const Rect& sourceRect, const Point& destination, bool blend,
                   std::uint8_t alpha) override;
    void DrawSurface(const std::shared_ptr<Native::DIBSection>& surface, const Rect& source, const Point& destination,
                     bool blend, std::uint8_t alpha) override;
    void DrawBitmap(DIBits& bitmap, const Rect& source, const Point& destination, std::uint8_t alpha) override;
    void CopyLayerPixels(BaseMemoryDrawContext& source, const Rect& sourceRect, const Point& destination, bool blend,
                         std::uint8_t alpha) override;
    void DrawBitmapDithered(DIBits& bitmap, const Rect& source, const Point& destination, std::uint8_t alpha) override;
    void DrawBitmapStretched(DIBits& bitmap, const Rect& source, const Rect& destination, std::uint8_t alpha,
                             int mode) override;
    void DrawBitmapStretched(DIBits& bitmap, const Rect& source, const Rect& destination, std::uint8_t alpha) override;

    // An exact copy of the whole surface (alpha included) at the surface's scale.
    virtual std::shared_ptr<DIBits> CreateBitmap();
    // A further owner of the surface; empty before the first Resize.
    virtual std::shared_ptr<Native::DIBSection> GetBuffer() const { return m_buffer; }
    std::shared_ptr<Native::DIBSection> GetTarget() const { return GetBuffer(); }
    // A new surface for the device size of `size` at `scale`, cleared.
    virtual void AllocateBuffer(Size size, float scale);
    // Called with the rectangle a text operation painted.
    virtual void DidDrawText(const XqCore::Private::String& text, const Rect& drawn);

    // The same operations under the names the host window and widget code use.
    void DrawRoundRect(const Rect& rect, unsigned radius, DrawMode mode, std::uint32_t colour, std::uint8_t alpha)
    {
        FillRoundRect(rect, radius, mode, colour, alpha);
    }
    Point GetPresentOffset() const { return GetWindowOrigin(); }
    void SetPresentOffset(const Point& offset) { SetWindowOrigin(offset); }
    void DrawContextBuffer(BaseMemoryDrawContext& source, const Rect& rect, const Point& at, bool blend,
                           std::uint8_t alpha)
    {
        DrawLayer(source, rect, at, blend, alpha);
    }
    void DrawDIBSection(const std::shared_ptr<Native::DIBSection>& section, const Rect& source, const Point& at,
                        bool blend, std::uint8_t alpha)
    {
        DrawSurface(section, source, at, blend, alpha);
    }
    void MergeContextBuffer(BaseMemoryDrawContext& source, const Rect& rect, const Point& at, bool blend,
                            std::uint8_t alpha)
    {
        CopyLayerPixels(source, rect, at, blend, alpha);
    }
    void StretchBitmap(DIBits& bitmap, const Rect& source, const Rect& destination, std::uint8_t alpha, int filter = 0)
    {
        DrawBitmapStretched(bitmap, source, destination, alpha, filter);
    }

    void ResizeBuffer(Size size, float scale);
    void ResetClipRect();
    Size GetRequestedSize() const { return m_requestedSize; }
    XqCore::Private::checked_value<Rect> GetClipState() const { return m_clipState; }

    // The anti-aliased painter's cache for this context: emptied with every new surface.
    std::any GetRendererCache() const { return m_rendererCache; }
    void SetRendererCache(std::any value);

    // Marks the surface as backing a layered window: clearing writes black at alpha 1.
    void SetClearToAlphaOne() { m_clearToAlphaOne = true; }
    bool ClearsToAlphaOne() const { return m_clearToAlphaOne; }

protected:
    void ForgetRequestedSize() { m_requestedSize = {-1, -1}; }

private:
    bool HasPixels() const;
    Rect DeviceClip() const;
    Rect DeviceRect(const Rect& logical) const { return logical.Offset(m_offset).Scale(GetScaleFactor()); }
    Point DevicePoint(const Point& logical) const { return (logical + m_offset).Scale(GetScaleFactor()); }
    std::uint32_t ClearValue() const { return m_clearToAlphaOne ? 0x01000000u : 0u; }
    void BlitEqualScale(const Native::DIBSection& source, const Rect& sourceRect, const Point& destination,
                        bool blend, std::uint8_t alpha);
    void StretchFrom(const std::uint32_t* pixels, int stride, const Size& size, const Rect& source,
                     const Point& destination, std::uint8_t alpha);

    std::shared_ptr<Native::DIBSection> m_buffer;
    Size m_requestedSize{-1, -1};
    Point m_windowOrigin;
    Rect m_origin;
    Rect m_clip;
    XqCore::Private::checked_value<Rect> m_clipState;
    Point m_offset;
    std::any m_rendererCache;
    bool m_clearToAlphaOne = false;
};

} // namespace UI
