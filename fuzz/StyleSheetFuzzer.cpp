// A style sheet from the archive or the user's override folder, read into a canvas's serializer;
// every property it stored is then read as its type, as windows read them.
#include "canvas/core/Canvas.h"
#include "controller/Properties/StyleSheet.h"

#include <json/reader.h>
#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using String = XqCore::Private::String;
    static UI::Canvas* canvas = new UI::Canvas;
    Util::StyleSheet sheet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!sheet.AddPropertiesFromJSONString(text, &canvas->GetPropertySerializer()))
        return 0;
    for (const String& name : sheet.GetVariableNames())
        (void)sheet.ResolveValue(String("var(" + name.StdString() + ")"));
    // The sheet lists what it holds only in its own written form.
    const std::string written = sheet.WriteJSONString().value.StdString();
    Json::Value root;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    if (!reader->parse(written.data(), written.data() + written.size(), &root, &errors))
        std::abort();
    for (const Json::Value& styleClass : root["Classes"])
        for (const Json::Value& property : styleClass["Properties"])
            (void)sheet.GetPropertyAndType(String(styleClass["ClassName"].asString()),
                                           String(property["PropertyName"].asString()));
    return 0;
}
