#pragma once

#include "XqBase/Util/Dictionary.h"

#include <cstdint>
#include <optional>

// Meter result records. A record is filled on the processing thread between acquiring and posting
// it, and read on the UI thread only while the batch holding it is delivered; ownership passes with
// the record through the delivery machinery, so the records hold no lock and no atomic.
namespace DSP::Meter {

class MeterDSPHolder;

class ResultBase {
public:
    ResultBase() = default;
    ResultBase(const ResultBase&) = default;
    ResultBase& operator=(const ResultBase&) = default;
    virtual ~ResultBase() = default;

    // Records of fixed layout answer their own size in bytes; data streams count their samples.
    virtual std::uint32_t GetDataSize() const = 0;
    // What the dictionary form stores under "Value": an empty dictionary here.
    virtual Util::DictionaryValue GetDictionaryValue() const;
    // "Time" (low 32 bits of the sample time, when present) and "Value".
    virtual Util::Dictionary ToDictionary() const;

    // Absolute sample position; stamped when posted unless the producer set it.
    std::optional<std::uint64_t> sampleTime;
    // Copied from the delegate's settle index when posted without one.
    std::optional<std::int32_t> settleIndex;
    // The producing element's holder, not owned; set when the records are installed.
    MeterDSPHolder* holder = nullptr;
};

class SingleValueResult : public ResultBase {
public:
    std::uint32_t GetDataSize() const override { return sizeof(SingleValueResult); }
    // "Time", "Value", "Sample Frames" and "Channel" (when present).
    Util::Dictionary ToDictionary() const override;

    float fValue = 0.0f;
    std::uint32_t uSampleFrames = 0;
    std::optional<std::uint32_t> channel;
};

} // namespace DSP::Meter

namespace Plumbline {

// A single value with a flag saying whether it is a measurement; the flag is not serialised.
class ExtendedSingleValueResult : public DSP::Meter::SingleValueResult {
public:
    std::uint32_t GetDataSize() const override { return sizeof(ExtendedSingleValueResult); }

    bool isValid = true;
};

} // namespace Plumbline
