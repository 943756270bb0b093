/*
 * Checks the URL parser, the content type lookup and the navigation policy as plain function
 * calls, with no display or browser process. Where Python is the reference, a test joins its
 * inputs into newline-ended text, feeds that to a script on standard input and compares the
 * printed lines with the C++ results by index. Exit code and line count are therefore asserted
 * before any line is read. The policy test compares with literal values instead.
 */
#include "platform/webview/OqWebView.h"
#include "platform/webview/PagePolicy.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

namespace WV = XqPlatform::WebView;

TEST(ResourceScheme, UrlsParseAsPythonsUrllibDoes)
{
    const std::vector<std::string> urls = {
        "resource://embedded/index.html",
        "resource://embedded/ui/app.mjs?v=3#top",
        "resource://embedded/img/a%20b.png",
        "resource://embedded/",
        "resource://embedded",
        "resource://emb%65dded/x#frag?no",
        "resource://other/x.html",
        "resource://embedded/a/b/c.d.e/f",
        "resource://embedded/%E2%82%AC.txt",
        "resource://embedded/q?x=%2F",
    };
    std::string input;
    for (const auto& u : urls)
        input += u + "\n";
    // Every input line ends in a newline, so split leaves one empty piece at the end, which [:-1]
    // drops. The slash is cut after decoding, and slicing an empty path gives an empty string
    // rather than an error.
    const auto python = XqTest::RunPython("import sys\nfrom urllib.parse import urlsplit, unquote\n"
                                          "for l in sys.stdin.read().split('\\n')[:-1]:\n"
                                          "    p = urlsplit(l)\n"
                                          "    print(unquote(p.netloc) + '|' + unquote(p.path)[1:])",
                                          {}, input);
    ASSERT_EQ(python.exitCode, 0) << python.err;
    const auto expected = XqTest::OutputLines(python.out);
    ASSERT_EQ(expected.size(), urls.size());
    for (std::size_t i = 0; i < urls.size(); ++i) {
        const auto parsed = OqWebView::ParseResourceUrl(urls[i]);
        ASSERT_TRUE(parsed) << urls[i];
        EXPECT_EQ(parsed->host + "|" + parsed->path, expected[i]) << urls[i];
    }
    // These stay out of the Python comparison because unquote passes malformed escapes through
    // unchanged, while this parser must reject them. "%-1" catches a hex conversion that would
    // accept a sign.
    for (const char* bad :
         {"no scheme", "resource:/embedded/x", "resource://embedded/%4", "resource://embedded/%4x",
          "resource://embedded/%-1", "resource://embedded/a b", "://embedded/x"})
        EXPECT_FALSE(OqWebView::ParseResourceUrl(bad)) << bad;
}

// Only a plain extension on the last path segment counts: the dot in "lib.old/readme" belongs to a
// folder, and a space or backslash after the dot also gives the fallback type.
TEST(ResourceScheme, ContentTypesComeFromTheTableThenTheSharedMimeTypes)
{
    // The table decides first, case-sensitively.
    for (const auto& [path, type] :
         std::vector<std::pair<std::string, std::string>>{{"index.html", "text/html"},
                                                          {"a.js", "text/javascript"},
                                                          {"ui/app.mjs", "text/javascript"},
                                                          {"s.css", "text/css"},
                                                          {"i.svg", "image/svg+xml"},
                                                          {"p.jpg", "image/jpeg"},
                                                          {"p.jpeg", "image/jpeg"},
                                                          {"d.json", "application/json"},
                                                          {"g.gif", "image/gif"},
                                                          {"p.png", "image/png"},
                                                          {"m.wasm", "application/wasm"},
                                                          {"v.webm", "video/webm"},
                                                          {"w.webp", "image/webp"},
                                                          {"f.woff", "font/woff"},
                                                          {"fonts/f.woff2", "font/woff2"},
                                                          {"README", "application/octet-stream"},
                                                          {"lib.old/readme", "application/octet-stream"},
                                                          {"a.b c", "application/octet-stream"},
                                                          {"a.b\\c", "application/octet-stream"},
                                                          {"", "application/octet-stream"}})
        EXPECT_EQ(OqWebView::ContentTypeForPath(path), type) << path;

    // Misses take the shared database's type without regard to case, as Python's mimetypes reads it.
    const std::vector<std::string> misses = {"x.PNG",  "x.TXT", "x.Pdf", "x.mp3",
                                             "x.FLAC", "x.zip", "x.ttf", "x.xml"};
    std::string input;
    for (const auto& m : misses)
        input += m + "\n";
    // The expected types depend on the machine's own database, so they are computed here and not
    // written out. Splitting on whitespace works because none of these names contains any.
    const auto python =
        XqTest::RunPython("import sys, mimetypes\nmimetypes.init(['/etc/mime.types'])\n"
                          "for l in sys.stdin.read().split():\n"
                          "    print(mimetypes.guess_type(l)[0] or 'application/octet-stream')",
                          {}, input);
    ASSERT_EQ(python.exitCode, 0) << python.err;
    const auto expected = XqTest::OutputLines(python.out);
    ASSERT_EQ(expected.size(), misses.size());
    for (std::size_t i = 0; i < misses.size(); ++i)
        EXPECT_EQ(OqWebView::ContentTypeForPath(misses[i]), expected[i]) << misses[i];
    // A fixed answer for one miss, so the test cannot pass merely because both sides fell back to
    // application/octet-stream.
    EXPECT_EQ(OqWebView::ContentTypeForPath("x.PNG"), "image/png");
}

TEST(PagePolicy, OriginsNavigationsAndTheSchemeRewriting)
{
    // Only the scheme changes; path, query and fragment pass through. The whole scheme name must
    // match, so "xq-resourcex" is left alone although it begins with the internal name.
    EXPECT_EQ(WV::ToInternalAddress("resource://embedded/a.html"), "xq-resource://embedded/a.html");
    EXPECT_EQ(WV::FromInternalAddress("xq-resource://embedded/a.html?x#y"), "resource://embedded/a.html?x#y");
    EXPECT_EQ(WV::ToInternalAddress("https://x.org/"), "https://x.org/");
    EXPECT_EQ(WV::FromInternalAddress("xq-resourcex://a"), "xq-resourcex://a");

    // An origin is lower-cased and loses the user name and the scheme's default port: 443 goes for
    // https, while 8080 stays for http.
    EXPECT_EQ(WV::OriginOf("HTTPS://User@Example.ORG:443/path?q"), "https://example.org");
    EXPECT_EQ(WV::OriginOf("http://127.0.0.1:8080/"), "http://127.0.0.1:8080");
    EXPECT_EQ(WV::OriginOf("resource://embedded"), "resource://embedded");
    EXPECT_FALSE(WV::OriginOf("about:blank"));
    EXPECT_FALSE(WV::OriginOf("data:text/html,hi"));

    const std::vector<std::string> allowed = {"https://assistant.example.org"};
    using D = WV::NavigationDecision;
    struct Case {
        const char* address;
        const char* requested;
        D decision;
    };
    for (const Case& c :
         {Case{"resource://embedded/b.html", "", D::Allow},
          Case{"https://assistant.example.org/x", "", D::Allow},
          Case{"http://127.0.0.1:9/", "http://127.0.0.1:9/", D::Allow}, Case{"about:blank", "", D::Allow},
          Case{"https://elsewhere.example.com/", "", D::OpenExternally},
          Case{"http://assistant.example.org/", "", D::OpenExternally},
          Case{"file:///etc/passwd", "", D::Refuse}, Case{"resource://other/x", "", D::Refuse},
          Case{"javascript:alert(1)", "", D::Refuse}})
        EXPECT_EQ(WV::DecideNavigation(c.address, c.requested, allowed), c.decision) << c.address;
}

} // namespace
