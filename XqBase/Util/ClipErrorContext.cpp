/*
 * Keeps a stack of open steps that the first error freezes, so ToText can later print name, steps
 * and error in order, joined by colons.
 */
#include "XqBase/Util/ClipErrorContext.h"

namespace Neuron {

using XqCore::Private::String;

void ClipErrorContext::SetError(const String& message, uint32_t code)
{
    if (m_hasError) {
        return;
    }
    m_hasError = true;
    m_message = message;
    m_code = code;
    m_hasCode = true;
}

void ClipErrorContext::Push(const String& step)
{
    if (!m_hasError) {
        m_path.push_back(step);
    }
}

void ClipErrorContext::Pop(const String& step)
{
    // Removes only the innermost step; a name that doesn't match is ignored, so pops must come in
    // reverse order of the pushes.
    if (!m_hasError && !m_path.empty() && m_path.back().StdString() == step.StdString()) {
        m_path.pop_back();
    }
}

String ClipErrorContext::ToText() const
{
    String text = m_name;
    for (const String& step : m_path) {
        text += text.empty() ? "" : ":";
        text += step;
    }
    if (m_hasError) {
        const String separator = text.empty() ? String() : String(":");
        // Code 0 is stored but not printed.
        if (m_hasCode && m_code != 0) {
            text += String("%1%2:0x%3").Arg(separator).Arg(m_message).ArgUInt(m_code, 16);
        } else {
            text += String("%1%2").Arg(separator).Arg(m_message);
        }
    }
    return text;
}

} // namespace Neuron
