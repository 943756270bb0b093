// A preset file from the user or a download, read as a plain file and as the compressed container
// of the same text, by the preset file of the preset tests (three categories, every kind of value).
#include "PluginCore/Preset/tests/PresetFileTestSet.h"
#include "fuzz/FuzzSupport.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = XqFuzz::ScratchPath(".preset");
    const XqCore::Private::String name(path);
    if (XqFuzz::WriteScratch(path, data, size)) {
        PresetTest::TestPresetFile plain;
        (void)plain.Load(name);
    }
    uLongf packed = compressBound(static_cast<uLong>(size));
    std::vector<std::uint8_t> container(4 + packed);
    if (compress(container.data() + 4, &packed, data, static_cast<uLong>(size)) != Z_OK)
        return 0;
    container.resize(4 + packed);
    for (int i = 0; i < 4; ++i)
        container[i] = static_cast<std::uint8_t>(size >> (8 * i));
    if (XqFuzz::WriteScratch(path, container.data(), container.size())) {
        PresetTest::TestPresetFile compressed;
        compressed.SetCompressed(true);
        (void)compressed.Load(name);
    }
    return 0;
}
