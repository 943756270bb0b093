/*
 * Represents an audio clip as an edit list over several sources: decoders for the original files,
 * a temporary file and an optional data file. Open creates the sources and the edit list; Read
 * follows a reader through the list's segments and fetches each from its source. Consolidate
 * copies decoded audio and data into the temporary file and points the edit list there, while the
 * methods after it swap single sources. Open reports failures on the error stack and then leaves
 * no edit list, which is why later methods check for one.
 */
#include "audio/clip/Clip.h"

#include "XqBase/Util/File.h"
#include "XqBase/Util/Path.h"
#include "XqBase/Util/Thread.h"
#include "XqBase/common/SystemInfo.h"
#include "audio/clip/XqAudioCodec.h"

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace Neuron {

using XqCore::Private::String;

namespace {

// Frames copied in one step of Consolidate; progress and cancelling are handled between steps. For
// two channels a step is 8192 * 2 * 4 = 65536 bytes.
constexpr std::uint64_t kConsolidateBlock = 8192;

} // namespace

// Each buffer is one block holding its channels one after the other, channel c starting at c *
// kFrames. The pointers lead into those blocks, so a block must not be resized after this.
Clip::RealtimeProcessBuffers::RealtimeProcessBuffers(std::uint32_t id, std::uint32_t channels)
    : m_name(String("Clip %1 Realtime Process Buffers").ArgUInt(id)), m_channels(channels)
{
    for (int b = 0; b < kBufferCount; ++b) {
        m_blocks[b].assign(std::size_t(channels) * kFrames, 0.0f);
        for (std::uint32_t c = 0; c < channels; ++c)
            m_pointers[b].push_back(m_blocks[b].data() + std::size_t(c) * kFrames);
    }
}

// Cannot return a failure, so callers look at the error stack. Without one from the caller the
// clip makes its own, and m_errors is set before Open needs it.
Clip::Clip(const ClipOptions& options)
    : m_lock(String("Neuron Clip %1").ArgUInt(options.id.value_or(0))), m_id(options.id),
      m_startPosition(options.startPosition.value_or(0)), m_allowRealtimeBuffers(options.allowRealtimeBuffers)
{
    m_errors = options.errorStack;
    if (!m_errors) {
        m_privateErrors = std::make_unique<ErrorStack>(String("Clip"));
        m_errors = m_privateErrors.get();
    }
    Open(options);
}

// Packs its arguments into ClipOptions and takes the same route through Open. The error stack is
// settled first and passed on in the options.
Clip::Clip(ErrorStack* errorStack, std::optional<std::uint32_t> id, const FilePath& path,
           const FolderPath& tempFolder, std::int32_t formatKind, std::optional<std::uint64_t> startPosition,
           std::int32_t* truncatedFlag, const std::vector<std::uint32_t>& chunkList)
    : m_lock(String("Neuron Clip %1").Arg(path.ToNativeString())), m_id(id),
      m_startPosition(startPosition.value_or(0))
{
    m_errors = errorStack;
    if (!m_errors) {
        m_privateErrors = std::make_unique<ErrorStack>(String("Clip"));
        m_errors = m_privateErrors.get();
    }
    ClipOptions options;
    options.errorStack = m_errors;
    options.id = id;
    options.path = path;
    options.tempFolder = tempFolder;
    options.formatKind = formatKind;
    options.startPosition = startPosition;
    options.truncatedFlag = truncatedFlag;
    options.chunkList = chunkList;
    Open(options);
}

Clip::~Clip()
{
    if (m_tempFile && !m_keepTempFile) {
        // The path is copied before closing, and the file is closed before removal because Windows
        // does not normally delete an open file.
        const FilePath path = m_tempFile->GetPath();
        m_tempFile->Close();
        if (Util::File::Exists(path))
            File::Remove(path);
    }
    m_realtimeBuffers.reset();
    m_dataFile.reset();
    m_editList.reset();
    // The decoders go before the owned source is removed, so that they no longer hold that file
    // open.
    m_decoders.clear();
    if (!m_ownedSource.IsEmpty() && Util::File::Exists(m_ownedSource))
        File::Remove(m_ownedSource);
}

void Clip::Open(const ClipOptions& options)
{
    // Noted before anything can return, so the destructor removes the source even when opening is
    // deferred or fails.
    if (options.removeSourceWhenDone)
        m_ownedSource = options.path;
    std::vector<ClipFileEntry> files = options.files;
    // A single path takes the place of the file list: it starts at the clip's start position, with
    // no source offset and no length limit.
    if (!options.path.IsEmpty())
        files = {ClipFileEntry{options.path, m_startPosition, 0, 0, false}};
    // A deferred clip has no decoders and no edit list, so its getters return their empty values.
    // Without files there is nothing to defer, and the clip is built at once.
    if (!files.empty() && options.deferOpen)
        return;

    if (options.createTempFile) {
        // Clip id, thread id and process id keep names apart between clips, threads and processes.
        String name("RiZevivu");
        if (m_id)
            name += String(".%1").ArgUInt(*m_id);
        name += String(".%1.%2.%3")
                    .ArgUInt(Util::Thread::CurrentThreadId())
                    .ArgInt(static_cast<int>(Util::GetProcessId()))
                    .Arg("tmp");
        // The name is reserved by creating the file exclusively; nothing that exists is removed.
        // Without a private temporary folder there is none: an empty folder would mean the current one.
        const FilePath path = options.tempFolder.IsEmpty()
                                  ? FilePath()
                                  : Util::MakeUniqueFilePath(options.tempFolder.Append(name), true);
        bool ok = false;
        int error = 0;
        std::unique_ptr<File> file;
        if (!path.IsEmpty())
            file = CreateTempFileObject(path, &ok, kFileReadWrite, &error);
        else
            error = errno;
        // Also catches an empty path, since ok then stays false and error comes from errno.
        if (!ok) {
            m_errors->SetError(String("Opening temp file"), static_cast<std::uint32_t>(error));
            return;
        }
        m_tempFile = std::move(file);
    }

    if (!options.dataPath.IsEmpty()) {
        bool ok = false;
        int error = 0;
        auto file = std::make_unique<File>(options.dataPath, &ok, kFileRead, &error);
        if (!ok) {
            m_errors->SetError(String("Opening data file"), static_cast<std::uint32_t>(error));
            return;
        }
        m_dataFile = std::move(file);
    }

    EditList::EntryMap entries;
    // A decoder without a file supplies channel count, rate and length, so that the code below,
    // which uses the last decoder, always has one.
    if (files.empty()) {
        Decode::OpenResult result;
        m_decoders.push_back(std::make_unique<Decode::NoFile::Decoder>(
            static_cast<std::int32_t>(options.channelCount), options.sampleRate,
            options.useLength ? options.length : 0, &result));
    }
    for (const ClipFileEntry& entry : files) {
        std::unique_ptr<Decode::Decoder> decoder;
        // Without a stated format this is -1 and the general codec decoder is used; 2 selects WAV
        // and 3 AIFF.
        const std::int32_t kind = options.formatKind.value_or(-1);
        if (kind == 2 || kind == 3) {
            Decode::OpenResult result;
            if (kind == 3)
                decoder = std::make_unique<Decode::AIFF::Decoder>(entry.path, &result, options.chunkList);
            else
                decoder = std::make_unique<Decode::WAV::Decoder>(entry.path, &result, options.chunkList);
            // Stored before the result is checked, so after a failed open ReopenSource still finds
            // a first decoder to work on.
            m_decoders.push_back(std::move(decoder));
            if (result.code != 0) {
                m_errors->SetError(String("Decode error: ") + result.message, 0);
                return;
            }
        } else {
            auto codec = std::make_unique<Codec::XqAudioDecoder>();
            if (auto opened = codec->Open(entry.path); !opened) {
                m_errors->SetError(opened.error()->GetFormattedMessage(), 0);
                return;
            }
            m_decoders.push_back(std::move(codec));
        }
        EditList::Entry mapped;
        mapped.sourceOffset = entry.sourceOffset;
        if (entry.hasLength)
            mapped.length = entry.length;
        // The index of the decoder just added; Read uses it to look the decoder up in m_decoders.
        mapped.decoder = static_cast<std::int32_t>(m_decoders.size() - 1);
        // Keyed by timeline start, so of two files with the same start the later one replaces the
        // earlier.
        entries[entry.start] = mapped;
    }

    // With several files the last one decides the truncation flag, the rate and the sample format,
    // and also the channel count and length where the options give none.
    const Decode::Decoder& last = *m_decoders.back();
    if (options.truncatedFlag)
        *options.truncatedFlag = last.IsTruncated() ? 1 : 0;
    int bits = 0;
    bool isFloat = false;
    last.GetSampleFormat(&bits, &isFloat);
    const std::uint32_t channels = options.useChannelCount ? options.channelCount : last.GetChannelCount();
    const std::uint64_t length = options.useLength ? options.length : last.GetFrameCount();
    m_editList =
        std::make_unique<EditList>(m_lock, channels, length, last.GetSamplingRate(), bits, isFloat, entries);
}

// The clip keeps ownership. ReopenSource and DetachSource may replace the first decoder, which
// ends the life of a pointer obtained for index 0.
Decode::Decoder* Clip::GetDecoder(std::uint32_t index) const
{
    return index < m_decoders.size() ? m_decoders[index].get() : nullptr;
}

std::int32_t Clip::GetSourceKind() const
{
    std::lock_guard guard(m_lock);
    if (m_decoders.empty())
        return 2;
    const std::int32_t kind = m_decoders.front()->GetKind();
    // The condition covers both tests, so kind 2 becomes 3 only when there is a data file; other
    // kinds are returned unchanged.
    return kind == 2 && m_dataFile ? 3 : kind;
}

void Clip::GetSourceFormat(int* bits, bool* isFloat) const
{
    // Without a decoder the outputs are left untouched, unlike GetFormat, which writes zero and
    // false when it has no edit list.
    std::lock_guard guard(m_lock);
    if (!m_decoders.empty())
        m_decoders.front()->GetSampleFormat(bits, isFloat);
}

std::uint32_t Clip::GetChannelCount() const
{
    std::lock_guard guard(m_lock);
    // This is the first source's count. The edit list can have another one when the options set
    // it.
    return m_decoders.empty() ? 0 : m_decoders.front()->GetChannelCount();
}

std::uint64_t Clip::GetSourceLength() const
{
    std::lock_guard guard(m_lock);
    // The length of the unedited first source; GetLength gives the length of an edited version.
    return m_decoders.empty() ? 0 : m_decoders.front()->GetFrameCount();
}

float Clip::GetSourceSampleRate() const
{
    std::lock_guard guard(m_lock);
    return m_decoders.empty() ? 0.0f : m_decoders.front()->GetSamplingRate();
}

std::uint64_t Clip::GetSourceFileSize() const
{
    std::lock_guard guard(m_lock);
    return m_decoders.empty() ? 0 : m_decoders.front()->GetFileSize();
}

DSP::ChannelConfig Clip::DefaultLayout(std::uint32_t channels)
{
    switch (channels) {
    case 1:
        return DSP::kConfigMono;
    case 2:
        return DSP::kConfigStereo;
    case 3:
        return DSP::kConfigLRC;
    case 4:
        return DSP::kConfigQuad;
    case 5:
        return DSP::kConfig50;
    case 6:
        return DSP::kConfig51;
    case 7:
        return DSP::kConfig70;
    case 8:
        return DSP::kConfig71;
    case 9:
        return DSP::kConfig702;
    case 10:
        return DSP::kConfig712;
    case 11:
        return DSP::kConfig704;
    case 12:
        return DSP::kConfig714;
    case 15:
        return DSP::kConfig906;
    case 16:
        return DSP::kConfig916;
    default:
        // These counts rely on the order of the DSP::ChannelConfig values: 13 channels map to
        // value 31 and 24 to 42. Zero and counts above 24 have no default layout.
        if (channels == 13 || channels == 14 || (channels >= 17 && channels <= 24))
            return static_cast<DSP::ChannelConfig>(channels + 18);
        return DSP::kConfigNone;
    }
}

// Takes a plain number, so the range is checked before the cast; a number beyond the last known
// layout gives 0 channels.
std::uint32_t Clip::LayoutChannels(std::uint32_t layout)
{
    return layout <= DSP::kConfig916Film ? DSP::GetNumChannels(static_cast<DSP::ChannelConfig>(layout)) : 0;
}

DSP::ChannelConfig Clip::GetChannelLayout() const
{
    std::lock_guard guard(m_lock);
    if (m_decoders.empty())
        return DSP::kConfigNone;
    // An explicitly set layout wins; otherwise it follows from the first decoder's channel count.
    return m_layoutSet ? m_layout : DefaultLayout(m_decoders.front()->GetChannelCount());
}

bool Clip::SetChannelLayout(DSP::ChannelConfig layout)
{
    std::lock_guard guard(m_lock);
    // A layout must have as many channels as the first decoder, so a mono layout is refused for a
    // stereo source and the old one stays.
    if (m_decoders.empty() || LayoutChannels(layout) != m_decoders.front()->GetChannelCount())
        return false;
    m_layout = layout;
    m_layoutSet = true;
    return true;
}

std::uint64_t Clip::GetLength(std::uint32_t version) const
{
    std::lock_guard guard(m_lock);
    // There is no edit list after a deferred or failed open; the length is then 0, and the other
    // version getters answer with zero as well.
    return m_editList ? m_editList->GetLength(version) : 0;
}

float Clip::GetSampleRate(std::uint32_t version) const
{
    std::lock_guard guard(m_lock);
    return m_editList ? m_editList->GetSampleRate(version) : 0.0f;
}

void Clip::GetFormat(std::uint32_t version, int* bits, bool* isFloat) const
{
    std::lock_guard guard(m_lock);
    if (m_editList) {
        m_editList->GetFormat(version, bits, isFloat);
        return;
    }
    if (bits)
        *bits = 0;
    if (isFloat)
        *isFloat = false;
}

std::uint32_t Clip::GetVersionCount() const
{
    std::lock_guard guard(m_lock);
    return m_editList ? m_editList->GetVersionCount() : 0;
}

std::unique_ptr<EditList::Reader> Clip::CreateReader(std::uint32_t version)
{
    std::lock_guard guard(m_lock);
    return m_editList ? m_editList->CreateReader(version) : nullptr;
}

// Hands the reader over as a raw pointer that the caller must delete; null when there is no edit
// list.
EditList::Reader* Clip::NewReader(std::uint32_t version)
{
    return CreateReader(version).release();
}

// Collects the frames piece by piece, each piece coming from one source. Reaching the end early is
// a success with fewer frames in framesRead; false means a source failed, and framesRead then
// still counts the pieces finished before it.
template <class T>
bool Clip::Read(EditList::Reader& reader, std::uint32_t frames, T* destination, std::uint32_t* framesRead,
                int* errorNumber)
{
    std::lock_guard guard(m_lock);
    std::uint32_t done = 0;
    if (framesRead)
        *framesRead = 0;
    if (!m_editList)
        return false;
    // Remembered because Next moves the reader on, while a short read has to set it back relative
    // to this point.
    const std::uint64_t start = reader.GetPosition();
    const std::uint64_t channels = m_editList->GetChannelCount();
    while (done < frames) {
        std::int32_t source = EditList::kSilence;
        std::uint64_t offset = 0;
        // A piece may be shorter than asked when the source changes, hence the loop; 0 means there
        // is nothing further.
        const auto count = static_cast<std::uint32_t>(reader.Next(frames - done, &source, &offset));
        if (count == 0)
            break;
        T* out = destination + std::uint64_t(done) * channels;
        const std::uint64_t samples = std::uint64_t(count) * channels;
        if (source == EditList::kSilence) {
            std::fill(out, out + samples, T(0));
        } else if (source == EditList::kTempFile || source == EditList::kDataFile) {
            File* file = source == EditList::kTempFile ? m_tempFile.get() : m_dataFile.get();
            // Both files are read as 32-bit floats, so a sample takes 4 bytes. The byte count must
            // fit the 32-bit size that File::Read takes.
            if (!file || samples * 4 > UINT32_MAX)
                return false;
            float* target = nullptr;
            if constexpr (std::is_same_v<T, float>) {
                target = out;
            } else {
                // Doubles are read as floats into this buffer and widened afterwards, while floats
                // go straight to the caller. The buffer is shared by all readers under m_lock and
                // only grows.
                if (m_conversion.size() < samples)
                    m_conversion.resize(samples);
                target = m_conversion.data();
            }
            if (!file->Read(static_cast<std::uint32_t>(samples * 4), target, offset, errorNumber))
                return false;
            if constexpr (!std::is_same_v<T, float>)
                std::copy(target, target + samples, out);
        } else {
            // Any other negative number, or an index past the last decoder, is an unknown source
            // and fails the read.
            if (source < 0 || std::uint32_t(source) >= m_decoders.size())
                return false;
            Decode::Decoder& decoder = *m_decoders[source];
            // The output advances by the edit list's channel count, so a decoder with another
            // count would put samples in the wrong channels.
            if (decoder.GetChannelCount() != channels)
                return false;
            bool ok = false;
            std::uint32_t delivered = 0;
            if constexpr (std::is_same_v<T, float>)
                ok = decoder.ReadFloatInterleavedUpTo(offset, count, out, delivered, errorNumber);
            else
                ok = decoder.ReadDoubleInterleavedUpTo(offset, count, out, delivered, errorNumber);
            if (!ok)
                return false;
            if (delivered < count) {
                // The source ended before its frame count said: only what it gave is read.
                done += delivered;
                if (framesRead)
                    *framesRead = done;
                // If 1000 frames were asked for and 600 came, the reader goes to start + 600, so
                // the next read continues where the audio really stopped.
                reader.Seek(start + done);
                break;
            }
        }
        done += count;
        if (framesRead)
            *framesRead = done;
    }
    // Runs while m_lock is still held and only after a successful read; done is the real count and
    // may be less than asked, or 0.
    if constexpr (std::is_same_v<T, float>)
        AfterReadFloat(reader, start, done, destination);
    else
        AfterReadDouble(reader, start, done, destination);
    return true;
}

bool Clip::ReadInterleaved(EditList::Reader& reader, std::uint32_t frames, double* destination,
                           std::uint32_t* framesRead, int* errorNumber)
{
    return Read(reader, frames, destination, framesRead, errorNumber);
}

bool Clip::ReadInterleaved(EditList::Reader& reader, std::uint32_t frames, float* destination,
                           std::uint32_t* framesRead, int* errorNumber)
{
    return Read(reader, frames, destination, framesRead, errorNumber);
}

// The temporary file stays open. ReopenSource with an empty path opens the decoder again, and
// DetachSource with an empty path the data file.
void Clip::Close()
{
    if (!m_decoders.empty())
        m_decoders.front()->Close();
    if (m_dataFile)
        m_dataFile->Close();
}

bool Clip::IsOpen() const
{
    return !m_decoders.empty() && m_decoders.front()->IsOpen();
}

// Open, AdoptEditState and SwitchTempFile all create their temporary file objects through this
// method.
std::unique_ptr<File> Clip::CreateTempFileObject(const FilePath& path, bool* ok, std::uint32_t mode,
                                                 int* errorNumber)
{
    return std::make_unique<File>(path, ok, mode, errorNumber);
}

std::unique_ptr<File> Clip::CreateFileObject(const FilePath& path, bool* ok, std::uint32_t mode,
                                             int* errorNumber)
{
    return std::make_unique<File>(path, ok, mode, errorNumber);
}

// Copies the decoders first, then the data file, and redirects the edit list only at the end. A
// failure or cancel on the way leaves the list on its old sources, though bytes already appended
// remain in the temporary file. After one success further calls return true at once.
bool Clip::Consolidate(DecodeProgress* progress, bool* cancelled, int* errorNumber)
{
    if (m_consolidated)
        return true;
    if (!m_tempFile || !m_editList)
        return false;
    // Each decoder's own frames are copied, so that a segment's frame offset into its decoder
    // stays valid for every version and wherever the segment starts on the timeline.
    const std::uint64_t channels = m_editList->GetChannelCount();
    const std::uint64_t dataSize = m_dataFile ? m_dataFile->GetSize() : 0;
    std::uint64_t decodedBytes = 0;
    // Frames are stored as floats: 10000 stereo frames make 80000 bytes, copied as one block of
    // 8192 frames and one of 1808.
    for (const auto& decoder : m_decoders)
        decodedBytes += channels * decoder->GetFrameCount() * 4;
    const double total = static_cast<double>(dataSize + decodedBytes);
    // At least one channel is assumed, since an empty block would make the copy size for the data
    // file 0 and its loop would never end.
    std::vector<float> block(std::max<std::uint64_t>(channels, 1) * kConsolidateBlock);
    // Reports progress and asks about cancelling in one step, so without a progress object the
    // copy cannot be cancelled. A total of 0 is handled apart to avoid dividing by it.
    auto cancelledAt = [&](std::uint64_t bytesDone) {
        if (!progress)
            return false;
        progress->SetProgress(total > 0 ? static_cast<float>(bytesDone / total) : 0.0f);
        if (progress->IsCancelled()) {
            if (cancelled)
                *cancelled = true;
            return true;
        }
        return false;
    };

    std::vector<std::uint64_t> decodedBases;
    std::uint64_t bytesDone = 0;
    for (const auto& decoder : m_decoders) {
        const std::uint64_t frames = decoder->GetFrameCount();
        // A decoder without frames may have any channel count, because nothing of it is copied.
        if (frames > 0 && decoder->GetChannelCount() != channels)
            return false;
        std::uint64_t base = m_tempFile->GetSize();
        for (std::uint64_t done = 0; done < frames;) {
            const auto n = static_cast<std::uint32_t>(std::min(kConsolidateBlock, frames - done));
            if (cancelledAt(bytesDone))
                return false;
            bool read = false;
            {
                // Held only while decoding, not while writing, so that Read can get in between
                // blocks.
                std::lock_guard guard(m_lock);
                read = decoder->ReadFloatInterleaved(done, n, block.data(), errorNumber);
            }
            std::uint64_t at = 0;
            if (!read || !m_tempFile->AppendAt(static_cast<std::uint32_t>(channels * n * 4), block.data(),
                                               &at, errorNumber))
                return false;
            // The first block's position is where this decoder's frames begin. One base serves the
            // whole decoder, so its blocks have to lie one after another in the temporary file.
            if (done == 0)
                base = at;
            done += n;
            bytesDone += channels * n * 4;
        }
        // Added even for a decoder without frames, so that positions in this list match the
        // decoder indices in the segments.
        decodedBases.push_back(base);
    }
    std::uint64_t dataBase = m_tempFile->GetSize();
    // In bytes, unlike the block count above; data file bytes are copied as they are. Their
    // progress continues from decodedBytes.
    const std::uint64_t piece = block.size() * 4;
    for (std::uint64_t copied = 0; copied < dataSize;) {
        const auto n = static_cast<std::uint32_t>(std::min(piece, dataSize - copied));
        if (cancelledAt(decodedBytes + copied))
            return false;
        if (!m_dataFile->Read(n, block.data(), copied, errorNumber))
            return false;
        std::uint64_t at = 0;
        if (!m_tempFile->AppendAt(n, block.data(), &at, errorNumber))
            return false;
        if (copied == 0)
            dataBase = at;
        copied += n;
    }
    // Everything is in the temporary file by now. The lock keeps a Read from seeing the edit list
    // while its segments are being moved.
    std::lock_guard guard(m_lock);
    m_editList->RebaseToTempFile(decodedBases, dataBase);
    m_consolidated = true;
    return true;
}

// Replaces the temporary file and the versions together, after checking that the versions fit the
// new file; a refusal leaves the clip as it was. The path must not be that of the current
// temporary file, because the old path is removed at the end.
bool Clip::AdoptEditState(const FilePath& path, const std::vector<EditList::Version>& versions,
                          std::optional<std::uint32_t> version)
{
    if (!m_editList)
        return false;
    bool ok = false;
    auto file = CreateTempFileObject(path, &ok, kFileReadWrite, nullptr);
    if (!ok)
        return false;
    for (const EditList::Version& v : versions) {
        for (const EditList::Segment& s : v.segments) {
            // Segments from other sources do not point into this file and need no check.
            if (s.source != EditList::kTempFile)
                continue;
            const std::uint64_t bits = static_cast<std::uint64_t>(std::max(v.bits, 0));
            // The first test keeps the sum in the second from wrapping round. With offset 100,
            // length 1000 and 32 bits, the file must hold at least 100 + 4000 = 4100 bytes.
            if (s.length > (UINT64_MAX - s.offset) / std::max<std::uint64_t>(bits, 1) ||
                s.offset + s.length * bits / 8 > file->GetSize()) {
                file->Close();
                return false;
            }
        }
    }
    // Read before m_tempFile is replaced, as the path is lost with the old object. The old file is
    // removed only once the new versions are in place.
    const FilePath old = m_tempFile ? m_tempFile->GetPath() : FilePath();
    m_tempFile = std::move(file);
    m_editList->ReplaceVersions(versions, version);
    if (!old.IsEmpty())
        File::Remove(old);
    return true;
}

bool Clip::SwitchTempFile(const FilePath& path)
{
    if (!m_tempFile)
        return false;
    bool ok = false;
    auto file = CreateTempFileObject(path, &ok, kFileReadWrite, nullptr);
    // The edit list keeps its offsets, so the new file must at least have the same size; the
    // content is not compared. The old file is not removed here.
    if (!ok || file->GetSize() != m_tempFile->GetSize())
        return false;
    m_tempFile = std::move(file);
    return true;
}

Decode::OpenResult Clip::ReopenSource(const FilePath& path, std::int32_t kind)
{
    if (m_decoders.empty() || !m_decoders.front())
        return {1, String()};
    // An empty path opens the same source again within the existing decoder, whatever the kind
    // says.
    if (path.IsEmpty())
        return m_decoders.front()->Reopen(String());
    // This answer stands unless the kind is 2 or 3; for any other kind the present decoder stays
    // in place. For those two the new decoder replaces the old one even when opening it fails, and
    // the result tells which happened.
    Decode::OpenResult result{2, String("Unsupported file format")};
    if (kind == 3)
        m_decoders.front() =
            std::make_unique<Decode::AIFF::Decoder>(path, &result, std::vector<std::uint32_t>());
    else if (kind == 2)
        m_decoders.front() =
            std::make_unique<Decode::WAV::Decoder>(path, &result, std::vector<std::uint32_t>());
    return result;
}

bool Clip::DetachSource(const FilePath& dataPath, int* errorNumber)
{
    if (m_decoders.empty())
        return false;
    // Refers to the decoder about to be replaced. Its channel count and rate are read before the
    // assignment destroys it, so it must not be used after that.
    const Decode::Decoder& old = *m_decoders.front();
    Decode::OpenResult result;
    m_decoders.front() = std::make_unique<Decode::NoFile::Decoder>(
        static_cast<std::int32_t>(old.GetChannelCount()), old.GetSamplingRate(), 0, &result);
    if (!dataPath.IsEmpty()) {
        bool ok = false;
        m_dataFile = std::make_unique<File>(dataPath, &ok, kFileRead, errorNumber);
        return ok;
    }
    // Without a path the existing data file is opened again; if there is none, the call fails.
    return m_dataFile && m_dataFile->Open(kFileRead, errorNumber);
}

Clip::RealtimeProcessBuffers* Clip::GetRealtimeProcessBuffers()
{
    if (!m_allowRealtimeBuffers)
        return nullptr;
    // Created on first use and kept, so the number of channels is that of the first decoder at
    // that moment. A clip without an id or a decoder gets null and may succeed on a later call.
    if (!m_realtimeBuffers && m_id && !m_decoders.empty())
        m_realtimeBuffers =
            std::make_unique<RealtimeProcessBuffers>(*m_id, m_decoders.front()->GetChannelCount());
    return m_realtimeBuffers.get();
}

} // namespace Neuron
