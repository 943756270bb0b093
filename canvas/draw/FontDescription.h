#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"

#include <cstdint>

namespace UI {

// Everything that picks one canvas font. A new description has no font file, the given face and
// size, every number 0 and every flag off but flagB. Plain value type; any thread.
struct FontDescription {
    using String = XqCore::Private::String;

    FontDescription() = default;
    FontDescription(String face, float pixelSize) : faceName(std::move(face)), size(pixelSize) {}

    String fontFile; // empty for a face the system provides
    XqCore::Private::checked_value<std::uint32_t> optionalNumber;
    String faceName;
    String secondName;
    float size = 12.0f; // pixels
    std::int32_t word0 = 0;
    std::int32_t word1 = 0;
    std::int32_t word2 = 0;
    std::int32_t word3 = 0;
    std::int32_t kind = 0;
    std::int32_t textRendering = 0;
    std::int32_t thirdOption = 0;
    bool flagA = false;
    bool flagB = true;
    bool flagC = false;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

} // namespace UI
