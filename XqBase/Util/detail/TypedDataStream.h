/*
 * Generates the bodies of the typed stream operators and read functions from a single list of
 * value types. The operators pass the value on to Extract or Insert of the derived stream through
 * Self(), and the read functions go through operator>>, so the reading and writing itself is left
 * to the derived class. The source that instantiates the template needs these bodies in view.
 */
#pragma once

#include "XqBase/Util/DataStream.h"

// The members of TypedDataStream, for the source file that instantiates it for its stream.
namespace Util {

// Stamps out three members for one type. `value` starts zeroed, so the read function returns zero
// or false if Extract comes back without storing anything.
#define XQ_DATASTREAM_DEFINE(T, Read)                                                                        \
    template <class Derived> DataStream& TypedDataStream<Derived>::operator>>(T& value)                      \
    {                                                                                                        \
        return Self().Extract(value);                                                                        \
    }                                                                                                        \
    template <class Derived> DataStream& TypedDataStream<Derived>::operator<<(T value)                       \
    {                                                                                                        \
        return Self().Insert(value);                                                                         \
    }                                                                                                        \
    template <class Derived> T TypedDataStream<Derived>::Read()                                              \
    {                                                                                                        \
        T value{};                                                                                           \
        *this >> value;                                                                                      \
        return value;                                                                                        \
    }
// A type added to this list gets its three bodies here, and the class has to declare the same
// three.
XQ_DATASTREAM_VALUE_TYPES(XQ_DATASTREAM_DEFINE)
#undef XQ_DATASTREAM_DEFINE

} // namespace Util
