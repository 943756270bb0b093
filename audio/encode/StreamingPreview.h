#pragma once

#include "XqBase/Util/FilePath.h"
#include "dsp/blocks/MultichannelBuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace XqPlatform::Media {
class AacWriter;
}

namespace Audio {

namespace Decode::MMF {
class Decoder;
}

// Encodes mono or stereo float blocks to AAC (128 kbit/s unless changed) in a new temporary file
// and reads that file back, so the audio can be heard as it sounds after encoding. Order:
// Start, Write..., Finish, OpenPreview, ReadPreview..., ClosePreview or DropPreview. Any failure
// makes the object failed for good; GetState tells. The temporary file stays for the caller.
// Belongs to the thread that made it; everything may allocate and block on the file.
class StreamingPreview {
public:
    enum State : int { Idle = 0, Writing = 1, Previewing = 2, Failed = 3 };

    StreamingPreview(float sampleRate, int channels, std::uint32_t blockFrames);
    ~StreamingPreview();
    StreamingPreview(const StreamingPreview&) = delete;
    StreamingPreview& operator=(const StreamingPreview&) = delete;

    // Starts the encoder and writes 1024 silent frames.
    void Start();
    void Write(const DSP::MultichannelBufferView<float>& block);
    void Finish();
    void OpenPreview();
    // Decoded frames into the block; what the file does not have is zero.
    void ReadPreview(const DSP::MultichannelBufferView<float>& block);
    void ClosePreview();
    void DropPreview();
    void SetBitRate(std::uint32_t bitsPerSecond);
    int GetState() const { return m_state; }

    const FilePath& GetPath() const { return m_path; }
    // Time of the next written sample in 100-nanosecond units.
    std::int64_t GetSampleTime() const { return m_sampleTime; }

private:
    void WriteSample(const float* interleaved, std::uint32_t count);

    float m_sampleRate;
    int m_channels;
    std::int64_t m_sampleTime = 0;
    std::uint32_t m_bitRate = 128000;
    FilePath m_path;
    std::unique_ptr<XqPlatform::Media::AacWriter> m_writer;
    std::unique_ptr<Decode::MMF::Decoder> m_previewDecoder;
    std::vector<float> m_interleaveBuffer;
    int m_state = Idle;
};

} // namespace Audio
