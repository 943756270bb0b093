#pragma once

#include "XqBase/common/String.h"

#include <cstdint>
#include <vector>

namespace Neuron {

// Names where a clip failed to decode: the steps under way and the first error. One thread at a time.
class ClipErrorContext {
public:
    explicit ClipErrorContext(XqCore::Private::String name) : m_name(std::move(name)) {}

    // Only the first error is kept.
    void SetError(const XqCore::Private::String& message, uint32_t code);
    // Both do nothing once an error is recorded, so the path keeps the steps of the failure.
    void Push(const XqCore::Private::String& step);
    void Pop(const XqCore::Private::String& step);
    // "Clip:Decoding file:Opening temp file:0x80070002"
    XqCore::Private::String ToText() const;

    bool HasError() const { return m_hasError; }
    const XqCore::Private::String& GetMessage() const { return m_message; }
    uint32_t GetCode() const { return m_code; }

private:
    XqCore::Private::String m_name;
    bool m_hasError = false;
    XqCore::Private::String m_message;
    uint32_t m_code = 0;
    bool m_hasCode = false;
    std::vector<XqCore::Private::String> m_path;
};

} // namespace Neuron
