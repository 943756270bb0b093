#include "platform/locale/Locale.h"

#include <langinfo.h>
#include <locale.h>

namespace Platform::Locale {

std::string UserDecimalSeparator()
{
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
