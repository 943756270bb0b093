#pragma once

#include "XqBase/common/CriticalSection.h"
#include "XqBase/common/String.h"
#include "dsp/element/ElementTypes.h"

#include <cstdint>

namespace DSP {

class Element;
class DSPCommand;

// How an element reaches the program that owns it; one host serves every element of an instance.
// The plug-in's host (with its memory and FFT pools) completes this interface in a later layer.
class ElementHost {
public:
    virtual ~ElementHost() = default;

    // UI thread, set-up: grows the processing memory (may allocate).
    virtual void ReserveProcessingMemory(std::uint32_t bytes) = 0;
    // Processing thread: scratch of the current block, stack order; no allocation while it fits.
    virtual void* AllocateProcessingMemory(std::uint32_t bytes) = 0;
    virtual void ReleaseProcessingMemory(void* block, std::uint32_t bytes) = 0;
    // Any thread; no lock.
    virtual bool IsProcessingActive() = 0;
    // The one recursive lock that serialises the processing of all elements of the host.
    virtual Atomic::CriticalSection& GetProcessingLock() = 0;
    // Processing thread: the flag passed with the block being processed.
    virtual bool IsBlockStartBoundary() { return false; }
    virtual bool IsProcessingSuspended() { return false; }
    virtual ElementThreadID GetCurrentThreadID() { return UIThread; }
    // UI thread: the list of commands in flight.
    virtual void OnCommandPosted(Element*, DSPCommand*) {}
    virtual void OnCommandFinished(Element*, DSPCommand*) {}
    virtual std::uint32_t GetMaxBlockSize() { return 8192; }
    virtual void GetTimelineInfo(TimelineInfo&) {}
    // Processing thread: offset of the sub-block being processed inside the host block.
    virtual void SetProcessingOffset(std::uint32_t) {}
    // UI thread: gestures and value changes of a parameter, by element and parameter name.
    virtual void BeginParamGesture(Element*, const XqCore::Private::String&) {}
    virtual void EndParamGesture(Element*, const XqCore::Private::String&) {}
    virtual void ParamChanged(Element*, const XqCore::Private::String&) {}

    void NotifyParamChanged(Element* element, const XqCore::Private::String& id)
    {
        ParamChanged(element, id);
    }
};

} // namespace DSP
