// A state chunk as a host hands it back: inflated within its announced length and parsed; a tree
// that loads saves into a chunk that loads to the same tree.
#include "PluginCore/Plugin/StateChunk.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using PluginCore::StateChunk;
    const auto text = StateChunk::Inflate(std::span<const uint8_t>(data, size));
    if (!text) {
        return 0;
    }
    if (text->size() > StateChunk::kMaxTextBytes) {
        std::abort();
    }
    const auto tree = StateChunk::Parse(*text);
    if (!tree) {
        return 0;
    }
    const std::string saved = StateChunk::Serialize(*tree).StdString();
    std::vector<uint8_t> chunk(StateChunk::GetSize(saved));
    if (!StateChunk::Write(saved, chunk)) {
        std::abort();
    }
    const auto again = StateChunk::Inflate(chunk);
    if (!again) {
        std::abort();
    }
    const auto reloaded = StateChunk::Parse(*again);
    if (!reloaded || !(Util::DictionaryValue(*reloaded) == Util::DictionaryValue(*tree))) {
        std::abort();
    }
    return 0;
}
