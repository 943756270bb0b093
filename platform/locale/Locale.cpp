#include "platform/locale/Locale.h"

#include <langinfo.h>
#include <locale.h>

#include <mutex>

namespace Platform::Locale {

std::string UserDecimalSeparator()
{
    // glibc orders opening and freeing locales with a lock of its own that the thread sanitizer
    // cannot see, so concurrent first reads are ordered here as well.
    static std::mutex lock;
    std::lock_guard guard(lock);
    // An empty name takes the user's settings from the environment.
    locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr))
        return {};
    const char* radix = nl_langinfo_l(RADIXCHAR, user);
    std::string result = radix ? radix : "";
    freelocale(user);
    return result;
}

} // namespace Platform::Locale
