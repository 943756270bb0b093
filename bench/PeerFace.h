#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

// The text peers' own set-up: a FreeType face at a size in pixels with a HarfBuzz font and buffer
// over it, released together. False when the face cannot be opened.
struct PeerFace {
    PeerFace(const char* file, float size)
    {
        FT_Init_FreeType(&library);
        if (FT_New_Face(library, file, 0, &face) != 0) {
            face = nullptr;
            return;
        }
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64), 72, 72);
        font = hb_ft_font_create_referenced(face);
        buffer = hb_buffer_create();
    }
    ~PeerFace()
    {
        if (buffer)
            hb_buffer_destroy(buffer);
        if (font)
            hb_font_destroy(font);
        if (face)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    PeerFace(const PeerFace&) = delete;
    PeerFace& operator=(const PeerFace&) = delete;
    explicit operator bool() const { return face != nullptr; }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_font_t* font = nullptr;
    hb_buffer_t* buffer = nullptr;
};
