#pragma once

#include "platform/draw2d/Canvas.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Draw2D {

// The FreeType library shared by every face of the process (the canvas text engine's too): made
// with the first face, released with the last. Faces are opened and closed under its mutex.
struct FreeTypeLibrary {
    void* ft = nullptr; // FT_Library
    std::mutex mutex;

    FreeTypeLibrary();
    ~FreeTypeLibrary();
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
    // Null when FreeType cannot start.
    static std::shared_ptr<FreeTypeLibrary> Acquire();
    static bool IsRunning();
};

struct FaceBytes;

// One face of a font file, read with FreeType and shaped with HarfBuzz. Made from a file, which it
// maps, or from bytes that it copies, so it never refers to memory of the caller. A file's face is opened once
// per process and kept, so its glyphs stay cached; every FromFile hands out a handle of its own
// (its own reference count) to it. The FreeType library is shared by all faces. UI thread.
class Face {
public:
    // Null when the file cannot be read or the face index is not in it.
    static std::shared_ptr<Face> FromFile(const std::string& path, int index = 0);
    static std::shared_ptr<Face> FromBytes(const void* bytes, std::size_t size, int index = 0);
    ~Face();
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    const std::string& FamilyName() const { return m_family; }
    bool IsBold() const { return m_bold; }
    bool IsItalic() const { return m_italic; }
    int UnitsPerEm() const { return m_upem; }
    // The face's bounding box in em units: left, top (negative above the baseline), right, bottom.
    Rect Bounds() const;
    // Glyph index per code point (0 where the face has none).
    std::vector<std::uint32_t> GlyphsFor(std::u32string_view text) const;

    // Never the same for two faces of the process, so caches can key on it after a face is gone.
    std::uint64_t Serial() const { return m_serial; }

    void* FreeTypeFace() const { return m_ft; }   // FT_Face
    void* Shaper() const { return m_hb; }         // hb_font_t*, scaled to font units
    void* CairoFace() const;                      // cairo_font_face_t*

private:
    Face() = default;
    static std::shared_ptr<Face> Open(std::shared_ptr<const FaceBytes> bytes, int index);

    std::shared_ptr<const FaceBytes> m_bytes;
    std::shared_ptr<FreeTypeLibrary> m_library;
    void* m_ft = nullptr;
    void* m_hb = nullptr;
    mutable void* m_cairo = nullptr;
    std::string m_family;
    bool m_bold = false;
    bool m_italic = false;
    int m_upem = 1000;
    std::uint64_t m_serial = 0;
};

// Metrics of a font at its size in user units, y down (ascent negative).
struct FontMetrics {
    float ascent = 0.0f;
    float descent = 0.0f;
    float leading = 0.0f;
    float top = 0.0f;    // the face's highest extent
    float bottom = 0.0f; // and lowest
    float xMin = 0.0f;
    float xMax = 0.0f;
    float capHeight = 0.0f; // above the baseline, positive; 0 when the face does not say
};

struct ShapedRun {
    struct Glyph {
        std::uint32_t index = 0;
        float x = 0.0f; // from the pen start
        float y = 0.0f; // down from the baseline
    };
    std::vector<Glyph> glyphs;
    float advance = 0.0f;
};

// A face at a size in points (user units). Hinting is off and metrics are not rounded, so
// positions are fractional.
class Font {
public:
    Font() = default;
    Font(std::shared_ptr<Face> face, float size);

    const std::shared_ptr<Face>& GetFace() const { return m_face; }
    void SetFace(std::shared_ptr<Face> face) { m_face = std::move(face); }
    float Size() const { return m_size; }
    // A size that is not positive and finite is stored as 0 (nothing is drawn or measured).
    void SetSize(float size);

    FontMetrics Metrics() const;
    // The face's bounding box at this size.
    Rect FaceBounds() const;
    ShapedRun Shape(std::string_view utf8) const;
    float Advance(std::string_view utf8) const { return Shape(utf8).advance; }
    // The ink bounds of the shaped glyphs from the pen start (y down); empty (all 0) for no ink.
    Rect InkBounds(const ShapedRun& run) const;

private:
    std::shared_ptr<Face> m_face;
    float m_size = 12.0f;
};

} // namespace Draw2D
