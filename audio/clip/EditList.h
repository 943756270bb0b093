#pragma once

#include "XqBase/common/CriticalSection.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Neuron {

// What a clip plays: versions of its timeline, each a list of segments naming where every frame
// comes from, and the readers that walk them run by run. Every operation, reader operations
// included, takes the clip's re-entrant lock that the list shares (any thread; may block on it;
// edits and reader creation allocate, reads through a reader do not).
class EditList {
public:
    // Segment sources besides decoder indexes (0 and up).
    enum : std::int32_t { kTempFile = -1, kDataFile = -2, kSilence = -3 };

    struct Segment {
        std::uint64_t start = 0;
        std::uint64_t length = 0;
        std::int32_t source = kSilence;
        // Frames into a decoder's stream; bytes into the temp or data file; unused for silence.
        std::uint64_t offset = 0;
        friend bool operator==(const Segment&, const Segment&) = default;
    };
    struct Version {
        std::uint64_t length = 0;
        float sampleRate = 0.0f;
        std::int32_t bits = 0;
        bool isFloat = false;
        std::vector<Segment> segments;
    };
    struct Edit {
        std::uint64_t position = 0;
        std::uint64_t framesRemoved = 0;
        std::uint64_t framesInserted = 0;
        std::uint64_t tempFileOffset = 0; // bytes, where the inserted audio lies in the temp file
    };
    // One source file of the clip by its start frame on the timeline.
    struct Entry {
        std::uint64_t sourceOffset = 0;
        std::optional<std::uint64_t> length;
        std::int32_t decoder = 0;
    };
    using EntryMap = std::map<std::uint64_t, Entry>;

    class Reader {
    public:
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        void Seek(std::uint64_t frame);
        // Frames available from the position in the current segment, at most `maximum`, with the
        // segment's source and the offset of the position in it; advances. 0 at the end.
        std::uint64_t Next(std::uint64_t maximum, std::int32_t* source, std::uint64_t* offset);
        float GetSampleRate() const;
        // An index at or above the count selects version 0; none selects the last version.
        void SetVersion(std::optional<std::uint32_t> version);
        std::unique_ptr<Reader> Clone() const;
        std::uint64_t GetPosition() const { return m_position; }
        std::uint32_t GetVersionIndex() const { return m_version; }

    private:
        friend class EditList;
        Reader(EditList& list, std::uint32_t version);
        void Locate();
        const Version* GetVersion() const;

        EditList& m_list;
        std::uint32_t m_version;
        std::uint64_t m_position = 0;
        std::uint32_t m_segment = 0;
        bool m_valid = false;
    };

    EditList(Atomic::CriticalSection& lock, std::uint32_t channels, std::uint64_t length, float sampleRate,
             std::int32_t bits, bool isFloat, const EntryMap& entries);
    virtual ~EditList();
    EditList(const EditList&) = delete;
    EditList& operator=(const EditList&) = delete;

    std::uint32_t GetChannelCount() const { return m_channels; }
    std::uint32_t GetVersionCount() const;
    std::uint64_t GetLength(std::uint32_t version) const;
    float GetSampleRate(std::uint32_t version) const;
    void GetFormat(std::uint32_t version, int* bits, bool* isFloat) const;
    void SetSampleRate(std::uint32_t version, float rate);
    void SetFormat(std::uint32_t version, std::int32_t bits, bool isFloat);
    // A copy of one version (empty when out of range).
    Version GetVersion(std::uint32_t version) const;
    std::vector<Version> GetVersions() const;
    void CopyVersion(std::uint32_t to, std::uint32_t from);
    void ApplyEdit(std::uint32_t version, const Edit& edit);
    void ReplaceVersions(const std::vector<Version>& versions, std::optional<std::uint32_t> version);
    void RebaseToTempFile(std::uint64_t decodedBase, std::uint64_t dataBase);
    // The same with each decoder's frames at a base of its own (decoder i at decodedBases[i]);
    // segments of decoders without a base stay.
    void RebaseToTempFile(const std::vector<std::uint64_t>& decodedBases, std::uint64_t dataBase);

    std::unique_ptr<Reader> CreateReader(std::uint32_t version);
    Reader* NewReader(std::uint32_t version) { return CreateReader(version).release(); }

    // (index, found); not found answers index 0.
    std::pair<std::uint32_t, bool> FindSegment(const std::vector<Segment>& segments,
                                               std::uint64_t frame) const;
    void SplitAt(std::vector<Segment>& segments, std::uint64_t frame) const;
    std::uint32_t EraseRange(std::vector<Segment>& segments, std::uint64_t frame, std::uint64_t length) const;
    bool IsContiguous(const std::vector<Segment>& segments) const;
    static bool Contains(const Segment& segment, std::uint64_t frame)
    {
        return segment.start <= frame && frame - segment.start < segment.length;
    }
    static bool IsPastEnd(const Segment& segment, std::uint64_t frame)
    {
        return frame >= segment.start + segment.length;
    }

private:
    std::uint64_t FileBytes(std::uint64_t frames) const { return frames * m_channels * 4; }

    Atomic::CriticalSection& m_lock;
    std::uint32_t m_channels;
    std::vector<Version> m_versions;
    std::vector<Reader*> m_readers;
};

} // namespace Neuron
