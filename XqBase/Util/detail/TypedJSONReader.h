#pragma once

#include "XqBase/Util/Dictionary.h"

#include <optional>
#include <string>
#include <string_view>

namespace Util::detail {

// Reads the typed JSON form of a dictionary straight into the dictionary, without a JSON tree of
// the whole document in between: peak memory stays within a few times the text and time is linear
// in it. Accepts what JsonCpp's reader takes in its default mode (comments, any content after the
// root ignored) and converts values as the typed form does (DictionaryValueFromJSON); a document
// nested deeper than kMaxDepth fails. A typed entry whose "Value" comes before its "Type" (never
// written so) is read through a JSON tree of that entry alone. No shared state; any thread.
class TypedJSONReader {
public:
    static constexpr int kMaxDepth = 512;

    static std::optional<Dictionary> Read(std::string_view text);
};

// Texts that are not valid UTF-8, or that hold NUL, do not survive JsonCpp's writer (it decodes
// them as UTF-8 and cuts member names at NUL). Such a byte travels as two reserved code points, the
// marker U+10FFFF then U+10FE00 plus the byte; a genuine U+10FFFF is doubled. EscapeText gives
// valid UTF-8 without NUL; UnescapeText turns it back into the same bytes. Any thread.
std::string EscapeText(std::string_view text);
std::string UnescapeText(std::string text);

} // namespace Util::detail
