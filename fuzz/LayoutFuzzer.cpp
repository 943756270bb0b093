// A layout file from the user's override folder, read as the canvas reads it. The text check in
// front of the XML parser must count at least as deep as the parser then builds, in both of the
// parser's encodings the readers use.
#include "XqBase/Util/XmlTextCheck.h"
#include "canvas/layout/LayoutFile.h"
#include "fuzz/FuzzSupport.h"

#include <tinyxml.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

std::size_t Depth(const TiXmlNode& root)
{
    std::size_t deepest = 0;
    std::vector<std::pair<const TiXmlNode*, std::size_t>> open{{&root, 0}};
    while (!open.empty()) {
        const auto [node, depth] = open.back();
        open.pop_back();
        deepest = std::max(deepest, depth);
        for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
            if (child->ToElement())
                open.emplace_back(child, depth + 1);
    }
    return deepest;
}

void CheckAgainstParser(const std::string& text)
{
    constexpr Util::XmlTextLimits limits{16, 1u << 20};
    if (Util::CheckXmlText(text, limits))
        return;
    for (const TiXmlEncoding encoding : {TIXML_ENCODING_UTF8, TIXML_DEFAULT_ENCODING}) {
        TiXmlDocument document;
        document.Parse(text.c_str(), nullptr, encoding);
        if (Depth(document) > limits.maxDepth)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckAgainstParser(text);
    const std::string& path = XqFuzz::ScratchPath(".layout");
    if (!XqFuzz::WriteScratch(path, data, size))
        return 0;
    UI::LayoutFile::Diagnostics notes;
    (void)UI::LayoutFile::ReadFile(XqCore::Private::String(path), nullptr, nullptr, &notes);
    return 0;
}
