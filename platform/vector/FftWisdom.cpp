#include "platform/vector/detail/FftWisdom.h"

#include "platform/module/DynamicLibrary.h"
#include "platform/shell/KnownFolders.h"

#include <fftw3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace XqPlatform::Vector::detail {
namespace {

constexpr std::string_view kFormatLine = "Veltrane FFT wisdom 1\n";
// Far above what the few dozen problems we plan take (a few kilobytes).
constexpr std::size_t kMaxFileBytes = std::size_t{4} << 20;

std::uint64_t Fnv1a(std::string_view bytes)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : bytes) {
        h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    }
    return h;
}

std::string Hex(std::uint64_t v)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// Plans measured on one processor model can be slow or unusable on another (other SIMD units), so
// wisdom carries the processor's name and feature bits.
std::string ProcessorKey()
{
    std::string key;
#if defined(__x86_64__) || defined(__i386__)
    unsigned regs[4] = {};
    for (unsigned leaf = 0x80000002u; leaf <= 0x80000004u; ++leaf) {
        if (__get_cpuid(leaf, &regs[0], &regs[1], &regs[2], &regs[3]) != 0) {
            key.append(reinterpret_cast<const char*>(regs), sizeof regs);
        }
    }
    if (__get_cpuid(1, &regs[0], &regs[1], &regs[2], &regs[3]) != 0) {
        key += Hex((std::uint64_t{regs[2]} << 32) | regs[3]);
    }
    if (__get_cpuid_count(7, 0, &regs[0], &regs[1], &regs[2], &regs[3]) != 0) {
        key += Hex((std::uint64_t{regs[1]} << 32) | regs[2]) + Hex(regs[3]);
    }
#endif
    return Hex(Fnv1a(key));
}

std::string HeaderText()
{
    return std::string(kFormatLine) + "fftw " + fftwf_version + "\nprocessor " + ProcessorKey() + "\n";
}

void AppendSection(std::string& out, const char* name, const std::string& text)
{
    out += std::string(name) + " " + std::to_string(text.size()) + " " + Hex(Fnv1a(text)) + "\n";
    out += text;
}

// Takes "<name> <bytes> <checksum>\n<bytes>" off the front of `rest`.
std::optional<std::string> TakeSection(std::string_view& rest, std::string_view name)
{
    const std::size_t eol = rest.find('\n');
    if (eol == std::string_view::npos || rest.substr(0, name.size() + 1) != std::string(name) + " ") {
        return std::nullopt;
    }
    const std::string line(rest.substr(name.size() + 1, eol - name.size() - 1));
    unsigned long long bytes = 0;
    char checksum[17] = {};
    int used = 0;
    if (std::sscanf(line.c_str(), "%llu %16[0-9a-f]%n", &bytes, checksum, &used) != 2 ||
        static_cast<std::size_t>(used) != line.size() || bytes > rest.size() - eol - 1) {
        return std::nullopt;
    }
    std::string text(rest.substr(eol + 1, bytes));
    if (Hex(Fnv1a(text)) != checksum || text.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    rest.remove_prefix(eol + 1 + bytes);
    return text;
}

// What this process read or measured. Guarded by the planner lock. Never destroyed: instances
// that a host ends from an exit handler still make plans.
WisdomTexts& KnownWisdom()
{
    static auto* const texts = new WisdomTexts;
    return *texts;
}

void ImportLocked(const WisdomTexts& texts)
{
    // A text FFTW refuses leaves its wisdom as it was; the plans are then measured again.
    if (!texts.single.empty()) {
        (void)fftwf_import_wisdom_from_string(texts.single.c_str());
    }
    if (!texts.dual.empty()) {
        (void)fftw_import_wisdom_from_string(texts.dual.c_str());
    }
}

std::string TakeFftwText(char* text)
{
    std::string out = text != nullptr ? text : "";
    std::free(text);
    return out;
}

int MakePrivateFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    }
    return errno;
}

} // namespace

// FFTW's planner (making and destroying plans, its wisdom) is one per process and not
// thread-safe, and the host and other plug-ins plan on their own threads with locks of their own.
// FFTW's planner lock, once turned on, is taken by every planner call in the process, theirs
// included. Turned on before our first planner call rather than at load; our own lock stays, so
// our calls never race each other in the short moment while FFTW's lock is being installed.
std::mutex& PlannerLock()
{
    static std::mutex lock;
    static const bool shared = [] {
        // FFTW keeps its planner and wisdom in its own statics. Were it unloaded with the core, a
        // host that loads the core again would leak them and re-run FFTW's set-up, so once FFTW
        // has been used it stays for the life of the process.
        for (const char* name : {"libfftw3f.so.3", "libfftw3.so.3", "libfftw3f_threads.so.3", "libfftw3_threads.so.3"})
            XqPlatform::Module::KeepLoadedForProcess(name);
        fftwf_make_planner_thread_safe();
        fftw_make_planner_thread_safe();
        return true;
    }();
    (void)shared;
    return lock;
}

std::string FormatWisdomFile(const WisdomTexts& texts)
{
    std::string out = HeaderText();
    AppendSection(out, "single", texts.single);
    AppendSection(out, "double", texts.dual);
    return out;
}

std::optional<WisdomTexts> ParseWisdomFile(std::string_view bytes)
{
    const std::string header = HeaderText();
    if (bytes.size() > kMaxFileBytes || bytes.substr(0, header.size()) != header) {
        return std::nullopt;
    }
    std::string_view rest = bytes.substr(header.size());
    WisdomTexts texts;
    std::optional<std::string> single = TakeSection(rest, "single");
    std::optional<std::string> dual = single ? TakeSection(rest, "double") : std::nullopt;
    if (!dual || !rest.empty()) {
        return std::nullopt;
    }
    texts.single = std::move(*single);
    texts.dual = std::move(*dual);
    return texts;
}

std::optional<WisdomTexts> ReadWisdomFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string bytes;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= kMaxFileBytes;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (ok && got < bytes.size()) {
            const ssize_t r = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (r < 0 && errno == EINTR) {
                continue;
            }
            ok = r > 0;
            got += ok ? static_cast<std::size_t>(r) : 0;
        }
    }
    ::close(fd);
    return ok ? ParseWisdomFile(bytes) : std::nullopt;
}

bool WriteWisdomFile(const std::string& path, const WisdomTexts& texts)
{
    const std::string bytes = FormatWisdomFile(texts);
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    std::size_t put = 0;
    bool ok = true;
    while (ok && put < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + put, bytes.size() - put);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        ok = w > 0;
        put += ok ? static_cast<std::size_t>(w) : 0;
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::optional<std::string> WisdomFilePath()
{
    const std::optional<std::string> cache = CacheHomeFolder();
    if (!cache) {
        return std::nullopt;
    }
    return *cache + "/Veltrane/fft-wisdom";
}

void ReadCachedWisdom()
{
    const std::optional<std::string> path = WisdomFilePath();
    std::optional<WisdomTexts> texts = path ? ReadWisdomFile(*path) : std::nullopt;
    if (!texts) {
        return;
    }
    std::lock_guard<std::mutex> guard(PlannerLock());
    KnownWisdom() = std::move(*texts);
    ImportLocked(KnownWisdom());
}

void ImportKnownWisdom()
{
    std::lock_guard<std::mutex> guard(PlannerLock());
    ImportLocked(KnownWisdom());
}

void KeepMeasuredWisdom()
{
    WisdomTexts texts;
    {
        std::lock_guard<std::mutex> guard(PlannerLock());
        // What others in the process measured comes along; it is measured wisdom of this machine too.
        texts.single = TakeFftwText(fftwf_export_wisdom_to_string());
        texts.dual = TakeFftwText(fftw_export_wisdom_to_string());
        KnownWisdom() = texts;
    }
    const std::optional<std::string> path = WisdomFilePath();
    if (!path) {
        return;
    }
    const std::size_t slash = path->rfind('/');
    const std::string folder = path->substr(0, slash);
    const std::string cache = folder.substr(0, folder.rfind('/'));
    if (MakePrivateFolder(cache) == 0 && MakePrivateFolder(folder) == 0) {
        (void)WriteWisdomFile(*path, texts);
    }
}

} // namespace XqPlatform::Vector::detail
