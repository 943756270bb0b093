/*
 * Converts stream descriptors to and from msgpack, as one value inside a larger message or as a
 * byte string of their own. Both forms go through the field list in the header, so encoder and
 * decoder change together when a field does.
 */
#include "messaging/MeterStreamDescriptor.h"

namespace MeterResults {

void WriteStreamDescriptor(Util::Msgpack::Writer& w, const MeterStreamDescriptor& descriptor)
{
    Util::Msgpack::WriteRecord(w, descriptor);
}

MeterStreamDescriptor ReadStreamDescriptor(const msgpack::object& o)
{
    MeterStreamDescriptor descriptor;
    Util::Msgpack::ReadRecord(o, descriptor);
    return descriptor;
}

std::vector<char> EncodeStreamDescriptor(const MeterStreamDescriptor& descriptor)
{
    return Util::Msgpack::EncodeRecord(descriptor);
}

std::optional<MeterStreamDescriptor> DecodeStreamDescriptor(array_ref<char> bytes)
{
    return Util::Msgpack::Decode<MeterStreamDescriptor>(
        bytes, [](const msgpack::object& o, MeterStreamDescriptor& d) { d = ReadStreamDescriptor(o); });
}

} // namespace MeterResults
