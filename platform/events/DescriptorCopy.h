#pragma once

namespace XqPlatform::Events {

// A descriptor of its own that stands for the same open file as another (a duplicate), closed with
// the copy. Run loops that know their handlers by descriptor number take one handler per copy, so
// several clients can wait on one connection or timer. Any thread; nothing blocks.
class DescriptorCopy {
public:
    DescriptorCopy() = default;
    // A copy of `descriptor`; invalid when it is below zero or the system refuses.
    explicit DescriptorCopy(int descriptor);
    ~DescriptorCopy();
    DescriptorCopy(DescriptorCopy&& other) noexcept : m_descriptor(other.m_descriptor) { other.m_descriptor = -1; }
    DescriptorCopy& operator=(DescriptorCopy&& other) noexcept;
    DescriptorCopy(const DescriptorCopy&) = delete;
    DescriptorCopy& operator=(const DescriptorCopy&) = delete;

    bool IsValid() const { return m_descriptor >= 0; }
    int Descriptor() const { return m_descriptor; }

private:
    int m_descriptor = -1;
};

} // namespace XqPlatform::Events
