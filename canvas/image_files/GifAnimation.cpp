/*
 * Turns a stack of palette-indexed frames into a GifFile in memory and hands it to GifWriteFile.
 * The screen and its global colour table come first, then the loop extension, then a control block
 * and an image block for each frame. A canvas copy of what the viewer shows is carried from frame
 * to frame, so that a later frame can be cut down to the rectangle that changed.
 */
#include "canvas/image_files/GifAnimation.h"

#include "canvas/image_files/GifFile.h"

#include <algorithm>
#include <vector>

namespace UI::Gif {

// Lengths between the steps round up: 5 colours give 4 bits, so the table has 16 entries and
// WriteAnimation reads 48 palette bytes.
int AnimationTableBits(int paletteLength)
{
    if (paletteLength <= 2)
        return 1;
    if (paletteLength <= 4)
        return 2;
    if (paletteLength <= 16)
        return 4;
    return 8;
}

int WriteAnimation(const std::string& path, const std::uint8_t* indices, int width, int height, int frameCount,
                   const std::uint8_t* palette, int paletteLength, int firstDelay, int delay, int lastDelay)
{
    const int bits = AnimationTableBits(paletteLength);
    const std::unique_ptr<GifFile> file = GifNewFile();
    GifScreen& screen = file->screen;
    screen.width = width;
    screen.height = height;
    screen.globalTable = 1;
    screen.colorResolution = bits;
    screen.globalBits = bits;
    screen.table.count = 1 << bits;
    screen.table.rgb.assign(palette, palette + screen.table.count * 3);

    GifBlock loop;
    loop.type = kGifExtensionBlock;
    loop.appExtension = std::make_unique<GifAppExtension>();
    loop.appExtension->label = 0xFF;
    loop.appExtension->identifier = "NETSCAPE2.0";
    loop.appExtension->subBlocks.push_back({{1, 0, 0}}); // loop for ever
    file->blocks.push_back(std::move(loop));

    const std::size_t w = static_cast<std::size_t>(width);
    // Holds the picture as shown after the frames stored so far. Its size is also the distance
    // between frames in indices.
    std::vector<std::uint8_t> canvas(w * static_cast<std::size_t>(height), 0);
    for (int k = 0; k < frameCount; ++k) {
        const std::uint8_t* frame = indices + static_cast<std::size_t>(k) * canvas.size();
        int left = 0, top = 0, right = width - 1, bottom = height - 1;
        if (k > 0) {
            // The bounds start inside out, so the first differing pixel sets all four. Differences
            // at (3,1) and (5,4) give columns 3 to 5 and rows 1 to 4, an image of 3 × 4. If
            // nothing differs, r stays -1 and the whole frame is stored.
            int l = width, t = height, r = -1, b = -1;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (frame[y * w + x] != canvas[y * w + x]) {
                        l = std::min(l, x);
                        r = std::max(r, x);
                        t = std::min(t, y);
                        b = std::max(b, y);
                    }
            if (r >= 0) {
                left = l;
                top = t;
                right = r;
                bottom = b;
            }
        }

        GifBlock control;
        control.type = kGifExtensionBlock;
        control.extension = std::make_unique<GifExtension>();
        control.extension->label = 0xF9;
        int d = delay < 1 ? 1 : delay;
        // The first frame is tested before the last, so a single frame gets firstDelay.
        if (k == 0)
            d = firstDelay;
        else if (k == frameCount - 1)
            d = lastDelay;
        // The delay is stored low byte first: 300 becomes 44, 1. The flag byte of 0 means no
        // transparent index.
        control.extension->subBlocks.push_back(
            {{0, static_cast<std::uint8_t>(d & 0xFF), static_cast<std::uint8_t>((d >> 8) & 0xFF), 0}});
        file->blocks.push_back(std::move(control));

        GifBlock block;
        block.type = kGifImageBlock;
        block.image = std::make_unique<GifImage>();
        GifImage& image = *block.image;
        image.left = left;
        image.top = top;
        image.width = right - left + 1;
        image.height = bottom - top + 1;
        // There is no local table, so this only sets the code size used for compressing the
        // pixels.
        image.bits = bits;
        for (int y = top; y <= bottom; ++y) {
            const std::uint8_t* src = frame + y * w + left;
            image.rows.emplace_back(src, src + image.width);
            // Pixels outside the rectangle already match, so after this loop the canvas equals the
            // frame.
            std::copy(src, src + image.width, canvas.begin() + static_cast<std::ptrdiff_t>(y * w + left));
        }
        file->blocks.push_back(std::move(block));
    }
    GifWriteFile(path, file.get());
    return 0;
}

} // namespace UI::Gif
