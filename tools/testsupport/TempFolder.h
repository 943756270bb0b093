#pragma once

#include <string>

namespace XqTest {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it on destruction.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    // Path() + "/" + name
    std::string Join(const std::string& name) const;

private:
    std::string path_;
};

} // namespace XqTest
