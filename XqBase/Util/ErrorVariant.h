#pragma once

#include "XqBase/Util/Error.h"

#include <boost/variant.hpp>

namespace Util {

// An error that is one of several error types; every question goes to the held alternative.
template <class... Errors> class ErrorVariant : public Error {
public:
    // Holds a default first alternative (results need a default-constructible error type).
    ErrorVariant() = default;
    template <class E, class = std::enable_if_t<(std::is_same_v<std::decay_t<E>, Errors> || ...)>>
    ErrorVariant(E&& error) : m_error(std::forward<E>(error))
    {
    }
    ErrorVariant(const ErrorVariant&) = default;
    ErrorVariant(ErrorVariant&&) = default;
    ErrorVariant& operator=(const ErrorVariant&) = default;
    ErrorVariant& operator=(ErrorVariant&&) = default;
    ~ErrorVariant() override = default;

    String GetCategory() const override { return Held().GetCategory(); }
    int GetCode() const override { return Held().GetCode(); }
    String GetMessageFormat() const override { return Held().GetMessageFormat(); }
    std::span<const String> GetArguments() const override { return Held().GetArguments(); }
    String GetFormattedMessage() const override { return Held().GetFormattedMessage(); }

    const boost::variant<Errors...>& Get() const { return m_error; }

private:
    const Error& Held() const
    {
        return boost::apply_visitor([](const auto& e) -> const Error& { return e; }, m_error);
    }

    boost::variant<Errors...> m_error;
};

} // namespace Util
