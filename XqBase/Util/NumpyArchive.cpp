#include "XqBase/Util/NumpyArchive.h"

#include "XqBase/Util/File.h"
#include "XqBase/Util/FilePath.h"
#include "XqBase/Util/detail/MemoryInputStream.h"
#include "XqBase/common/ZipArchive.h"

#include <fmt/format.h>

#include <cstring>
#include <iterator>
#include <limits>

namespace Util {

using XqCore::Private::String;

namespace {

const char* const kEndOfHeader = "Reached the end of the header string too early.";
const char* const kShortData = "Reached the end of the data too early.";

// Reads up to `count` bytes, growing `out` with what actually arrives. False when the stream ends first.
bool ReadExactly(std::istream& stream, std::size_t count, std::vector<uint8_t>& out)
{
    out.clear();
    constexpr std::size_t kChunk = 1 << 20;
    while (out.size() < count) {
        const std::size_t n = std::min(kChunk, count - out.size());
        const std::size_t old = out.size();
        out.resize(old + n);
        stream.read(reinterpret_cast<char*>(out.data() + old), static_cast<std::streamsize>(n));
        const auto got = static_cast<std::size_t>(stream.gcount());
        if (got != n) {
            out.resize(old + got);
            return false;
        }
    }
    return true;
}

class HeaderCursor {
public:
    explicit HeaderCursor(std::string_view text) : m_text(text) {}

    std::optional<String> Expect(std::string_view piece)
    {
        for (char c : piece) {
            if (m_pos >= m_text.size()) {
                return String(kEndOfHeader);
            }
            if (m_text[m_pos] != c) {
                return String("Expected '") + String(std::string(1, c)) + "' but found '" +
                       String(std::string(1, m_text[m_pos])) + "'.";
            }
            ++m_pos;
        }
        return std::nullopt;
    }

    void SkipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos] == ' ') {
            ++m_pos;
        }
    }

    // Text up to the next `stop`; the cursor stands on the stop character.
    std::optional<std::string_view> Until(char stop)
    {
        const std::size_t end = m_text.find(stop, m_pos);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const auto piece = m_text.substr(m_pos, end - m_pos);
        m_pos = end;
        return piece;
    }

    void Advance() { ++m_pos; }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

bool IsSeparator(char c)
{
    const auto u = static_cast<unsigned char>(c);
    // Punctuation and layout characters of the C locale.
    return (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60) ||
           (u >= 0x7B && u <= 0x7E) || c == ' ' || (u >= 0x09 && u <= 0x0D);
}

std::optional<String> ParseShape(std::string_view text, std::vector<int32_t>& shape)
{
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsSeparator(text[i])) {
            // A minus sign would otherwise be dropped as punctuation and turn the dimension positive.
            if (text[i] == '-' && i + 1 < text.size() && !IsSeparator(text[i + 1])) {
                return String("The shape holds a negative dimension.");
            }
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && !IsSeparator(text[j])) {
            ++j;
        }
        const std::string_view token = text.substr(i, j - i);
        int64_t value = 0;
        for (char c : token) {
            if (c < '0' || c > '9' || value > std::numeric_limits<int32_t>::max()) {
                return String("bad lexical cast: source type value could not be interpreted as target");
            }
            value = value * 10 + (c - '0');
        }
        if (value > std::numeric_limits<int32_t>::max()) {
            return String("bad lexical cast: source type value could not be interpreted as target");
        }
        shape.push_back(static_cast<int32_t>(value));
        i = j;
    }
    return std::nullopt;
}

// The element count, or nothing when it overflows.
std::optional<uint64_t> ElementCount(const std::vector<int32_t>& shape)
{
    uint64_t count = 1;
    for (int32_t d : shape) {
        const auto u = static_cast<uint64_t>(d);
        if (u != 0 && count > std::numeric_limits<uint64_t>::max() / 8 / u) {
            return std::nullopt;
        }
        count *= u;
    }
    return count;
}

} // namespace

NumpyArchive& NumpyArchive::operator=(NumpyArchive&& other) noexcept
{
    if (this != &other) {
        m_arrays = std::move(other.m_arrays);
        other.m_arrays.clear();
    }
    return *this;
}

XqCore::expected<NumpyArchive::NpyPreamble, NumpyError> NumpyArchive::ReadNpyHeader(std::istream& stream)
{
    uint8_t fixed[10];
    stream.read(reinterpret_cast<char*>(fixed), 10);
    if (stream.gcount() != 10) {
        return NumpyError(2, kShortData);
    }
    static const uint8_t magic[6] = {0x93, 'N', 'U', 'M', 'P', 'Y'};
    if (std::memcmp(fixed, magic, 6) != 0) {
        return NumpyError(2, "Incorrect magic string.");
    }
    if (fixed[6] != 1) {
        return NumpyError(2, "Only major version 1 is supported.");
    }
    return NpyPreamble{fixed[6], fixed[7], static_cast<uint16_t>(fixed[8] | fixed[9] << 8)};
}

XqCore::expected<NumpyHeader, NumpyError> NumpyArchive::ParseHeaderText(std::string_view text)
{
    NumpyHeader header;
    HeaderCursor cur(text);
    auto fail = [](const String& message) { return NumpyError(2, message); };
    if (auto e = cur.Expect("{")) {
        return fail(*e);
    }
    if (auto e = cur.Expect("'descr':")) {
        return fail(*e);
    }
    cur.SkipBlanks();
    if (auto e = cur.Expect("'")) {
        return fail(*e);
    }
    const auto descr = cur.Until('\'');
    if (!descr) {
        return fail(kEndOfHeader);
    }
    header.descr = String(std::string(*descr));
    if (auto e = cur.Expect("',")) {
        return fail(*e);
    }
    cur.SkipBlanks();
    if (auto e = cur.Expect("'fortran_order':")) {
        return fail(*e);
    }
    cur.SkipBlanks();
    const auto fortran = cur.Until(',');
    if (!fortran) {
        return fail(kEndOfHeader);
    }
    cur.Advance();
    cur.SkipBlanks();
    if (auto e = cur.Expect("'shape':")) {
        return fail(*e);
    }
    cur.SkipBlanks();
    if (auto e = cur.Expect("(")) {
        return fail(*e);
    }
    const auto shape = cur.Until(')');
    if (!shape) {
        return fail(kEndOfHeader);
    }
    if (*fortran == "True") {
        header.fortranOrder = true;
    } else if (*fortran != "False") {
        return fail(String("Expected either 'True' or 'False' for the fortran order, but found '") +
                    String(std::string(*fortran)) + "'.");
    }
    if (auto e = ParseShape(*shape, header.shape)) {
        return fail(*e);
    }
    return header;
}

XqCore::expected<NumpyHeader, NumpyError> NumpyArchive::ParseHeaderDictionary(std::istream& stream,
                                                                              uint16_t headerLength)
{
    std::vector<uint8_t> text;
    if (!ReadExactly(stream, headerLength, text)) {
        return NumpyError(2, kEndOfHeader);
    }
    return ParseHeaderText(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

XqCore::expected<NumpyArray, NumpyError> NumpyArchive::ReadArrayData(const NumpyHeader& header,
                                                                     std::istream& stream)
{
    NumpyArray array;
    array.m_descr = header.descr;
    array.m_shape = header.shape;
    array.m_fortranOrder = header.fortranOrder;
    const uint32_t elementSize = NumpyArray::ElementSize(header.descr);
    if (elementSize == 0) {
        return array;
    }
    const auto count = ElementCount(header.shape);
    if (!count || *count > std::numeric_limits<std::size_t>::max() / elementSize) {
        return NumpyError(2, "The shape holds too many elements.");
    }
    if (!ReadExactly(stream, static_cast<std::size_t>(*count * elementSize), array.m_data)) {
        return NumpyError(2, kShortData);
    }
    array.ConvertDoubles();
    return array;
}

XqCore::expected<NumpyArray, NumpyError> NumpyArchive::ReadNpy(std::istream& stream)
{
    stream.exceptions(std::ios::goodbit);
    stream.clear();
    auto preamble = ReadNpyHeader(stream);
    if (!preamble) {
        return preamble.error();
    }
    auto header = ParseHeaderDictionary(stream, preamble.value().headerLength);
    if (!header) {
        return header.error();
    }
    return ReadArrayData(header.value(), stream);
}

bool NumpyArchive::Insert(const String& name, NumpyArray array)
{
    return m_arrays.emplace(name, std::move(array)).second;
}

const NumpyArray* NumpyArchive::Find(const String& name) const
{
    const auto it = m_arrays.find(name);
    return it == m_arrays.end() ? nullptr : &it->second;
}

XqCore::expected<std::reference_wrapper<const NumpyArray>, NumpyError>
NumpyArchive::Get(const char* name) const
{
    if (const NumpyArray* array = Find(String(name))) {
        return std::cref(*array);
    }
    return NumpyError(2, String(fmt::format("The archive holds no array named '{}'.", name ? name : "")));
}

XqCore::expected<std::reference_wrapper<const NumpyArray>, NumpyError> NumpyArchive::Get(int32_t index) const
{
    const String name = String("arr_%1").ArgUInt(static_cast<uint32_t>(index));
    return Get(name.c_str());
}

namespace {

enum class EntryFailure { None, Name, Read, Parse };

struct EntryOutcome {
    EntryFailure failure = EntryFailure::None;
    NumpyError error;
};

EntryOutcome ReadEntries(NumpyArchive& archive, ZipArchiveReader& zip)
{
    std::vector<String> paths;
    ZipArchiveReader::ListEntryPaths(zip, paths);
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i].StdString();
        if (path.size() < 4 || path.compare(path.size() - 4, 4, ".npy") != 0) {
            return {
                EntryFailure::Name,
                NumpyError(2, String(fmt::format(
                                  "All filenames in an .npz archive should end in '.npy', but {} does not.",
                                  path)))};
        }
        if (!ZipArchiveReader::ReadEntryAt(zip, i, bytes)) {
            return {EntryFailure::Read,
                    NumpyError(2, String(fmt::format("Error reading archive entry {}.", path)))};
        }
        detail::MemoryInputStream stream(bytes);
        auto array = NumpyArchive::ReadNpy(stream);
        if (!array) {
            return {EntryFailure::Parse, array.error()};
        }
        archive.Insert(String(path.substr(0, path.size() - 4)), std::move(array).value());
    }
    return {};
}

} // namespace

NumpyArchive::Result NumpyArchive::ReadNpzEntries(ZipArchiveReader& zip)
{
    NumpyArchive archive;
    auto outcome = ReadEntries(archive, zip);
    if (outcome.failure != EntryFailure::None) {
        return std::move(outcome.error);
    }
    return archive;
}

bool NumpyArchive::ReadNpzEntriesInto(NumpyArchive& archive, ZipArchiveReader& zip)
{
    return ReadEntries(archive, zip).failure == EntryFailure::None;
}

namespace {

// The zip reader over the bytes, or null when they are no readable archive (or exceed its 32-bit size).
std::unique_ptr<ZipArchiveReader> OpenZip(std::span<const uint8_t> bytes)
{
    if (bytes.size() > std::numeric_limits<uint32_t>::max()) {
        return nullptr;
    }
    bool ok = false;
    auto zip = ZipArchiveReader::Open(static_cast<uint32_t>(bytes.size()), bytes.data(), ok);
    return ok ? std::move(zip) : nullptr;
}

} // namespace

NumpyArchive::Result NumpyArchive::LoadNpzFromMemory(std::span<const uint8_t> bytes)
{
    auto zip = OpenZip(bytes);
    if (!zip) {
        return NumpyError(2, "Error reading file data.");
    }
    return ReadNpzEntries(*zip);
}

NumpyArchive::Result NumpyArchive::LoadNpzFromStream(std::istream& stream)
{
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(stream),
                                     std::istreambuf_iterator<char>()};
    auto zip = OpenZip(bytes);
    if (!zip) {
        return NumpyError(2, "Failed to unzip stream");
    }
    return ReadNpzEntries(*zip);
}

bool NumpyArchive::ReadNpzFromMemory(NumpyArchive& archive, std::span<const uint8_t> bytes)
{
    auto zip = OpenZip(bytes);
    return zip && ReadNpzEntriesInto(archive, *zip);
}

NumpyArchive NumpyArchive::ReadNpzFromStream(std::istream& stream)
{
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(stream),
                                     std::istreambuf_iterator<char>()};
    NumpyArchive archive;
    if (auto zip = OpenZip(bytes)) {
        ReadNpzEntriesInto(archive, *zip);
    }
    return archive;
}

NumpyArchive::Result NumpyArchive::Load(const FilePath& path, int32_t format)
{
    if (format != 0) {
        return NumpyError(0, "Unknown file format in request");
    }
    return LoadNpz(path);
}

NumpyArchive::Result NumpyArchive::LoadNpz(const FilePath& path)
{
    auto bytes = ReadFileIntoMemory(path);
    if (!bytes) {
        return NumpyError(1, String("Failed to read file '%1' into memory").Arg(path.ToNativeString()));
    }
    return LoadNpzFromMemory(bytes.value());
}

NumpyArchive::Result NumpyArchive::LoadNpzFile(const String& path)
{
    File file;
    file.SetPath(FilePath(path));
    if (!file.Open(static_cast<uint32_t>(File::OpenMode::Read))) {
        return NumpyError(1, String(fmt::format("Error opening file {}.", path.StdString())));
    }
    auto bytes = file.ReadRemaining();
    if (!bytes) {
        return NumpyError(2, String(fmt::format("Error reading file {}.", path.StdString())));
    }
    return LoadNpzFromMemory(bytes.value());
}

namespace {

constexpr uint8_t kPackedTag[4] = {'X', 'q', 'N', 'N'};
constexpr std::size_t kNameBlock = 32;

uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Parses the packed entries after the tag; the message is used for every failure.
NumpyArchive::Result ParsePacked(std::span<const uint8_t> bytes, const String& message)
{
    if (bytes.size() < 4 || std::memcmp(bytes.data(), kPackedTag, 4) != 0) {
        return NumpyError(2, message);
    }
    NumpyArchive archive;
    std::size_t pos = 4;
    while (pos < bytes.size()) {
        if (bytes.size() - pos < 4 + kNameBlock) {
            return NumpyError(2, message);
        }
        const uint32_t recordSize = ReadU32(bytes.data() + pos);
        const auto* name = reinterpret_cast<const char*>(bytes.data() + pos + 4);
        pos += 4 + kNameBlock;
        if (bytes.size() - pos < recordSize) {
            return NumpyError(2, message);
        }
        auto array = NumpyArray::Unpack(bytes.subspan(pos, recordSize));
        if (!array) {
            return NumpyError(2, message);
        }
        pos += recordSize;
        archive.Insert(String::FromCharArray(name, kNameBlock), std::move(array).value());
    }
    return archive;
}

} // namespace

bool NumpyArchive::SavePacked(const String& path) const
{
    for (const auto& [name, array] : m_arrays) {
        if (name.size() >= kNameBlock || !array.IsPackable()) {
            return false;
        }
    }
    const auto written = File::ReplaceFile(FilePath(path), [this](File& file) -> File::Result<void> {
        if (auto tag = file.Write(kPackedTag, 4); !tag) {
            return tag;
        }
        std::vector<uint8_t> record;
        for (const auto& [name, array] : m_arrays) {
            const uint32_t size = array.GetPackedSize();
            uint8_t head[4 + kNameBlock] = {};
            for (int i = 0; i < 4; ++i) {
                head[i] = static_cast<uint8_t>(size >> (8 * i));
            }
            std::memcpy(head + 4, name.data(), name.size());
            record.assign(size, 0);
            array.Pack(record);
            if (auto put = file.Write(head, sizeof head); !put) {
                return put;
            }
            if (auto put = file.Write(record.data(), size); !put) {
                return put;
            }
        }
        return XqCore::success();
    });
    return static_cast<bool>(written);
}

NumpyArchive::Result NumpyArchive::LoadPackedFromMemory(std::span<const uint8_t> bytes)
{
    return ParsePacked(bytes, "Error reading file.");
}

NumpyArchive::Result NumpyArchive::LoadPacked(const String& path)
{
    const String message(fmt::format("Error reading file {}.", path.StdString()));
    File file;
    file.SetPath(FilePath(path));
    if (!file.Open(static_cast<uint32_t>(File::OpenMode::Read))) {
        return NumpyError(1, message);
    }
    auto bytes = file.ReadRemaining();
    if (!bytes) {
        return NumpyError(2, message);
    }
    return ParsePacked(bytes.value(), message);
}

bool operator==(const NumpyArchive& a, const NumpyArchive& b)
{
    if (a.m_arrays.size() != b.m_arrays.size()) {
        return false;
    }
    for (auto i = a.m_arrays.begin(), j = b.m_arrays.begin(); i != a.m_arrays.end(); ++i, ++j) {
        if (i->first.StdString() != j->first.StdString() || i->second != j->second) {
            return false;
        }
    }
    return true;
}

} // namespace Util
