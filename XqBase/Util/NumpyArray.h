#pragma once

#include "XqBase/Util/Error.h"
#include "XqBase/Util/Expected.h"
#include "XqBase/common/String.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Util {

// The error of every NumPy operation: category "File"; code 0 unsupported request, 1 file not opened
// or not read, 2 malformed data. The message is complete (no arguments).
class NumpyError : public BasicError<Error> {
public:
    NumpyError() = default;
    NumpyError(int code, const XqCore::Private::String& message)
        : BasicError<Error>("File", code, message.c_str())
    {
    }
};

// The parsed header of one .npy array.
struct NumpyHeader {
    XqCore::Private::String descr;
    bool fortranOrder = false;
    std::vector<int32_t> shape; // outermost first; empty for a scalar
};

// One numeric array as stored: "<f4", "<f8" or "<i8" data bytes in storage order ("<f8" also converted
// to floats once). Other types keep no data. A read array is never changed, so several threads may
// read one at once.
class NumpyArray {
public:
    NumpyArray() = default;

    const XqCore::Private::String& GetDescr() const { return m_descr; }
    uint32_t GetNumDimensions() const { return static_cast<uint32_t>(m_shape.size()); }
    std::span<const int32_t> GetShape() const { return m_shape; }
    bool IsFortranOrder() const { return m_fortranOrder; }
    const std::vector<uint8_t>& GetRawData() const { return m_data; }

    // The value of a zero-dimensional array, or a quiet NaN.
    float GetScalar() const;
    // The elements as floats ("<f4" in place, "<f8" converted); empty for other types.
    std::span<const float> GetFloatData() const;

    struct Matrix {
        const float* data;
        int32_t rows;
        int32_t columns;
    };
    // For arrays of at least two dimensions: shape[0] rows, shape[1] columns.
    Matrix GetMatrix() const;
    // Length: the larger dimension of a 2-D array, else shape[0]; for arrays of at least one dimension.
    std::span<const float> GetVector() const;

    // Copies the float view into `destination` in column-major order when asked, else row-major,
    // reordering whatever the stored order. Fails (writing nothing) when the sizes differ.
    XqCore::expected<void, NumpyError> WriteData(std::span<float> destination, bool columnMajor) const;

    // Packed record: 3 descr bytes, 0, two 32-bit dimensions, order byte, 32-bit data size, data.
    uint32_t GetPackedSize() const { return 17u + static_cast<uint32_t>(m_data.size()); }
    // Whether the packed record keeps this array whole (at most two non-zero dimensions, data present,
    // a three-character type).
    bool IsPackable() const;
    void Pack(std::span<uint8_t> buffer) const;
    static XqCore::expected<NumpyArray, NumpyError> Unpack(std::span<const uint8_t> record);

    // Element size of a supported type, 0 otherwise.
    static uint32_t ElementSize(const XqCore::Private::String& descr);

    friend bool operator==(const NumpyArray& a, const NumpyArray& b);
    friend bool operator!=(const NumpyArray& a, const NumpyArray& b) { return !(a == b); }

private:
    friend class NumpyArchive;
    // Fills floatData for "<f8".
    void ConvertDoubles();

    XqCore::Private::String m_descr;
    std::vector<int32_t> m_shape;
    bool m_fortranOrder = false;
    std::vector<uint8_t> m_data;
    std::vector<float> m_floatData;
};

} // namespace Util
