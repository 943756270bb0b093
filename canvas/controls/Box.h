#pragma once

#include "XqBase/common/CheckedValue.h"
#include "canvas/core/Window.h"
#include "canvas/draw/DrawContext.h"

#include <cstdint>
#include <functional>

namespace UI {

// A plain rectangle behind its children: in the options form it keeps its own background, border
// and corner radius as properties; in the colour form it paints the window's own colour, filled
// or outlined, optionally following a palette colour. It can swallow clicks and wheel turns so
// that the windows below do not get them. UI thread only.
class Box : public Window {
public:
    using Checked = XqCore::Private::checked_value<std::uint32_t>;

    struct Options {
        Checked backgroundColor;
        Checked borderColor;
        unsigned borderWidth = 0;
        unsigned cornerRadius = 0;
    };
    enum DrawMode : int { Filled = 0, Outline = 1 };

    Box(Frame* frame, Window* parent, String name, Options options);
    Box(Frame* frame, Window* parent, const String& name, DrawMode mode, DynamicLayout dynamicLayout,
        const Checked& color = {}, const XqCore::Private::checked_value<Rect>& rect = {},
        const XqCore::Private::checked_value<String>& paletteKey = {});
    ~Box() override;

    void SetFilled(bool filled);
    bool IsFilled() const { return m_filled; }
    // -100 (darker) to 100 (lighter); only the options form applies it.
    void SetColorAdjustment(float amount);
    float GetColorAdjustment() const { return m_colorAdjustment.value; }

    void Draw(DrawContext& dc) override;
    String GetTypeName() override { return String("Box"); }
    void UpdateColor() override;
    void OnPaletteChanged() override;
    bool OnLeftMouseDown(Point, int) override { return BlocksClicks(); }
    bool OnLeftMouseUp(Point, int) override { return BlocksClicks(); }
    bool OnLeftMouseDoubleClick(Point p, int modifiers) override { return OnLeftMouseDown(p, modifiers); }
    bool OnRightMouseDown(Point, int) override { return BlocksClicks(); }
    bool OnRightMouseUp(Point, int) override { return BlocksClicks(); }
    bool OnRightMouseDoubleClick(Point p, int modifiers) override { return OnRightMouseDown(p, modifiers); }
    bool OnMouseMove(Point, int) override { return BlocksClicks(); }
    bool OnMouseWheelSteps(Point, int, int) override;

    // Each colour channel raised to 1.4 - 0.8 (amount + 100) / 200; alpha unchanged.
    static std::uint32_t AdjustColor(std::uint32_t argb, float amount);

private:
    using DrawHelper = std::function<void(DrawContext*, const Rect&, DrawContext::DrawMode, std::uint32_t)>;

    void buildDrawHelper();
    void AddMouseBlockingProperties();
    void ApplyPaletteColor();
    bool BlocksClicks() const;
    std::uint32_t Adjusted(std::uint32_t argb) const;

    Checked m_backgroundColor;
    Checked m_borderColor;
    unsigned m_borderWidth = 0;
    unsigned m_cornerRadius = 0;
    DrawHelper m_drawHelper;
    XqCore::Private::checked_value<float> m_colorAdjustment;
    bool m_filled = false;
    bool m_usesWindowColor = false;
    XqCore::Private::checked_value<String> m_paletteKey;
};

} // namespace UI
