#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Util {

struct XmlTextLimits {
    std::size_t maxDepth = 0;
    std::size_t maxElements = 0;
};

// Checks text from outside before TinyXML parses it, which recurses once per nested element and
// steps over a whole UTF-8 sequence without looking for the end. Returns why the text is refused
// (not UTF-8, a control character, a byte-order mark inside it, elements nested deeper or more
// numerous than the limits), or nothing when the parser may read it. The scan follows the
// parser's own reading of the markup, so it counts at least as deep as the parser will go. Like
// the parser, it reads up to the first NUL.
std::optional<std::string> CheckXmlText(std::string_view text, const XmlTextLimits& limits);

} // namespace Util
