/*
 * Tests the choice of a language and the lookup of texts in tab-separated tables. A table has two
 * lines that are passed over, then a heading line whose cells from the third on are language
 * codes, then rows with an id, the English text used as the key, and the translations. The fixture
 * writes each table to a temporary file and loads it into one translator, so successive loads in a
 * test build on each other.
 */
#include "XqBase/Util/FilePath.h"
#include "canvas/core/Translator.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace {

using Language::Translator;
using XqCore::Private::String;

// Sets LC_ALL for one scope and puts the old value back.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* value)
    {
        // Copied into a string before setenv runs, which may invalidate the pointer that getenv
        // returned. An empty optional records that the variable was not set, so the destructor
        // removes it instead of setting it to an empty value.
        if (const char* old = std::getenv("LC_ALL"))
            m_old = old;
        setenv("LC_ALL", value, 1);
    }
    ~ScopedLocale() { m_old ? setenv("LC_ALL", m_old->c_str(), 1) : unsetenv("LC_ALL"); }

private:
    std::optional<std::string> m_old;
};

class TranslatorTable : public ::testing::Test {
protected:
    bool Load(const std::string& text)
    {
        const std::string path = temp.Join("table.txt");
        // The stream is a temporary, so the file is flushed and closed before LoadTable opens it.
        // Binary mode keeps the mixed line ends exactly as written in the text.
        std::ofstream(path, std::ios::binary) << text;
        return translator.LoadTable(FilePath(String(path)));
    }
    std::string Translate(const char* code, const char* text)
    {
        translator.SetLanguage(String(code));
        return translator.Translate(String(text)).StdString();
    }

    XqTest::TempFolder temp;
    Translator translator;
};

// Mixes the awkward cases in one valid table: a row ending in CRLF, a blank line, an empty German
// cell and a row without English text.
const char* const kTable = "title\t\t\t\n"
                           "\t\t\t\n"
                           "id\tEnglish\tde\tfr\n"
                           "1\tOpen\tÖffnen\tOuvrir\r\n"
                           "\r\n"
                           "2\tClose\t\tFermer\n"
                           "3\t\tLeer\tVide\n";

} // namespace

TEST(Translator, LanguageCodes)
{
    // Letter case does not matter here, and anything but the eight known two-letter codes gives 8.
    const std::pair<const char*, int> cases[] = {{"en", 0}, {"ja", 1}, {"DE", 2}, {"fr", 3},
                                                 {"It", 4}, {"es", 5}, {"ko", 6}, {"zh", 7},
                                                 {"pt", 8}, {"", 8},   {"deu", 8}};
    for (const auto& [code, number] : cases)
        EXPECT_EQ(Translator::LanguageFromCode(String(code)), number) << code;

    Translator t;
    t.SetLanguage(String("DE"));
    EXPECT_EQ(t.GetLanguage(), 2);
    EXPECT_EQ(t.GetLanguageCode(), String("DE"));
    // An unknown code selects English, number 0 and code "en", rather than keeping German or
    // storing 8. A known code is kept as it was spelled.
    t.SetLanguage(String("pt"));
    EXPECT_EQ(t.GetLanguage(), 0);
    EXPECT_EQ(t.GetLanguageCode(), String("en"));
}

TEST(Translator, StartsInTheLocalesLanguageWhenKnown)
{
    const std::tuple<const char*, int, const char*> cases[] = {
        {"ja_JP.UTF-8", 1, "ja"}, {"de_AT", 2, "de"}, {"pt_BR.UTF-8", 0, "en"}, {"C", 0, "en"}};
    for (const auto& [locale, number, code] : cases) {
        // Must precede the translator, which takes its starting language from the environment when
        // constructed.
        const ScopedLocale scoped(locale);
        const Translator t;
        EXPECT_EQ(t.GetLanguage(), number) << locale;
        EXPECT_EQ(t.GetLanguageCode(), String(code)) << locale;
    }
}

TEST_F(TranslatorTable, TranslatesByExactTextAndCode)
{
    EXPECT_EQ(Translate("fr", "Open"), "Open") << "an empty table changes nothing";
    ASSERT_TRUE(Load(kTable));
    // "DE" selects language 2 like "de", but the stored spelling is what is compared with the
    // column headings, so it finds no column.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"de", "Open", "Öffnen"}, {"fr", "Open", "Ouvrir"}, {"fr", "Close", "Fermer"},
        {"de", "Close", "Close"},                         // empty cell
        {"en", "Open", "Open"},   {"ja", "Open", "Open"}, // no column
        {"de", "open", "open"},   {"de", "Save", "Save"}, // no entry
        {"DE", "Open", "Open"},                           // codes compare exactly
        {"de", "", ""},                                   // a row without an English text adds nothing
    };
    for (const auto& [code, text, expected] : cases)
        EXPECT_EQ(Translate(code, text), expected) << code << " " << text;
}

TEST_F(TranslatorTable, LaterFilesAddAndReplace)
{
    ASSERT_TRUE(Load(kTable));
    // This file has only a French column. It replaces the French text of "Open", adds "Quit" and
    // leaves the German text alone.
    ASSERT_TRUE(Load("a\t\t\nb\t\t\nid\ten\tfr\n9\tOpen\tOuvrez\n9\tQuit\tQuitter\n"));
    EXPECT_EQ(Translate("fr", "Open"), "Ouvrez");
    EXPECT_EQ(Translate("fr", "Quit"), "Quitter");
    EXPECT_EQ(Translate("de", "Open"), "Öffnen") << "other languages of an entry stay";
}

TEST_F(TranslatorTable, MalformedTablesAddNothing)
{
    // The second table has four columns but its only row has three cells and no further line to
    // draw on. The final check shows that its "Auf" was not kept either.
    const std::pair<const char*, std::string> cases[] = {
        {"headings only", "a\tb\tc\td\n\t\t\t\nid\ten\tde\tfr\n"},
        {"the last row runs out of tabs", "a\tb\tc\td\n\t\t\t\nid\ten\tde\tfr\n1\tOpen\tAuf\n"},
        {"one column", "a\nb\nfr\nOpen\n"},
        {"empty", ""},
    };
    for (const auto& [name, text] : cases)
        EXPECT_FALSE(Load(text)) << name;
    EXPECT_FALSE(translator.LoadTable(FilePath(String(temp.Join("missing.txt")))));
    EXPECT_EQ(Translate("de", "Open"), "Open");
}

TEST_F(TranslatorTable, ShortRowsTakeCellsFromTheNextLine)
{
    // The first entry lacks a cell: its German cell runs into the next line, and the rest of that
    // line, extra tabs and all, becomes its French text.
    ASSERT_TRUE(Load("a\tb\tc\td\n\t\t\t\nid\ten\tde\tfr\n1\tYes\tJa\n2\tNo\tNein\tNon\n"));
    // The cells read are "1", "Yes", "Ja\n2" and then the remainder of the line. Only a tab ends a
    // cell before the last, while the last one runs to the end of the line.
    EXPECT_EQ(Translate("de", "Yes"), "Ja\n2");
    EXPECT_EQ(Translate("fr", "Yes"), "No\tNein\tNon");
    // The second row was used up as part of the first, so "No" never became an entry.
    EXPECT_EQ(Translate("de", "No"), "No");
}
