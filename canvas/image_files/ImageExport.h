#pragma once

#include "XqBase/Util/FilePath.h"
#include "XqBase/Util/FolderPath.h"
#include "canvas/draw/Bitmap.h"
#include "canvas/draw/Geometry.h"

#include <memory>
#include <optional>

namespace UI {

class BaseMemoryDrawContext;
class DIBits;

// Drawn pixels as image files: captures of a back buffer and their export as PNG or animated GIF.
// UI thread (the back buffer's); files are written on the calling thread.

// The colour bytes of an image as planes without alpha.
Bmp::Bitmap BitmapFromDIBits(const DIBits& image);

// A rectangle of the back buffer (logical, scaled by `scale`, cut to the buffer) as an opaque
// bitmap of that scale; null without back buffer or for an empty rectangle.
std::shared_ptr<DIBits> CaptureFrameArea(BaseMemoryDrawContext* backBuffer, float scale, const Rect& area);

// 0 on success, non-zero when the file cannot be written or the image is empty.
int SaveImageAsPng(const std::shared_ptr<DIBits>& image, const FilePath& path);
// `image` holds frameCount frames stacked from top to bottom; `timing` is every frame's delay in
// hundredths of a second. The options go to the palette builder (attempts, progress context and
// callback). Rows below the last whole frame are left out; without a whole frame (no frames, or
// more frames than rows) nothing is written (-1).
int SaveImageAsAnimatedGif(const std::shared_ptr<DIBits>& image, int frameCount, int timing, const FilePath& path,
                           int attempts = 1, void* progressContext = nullptr,
                           bool (*progress)(void*, float) = nullptr);

// What the screenshot command asks of the windowing layer: the save dialog (an empty path when
// the user cancels) and a Yes/No question with No as the default.
class ScreenshotDialogs {
public:
    using String = XqCore::Private::String;
    virtual ~ScreenshotDialogs() = default;
    virtual FilePath AskForSaveFile(const FolderPath& folder, const String& fileName, const String& filterDescription,
                                    const String& filterPattern, const String& title) = 0;
    virtual bool AskYesNo(const String& caption, const String& text) = 0;
};

// Asks for a file name (remembered in the settings for next time), confirms an overwrite and saves
// the area (the whole frame without one) of the back buffer as a PNG file. False when nothing was
// written: cancelled, declined, empty area, no back buffer or a write error.
bool SaveScreenshot(ScreenshotDialogs& dialogs, BaseMemoryDrawContext* backBuffer, float scale, const Size& frameSize,
                    const std::optional<Rect>& area);

} // namespace UI
