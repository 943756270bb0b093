#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/CriticalSection.h"
#include "XqBase/common/FFTState.h"
#include "XqBase/common/String.h"
#include "dsp/element/ElementTypes.h"

#include <cstdint>

namespace Util {
class TaskQueue;
}

namespace DSP {

class Element;
class DSPCommand;

// The host's transport state: 2 and 3 are a running transport, 1 and 4 a stopped one.
enum class PlaybackState : std::int32_t {
    NotAvailable = 0,
    Stopped = 1,
    Playing = 2,
    PlayingAlternate = 3,
    StoppedAlternate = 4
};

// The record GetTransportInfo fills: playing (1/0) is the first member, then the sample position.
using TransportInfo = TimelineInfo;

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

    template <typename T> using Optional = XqCore::Private::checked_value<T>;

    // Bytes taken from the pool block (heap fallbacks not counted).
    virtual std::uint32_t GetUsedProcessingMemory() { return 0; }

    // FFT objects by order (2^order points). PrepareFFT: set-up (may allocate, takes the FFT pool's
    // lock). GetFFT of a prepared order and GetFFTWorkBuffer: processing thread, no lock, no
    // allocation. The one work buffer serves one transform at a time. A host without an FFT pool
    // prepares nothing and answers null.
    virtual void PrepareFFT(std::uint32_t) {}
    virtual IPP::FFTState_Float* GetFFT(std::uint32_t) { return nullptr; }
    virtual void* GetFFTWorkBuffer() { return nullptr; }

    // Processing thread: the first flag passed with the current processing call.
    virtual bool GetFirstProcessFlag() { return false; }
    virtual void Notify() {}
    // An element's latency changed on the named side (0 processing, 1 UI). Either thread.
    virtual void LatencyChanged(std::uint32_t) {}
    // Any thread: the host is being built or is loading state.
    virtual bool IsInSetup() { return false; }
    virtual void SetInSetup(bool) {}
    // Any thread: sets the pending state-changed flag, returns its previous value; no lock.
    virtual bool MarkStateChanged() { return false; }
    virtual Util::TaskQueue* GetTaskQueue() { return nullptr; }
    // Processing thread: frames before the current sub-block plus the block offset.
    virtual std::int64_t GetProcessingPosition() { return 0; }
    virtual std::uint32_t GetBlockOffset() { return 0; }
    // UI thread.
    virtual bool IsEditorOpen() { return false; }

    // Transport of the current processing call (processing thread); empty when the host has none.
    virtual Optional<std::int64_t> GetSamplePosition() { return {}; }
    virtual Optional<std::int64_t> GetAuxiliaryPosition() { return {}; }
    virtual PlaybackState GetPlaybackState() { return PlaybackState::NotAvailable; }
    virtual Optional<double> GetTempo() { return {}; }
    virtual void GetLoopInfo(Optional<bool>& active, Optional<float>& start, Optional<float>& end)
    {
        active = {};
        start = {};
        end = {};
    }
    virtual void GetTimeSignature(Optional<std::int32_t>& numerator, Optional<std::int32_t>& denominator)
    {
        numerator = {};
        denominator = {};
    }
    virtual Optional<std::int64_t> GetCurrentBeat() { return {}; }
    virtual Optional<double> GetMusicalPosition() { return {}; }
    virtual Optional<double> GetBarStartPosition() { return {}; }
    virtual Optional<double> GetSamplesToNextBeat() { return {}; }
    virtual Optional<std::int64_t> GetMeasureDownBeat() { return {}; }
    virtual Optional<std::int32_t> GetAuxiliaryCode() { return {}; }

    // The same operations under their other names.
    void* Allocate(std::uint32_t bytes) { return AllocateProcessingMemory(bytes); }
    void Free(void* block, std::uint32_t bytes) { ReleaseProcessingMemory(block, bytes); }
    std::uint32_t GetBytesInUse() { return GetUsedProcessingMemory(); }
    bool GetSecondProcessFlag() { return IsBlockStartBoundary(); }
    std::uint32_t GetCurrentThreadRole() { return GetCurrentThreadID(); }
    void CommandPosted(Element* element, DSPCommand* command) { OnCommandPosted(element, command); }
    void CommandRetired(Element* element, DSPCommand* command) { OnCommandFinished(element, command); }
    void SetBlockOffset(std::uint32_t frames) { SetProcessingOffset(frames); }
    void GetTransportInfo(TransportInfo& info) { GetTimelineInfo(info); }
    void BeginParameterGesture(const Element* element, const XqCore::Private::String& parameter)
    {
        BeginParamGesture(const_cast<Element*>(element), parameter);
    }
    void EndParameterGesture(const Element* element, const XqCore::Private::String& parameter)
    {
        EndParamGesture(const_cast<Element*>(element), parameter);
    }
    void ParameterChanged(const Element* element, const XqCore::Private::String& parameter)
    {
        ParamChanged(const_cast<Element*>(element), parameter);
    }
};

} // namespace DSP
