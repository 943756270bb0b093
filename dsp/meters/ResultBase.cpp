/*
 * Turns meter records into dictionaries; both forms write "Time" only when a sample time is
 * present, so a reader has to cope with the key being absent.
 */
#include "dsp/meters/ResultBase.h"

namespace DSP::Meter {

namespace {

Util::DictionaryValue LowTime(std::uint64_t time)
{
    // Keeps the low 32 bits, so the stored time wraps: sample 4294967301 is stored as 5.
    return Util::DictionaryValue(static_cast<std::uint32_t>(time & 0xFFFFFFFFu));
}

} // namespace

Util::DictionaryValue ResultBase::GetDictionaryValue() const
{
    return Util::DictionaryValue(Util::Dictionary{});
}

Util::Dictionary ResultBase::ToDictionary() const
{
    Util::Dictionary d;
    if (sampleTime) {
        d["Time"] = LowTime(*sampleTime);
    }
    d["Value"] = GetDictionaryValue();
    return d;
}

Util::Dictionary SingleValueResult::ToDictionary() const
{
    Util::Dictionary d;
    if (sampleTime) {
        d["Time"] = LowTime(*sampleTime);
    }
    d["Value"] = Util::DictionaryValue(fValue);
    d["Sample Frames"] = Util::DictionaryValue(uSampleFrames);
    if (channel) {
        d["Channel"] = Util::DictionaryValue(*channel);
    }
    return d;
}

} // namespace DSP::Meter
