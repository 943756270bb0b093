/*
 * Maps timeline frames to the place their audio lies, as ordered segments for each version. Edits
 * cut segments at the borders of the changed range, erase or insert whole ones, and shift those
 * behind. Readers keep a version index, a position and a cached segment index, and register with
 * the list so that an edit can refresh that cache. Public operations call one another while
 * holding the shared lock, so it has to be re-entrant.
 */
#include "audio/clip/EditList.h"

#include <algorithm>
#include <mutex>

namespace Neuron {

namespace {

// Tells apart the sources whose offsets count bytes from decoders, whose offsets count frames;
// mixing the two units would play the wrong audio.
bool IsFileSource(std::int32_t source)
{
    return source == EditList::kTempFile || source == EditList::kDataFile;
}

// Relies on the segments being in timeline order, so the last one ends the list.
std::uint64_t EndOf(const std::vector<EditList::Segment>& segments)
{
    return segments.empty() ? 0 : segments.back().start + segments.back().length;
}

} // namespace

EditList::EditList(Atomic::CriticalSection& lock, std::uint32_t channels, std::uint64_t length,
                   float sampleRate, std::int32_t bits, bool isFloat, const EntryMap& entries)
    : m_lock(lock), m_channels(channels)
{
    std::lock_guard guard(m_lock);
    Version version{length, sampleRate, bits, isFloat, {}};
    std::uint64_t end = 0;
    // The map yields entries by rising start, so a gap shows as a start beyond the previous end
    // and is filled with silence. Entries at 0 (100 frames) and 150 (50 frames) give segments at
    // 0, 100 (silence, 50 frames) and 150.
    for (const auto& [start, entry] : entries) {
        // An entry without a length of its own gets the length of the whole clip.
        const std::uint64_t span = entry.length ? *entry.length : length;
        if (end < start)
            version.segments.push_back({end, start - end, kSilence, 0});
        version.segments.push_back({start, span, entry.decoder, entry.sourceOffset});
        end = start + span;
    }
    m_versions.push_back(std::move(version));
}

EditList::~EditList() = default;

std::uint32_t EditList::GetVersionCount() const
{
    std::lock_guard guard(m_lock);
    return static_cast<std::uint32_t>(m_versions.size());
}

std::uint64_t EditList::GetLength(std::uint32_t version) const
{
    std::lock_guard guard(m_lock);
    return version < m_versions.size() ? m_versions[version].length : 0;
}

float EditList::GetSampleRate(std::uint32_t version) const
{
    std::lock_guard guard(m_lock);
    return version < m_versions.size() ? m_versions[version].sampleRate : 0.0f;
}

void EditList::GetFormat(std::uint32_t version, int* bits, bool* isFloat) const
{
    std::lock_guard guard(m_lock);
    const bool exists = version < m_versions.size();
    if (bits)
        *bits = exists ? m_versions[version].bits : 0;
    if (isFloat)
        *isFloat = exists && m_versions[version].isFloat;
}

void EditList::SetSampleRate(std::uint32_t version, float rate)
{
    std::lock_guard guard(m_lock);
    if (version < m_versions.size())
        m_versions[version].sampleRate = rate;
}

void EditList::SetFormat(std::uint32_t version, std::int32_t bits, bool isFloat)
{
    std::lock_guard guard(m_lock);
    if (version < m_versions.size()) {
        m_versions[version].bits = bits;
        m_versions[version].isFloat = isFloat;
    }
}

// Returns a copy made under the lock, so the caller can go through it while other threads edit the
// list.
EditList::Version EditList::GetVersion(std::uint32_t version) const
{
    std::lock_guard guard(m_lock);
    return version < m_versions.size() ? m_versions[version] : Version{};
}

std::vector<EditList::Version> EditList::GetVersions() const
{
    std::lock_guard guard(m_lock);
    return m_versions;
}

void EditList::CopyVersion(std::uint32_t to, std::uint32_t from)
{
    std::lock_guard guard(m_lock);
    if (from >= m_versions.size())
        return;
    // A target beyond the end grows the list, leaving empty versions in between. Readers hold a
    // version index, not a pointer, so they survive the move of the storage.
    if (to >= m_versions.size())
        m_versions.resize(std::size_t(to) + 1);
    if (to != from)
        m_versions[to] = Version(m_versions[from]);
}

// Tries the last segment first, which makes lookups at or beyond the end quick however many
// segments there are; other frames take a linear search. A frame in a gap is not found.
std::pair<std::uint32_t, bool> EditList::FindSegment(const std::vector<Segment>& segments,
                                                     std::uint64_t frame) const
{
    std::lock_guard guard(m_lock);
    if (segments.empty())
        return {0, false};
    const Segment& last = segments.back();
    if (Contains(last, frame))
        return {static_cast<std::uint32_t>(segments.size() - 1), true};
    if (IsPastEnd(last, frame))
        return {0, false};
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (Contains(segments[i], frame))
            return {static_cast<std::uint32_t>(i), true};
    }
    return {0, false};
}

// Makes a segment border at the frame without changing what plays. Splitting a decoder segment at
// 100, 50 frames long with offset 1000, at frame 120 leaves 20 frames and adds 30 at offset 1020.
// In a stereo temp file the offset would move by 160 bytes instead. A frame on a border or outside
// the segments changes nothing.
void EditList::SplitAt(std::vector<Segment>& segments, std::uint64_t frame) const
{
    std::lock_guard guard(m_lock);
    const auto [index, found] = FindSegment(segments, frame);
    if (!found || segments[index].start == frame)
        return;
    Segment second = segments[index];
    const std::uint64_t cut = frame - second.start;
    second.start = frame;
    second.length -= cut;
    if (second.source >= 0)
        second.offset += cut;
    else if (IsFileSource(second.source))
        second.offset += FileBytes(cut);
    else
        second.offset = 0;
    segments[index].length = cut;
    segments.insert(segments.begin() + index + 1, second);
}

// Works on whole segments only, so both ends of the range must already be borders, which SplitAt
// provides. The result is the index where replacement audio belongs: the segment count when the
// frame is the end of the list, 0 when no segment starts there.
std::uint32_t EditList::EraseRange(std::vector<Segment>& segments, std::uint64_t frame,
                                   std::uint64_t length) const
{
    std::lock_guard guard(m_lock);
    if (segments.empty())
        return 0;
    if (frame == EndOf(segments))
        return static_cast<std::uint32_t>(segments.size());
    auto first = std::find_if(segments.begin(), segments.end(),
                              [frame](const Segment& s) { return s.start == frame; });
    if (first == segments.end())
        return 0;
    const auto h = static_cast<std::uint32_t>(first - segments.begin());
    if (length != 0) {
        // A range that reaches the end of the list finds no segment starting at its end, so
        // everything from the first match on is erased.
        auto stop = std::find_if(first, segments.end(),
                                 [end = frame + length](const Segment& s) { return s.start == end; });
        segments.erase(first, stop);
    }
    return h;
}

// The last segment's own length is not checked, and a list of one segment or none counts as
// contiguous.
bool EditList::IsContiguous(const std::vector<Segment>& segments) const
{
    std::lock_guard guard(m_lock);
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
        if (segments[i].length == 0 || segments[i].start + segments[i].length != segments[i + 1].start)
            return false;
    }
    return true;
}

// Replacing 100 frames at 200 by 150 in a single segment of 1000 splits it at 200 and 300, erases
// the middle, inserts 150 temp file frames at 200 and moves the rest from 300 to 350; the
// version's length becomes 1050.
void EditList::ApplyEdit(std::uint32_t index, const Edit& edit)
{
    std::lock_guard guard(m_lock);
    if (index >= m_versions.size())
        return;
    Version& version = m_versions[index];
    auto& segments = version.segments;
    // An edit reaching beyond the last segment is ignored as a whole, before anything changes. A
    // position exactly at the end is allowed and appends.
    if (EndOf(segments) < edit.position + edit.framesRemoved)
        return;
    version.length = version.length + edit.framesInserted - edit.framesRemoved;
    SplitAt(segments, edit.position);
    if (edit.framesRemoved != 0)
        SplitAt(segments, edit.position + edit.framesRemoved);
    std::uint32_t h = EraseRange(segments, edit.position, edit.framesRemoved);
    if (edit.framesInserted != 0) {
        // When the audio before the insertion ends in the temp file exactly where the new audio
        // begins, that segment is extended instead of adding one. For stereo, 100 frames at offset
        // 0 end at byte 800, so an insertion stored at 800 joins them. Audio added piece by piece
        // thus stays one segment.
        if (h > 0 && segments[h - 1].source == kTempFile &&
            segments[h - 1].offset + FileBytes(segments[h - 1].length) == edit.tempFileOffset) {
            segments[h - 1].length += edit.framesInserted;
        } else {
            segments.insert(segments.begin() + h,
                            {edit.position, edit.framesInserted, kTempFile, edit.tempFileOffset});
            ++h;
        }
    }
    // Here h is the first segment behind the inserted audio in both cases above. The insertion is
    // added before the removal is subtracted, so the unsigned start does not pass below zero.
    if (edit.framesRemoved != edit.framesInserted) {
        for (std::size_t i = h; i < segments.size(); ++i)
            segments[i].start = segments[i].start + edit.framesInserted - edit.framesRemoved;
    }
    // The edit may have moved or removed the segment a reader had cached. Its position stays the
    // same frame number and only the segment is looked up again.
    for (Reader* reader : m_readers) {
        if (reader->m_version == index)
            reader->Locate();
    }
}

void EditList::ReplaceVersions(const std::vector<Version>& versions, std::optional<std::uint32_t> version)
{
    std::lock_guard guard(m_lock);
    // Ignoring an empty list keeps at least one version in place, as the constructor set up.
    if (versions.empty())
        return;
    m_versions = versions;
    // This also sends each reader back to frame 0.
    for (Reader* reader : m_readers)
        reader->SetVersion(version);
}

void EditList::RebaseToTempFile(std::uint64_t decodedBase, std::uint64_t dataBase)
{
    std::lock_guard guard(m_lock);
    std::int32_t decoders = 0;
    for (const Version& version : m_versions) {
        // The highest decoder index plus one gives the number of bases needed: sources 0 and 2
        // make 3. The file and silence sources are negative and add nothing.
        for (const Segment& segment : version.segments)
            decoders = std::max(decoders, segment.source + 1);
    }
    RebaseToTempFile(std::vector<std::uint64_t>(static_cast<std::size_t>(decoders), decodedBase), dataBase);
}

void EditList::RebaseToTempFile(const std::vector<std::uint64_t>& decodedBases, std::uint64_t dataBase)
{
    std::lock_guard guard(m_lock);
    for (Version& version : m_versions) {
        for (Segment& segment : version.segments) {
            // Data file offsets are bytes already and only move by the base.
            if (segment.source == kDataFile) {
                segment.source = kTempFile;
                segment.offset += dataBase;
            } else if (segment.source >= 0 && std::size_t(segment.source) < decodedBases.size()) {
                // Decoder offsets count frames and must become bytes as the source changes: in
                // stereo, frame 100 with a base of 4096 becomes 4896. Starts and lengths stay, so
                // readers keep their segment. Converted segments are not moved again by a second
                // call.
                segment.offset = decodedBases[std::size_t(segment.source)] + FileBytes(segment.offset);
                segment.source = kTempFile;
            }
        }
    }
}

std::unique_ptr<EditList::Reader> EditList::CreateReader(std::uint32_t version)
{
    std::lock_guard guard(m_lock);
    return std::unique_ptr<Reader>(new Reader(*this, version));
}

// The list keeps a plain pointer to the reader and the reader a reference to the list, so the list
// must outlive its readers; the destructor still takes the list's lock.
EditList::Reader::Reader(EditList& list, std::uint32_t version) : m_list(list), m_version(version)
{
    std::lock_guard guard(m_list.m_lock);
    m_list.m_readers.push_back(this);
    Locate();
}

EditList::Reader::~Reader()
{
    std::lock_guard guard(m_list.m_lock);
    auto& readers = m_list.m_readers;
    readers.erase(std::remove(readers.begin(), readers.end(), this), readers.end());
}

// The pointer leads into the version list and holds only while the lock is held and that list is
// not resized or replaced. Null when the version does not exist.
const EditList::Version* EditList::Reader::GetVersion() const
{
    return m_version < m_list.m_versions.size() ? &m_list.m_versions[m_version] : nullptr;
}

// Call with the lock held. When the version is missing or the position is outside its segments,
// the reader turns invalid and Next gives 0.
void EditList::Reader::Locate()
{
    const Version* version = GetVersion();
    if (!version) {
        m_segment = 0;
        m_valid = false;
        return;
    }
    std::tie(m_segment, m_valid) = m_list.FindSegment(version->segments, m_position);
}

void EditList::Reader::Seek(std::uint64_t frame)
{
    std::lock_guard guard(m_list.m_lock);
    if (frame == m_position)
        return;
    m_position = frame;
    Locate();
}

// Never crosses a segment border, so callers loop: at frame 180 of a segment ending at 200, a
// request for 100 gives 20, and the next call continues in the following segment. Silence sets the
// source but leaves the offset untouched.
std::uint64_t EditList::Reader::Next(std::uint64_t maximum, std::int32_t* source, std::uint64_t* offset)
{
    std::lock_guard guard(m_list.m_lock);
    const Version* version = GetVersion();
    if (!version || !m_valid || m_segment >= version->segments.size())
        return 0;
    const Segment& segment = version->segments[m_segment];
    if (m_position < segment.start)
        return 0;
    const std::uint64_t d = m_position - segment.start;
    if (d >= segment.length)
        return 0;
    if (source)
        *source = segment.source;
    if (offset) {
        if (segment.source >= 0)
            *offset = segment.offset + d;
        else if (IsFileSource(segment.source))
            *offset = segment.offset + m_list.FileBytes(d);
    }
    const std::uint64_t available = segment.length - d;
    // A request for exactly what is left must not return here, because the reader has to step on
    // to the next segment.
    if (maximum < available) {
        m_position += maximum;
        return maximum;
    }
    m_position += available;
    if (m_segment + 1 < version->segments.size()) {
        ++m_segment;
    } else {
        // After the last segment, reads give 0 until a seek, an edit of this version or a version
        // change finds a segment again.
        m_segment = 0;
        m_valid = false;
    }
    return available;
}

float EditList::Reader::GetSampleRate() const
{
    std::lock_guard guard(m_list.m_lock);
    const Version* version = GetVersion();
    return version ? version->sampleRate : 0.0f;
}

void EditList::Reader::SetVersion(std::optional<std::uint32_t> version)
{
    std::lock_guard guard(m_list.m_lock);
    const auto count = static_cast<std::uint32_t>(m_list.m_versions.size());
    if (!version)
        m_version = count > 0 ? count - 1 : 0;
    else
        m_version = *version < count ? *version : 0;
    m_position = 0;
    Locate();
}

// The copy shares the version but starts at frame 0, not at this reader's position.
std::unique_ptr<EditList::Reader> EditList::Reader::Clone() const
{
    std::lock_guard guard(m_list.m_lock);
    return std::unique_ptr<Reader>(new Reader(m_list, m_version));
}

} // namespace Neuron
