// A packet of the lite protocol, read as a request and as a response. What decodes must encode
// and decode again.
#include "messaging/LiteMessages.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const char> packet(reinterpret_cast<const char*>(data), size);
    if (const auto request = RKVCLite::DecodeMessage(packet)) {
        const RKVCLite::LiteBytes bytes = RKVCLite::EncodeMessage(*request);
        if (!RKVCLite::DecodeMessage(std::span<const char>(bytes.data(), bytes.size())))
            std::abort();
    }
    if (const auto response = RKVCLite::DecodeResponse(packet)) {
        const RKVCLite::LiteBytes bytes = RKVCLite::EncodeMessage(*response);
        if (!RKVCLite::DecodeResponse(std::span<const char>(bytes.data(), bytes.size())))
            std::abort();
    }
    return 0;
}
