#pragma once

#include "XqBase/Util/MsgpackRecord.h"
#include "controller/ArrayRef.h"
#include "controller/KeyValueCoding.h"

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

// Mutations: functions published in a value tree that a remote subscriber runs with argument bytes
// and that may answer with result bytes. The tree holds the function itself (by value) under its
// key. A mutation runs on the thread that handles the subscriber's request.
namespace RKVCLite {

using Mutation = std::function<std::optional<std::vector<char>>(array_ref<char> arg)>;

// The mutation a tree value holds, or null.
inline const Mutation* GetMutation(const Controller::KVCAny& value)
{
    const Mutation* mutation = boost::any_cast<Mutation>(&value.Any());
    return mutation && *mutation ? mutation : nullptr;
}

inline Controller::KVCAny WrapAsMutation(Mutation mutation)
{
    return Controller::KVCAny(std::move(mutation));
}

// A typed handler: the argument bytes are one msgpack value of Arg (a record, text, number or a
// list of them) and a present result is written as one msgpack value. An argument that does not
// read as Arg gives no result and the handler is not called. Usage:
//   tree["rename"] = WrapAsMutation<std::string>([](const std::string& name) { ...; return std::optional(true); });
template <class Arg, class Handler> Controller::KVCAny WrapAsMutation(Handler handler)
{
    return WrapAsMutation(Mutation([handler = std::move(handler)](array_ref<char> bytes)
                                       -> std::optional<std::vector<char>> {
        std::optional<Arg> arg = Util::Msgpack::Decode<Arg>(
            bytes, [](const msgpack::object& o, Arg& value) { Util::Msgpack::ReadValue(o, value); });
        if (!arg)
            return std::nullopt;
        const auto result = handler(std::as_const(*arg));
        if (!result)
            return std::nullopt;
        std::vector<char> out;
        Util::Msgpack::Writer w(out);
        Util::Msgpack::WriteValue(w, *result);
        w.Finish();
        return out;
    }));
}

} // namespace RKVCLite
