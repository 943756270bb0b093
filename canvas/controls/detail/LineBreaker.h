#pragma once

#include "XqBase/common/String.h"

#include <functional>
#include <vector>

namespace UI::detail {

struct BrokenLine {
    XqCore::Private::String text;
    int indent = 0; // pixels
};

// Splits a UTF-8 text into lines at line feeds and, unless `sizeToText`, before the first
// character boundary at which the line grows wider than `available` (at the last blank before
// it, else between two characters). A tab is removed and sets the hanging indent of the
// paragraph's later lines to the width before it plus 2. The text before a line feed is measured
// like any other. Lines are trimmed; a character that is wider than `available` on its own stays
// alone on its line. `width` measures a string in pixels.
std::vector<BrokenLine> BreakIntoLines(const XqCore::Private::String& text, int available, bool sizeToText,
                                       const std::function<int(const XqCore::Private::String&)>& width);

} // namespace UI::detail
