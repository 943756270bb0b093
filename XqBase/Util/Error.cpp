#include "XqBase/Util/Error.h"

namespace Util {

String BasicErrorBase::GetFormattedMessage() const
{
    // Through the virtual slots, so that overriding classes change the message too.
    String text = GetMessageFormat();
    for (const auto& argument : GetArguments())
        text = text.Arg(argument);
    return text;
}

BasicErrorBase& BasicErrorBase::AddArgument(std::uint32_t value)
{
    m_arguments.push_back(String("%1").Arg(String::NumberUInt(value)));
    return *this;
}

BasicErrorBase& BasicErrorBase::AddArgument(std::uint64_t value)
{
    m_arguments.push_back(String("%1").Arg(String::NumberUInt64(value)));
    return *this;
}

BasicErrorBase& BasicErrorBase::AddTextArgument(String text)
{
    m_arguments.push_back(std::move(text));
    return *this;
}

} // namespace Util
