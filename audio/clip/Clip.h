#pragma once

#include "XqBase/Util/ChannelConfig.h"
#include "XqBase/Util/ClipErrorContext.h"
#include "XqBase/Util/FilePath.h"
#include "XqBase/Util/FolderPath.h"
#include "XqBase/common/CriticalSection.h"
#include "audio/clip/ClipDecoder.h"
#include "audio/clip/EditList.h"
#include "audio/clip/File.h"
#include "platform/vector/AlignedMemory.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Neuron {

// Where open failures are recorded; only the first is kept.
using ErrorStack = ClipErrorContext;

// Progress of a long operation, asked between blocks on the working thread.
class DecodeProgress {
public:
    virtual ~DecodeProgress() = default;
    virtual bool IsCancelled() = 0;
    virtual void SetProgress(float fraction) = 0;
    virtual void SetStatus(const XqCore::Private::String& text) = 0;
};

struct ClipFileEntry {
    FilePath path;
    std::uint64_t start = 0;        // frame on the timeline
    std::uint64_t sourceOffset = 0; // first frame used in the file
    std::uint64_t length = 0;
    bool hasLength = false;
};

struct ClipOptions {
    ErrorStack* errorStack = nullptr;
    std::optional<std::uint32_t> id;
    FilePath path; // when not empty, the only source file
    std::vector<ClipFileEntry> files;
    FilePath dataPath; // raw 32-bit float interleaved samples
    FolderPath tempFolder;
    std::optional<std::int32_t> formatKind; // 2 WAV, 3 AIFF clip decoder; else the codec
    std::optional<std::uint64_t> startPosition;
    std::int32_t* truncatedFlag = nullptr;
    std::vector<std::uint32_t> chunkList;
    bool createTempFile = true;
    std::uint32_t channelCount = 0;
    bool useChannelCount = false;
    float sampleRate = 0.0f;
    bool deferOpen = false;
    std::uint64_t length = 0;
    bool useLength = false;
    bool allowRealtimeBuffers = true;
    // The single path is a file made for this clip (a transcode): it is deleted with the clip.
    bool removeSourceWhenDone = false;
};

struct ClipSourceRef {
    std::int32_t source = 0;
    File* file = nullptr;
    std::uint64_t offset = 0;
};

// Audio as a timeline of frames read interleaved through readers: source files through clip
// decoders, a temp file of the clip's own audio, a data file of raw floats, or silence.
// Threads: the source and version queries, reader creation, the reads and the channel-layout
// operations take the clip's re-entrant lock (they may block on it and on the disk; double reads
// from files and first reads of a larger block allocate). Open, Close, IsOpen, SetKeepTempFile and
// the maintenance operations (Consolidate, AdoptEditState, SwitchTempFile, ReopenSource,
// DetachSource) must not run while another thread uses the clip. Never on the audio thread.
class Clip {
public:
    class RealtimeProcessBuffers {
    public:
        RealtimeProcessBuffers(std::uint32_t id, std::uint32_t channels);
        static constexpr std::uint32_t kFrames = 100000;
        static constexpr int kBufferCount = 5;
        const XqCore::Private::String& GetName() const { return m_name; }
        std::uint32_t GetChannelCount() const { return m_channels; }
        // One pointer per channel of buffer b.
        float* const* GetChannels(int b) const { return m_pointers[b].data(); }
        bool flag = false;

    private:
        XqCore::Private::String m_name;
        std::uint32_t m_channels;
        std::vector<float, XqPlatform::Vector::AlignedAllocator<float>> m_blocks[kBufferCount];
        std::vector<float*> m_pointers[kBufferCount];
    };

    explicit Clip(const ClipOptions& options);
    Clip(ErrorStack* errorStack, std::optional<std::uint32_t> id, const FilePath& path,
         const FolderPath& tempFolder, std::int32_t formatKind, std::optional<std::uint64_t> startPosition,
         std::int32_t* truncatedFlag, const std::vector<std::uint32_t>& chunkList);
    virtual ~Clip();
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;

    virtual std::optional<std::uint32_t> GetId() const { return m_id; }
    virtual File* GetTempFile() const { return m_tempFile.get(); }
    virtual bool SwitchTempFile(const FilePath& path);
    virtual ClipSourceRef GetTempFileSource() const { return {EditList::kTempFile, m_tempFile.get(), 0}; }
    virtual Decode::Decoder* GetDecoder(std::uint32_t index) const;
    virtual std::uint32_t GetDecoderCount() const { return static_cast<std::uint32_t>(m_decoders.size()); }
    virtual File* GetDataFile() const { return m_dataFile.get(); }
    virtual bool AdoptEditState(const FilePath& path, const std::vector<EditList::Version>& versions,
                                std::optional<std::uint32_t> version);
    virtual void SetKeepTempFile(bool keep) { m_keepTempFile = keep; }
    virtual std::int32_t GetSourceKind() const;
    virtual void GetSourceFormat(int* bits, bool* isFloat) const;
    virtual std::uint32_t GetChannelCount() const;
    virtual DSP::ChannelConfig GetChannelLayout() const;
    virtual bool SetChannelLayout(DSP::ChannelConfig layout);
    virtual std::uint64_t GetSourceLength() const;
    virtual float GetSourceSampleRate() const;
    virtual std::uint64_t GetSourceFileSize() const;
    virtual std::uint64_t GetLength(std::uint32_t version) const;
    virtual float GetSampleRate(std::uint32_t version) const;
    virtual void GetFormat(std::uint32_t version, int* bits, bool* isFloat) const;
    virtual std::uint64_t GetStartPosition() const { return m_startPosition; }
    virtual void SetStartPosition(std::uint64_t frame) { m_startPosition = frame; }
    virtual RealtimeProcessBuffers* GetRealtimeProcessBuffers();
    // `framesRead`: the frames filled, fewer than asked at the end of the clip or where a source
    // ends before its frame count said.
    virtual bool ReadInterleaved(EditList::Reader& reader, std::uint32_t frames, double* destination,
                                 std::uint32_t* framesRead, int* errorNumber);
    virtual bool ReadInterleaved(EditList::Reader& reader, std::uint32_t frames, float* destination,
                                 std::uint32_t* framesRead, int* errorNumber);
    virtual std::uint32_t GetVersionCount() const;
    virtual EditList* GetEditList() const { return m_editList.get(); }
    // Null when the open stopped before the edit list existed.
    virtual EditList::Reader* NewReader(std::uint32_t version);
    virtual std::unique_ptr<EditList::Reader> CreateReader(std::uint32_t version);
    virtual bool IsConsolidated() const { return m_consolidated; }
    virtual bool Consolidate(DecodeProgress* progress, bool* cancelled, int* errorNumber);
    virtual void Close();
    virtual bool IsOpen() const;
    virtual Decode::OpenResult ReopenSource(const FilePath& path, std::int32_t kind);
    virtual bool DetachSource(const FilePath& dataPath, int* errorNumber);
    virtual std::unique_ptr<File> CreateTempFileObject(const FilePath& path, bool* ok, std::uint32_t mode,
                                                       int* errorNumber);
    virtual std::unique_ptr<File> CreateFileObject(const FilePath& path, bool* ok, std::uint32_t mode,
                                                   int* errorNumber);
    // Post-processing hooks of derived clips, under the lock after every successful read.
    virtual void AfterReadDouble(EditList::Reader&, std::uint64_t, std::uint32_t, double*) {}
    virtual void AfterReadFloat(EditList::Reader&, std::uint64_t, std::uint32_t, float*) {}

    // The layout a channel count implies.
    static DSP::ChannelConfig DefaultLayout(std::uint32_t channels);
    // The channel count of a layout (0 for unknown layouts).
    static std::uint32_t LayoutChannels(std::uint32_t layout);

private:
    void Open(const ClipOptions& options);
    template <class T>
    bool Read(EditList::Reader& reader, std::uint32_t frames, T* destination, std::uint32_t* framesRead,
              int* errorNumber);

    mutable Atomic::CriticalSection m_lock;
    std::unique_ptr<ErrorStack> m_privateErrors;
    ErrorStack* m_errors = nullptr;
    std::vector<std::unique_ptr<Decode::Decoder>> m_decoders;
    DSP::ChannelConfig m_layout = DSP::kConfigNone;
    bool m_layoutSet = false;
    std::optional<std::uint32_t> m_id;
    std::uint64_t m_startPosition = 0;
    std::unique_ptr<EditList> m_editList;
    std::unique_ptr<File> m_tempFile;
    std::unique_ptr<File> m_dataFile;
    bool m_consolidated = false;
    bool m_keepTempFile = false;
    bool m_allowRealtimeBuffers = true;
    FilePath m_ownedSource;
    std::unique_ptr<RealtimeProcessBuffers> m_realtimeBuffers;
    std::vector<float> m_conversion; // file runs of double reads
};

} // namespace Neuron
