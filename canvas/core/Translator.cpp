/*
 * Looks up interface texts in a two-level table, first by English text and then by language code.
 * The constructor picks the language from the locale, SetLanguage replaces it, and LoadTable may
 * be called repeatedly to merge further files. Wherever the lookup finds nothing, the English text
 * comes back unchanged.
 */
#include "canvas/core/Translator.h"

#include "XqBase/Util/FilePath.h"
#include "XqBase/common/SystemInfo.h"
#include "XqBase/common/TabSeparatedTable.h"

#include <array>
#include <fstream>
#include <iterator>

namespace Language {

namespace {

// The position in this array is the language number: "DE" is lower-cased and gives 2. Reordering
// it would change the numbers callers see.
constexpr std::array<const char*, 8> kCodes = {"en", "ja", "de", "fr", "it", "es", "ko", "zh"};

} // namespace

std::int32_t Translator::LanguageFromCode(const String& code)
{
    const std::string lower = code.ToLower().StdString();
    for (std::size_t i = 0; i < kCodes.size(); ++i)
        if (lower == kCodes[i])
            return static_cast<std::int32_t>(i);
    return 8;
}

Translator::Translator()
{
    const std::string language = Util::GetLocaleCodes().first.StdString();
    // The first two letters are enough: "de-DE" becomes "de".
    const String code(language.substr(0, 2));
    const std::int32_t number = LanguageFromCode(code);
    // An unknown locale leaves the member defaults, number 0 and "en".
    if (number != 8) {
        m_language = number;
        m_code = code;
    }
}

void Translator::SetLanguage(const String& code)
{
    const std::int32_t number = LanguageFromCode(code);
    m_language = number == 8 ? 0 : number;
    m_code = number == 8 ? String("en") : code;
}

bool Translator::LoadTable(const FilePath& file)
{
    std::ifstream in(file.ToNativeString().StdString(), std::ios::binary);
    if (in) {
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A table of one column has no English text to key a row by: nothing to add.
        const std::optional<Util::TabSeparatedTable> table = Util::TabSeparatedTable::Parse(text);
        // Row index 2 holds the language codes, so a shorter table has no key for its columns.
        if (table && table->ColumnCount() >= 2 && table->RowCount() >= 3) {
            const std::span<const String> codes = table->Row(2);
            for (unsigned int r = 3; r < table->RowCount(); ++r) {
                const std::span<const String> row = table->Row(r);
                if (row[1].IsEmpty())
                    continue;
                // Empty cells are skipped, so a later file replaces only the translations it
                // really supplies.
                for (std::size_t c = 2; c < row.size(); ++c)
                    if (!row[c].IsEmpty())
                        m_table[row[1].StdString()][codes[c].StdString()] = row[c].StdString();
            }
        }
    }
    return !m_table.empty();
}

Translator::String Translator::Translate(const String& text) const
{
    // English is the key language and needs no lookup.
    if (m_table.empty() || m_code.StdString() == "en")
        return text;
    const auto entry = m_table.find(text.StdString());
    if (entry == m_table.end())
        return text;
    const auto translation = entry->second.find(m_code.StdString());
    if (translation == entry->second.end() || translation->second.empty())
        return text;
    return String(translation->second);
}

} // namespace Language
