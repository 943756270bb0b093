#pragma once

#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/FontFace.h"
#include "canvas/draw/MemoryDrawContext.h"

#include <memory>
#include <vector>

namespace WidgetTest {

using XqCore::Private::checked_value;
using XqCore::Private::String;
using UI::Point;
using UI::Rect;

// A font of `advance` pixels a character (line height 12) that records where each text is drawn,
// so that placement can be checked without rasterising glyphs.
class RecordingFont : public UI::Font {
public:
    struct Drawn {
        Point at; // in the draw context's logical coordinates
        std::string text;
        std::uint32_t colour;
        std::uint8_t alpha;
    };

    explicit RecordingFont(int advance = 7)
        : UI::Font(nullptr, UI::FontDescription{String("Fixed"), 11.0f}, Metrics{12, 2, 10}), m_advance(advance)
    {
    }
    int MeasureStringWidth(const String& text, float scale) override
    {
        return static_cast<int>(static_cast<float>(UI::FontFace::DecodeUtf8(text.StdString()).size()) *
                                static_cast<float>(m_advance) * scale);
    }
    UI::Rect DrawText(const Point& start, const String& text, std::uint32_t colour, std::uint8_t alpha, const Rect&,
                      const std::shared_ptr<UI::Native::DIBSection>&, int, int, const Rect&) override
    {
        drawn.push_back({start, text.StdString(), colour, alpha});
        return {};
    }

    std::vector<Drawn> drawn;

private:
    int m_advance;
};

// A canvas and a frame whose fonts 0 and 1 are recording fonts.
struct WidgetScene : CanvasTest::Scene {
    std::shared_ptr<RecordingFont> font = std::make_shared<RecordingFont>();
    std::shared_ptr<RecordingFont> font1 = std::make_shared<RecordingFont>(3);

    WidgetScene()
    {
        canvas.SetFont(0, font);
        canvas.SetFont(1, font1);
    }
};

// Draws a window into a fresh context of the given size and scale, filled with `background`.
inline std::unique_ptr<UI::OffscreenMemoryDrawContext> DrawInto(UI::Window* window, UI::Size size, float scale = 1.0f,
                                                                std::uint32_t background = 0xff000000u)
{
    auto dc = std::make_unique<UI::OffscreenMemoryDrawContext>(String("test"));
    dc->Resize(size, scale);
    dc->FillRect({0, size.width - 1, 0, size.height - 1}, UI::DrawContext::DrawMode::Fill, background, 255);
    UI::DrawWindow(*dc, window);
    return dc;
}

} // namespace WidgetTest
