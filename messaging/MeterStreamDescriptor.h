#pragma once

#include "XqBase/Util/MsgpackRecord.h"
#include "XqBase/common/String.h"
#include "controller/ArrayRef.h"
#include "dsp/meters/MeterResultDelegate.h"

#include <cstdint>
#include <optional>
#include <vector>

// What a subscriber to a meter stream learns once, in the reply to its subscription: the stream's
// name, channel configuration, sampling rate and decimation factor. A plain value; the functions
// are stateless and run on any thread.
namespace MeterResults {

struct MeterStreamDescriptor {
    XqCore::Private::String dataStreamName;
    // A DSP::ChannelConfig number, kept as received.
    std::uint32_t channelConfig = 0;
    float samplingRate = 0.0f;
    std::uint32_t decimationFactor = 0;

    // Sampling rates compare as floats: NaN never equal, 0 and -0 equal.
    bool operator==(const MeterStreamDescriptor&) const = default;
};

// The descriptor of a provider's stream, from its own description (UI thread, like the provider).
template <class R> MeterStreamDescriptor DescribeStream(const DSP::Meter::MeterResultProvider<R>& provider)
{
    return MeterStreamDescriptor{provider.GetName(), static_cast<std::uint32_t>(provider.GetChannelConfig()),
                                 provider.GetSamplingRate(), provider.GetDecimation()};
}

void WriteStreamDescriptor(Util::Msgpack::Writer& w, const MeterStreamDescriptor& descriptor);
// Throws msgpack::type_error.
MeterStreamDescriptor ReadStreamDescriptor(const msgpack::object& o);

// Exactly the record map. Throws msgpack::container_size_overflow or std::bad_alloc only.
std::vector<char> EncodeStreamDescriptor(const MeterStreamDescriptor& descriptor);
// Nothing when the bytes do not decode; never throws.
std::optional<MeterStreamDescriptor> DecodeStreamDescriptor(array_ref<char> bytes);

} // namespace MeterResults

namespace Util::Msgpack {

template <> struct RecordFields<MeterResults::MeterStreamDescriptor> {
    template <class R, class F> static void Visit(R& r, F&& field)
    {
        field("dataStreamName", r.dataStreamName);
        field("channelConfig", r.channelConfig);
        field("samplingRate", r.samplingRate);
        field("decimationFactor", r.decimationFactor);
    }
};

} // namespace Util::Msgpack
