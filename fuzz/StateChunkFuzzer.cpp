// A state chunk as a host hands it back: inflated within its announced length and parsed; a tree
// that loads saves into a chunk that loads to the same tree. The mutator works mostly on the text
// inside the chunk, so that the fuzzer reaches the parser rather than only zlib's checks.
#include "PluginCore/Plugin/StateChunk.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <span>
#include <algorithm>
#include <optional>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    using PluginCore::StateChunk;
    const auto text = seed % 4 == 0 ? std::nullopt : StateChunk::Inflate(std::span<const uint8_t>(data, size));
    if (!text) {
        return LLVMFuzzerMutate(data, size, maxSize);
    }
    std::vector<uint8_t> mutated(*text);
    mutated.resize(std::max<size_t>(mutated.size() * 2, 64));
    mutated.resize(LLVMFuzzerMutate(mutated.data(), text->size(), mutated.size()));
    uLongf packed = compressBound(static_cast<uLong>(mutated.size()));
    std::vector<uint8_t> out(StateChunk::kHeaderBytes + packed);
    if (compress(out.data() + StateChunk::kHeaderBytes, &packed, mutated.data(), static_cast<uLong>(mutated.size())) != Z_OK ||
        StateChunk::kHeaderBytes + packed > maxSize) {
        return LLVMFuzzerMutate(data, size, maxSize);
    }
    const auto n = static_cast<uint32_t>(mutated.size());
    const uint8_t length[4] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                               static_cast<uint8_t>(n >> 24)};
    std::memcpy(data, length, 4);
    std::memcpy(data + StateChunk::kHeaderBytes, out.data() + StateChunk::kHeaderBytes, packed);
    return StateChunk::kHeaderBytes + packed;
}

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
