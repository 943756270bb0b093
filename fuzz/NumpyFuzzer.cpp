// NumPy input in every form the product reads from memory: a packed record, a packed archive, an
// .npz archive and an .npy stream. Whatever is accepted can be read out in both orders.
#include "XqBase/Util/NumpyArchive.h"
#include "XqBase/Util/detail/MemoryInputStream.h"

#include <cstdint>
#include <span>
#include <vector>

namespace {

void ReadOut(const Util::NumpyArray& array)
{
    std::vector<float> out(array.GetFloatData().size());
    for (bool columnMajor : {false, true}) {
        (void)array.WriteData(out, columnMajor);
    }
    (void)array.GetScalar();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    if (auto record = Util::NumpyArray::Unpack(bytes)) {
        ReadOut(record.value());
    }
    if (auto packed = Util::NumpyArchive::LoadPackedFromMemory(bytes)) {
        (void)packed.value().Size();
    }
    if (auto npz = Util::NumpyArchive::LoadNpzFromMemory(bytes)) {
        (void)npz.value().Size();
    }
    Util::detail::MemoryInputStream stream(bytes);
    if (auto npy = Util::NumpyArchive::ReadNpy(stream)) {
        ReadOut(npy.value());
    }
    return 0;
}
