#include "platform/locale/CharsetConversion.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace Platform::Locale {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

class IconvHandle {
public:
    explicit IconvHandle(const char* from) : m_handle(iconv_open("UTF-16LE", from)) {}
    ~IconvHandle()
    {
        if (Valid())
            iconv_close(m_handle);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool Valid() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_handle; }

private:
    iconv_t m_handle;
};

} // namespace

bool ConvertToUtf16(std::string_view bytes, const char* charset, std::u16string& out)
{
    out.clear();
    IconvHandle cd(charset);
    if (!cd.Valid())
        return false;
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    // Every input byte yields at most one unit of the basic plane in double-byte sets; leave room
    // for surrogate pairs as well.
    std::string buffer(bytes.size() * 4 + 8, '\0');
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t rc = iconv(cd.Get(), &in, &inLeft, &outPtr, &outLeft);
        const std::size_t written = buffer.size() - outLeft;
        for (std::size_t i = 0; i + 1 < written; i += 2) {
            const auto lo = static_cast<unsigned char>(buffer[i]);
            const auto hi = static_cast<unsigned char>(buffer[i + 1]);
            out.push_back(static_cast<char16_t>(lo | (hi << 8)));
        }
        if (rc != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        // An invalid or incomplete sequence: one replacement character per offending byte.
        out.push_back(kReplacement);
        ++in;
        --inLeft;
        iconv(cd.Get(), nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

} // namespace Platform::Locale
