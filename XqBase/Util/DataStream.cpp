/*
 * Gives the stream exception its text, the base description plus a fixed tag, and defines the
 * destructors.
 */
#include "XqBase/Util/DataStream.h"

namespace Util {

namespace Exception {

DataStreamIO::~DataStreamIO() = default;

XqCore::Private::String DataStreamIO::Describe() const
{
    return ::Exception::Base::Describe() + "\nDataStreamIO\n";
}

} // namespace Exception

DataStream::~DataStream() = default;

} // namespace Util
