#pragma once

#include "XqBase/Util/Expected.h"
#include "XqBase/Util/FileError.h"

#include <tuple>
#include <type_traits>
#include <utility>

// Fixed-layout records read as a sequence of field readers: each reader is a callable that reads
// one integer at the file's position and answers expected<T, FileError>. The readers run in order
// and the first failure ends the sequence: nothing after it is read, and its error is the result.
namespace Audio::Decode {

template <class Reader> using FieldType = typename std::invoke_result_t<Reader&>::value_type;

namespace detail {

template <class... Values>
XqCore::expected<std::tuple<Values...>, Util::FileError> ReadFieldsInto(std::tuple<Values...>&& values)
{
    return std::move(values);
}

template <class... Values, class Reader, class... Rest>
XqCore::expected<std::tuple<Values..., FieldType<Reader>, FieldType<Rest>...>, Util::FileError>
ReadFieldsInto(std::tuple<Values...>&& values, Reader& reader, Rest&... rest)
{
    auto field = reader();
    if (!field)
        return field.error();
    return ReadFieldsInto(std::tuple_cat(std::move(values), std::make_tuple(field.value())), rest...);
}

} // namespace detail

template <class... Readers>
XqCore::expected<std::tuple<FieldType<Readers>...>, Util::FileError> ReadFields(Readers&&... readers)
{
    return detail::ReadFieldsInto(std::tuple<>(), readers...);
}

// A record built from the values in order (aggregate or constructor).
template <class Record, class... Readers>
XqCore::expected<Record, Util::FileError> ReadFieldsAs(Readers&&... readers)
{
    auto values = ReadFields(readers...);
    if (!values)
        return values.error();
    return std::apply([](auto... v) { return Record{v...}; }, values.value());
}

// The function's value over the fields; it runs only when every read succeeded.
template <class Function, class... Readers>
auto ReadFieldsThen(Function&& function, Readers&&... readers)
    -> XqCore::expected<std::invoke_result_t<Function&, FieldType<Readers>...>, Util::FileError>
{
    auto values = ReadFields(readers...);
    if (!values)
        return values.error();
    return std::apply(function, values.value());
}

} // namespace Audio::Decode
