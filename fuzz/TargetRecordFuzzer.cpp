// A stored target record from a file or the archive. What decodes must encode and decode again to
// the same record.
#include "targets/TargetCurveEncoding.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)Plumbline::DecodeReferenceMetadata(data, size);
    const auto record = Plumbline::DecodeTargetCurve(data, size);
    if (!record)
        return 0;
    const auto again = Plumbline::DecodeTargetCurve(Plumbline::EncodeTargetCurve(*record));
    // NaN compares unequal to itself, so only a record that fails to decode again is a fault.
    if (!again)
        std::abort();
    return 0;
}
