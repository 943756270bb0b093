// An SVG picture from a file or the archive, read and drawn into a small memory surface. Whatever
// the reader leaves must be drawable: every record starts inside the vertex store, and the style
// stack is no deeper than the XML nesting the library allows.
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/draw/SVGDocument.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = XqFuzz::ScratchPath(".svg");
    if (!XqFuzz::WriteScratch(path, data, size))
        return 0;

    agg::svg::path_store store;
    agg::svg::svg_parser parser(store);
    agg::svg::svg_xml_handler handler(parser);
    parser.SetHandler(&handler);
    try {
        parser.ParseFile(path, UI::SVGDocument::kMaxFileBytes);
    } catch (const agg::svg::exception&) {
    }
    for (unsigned i = 0; i < store.record_count(); ++i)
        if (store.record(i).index > store.storage().total_vertices())
            std::abort();
    if (store.stack_depth() > 260)
        std::abort();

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
