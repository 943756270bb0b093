// xq_respack <output file> <folder> [--exclude <top-level name>]... [--add <folder>]...
// Packs every file below the folder, and below each added folder (files made at build time), into
// one resource archive.
#include "tools/respack/ResourcePacker.h"

#include <cstdio>
#include <fstream>

// Exit status is 2 for a malformed command line, 1 when collecting, packing or writing fails, and
// 0 on success.
int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: xq_respack <output> <folder> [--exclude <name>]... [--add <folder>]...\n");
        return 2;
    }
    std::vector<std::string> excludes;
    std::vector<std::string> added;
    for (int i = 3; i < argc; ++i) {
        // A flag given last, with no value after it, fails this test and is reported as an
        // unexpected argument.
        if (std::string(argv[i]) == "--exclude" && i + 1 < argc)
            excludes.emplace_back(argv[++i]);
        else if (std::string(argv[i]) == "--add" && i + 1 < argc)
            added.emplace_back(argv[++i]);
        else {
            std::fprintf(stderr, "xq_respack: unexpected argument '%s'\n", argv[i]);
            return 2;
        }
    }
    std::vector<XqTools::PackEntry> entries;
    std::vector<std::uint8_t> archive;
    std::string error;
    bool collected = XqTools::CollectFolder(argv[2], excludes, entries, error);
    // Once one folder fails the rest are skipped, which keeps the first error message. Excludes
    // are not applied to added folders, and a relative path found in two folders makes PackArchive
    // refuse the duplicate.
    for (const std::string& folder : added)
        collected = collected && XqTools::CollectFolder(folder, {}, entries, error);
    if (!collected || !XqTools::PackArchive(std::move(entries), archive, error)) {
        std::fprintf(stderr, "xq_respack: %s\n", error.c_str());
        return 1;
    }
    const std::string output = argv[1];
    // Written beside the output and renamed over it, so a write that fails below leaves an earlier
    // archive as it was.
    const std::string temporary = output + ".tmp";
    {
        // The enclosing block destroys the stream, and so closes the file, before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(archive.data()),
                  static_cast<std::streamsize>(archive.size()));
        if (!out) {
            std::fprintf(stderr, "xq_respack: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::fprintf(stderr, "xq_respack: cannot rename %s\n", temporary.c_str());
        return 1;
    }
    return 0;
}
