/*
 * Packs an element's parameters into a flat byte block, reads one back and compares one with the
 * live values. The layout is the parameters in map order, one byte for a bool and four for an enum
 * or float, then a four-byte length and that many extra bytes. It holds no names or types, so
 * writer, reader and comparer must walk the same parameters in the same order, with
 * GetParamBlockWidth setting the steps. The size functions give the exact length a buffer needs
 * for writing to succeed.
 */
#include "dsp/host/ElementParamBlock.h"

#include "dsp/host/detail/ElementSaveSupport.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace DSP {

static_assert(std::endian::native == std::endian::little,
              "block values are copied in place as little-endian");

namespace {

// Block reads are UI-side changes of kind 2.
constexpr ParamValueSource kBlockSource{2, UIThread};

// Uses memcpy because the address may be unaligned: a float after a single bool starts at offset
// 1.
std::uint32_t Load32(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void Store32(std::uint8_t* p, std::uint32_t v)
{
    std::memcpy(p, &v, 4);
}

std::uint64_t ParamBytes(const Element& element)
{
    std::uint64_t total = 0;
    for (const auto& [name, param] : element.GetParams())
        total += GetParamBlockWidth(param);
    return total;
}

// A bool, an enum and a float with 6 extra bytes take 1 + 4 + 4 + 4 + 6 = 19 bytes.
std::uint32_t BlockSize(const Element& element, std::uint32_t extra)
{
    return static_cast<std::uint32_t>(ParamBytes(element) + 4 + extra);
}

// Serves live and default values with one walk. On false, bytes before the point of failure may
// already be written.
bool WriteBlock(const Element& element, std::span<std::uint8_t> buffer, bool defaults)
{
    std::size_t position = 0;
    for (const auto& [name, param] : element.GetParams()) {
        const std::uint32_t width = GetParamBlockWidth(param);
        if (width == 0)
            continue;
        // position stays at or below the buffer size, so the subtraction cannot wrap.
        if (buffer.size() - position < width)
            return false;
        std::uint8_t* at = buffer.data() + position;
        if (const ElementParam<bool>* b = param.AsBool()) {
            *at = (defaults ? b->GetDefault() : b->GetValue(UIThread)) ? 1 : 0;
        } else if (const ElementParamEnum* e = param.AsEnum()) {
            Store32(at, defaults ? e->GetDefault() : e->GetValue(UIThread));
        } else {
            // A nonzero width that is neither bool nor enum is taken to be a float; a further
            // parameter type would need its own branch here and in the read and compare walks.
            const ElementParam<float>* f = param.AsFloat();
            Store32(at, std::bit_cast<std::uint32_t>(defaults ? f->GetDefault() : f->GetValue(UIThread)));
        }
        position += width;
    }
    const std::uint32_t extra =
        defaults ? detail::DefaultExtraBytesSize(element) : detail::ExtraBytesSize(element);
    if (buffer.size() - position < 4)
        return false;
    Store32(buffer.data() + position, extra);
    position += 4;
    if (buffer.size() - position < extra)
        return false;
    if (extra != 0) {
        const std::span<std::uint8_t> range = buffer.subspan(position, extra);
        if (defaults)
            detail::WriteDefaultExtraBytes(element, range);
        else
            detail::WriteExtraBytes(element, range);
    }
    // The fit must be exact: a 20-byte buffer for 19 bytes of content is filled but still gives
    // false.
    return position + extra == buffer.size();
}

} // namespace

bool IsParamInBlock(const ElementParamVariant& param)
{
    return detail::StorageKindOf(param) == ParamStorageKind::Param;
}

std::uint32_t GetParamBlockWidth(const ElementParamVariant& param)
{
    if (!IsParamInBlock(param))
        return 0;
    return param.AsBool() ? 1 : 4;
}

std::uint32_t GetElementParamBlockSize(const Element& element)
{
    return BlockSize(element, detail::ExtraBytesSize(element));
}

std::uint32_t GetElementDefaultParamBlockSize(const Element& element)
{
    return BlockSize(element, detail::DefaultExtraBytesSize(element));
}

bool WriteElementParamBlock(const Element& element, std::span<std::uint8_t> buffer)
{
    return WriteBlock(element, buffer, false);
}

bool WriteElementDefaultParamBlock(const Element& element, std::span<std::uint8_t> buffer)
{
    return WriteBlock(element, buffer, true);
}

bool ReadElementParamBlock(Element& element, std::span<const std::uint8_t> buffer)
{
    // Values are set as they are read, so when a later check fails those already set remain.
    ParamChangeScope batch(&element);
    std::size_t position = 0;
    for (const auto& [name, param] : element.GetParams()) {
        const std::uint32_t width = GetParamBlockWidth(param);
        if (width == 0)
            continue;
        if (buffer.size() - position < width)
            return false;
        const std::uint8_t* at = buffer.data() + position;
        if (const ElementParam<bool>* b = param.AsBool()) {
            b->SetValue(UIThread, *at != 0, kBlockSource);
        } else if (const ElementParamEnum* e = param.AsEnum()) {
            e->SetValue(UIThread, Load32(at), kBlockSource);
        } else {
            const float value = std::bit_cast<float>(Load32(at));
            // A skipped float still takes up its four bytes, so the next parameter is read from
            // the right place.
            if (std::isfinite(value))
                param.AsFloat()->SetValue(UIThread, value, kBlockSource);
        }
        position += width;
    }
    if (buffer.size() - position < 4)
        return false;
    const std::uint32_t extra = Load32(buffer.data() + position);
    position += 4;
    // extra comes from the block itself, so it is checked against the bytes left before subspan,
    // which needs the whole range to exist.
    if (buffer.size() - position < extra)
        return false;
    if (extra != 0)
        detail::ReadExtraBytes(element, buffer.subspan(position, extra));
    return position + extra == buffer.size();
}

XqCore::Private::checked_value<bool>
CompareElementParamBlock(const Element& element, std::span<const std::uint8_t> buffer, float tolerance)
{
    // A mismatch does not end the walk: a block of the wrong length must give an empty result even
    // when an earlier value already differs.
    bool equal = true;
    std::size_t position = 0;
    for (const auto& [name, param] : element.GetParams()) {
        const std::uint32_t width = GetParamBlockWidth(param);
        if (width == 0)
            continue;
        if (buffer.size() - position < width)
            return {};
        const std::uint8_t* at = buffer.data() + position;
        if (const ElementParam<bool>* b = param.AsBool()) {
            equal = equal && ((*at != 0) == b->GetValue(UIThread));
        } else if (const ElementParamEnum* e = param.AsEnum()) {
            equal = equal && (Load32(at) == e->GetValue(UIThread));
        } else {
            const float stored = std::bit_cast<float>(Load32(at));
            const float difference = param.AsFloat()->GetValue(UIThread) - stored;
            equal = equal && (tolerance >= static_cast<float>(std::fabs(static_cast<double>(difference))));
        }
        position += width;
    }
    if (buffer.size() - position < 4)
        return {};
    const std::uint32_t extra = Load32(buffer.data() + position);
    position += 4;
    // Testing for inequality catches a tail that is too long as well as one that is too short.
    if (buffer.size() - position != extra)
        return {};
    return equal;
}

} // namespace DSP
