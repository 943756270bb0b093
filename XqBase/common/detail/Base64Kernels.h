#pragma once

#include "XqBase/common/Base64.h"

namespace Util::detail {

inline constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of one alphabet character, or -1.
int Base64Value(char c);

// The character-at-a-time steps that every kernel hands its remainder to.
std::size_t Base64EncodeTail(Base64EncoderState& state, const std::uint8_t* bytes, std::size_t count,
                             char* out);
// Appends to out + written and updates written.
bool Base64DecodeTail(Base64DecoderState& state, const char* text, std::size_t count, std::uint8_t* out,
                      std::size_t& written);
// Handles a pass that starts ended or almost ended (handled = true, returns the result);
// otherwise leaves handled false. Sets written to 0.
bool Base64DecodeStart(Base64DecoderState& state, const char* text, std::size_t count, std::size_t& written,
                       bool& handled);

struct Base64Kernels {
    const char* name = nullptr;
    Base64Codec::EncodeKernel encode = nullptr;
    Base64Codec::DecodeKernel decode = nullptr;
};

// Picks the fastest kernel pair the processor supports; empty when only the portable one fits.
Base64Kernels SelectBase64Kernels();

} // namespace Util::detail
