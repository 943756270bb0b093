#include "XqBase/common/FFTState.h"

#include <memory>

namespace IPP {

FFTState_Float::~FFTState_Float()
{
    // The plans live outside the storage and go first.
    XqPlatform::Vector::FftRelease(fftSpec);
}

bool NewFFTState_Float(FFTState_Float*& slot, unsigned int order)
{
    namespace V = XqPlatform::Vector;
    V::FftSizes sizes;
    if (order > static_cast<unsigned int>(V::kMaxFftOrder) ||
        V::FftGetSize(V::FftKind::RealFloat, static_cast<int>(order), &sizes) != V::Status::Ok) {
        return false;
    }
    auto state = std::make_unique<FFTState_Float>();
    state->workBufferSize = sizes.workBytes;
    state->specificationStorage.resize(sizes.specBytes);
    ByteVector init(sizes.initBytes);
    if (V::FftInit(V::FftKind::RealFloat, static_cast<int>(order), state->specificationStorage.data(),
                   sizes.specBytes, init.empty() ? nullptr : init.data(), &state->fftSpec) != V::Status::Ok) {
        // Planning only fails for want of memory.
        throw std::bad_alloc();
    }
    slot = state.release();
    return true;
}

void DestroyFFTState(FFTState_Float* state)
{
    delete state;
}

} // namespace IPP
