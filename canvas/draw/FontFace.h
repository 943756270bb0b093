#pragma once

#include "XqBase/common/String.h"
#include "canvas/draw/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace UI {
namespace Native {
class DIBSection;
}

// One realised font of the text engine: a face found through fontconfig or read from a font file,
// shaped with HarfBuzz and rasterised with FreeType. Characters the face lacks are taken from the
// fallback faces that fontconfig proposes for the same family, one per missing character.
// Control characters (C0, DEL, C1) are neither drawn nor measured.
// Widths are the sum of the shaped advances in pixels at the em size; glyphs are composited onto
// 32-bit surfaces with the canvas's coverage blend.
// The FreeType library is shared by every live face: made with the first, released with the last.
// UI thread only (one thread at a time); shaping and drawing allocate.
class FontFace {
public:
    using String = XqCore::Private::String;

    // Added up like the style bits of a font description: bold 1, italic 2, underline 4.
    enum StyleBits : int { kBold = 1, kItalic = 2, kUnderline = 4 };

    // The ascent and descent of the face's cell (the OS/2 table's Windows metrics) and its em
    // height, in font units.
    struct CellMetrics {
        int ascent = 1;
        int descent = 1;
        int emHeight = 1;
    };

    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // The face of `file` whose family name, lower-cased and simplified, equals the lower-cased
    // face name (of several, the one closest to the style); null when the file cannot be read or
    // holds no such family.
    static std::unique_ptr<FontFace> LoadFontFile(const String& file, const String& faceName, float size, int style);
    // The installed face that fontconfig matches for the family and style; null when the family is
    // not installed (a substitute with another family name counts only when the system's font
    // configuration names it as the family's stand-in, as it does for metric-compatible faces).
    static std::unique_ptr<FontFace> LoadFontFamily(const String& faceName, float size, int style);
    // The same face file and style at another size (for surfaces of another scale); null when the
    // size cannot be made.
    std::unique_ptr<FontFace> Resized(float size) const;

    // The file and face index that LoadFontFamily would realise for the family and style (the
    // same rule: the family itself, the configuration's stand-in, then the table of free faces);
    // empty when the family is not installed.
    struct FamilyFile {
        std::string file;
        int index = 0;
        bool bold = false;
        bool italic = false;
    };
    static std::optional<FamilyFile> MatchFamilyFile(const String& faceName, int style);

    float GetSize() const { return m_size; }
    int GetStyle() const { return m_style; }
    const CellMetrics& GetCellMetrics() const { return m_metrics; }
    // The family and file of the face that was realised.
    const std::string& GetFamilyName() const;
    const std::string& GetFilePath() const;

    // One shaped line: glyphs of this face or its fallbacks at pen positions in pixels.
    struct Glyph {
        std::size_t face = 0;
        std::uint32_t index = 0;
        double x = 0.0; // pixels from the pen start
        double y = 0.0; // pixels above the baseline
    };
    struct Line {
        std::vector<Glyph> glyphs;
        double advance = 0.0; // pixels
    };

    // The pen advance of a line of text in pixels, fallback faces included.
    double MeasureAdvance(std::u32string_view text);
    Line Shape(std::u32string_view text);
    // Draws a shaped line with its pen starting at `origin` (x of the first glyph's origin, y of
    // the baseline), touching only pixels inside `within` (already cut to the surface). colour is
    // 0xAARRGGBB with the alpha to draw at; colour glyphs keep their own colours at that alpha.
    void DrawLine(const Line& line, const Point& origin, std::uint32_t colour, bool antialiased, const Rect& within,
                  const Native::DIBSection& target);

    // How many faces are alive and whether the shared rasteriser runs (for checks of its lifetime).
    static int GetLiveCount();
    static bool IsLibraryRunning();

    // UTF-8 to code points; an ill-formed sequence becomes one U+FFFD per byte.
    static std::u32string DecodeUtf8(std::string_view text);

    struct Typeface;

private:
    FontFace(std::unique_ptr<Typeface> primary, float size, int style);

    struct Run {
        std::size_t start = 0;
        std::size_t length = 0;
        std::size_t face = 0;
    };
    // A rendered coverage mask; the pen position it was made for is part of its key.
    struct GlyphMask {
        int left = 0; // from the glyph's pixel origin
        int top = 0;  // rows above the baseline
        int width = 0;
        int rows = 0;
        std::vector<std::uint8_t> coverage;
    };

    std::size_t FaceFor(char32_t code);
    std::vector<Run> Itemise(std::u32string_view text);
    // Shapes every run; returns the total advance in pixels.
    double ShapeInto(std::u32string_view text, std::vector<Glyph>* glyphs);
    const GlyphMask* RenderMask(std::size_t face, std::uint32_t index, int subpixel, bool antialiased);
    void DrawColourGlyph(Typeface& t, const Glyph& g, double gx, int iy, std::uint32_t colour, const Rect& box,
                         const Native::DIBSection& target);

    float m_size = 12.0f;
    int m_style = 0;
    CellMetrics m_metrics;
    std::vector<std::unique_ptr<Typeface>> m_faces; // [0] the face itself, then fallbacks
    std::unordered_map<char32_t, std::size_t> m_faceForCode;
    std::unordered_map<std::string, std::size_t> m_faceForFile;
    std::unordered_map<std::uint64_t, GlyphMask> m_masks; // cleared when it grows past its budget
    void* m_buffer = nullptr;                             // the shaping buffer, reused
};

} // namespace UI
