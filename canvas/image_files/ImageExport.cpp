/*
 * Captures part of a back buffer as an opaque bitmap and exports bitmaps as PNG or animated GIF.
 * Both exports first split packed pixels into float planes; PNG then goes to the size-searching
 * writer, while GIF gets one palette for the whole stack of frames before the animation is
 * written. The screenshot command chains these steps: it settles the file name with the user,
 * remembers it, and only then captures and encodes.
 */
#include "canvas/image_files/ImageExport.h"

#include "XqBase/Util/File.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBits.h"
#include "canvas/image_files/GifAnimation.h"
#include "canvas/image_files/GifPalette.h"
#include "canvas/image_files/PngFile.h"

#include <algorithm>
#include <vector>

namespace UI {

using XqCore::Private::String;

namespace {

// What the screenshot and the PNG export ask of the PNG writer: all row filters, the default
// strategy, memory level 9, a palette when it fits, sorted.
Png::WriteOptions ScreenshotPngOptions()
{
    return Png::WriteOptions{};
}

} // namespace

Bmp::Bitmap BitmapFromDIBits(const DIBits& image)
{
    Bmp::Bitmap bitmap;
    if (!image.pixels || image.Width() <= 0 || image.Height() <= 0)
        return bitmap;
    const auto w = static_cast<std::uint32_t>(image.Width());
    const auto h = static_cast<std::uint32_t>(image.Height());
    // No alpha plane is made: the top byte of a pixel is dropped, so 0xFF102030 becomes 16, 32,
    // 48.
    bitmap.Resize(w, h, false);
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint32_t* row = image.Row(static_cast<int>(y));
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint32_t p = row[x];
            bitmap.rowR[y][x] = static_cast<float>((p >> 16) & 0xFF);
            bitmap.rowG[y][x] = static_cast<float>((p >> 8) & 0xFF);
            bitmap.rowB[y][x] = static_cast<float>(p & 0xFF);
        }
    }
    return bitmap;
}

std::shared_ptr<DIBits> CaptureFrameArea(BaseMemoryDrawContext* backBuffer, float scale, const Rect& area)
{
    if (!backBuffer)
        return nullptr;
    const std::shared_ptr<DIBits> copy = backBuffer->CreateBitmap();
    if (!copy || area.IsEmpty())
        return nullptr;
    const Rect scaled = area.Scale(scale);
    // Edges are inclusive, hence the -1: in a buffer 800 wide, a scaled right edge of 900 is cut
    // to 799.
    const Rect cut{std::max(scaled.left, 0), std::min(scaled.right, copy->Width() - 1), std::max(scaled.top, 0),
                   std::min(scaled.bottom, copy->Height() - 1)};
    // A rectangle wholly outside the buffer leaves its edges crossed; the size then stops at 0
    // instead of going negative.
    const Size size{std::max(0, cut.Width()), std::max(0, cut.Height())};
    auto capture = DIBits::Create(size);
    capture->scale = scale;
    for (int y = 0; y < size.height; ++y) {
        const std::uint32_t* from = copy->Row(cut.top + y) + cut.left;
        std::uint32_t* to = capture->Row(y);
        for (int x = 0; x < size.width; ++x)
            to[x] = from[x] | 0xFF000000u;
    }
    return capture;
}

int SaveImageAsPng(const std::shared_ptr<DIBits>& image, const FilePath& path)
{
    if (!image)
        return 2;
    Bmp::Bitmap bitmap = BitmapFromDIBits(*image);
    // The `true` asks for the size search, which encodes the image many times over.
    return Png::WriteFile(path.ToNativeString().StdString(), bitmap, false, true, ScreenshotPngOptions());
}

int SaveImageAsAnimatedGif(const std::shared_ptr<DIBits>& image, int frameCount, int timing, const FilePath& path,
                           int attempts, void* progressContext, bool (*progress)(void*, float))
{
    // The frame count is tested before it divides, so zero frames cannot cause a division by zero.
    if (!image || frameCount <= 0 || image->Width() <= 0 || image->Height() / frameCount <= 0)
        return -1;
    Bmp::Bitmap bitmap = BitmapFromDIBits(*image);
    const int width = image->Width();
    // Integer division: 100 rows in 3 frames give 33 rows each, and the last row is not written.
    const int frameHeight = image->Height() / frameCount;
    std::vector<std::uint8_t> palette(768, 0);
    // Covers the full height, including leftover rows, because the palette builder writes an index
    // for each pixel it is given.
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * image->Height(), 0);
    int colours = 0;
    // BuildPalette overwrites the planes with reduced colours, but the frame comparison below
    // needs the source colours.
    const Bmp::Bitmap original = bitmap;
    Gif::BuildPalette(bitmap, 8.0f, palette.data(), indices.data(), &colours, attempts, progressContext, progress);
    bitmap = original;

    // Pixels that stay the same through every frame keep one index, so the frames differ only where
    // the picture does.
    const std::size_t perFrame = static_cast<std::size_t>(width) * frameHeight;
    // Diffusion and noise can give equal source pixels different indices from frame to frame, so
    // the first frame's index is copied over the others. With 50 pixels a frame, pixel 7 is
    // compared with 57, 107 and so on.
    for (std::size_t i = 0; i < perFrame && frameCount > 1; ++i) {
        bool same = true;
        for (int f = 1; f < frameCount && same; ++f) {
            const std::size_t j = i + perFrame * static_cast<std::size_t>(f);
            same = bitmap.R[i] == bitmap.R[j] && bitmap.G[i] == bitmap.G[j] && bitmap.B[i] == bitmap.B[j];
        }
        if (same)
            for (int f = 1; f < frameCount; ++f)
                indices[i + perFrame * static_cast<std::size_t>(f)] = indices[i];
    }
    return Gif::WriteAnimation(path.ToNativeString().StdString(), indices.data(), width, frameHeight, frameCount,
                               palette.data(), colours, timing, timing, timing);
}

bool SaveScreenshot(ScreenshotDialogs& dialogs, BaseMemoryDrawContext* backBuffer, float scale, const Size& frameSize,
                    const std::optional<Rect>& area)
{
    const XqCore::Private::ConfigFileImpl settings(String("SOFTWARE/Korvane"));
    const String lastName = settings.GetString(String("LastScreenShotFilename"), String());
    const FolderPath lastFolder(settings.GetString(String("LastScreenShotFolder"), String()));
    const FilePath chosen = dialogs.AskForSaveFile(lastFolder, lastName, String("Screenshots (*.png)"), String("*.png"),
                                                   String("Save Screenshot"));
    if (chosen.IsEmpty())
        return false;
    FilePath path = chosen;
    // The extension is appended, not replaced: "shot.bmp" becomes "shot.bmp.png", while "shot.PNG"
    // stays as it is. This precedes the existence check, which must see the final name.
    if (FilePath::ToLower(path.GetExtension()).StdString() != "png")
        path = FilePath(String(path.GetRawString().StdString() + ".png"));
    if (Util::File::Exists(path)) {
        const String text("The file " + path.GetFileName().StdString() +
                          " already exists, are you sure you want to overwrite it?");
        if (!dialogs.AskYesNo(String("Confirm Overwrite"), text))
            return false;
    }
    // Stored once the name is settled, so the choice is remembered even if the capture or the
    // write then fails.
    settings.SetString(String("LastScreenShotFolder"), path.GetFolder().ToNativeString());
    settings.SetString(String("LastScreenShotFilename"), path.GetFileName());

    // Inclusive edges: a frame 1920 wide spans 0 to 1919.
    const Rect saved = area ? *area : Rect{0, frameSize.width - 1, 0, frameSize.height - 1};
    if (saved.IsEmpty())
        return false;
    const std::shared_ptr<DIBits> capture = CaptureFrameArea(backBuffer, scale, saved);
    if (!capture)
        return false;
    Bmp::Bitmap bitmap = BitmapFromDIBits(*capture);
    return Png::WriteFile(path.ToNativeString().StdString(), bitmap, false, true, ScreenshotPngOptions()) == 0;
}

} // namespace UI
