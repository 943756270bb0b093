#pragma once

#include "XqBase/common/String.h"

#include <cstdint>
#include <set>
#include <span>
#include <vector>

namespace UI::Native {

// Drop effects, as bits.
enum DropEffect : std::uint32_t { DropEffectNone = 0, DropEffectCopy = 1, DropEffectMove = 2, DropEffectLink = 4 };

// The data of a drag in progress, as the windows it passes over read it: named formats ("String",
// "FilePaths", or private names) among those the target accepts. The data comes from another
// program: the getters check what they read. One per drag; UI thread only; the getters may
// wait briefly for the source.
class DragInfo {
public:
    virtual ~DragInfo() = default;
    // Copy, move and link bits that the source allows.
    virtual std::uint32_t GetAllowedEffects() const = 0;
    virtual const std::set<XqCore::Private::String>& GetAvailableFormats() const = 0;
    // The text of a text format, whole; false when it cannot be read.
    virtual bool GetString(const XqCore::Private::String& name, XqCore::Private::String& text) = 0;
    // The bytes of a byte format (a 64-bit little-endian length n, then n bytes): into a buffer
    // of exactly n bytes, or into a vector sized to n; false when unreadable or malformed.
    virtual bool GetBytesInto(const XqCore::Private::String& name, std::span<std::uint8_t> buffer) = 0;
    virtual bool GetBytes(const XqCore::Private::String& name, std::vector<std::uint8_t>& bytes) = 0;
    // n of a byte format; 0 when unreadable or malformed.
    virtual std::uint64_t GetDataSize(const XqCore::Private::String& name) = 0;
};

} // namespace UI::Native
