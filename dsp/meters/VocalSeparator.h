#pragma once

#include "dsp/blocks/MultichannelBuffer.h"

#include <cstdint>
#include <functional>
#include <memory>

// What the vocal balance detector needs of a vocal separator: two-channel blocks in, its two
// outputs (the vocals and the rest) handed to a sink as they are produced. The source-separation
// layer implements it and installs a factory; until one is installed no separator exists.
// Process, Reset: processing thread, no allocation (scratch from the host's pool). Construction
// and the factory: outside processing.
namespace DSP {

class ElementHost;

class VocalSeparator {
public:
    class Sink {
    public:
        virtual ~Sink() = default;
        virtual void OnFirstOutput(const MultichannelBufferView<const float>& vocals) = 0;
        virtual void OnSecondOutput(const MultichannelBufferView<const float>& rest) = 0;
    };

    virtual ~VocalSeparator() = default;
    virtual void Process(const MultichannelBufferView<const float>& stereo, Sink& sink) = 0;
    virtual void Reset() = 0;
    // Scratch bytes per block of the host's maximum block size.
    virtual std::uint32_t GetMemoryRequirement() const = 0;
};

// (sampling rate, maximum block, host) -> separator for two channels; may answer null. With a host
// the separator serves the processing thread; without one (offline analysis) it may do its work
// inside Process and hands out every finished output before Process returns.
using VocalSeparatorFactory = std::function<std::unique_ptr<VocalSeparator>(
    float samplingRate, std::uint32_t maxBlock, ElementHost* host)>;

// Set once by the source-separation layer at start-up; read when detectors are built (UI thread).
void SetVocalSeparatorFactory(VocalSeparatorFactory factory);
VocalSeparatorFactory GetVocalSeparatorFactory();

} // namespace DSP
