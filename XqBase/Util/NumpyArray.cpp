/*
 * Keeps an array as raw bytes plus a type string, a shape and an order flag, and serves it as
 * 32-bit floats. "<f4" bytes are viewed in place, while "<f8" needs ConvertDoubles to have run
 * after the bytes were set, because GetFloatData then returns that converted copy. GetMatrix,
 * GetVector and WriteData all build on GetFloatData, so a type without a float view gives them no
 * elements. Pack and Unpack move one array through a little-endian record with a 17-byte header.
 */
#include "XqBase/Util/NumpyArray.h"

#include <fmt/format.h>

#include <cstring>
#include <limits>

namespace Util {

using XqCore::Private::String;

// Unpack takes 0 to mean that the type's size is unknown and then skips its check of shape against
// data.
uint32_t NumpyArray::ElementSize(const String& descr)
{
    const std::string& d = descr.StdString();
    if (d == "<f4") {
        return 4;
    }
    if (d == "<f8" || d == "<i8") {
        return 8;
    }
    return 0;
}

// Clears first, so that a repeated call or another type leaves no stale floats behind.
void NumpyArray::ConvertDoubles()
{
    m_floatData.clear();
    if (m_descr.StdString() != "<f8") {
        return;
    }
    const std::size_t n = m_data.size() / 8;
    m_floatData.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        double d;
        // Copied through memcpy because a byte buffer is not typed as doubles.
        std::memcpy(&d, m_data.data() + 8 * i, 8);
        m_floatData[i] = static_cast<float>(d);
    }
}

// Requires an empty shape: a one-element array of shape {1} gives NaN. "<i8" is converted here
// although GetFloatData offers no view of it.
float NumpyArray::GetScalar() const
{
    const std::string& d = m_descr.StdString();
    if (m_shape.empty()) {
        if (d == "<f4" && m_data.size() >= 4) {
            float f;
            std::memcpy(&f, m_data.data(), 4);
            return f;
        }
        if (d == "<f8" && m_data.size() >= 8) {
            double v;
            std::memcpy(&v, m_data.data(), 8);
            return static_cast<float>(v);
        }
        if (d == "<i8" && m_data.size() >= 8) {
            int64_t v;
            std::memcpy(&v, m_data.data(), 8);
            return static_cast<float>(v);
        }
    }
    return std::numeric_limits<float>::quiet_NaN();
}

// The span points into this array's own buffers, so it is valid only while the array lives and its
// data is unchanged.
std::span<const float> NumpyArray::GetFloatData() const
{
    const std::string& d = m_descr.StdString();
    if (d == "<f8") {
        return m_floatData.empty() ? std::span<const float>() : std::span<const float>(m_floatData);
    }
    if (d == "<f4" && m_data.size() >= 4) {
        // The division drops trailing bytes that do not fill a float: 10 bytes give 2 elements.
        return std::span<const float>(reinterpret_cast<const float*>(m_data.data()), m_data.size() / 4);
    }
    return {};
}

NumpyArray::Matrix NumpyArray::GetMatrix() const
{
    return Matrix{GetFloatData().data(), m_shape.size() > 0 ? m_shape[0] : 0,
                  m_shape.size() > 1 ? m_shape[1] : 0};
}

// Shapes {1, 5} and {5, 1} both give 5 elements; {2, 3} gives the first 3 in storage order. The
// length is capped by the float view, so an "<i8" array gives an empty span.
std::span<const float> NumpyArray::GetVector() const
{
    const auto view = GetFloatData();
    std::size_t length = 0;
    if (m_shape.size() == 2) {
        length = static_cast<std::size_t>(std::max(m_shape[0], m_shape[1]));
    } else if (!m_shape.empty()) {
        length = static_cast<std::size_t>(m_shape[0]);
    }
    return view.first(std::min(length, view.size()));
}

XqCore::expected<void, NumpyError> NumpyArray::WriteData(std::span<float> destination, bool columnMajor) const
{
    const auto view = GetFloatData();
    // Both sizes count floats; the message turns them into bytes.
    if (view.size() != destination.size()) {
        return NumpyError(
            0, String(fmt::format("Wrong size for WriteData(): data is {} bytes but the input array "
                                  "is {} bytes.",
                                  view.size() * 4, destination.size() * 4)));
    }
    // An empty view may have a null pointer, which must not reach memcpy.
    if (view.empty()) {
        return XqCore::success();
    }
    // With fewer than two dimensions both orders lay the elements out alike, so a plain copy
    // serves.
    if (columnMajor == m_fortranOrder || m_shape.size() < 2) {
        std::memcpy(destination.data(), view.data(), view.size() * sizeof(float));
        return XqCore::success();
    }
    // Reorder: the source's fastest axis is the first (column-major) or the last (row-major) one, and
    // the destination's the other way round.
    const std::size_t n = m_shape.size();
    // A stride is the distance in elements between neighbours along an axis. For shape {2, 3} from
    // row-major to column-major, srcStride is {3, 1} and dstStride {1, 2}, so element (1, 0) moves
    // from position 3 to position 1.
    std::vector<std::size_t> srcStride(n), dstStride(n);
    std::size_t s = 1, t = 1;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t first = k, last = n - 1 - k;
        (m_fortranOrder ? srcStride[first] : srcStride[last]) = s;
        (columnMajor ? dstStride[first] : dstStride[last]) = t;
        s *= static_cast<std::size_t>(m_shape[m_fortranOrder ? first : last]);
        t *= static_cast<std::size_t>(m_shape[columnMajor ? first : last]);
    }
    std::vector<std::size_t> index(n, 0);
    for (std::size_t done = 0; done < view.size(); ++done) {
        std::size_t src = 0, dst = 0;
        for (std::size_t k = 0; k < n; ++k) {
            src += index[k] * srcStride[k];
            dst += index[k] * dstStride[k];
        }
        destination[dst] = view[src];
        // Counts the index up like an odometer: the last axis advances first, and an axis that
        // reaches its size returns to 0 and carries into the one before it.
        for (std::size_t k = n; k-- > 0;) {
            if (++index[k] < static_cast<std::size_t>(m_shape[k])) {
                break;
            }
            index[k] = 0;
        }
    }
    return XqCore::success();
}

// Each test matches a limit of the record: three type bytes, two dimension slots, and an Unpack
// that rejects empty data and drops dimensions that are not positive. The size limit keeps 17 plus
// the data size within 32 bits.
bool NumpyArray::IsPackable() const
{
    if (m_descr.size() != 3 || m_data.empty() || m_shape.size() > 2) {
        return false;
    }
    for (int32_t d : m_shape) {
        if (d <= 0) {
            return false;
        }
    }
    return m_data.size() <= std::numeric_limits<uint32_t>::max() - 17u;
}

namespace {
// Writes the low byte first on any host and at any alignment, which the size field at offset 13
// needs: 0x01020304 becomes 04 03 02 01.
void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}
uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
} // namespace

// Writes nothing when the buffer is too short and does not report it, so size the buffer with
// GetPackedSize and check IsPackable first.
void NumpyArray::Pack(std::span<uint8_t> buffer) const
{
    if (buffer.size() < GetPackedSize()) {
        return;
    }
    // Zeroes the whole header, which sets byte 3 and pads a type string shorter than three
    // characters.
    std::memset(buffer.data(), 0, 17);
    std::memcpy(buffer.data(), m_descr.data(), std::min<std::size_t>(3, m_descr.size()));
    PutU32(buffer.data() + 4, m_shape.size() > 0 ? static_cast<uint32_t>(m_shape[0]) : 0u);
    PutU32(buffer.data() + 8, m_shape.size() > 1 ? static_cast<uint32_t>(m_shape[1]) : 0u);
    buffer[12] = m_fortranOrder ? 1 : 0;
    PutU32(buffer.data() + 13, static_cast<uint32_t>(m_data.size()));
    if (!m_data.empty()) {
        std::memcpy(buffer.data() + 17, m_data.data(), m_data.size());
    }
}

XqCore::expected<NumpyArray, NumpyError> NumpyArray::Unpack(std::span<const uint8_t> record)
{
    if (record.size() <= 17) {
        return NumpyError(2, "Data size is too small.");
    }
    const uint32_t dataSize = GetU32(record.data() + 13);
    // Subtracting from the record size, known to exceed 17 here, avoids a 32-bit sum of 17 and
    // dataSize that could wrap. Extra bytes after the data are ignored.
    if (record.size() - 17 < dataSize) {
        return NumpyError(2, "Data size is too small.");
    }
    NumpyArray array;
    array.m_descr = String(reinterpret_cast<const char*>(record.data()), 3);
    // Starts at the element size and is multiplied by each dimension: "<f4" with 2 by 3 must have
    // 24 data bytes.
    uint64_t bytes = ElementSize(array.m_descr);
    bool overflow = false;
    for (int k = 0; k < 2; ++k) {
        const int32_t dim = static_cast<int32_t>(GetU32(record.data() + 4 + 4 * k));
        // Pack stores 0 for an absent dimension, so skipping it restores the original rank; a
        // scalar gets an empty shape again.
        if (dim > 0) {
            array.m_shape.push_back(dim);
            overflow = __builtin_mul_overflow(bytes, static_cast<uint64_t>(dim), &bytes) || overflow;
        }
    }
    // The dimensions must describe exactly the stored bytes; a product that wraps describes none.
    if (bytes != 0 && (overflow || bytes != dataSize)) {
        return NumpyError(2, "Data size does not match the shape.");
    }
    array.m_fortranOrder = record[12] != 0;
    array.m_data.assign(record.begin() + 17, record.begin() + 17 + dataSize);
    // The record holds only the raw bytes, so the floats of an "<f8" array are rebuilt here.
    array.ConvertDoubles();
    return array;
}

// Data is compared as stored bytes, so 0.0 and -0.0 count as different.
bool operator==(const NumpyArray& a, const NumpyArray& b)
{
    return a.m_descr.StdString() == b.m_descr.StdString() && a.m_shape == b.m_shape &&
           a.m_fortranOrder == b.m_fortranOrder && a.m_data == b.m_data && a.m_floatData == b.m_floatData;
}

} // namespace Util
