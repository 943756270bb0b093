// Any text the typed JSON reader accepts survives a save and a load unchanged, and a second save
// gives the same text.
#include "XqBase/Util/DictionaryJSON.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto first = Util::ParseDictionaryJSON(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!first) {
        return 0;
    }
    const XqCore::Private::String text = Util::DictionaryToJSONText(*first);
    const auto second = Util::ParseDictionaryJSON(std::string_view(text.StdString()));
    if (!second || !(Util::DictionaryValue(*second) == Util::DictionaryValue(*first))) {
        std::abort();
    }
    if (Util::DictionaryToJSONText(*second).StdString() != text.StdString()) {
        std::abort();
    }
    return 0;
}
