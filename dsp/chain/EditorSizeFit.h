#pragma once

#include <cstdint>

// Fits a proposed editor size to the aspect ratio of the definition's editor size: the dimension
// that is too short for the ratio is lengthened, the other kept. UI thread only; no allocation.
namespace DSP {

struct EditorSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// A non-positive editor size has no ratio: the proposal is left as it is.
void FitEditorSizeToAspectRatio(std::int32_t editorWidth, std::int32_t editorHeight, EditorSize& size);

} // namespace DSP
