/*
 * Makes a uniquely named folder on construction and deletes its whole tree on destruction; an
 * unset or empty TMPDIR means /tmp.
 */
#include "tools/testsupport/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace XqTest {

TempFolder::TempFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/xqtest-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = buffer.data();
}

TempFolder::~TempFolder()
{
    // With an error code remove_all reports failure without throwing, so a failed removal passes
    // silently.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempFolder::Join(const std::string& name) const
{
    return path_ + "/" + name;
}

} // namespace XqTest
