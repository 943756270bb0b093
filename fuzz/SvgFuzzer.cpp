// An SVG picture from a file or the archive, read and drawn into a small memory surface.
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/draw/SVGDocument.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = XqFuzz::ScratchPath(".svg");
    if (!XqFuzz::WriteScratch(path, data, size))
        return 0;
    UI::SVGDocument document{XqCore::Private::String(path)};
    static UI::MemoryDrawContext* context = [] {
        auto* made = new UI::MemoryDrawContext("fuzz");
        made->Resize({48, 48}, 1.0f);
        return made;
    }();
    document.SetScale(2.0);
    document.Render(context);
    return 0;
}
