/*
 * Compiles the buffer template once for its two sample types.
 */
#include "dsp/blocks/DataTailT.h"

namespace DSP {
template class DataTailT<float>;
template class DataTailT<double>;
} // namespace DSP
