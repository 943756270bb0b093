#pragma once

#include "XqBase/common/CheckedValue.h"
#include "dsp/element/Element.h"
#include "dsp/element/ElementParam.h"

#include <cstdint>
#include <span>

namespace DSP {

// A compact positional block of one element's saved state, little-endian: the value of every
// parameter of kind Param in name order (float 4 bytes, bool 1 byte, enumeration index 4 bytes),
// then the extra-byte length N (4 bytes), then the N extra bytes. No names, no count, no version:
// only an element with exactly the same Param parameters reads it back. UI thread.
// Every operation stays inside the given range and reports a short or malformed block through its
// result.

// Whether the parameter is saved in the block, and its width there (0 when not saved).
bool IsParamInBlock(const ElementParamVariant& param);
std::uint32_t GetParamBlockWidth(const ElementParamVariant& param);

std::uint32_t GetElementParamBlockSize(const Element& element);
std::uint32_t GetElementDefaultParamBlockSize(const Element& element);

// True only when the block fills the buffer exactly (a larger buffer is written and gives false).
bool WriteElementParamBlock(const Element& element, std::span<std::uint8_t> buffer);
bool WriteElementDefaultParamBlock(const Element& element, std::span<std::uint8_t> buffer);

// Sets the values on the UI side in one batch; values read before a failure keep their new
// values. A non-finite float leaves its parameter unchanged.
bool ReadElementParamBlock(Element& element, std::span<const std::uint8_t> buffer);

// Empty for a short or malformed block; else whether every value equals the element's (floats
// within the tolerance). The extra bytes are not compared.
XqCore::Private::checked_value<bool>
CompareElementParamBlock(const Element& element, std::span<const std::uint8_t> buffer, float tolerance);

} // namespace DSP
