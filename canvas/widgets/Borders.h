#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "canvas/draw/Geometry.h"
#include "controller/ArrayRef.h"

#include <cstdint>

namespace UI {

class DrawContext;
class Window;

// A border that a window owns and draws over its content: an outline, a rounded outline, or one
// of the shaded styles that make the area look sunken or raised, in a colour given directly or by
// a palette key. Not a window; the owner calls Draw from its own Draw and invalidates itself after
// the setters. UI thread.
class Borders {
public:
    enum BorderStyle : std::int32_t {
        None = 0,
        Outline = 1,
        ShadowFromTop = 2,
        ShadowFromTopLeft = 3,
        RoundedRect = 4,
        RoundedRectShadowBottomRight = 5,
    };

    // Registers "Border Style" with the owner's canvas unless a type of that name exists.
    Borders(Window* owner, BorderStyle style, const XqCore::Private::checked_value<unsigned int>& colour = {},
            const XqCore::Private::checked_value<Rect>& rect = {},
            const XqCore::Private::checked_value<XqCore::Private::String>& paletteKey = {});
    virtual ~Borders();

    virtual void Draw(DrawContext* dc);
    // Follows the palette entry of the key when the palette has it.
    virtual void OnPaletteChanged();

    void SetRect(const Rect& rect) { m_rect = rect; }
    void SetStyle(BorderStyle style) { m_style = style; }
    void SetColor(const XqCore::Private::checked_value<unsigned int>& colour)
    {
        m_colour = colour.value;
        m_colourSet = colour.valid;
    }
    const Rect& GetRect() const { return m_rect; }
    BorderStyle GetStyle() const { return m_style; }
    XqCore::Private::checked_value<unsigned int> GetColor() const
    {
        return m_colourSet ? XqCore::Private::checked_value<unsigned int>(m_colour)
                           : XqCore::Private::checked_value<unsigned int>();
    }
    static array_ref<const char*> GetBorderStyleNames();

private:
    Window* m_owner;
    Rect m_rect{0, -1, 0, -1};
    std::uint32_t m_colour = 0;
    bool m_colourSet = false;
    BorderStyle m_style;
    XqCore::Private::checked_value<XqCore::Private::String> m_paletteKey;
};

} // namespace UI
