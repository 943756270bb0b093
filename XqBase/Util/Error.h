#pragma once

#include "XqBase/common/String.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace Util {

using XqCore::Private::String;

// The interface of every error value: a category, a code within it, a message format with
// numbered placeholders ("%1", "%2", ...), the argument texts and the formatted message.
// Errors are plain values without shared state.
class Error {
public:
    virtual ~Error() = default;
    virtual String GetCategory() const = 0;
    virtual int GetCode() const = 0;
    virtual String GetMessageFormat() const = 0;
    virtual std::span<const String> GetArguments() const = 0;
    // The format with each argument substituted in order by String::Arg.
    virtual String GetFormattedMessage() const = 0;
};

// The common record of concrete errors.
class BasicErrorBase : public Error {
public:
    BasicErrorBase() = default;
    BasicErrorBase(String category, int code, const char* messageFormat)
        : m_category(std::move(category)), m_code(code), m_messageFormat(messageFormat)
    {
    }
    BasicErrorBase(String category, int code, const char* messageFormat, std::vector<String> arguments)
        : m_category(std::move(category)), m_code(code), m_messageFormat(messageFormat),
          m_arguments(std::move(arguments))
    {
    }
    BasicErrorBase(const BasicErrorBase&) = default;
    BasicErrorBase(BasicErrorBase&&) = default;
    BasicErrorBase& operator=(const BasicErrorBase&) = default;
    BasicErrorBase& operator=(BasicErrorBase&&) = default;
    ~BasicErrorBase() override = default;

    String GetCategory() const override { return m_category; }
    int GetCode() const override { return m_code; }
    String GetMessageFormat() const override { return m_messageFormat; }
    std::span<const String> GetArguments() const override { return m_arguments; }
    String GetFormattedMessage() const override;

    // Append the decimal text of a number to the arguments.
    BasicErrorBase& AddArgument(std::uint32_t value);
    BasicErrorBase& AddArgument(std::uint64_t value);
    // Append a text argument as it stands (signed numbers, texts made by the caller).
    BasicErrorBase& AddTextArgument(String text);

protected:
    // For classes that build their format text at run time ("remove_all() failed: ...").
    void SetMessageFormat(String format) { m_messageFormat = std::move(format); }

private:
    String m_category;
    int m_code = 0;
    String m_messageFormat;
    std::vector<String> m_arguments;
};

// The record tagged with the concrete error class T.
template <class T> class BasicError : public BasicErrorBase {
public:
    using BasicErrorBase::BasicErrorBase;

    T& AddArgument(std::uint32_t value)
    {
        BasicErrorBase::AddArgument(value);
        return static_cast<T&>(*this);
    }
    T& AddArgument(std::uint64_t value)
    {
        BasicErrorBase::AddArgument(value);
        return static_cast<T&>(*this);
    }
    T& AddTextArgument(String text)
    {
        BasicErrorBase::AddTextArgument(std::move(text));
        return static_cast<T&>(*this);
    }
};

} // namespace Util
