#pragma once

#include "XqBase/Util/MsgpackRecord.h"
#include "controller/ArrayRef.h"
#include "dsp/blocks/MultichannelBuffer.h"
#include "dsp/meters/DataStreamResult.h"
#include "dsp/meters/LevelResult.h"
#include "dsp/meters/ResultBase.h"
#include "dsp/meters/SimpleStereoLevelResult.h"
#include "dsp/meters/SpectrumMeterResult.h"

#include <memory>
#include <vector>

// The msgpack records of the five meter result types exchanged with other instances (and, for data
// streams, with the embedded web page). Only the fields below travel; a decoded result keeps the
// rest of its base part in the initial state. Stateless; any thread, several at once.
namespace MeterResults {

// Exactly one record map. Throws msgpack::container_size_overflow or std::bad_alloc only.
std::vector<char> EncodeResult(const DSP::Meter::SingleValueResult& result);
std::vector<char> EncodeResult(const DSP::Meter::Level::LevelResult& result);
std::vector<char> EncodeResult(const DSP::Meter::SpectrumMeter::SpectrumMeterResult& result);
std::vector<char> EncodeResult(const SimpleStereoLevelResult& result);
std::vector<char> EncodeResult(const DSP::Meter::DataStreamResult& result);

// The result read from the first msgpack value of the bytes; a result in its initial state when the
// bytes do not decode. Never throws. Defined for the five result types above.
template <class R> R DecodeResult(array_ref<char> bytes);

// The data-stream buffer record {"numChannels", "rawData"}: the samples as one bin block of
// little-endian floats, channel after channel. Also the form of stored audio blocks.
void WriteBufferRecord(Util::Msgpack::Writer& w, const DSP::MultichannelBuffer& buffer);
// Throws msgpack::type_error for a wrong form, a channel count outside 1..24 (0 only with no
// samples) or a sample block that is not a whole number of floats.
std::unique_ptr<DSP::MultichannelBuffer> ReadBufferRecord(const msgpack::object& o);

void WriteDataStreamRecord(Util::Msgpack::Writer& w, const DSP::Meter::DataStreamResult& result);
void ReadDataStreamRecord(const msgpack::object& o, DSP::Meter::DataStreamResult& result);

} // namespace MeterResults

namespace Util::Msgpack {

template <> struct RecordFields<DSP::Meter::SingleValueResult> {
    template <class R, class F> static void Visit(R& r, F&& field)
    {
        field("fValue", r.fValue);
        field("uSampleFrames", r.uSampleFrames);
    }
};

template <> struct RecordFields<MeterResults::LevelRecord> {
    template <class R, class F> static void Visit(R& r, F&& field)
    {
        field("fPPMLevel", r.fPPMLevel);
        field("fPPMPeak", r.fPPMPeak);
        field("fInfPeak", r.fInfPeak);
        field("fPPMPeakAcrossChannels", r.fPPMPeakAcrossChannels);
        field("fKSystemPPMLevel", r.fKSystemPPMLevel);
        field("fKSystemPPMPeak", r.fKSystemPPMPeak);
        field("fKSystemInfPeak", r.fKSystemInfPeak);
        field("fRMSLevel", r.fRMSLevel);
        field("fRMSPeak", r.fRMSPeak);
        field("fInfRMSPeak", r.fInfRMSPeak);
        field("fKSystemRMSLevel", r.fKSystemRMSLevel);
        field("fKSystemRMSPeak", r.fKSystemRMSPeak);
        field("dBLRALo", r.dBLRALo);
        field("dBLRAHi", r.dBLRAHi);
        field("dBDlgLRALo", r.dBDlgLRALo);
        field("dBDlgLRAHi", r.dBDlgLRAHi);
        field("fLoudM", r.fLoudM);
        field("fLoudS", r.fLoudS);
        field("fLoudI", r.fLoudI);
        field("fLoudD", r.fLoudD);
        field("fLoudMPeak", r.fLoudMPeak);
        field("fInfLM", r.fInfLM);
        field("fInfLS", r.fInfLS);
        field("fInfLI", r.fInfLI);
        field("fInfLD", r.fInfLD);
        field("fLeqM", r.fLeqM);
        field("fLeqS", r.fLeqS);
        field("fLeqI", r.fLeqI);
        field("fLUFSMulReferenceOffset", r.fLUFSMulReferenceOffset);
        field("bClip", r.bClip);
        field("bLoudnessClip", r.bLoudnessClip);
        field("uNumClips", r.uNumClips);
        field("fMaxPeak", r.fMaxPeak);
        field("fMaxTruePeak", r.fMaxTruePeak);
        field("fInfRMS", r.fInfRMS);
        field("fMaxRMS", r.fMaxRMS);
        field("fMinRMS", r.fMinRMS);
        field("fDCOffset", r.fDCOffset);
    }
};

template <> struct RecordFields<DSP::Meter::Level::LevelResult> {
    template <class R, class F> static void Visit(R& r, F&& field)
    {
        field("uSampleFrames", r.uSampleFrames);
        field("uNumChannels", r.uNumChannels);
        field("fLevelData", r.fLevelData);
    }
};

template <> struct RecordFields<DSP::Meter::SpectrumMeter::SpectrumMeterResult> {
    template <class R, class F> static void Visit(R& r, F&& field)
    {
        field("fMidResults", r.fMidResults);
        field("fSideResults", r.fSideResults);
        field("fLeftResults", r.fLeftResults);
        field("fRightResults", r.fRightResults);
        field("fMaxResults", r.fMaxResults);
        field("uBands", r.uBands);
        field("uGenCount", r.uGenCount);
        field("uFFTSize", r.uFFTSize);
    }
};

template <> struct RecordFields<MeterResults::SimpleStereoLevelResult> {
    template <class R, class F> static void Visit(R& r, F&& field) { field("fLevels", r.fLevels); }
};

} // namespace Util::Msgpack
