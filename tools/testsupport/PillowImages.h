#pragma once

#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace XqTest {

// A PNG file made by Pillow: each pixel's colour is given by a Python expression over x, y and
// the image's width w (r, g, b, a). Kept under `key` for the life of the process, as the
// archive's bytes are. UI-thread tests only.
inline std::span<const std::byte> PillowPng(const std::string& key, int w, int h, const std::string& rgba)
{
    static std::map<std::string, std::vector<std::byte>> files;
    auto it = files.find(key);
    if (it == files.end()) {
        const PythonResult r = RunPython(
            "import sys, io\nfrom PIL import Image\n"
            "w, h = int(sys.argv[1]), int(sys.argv[2])\n"
            "im = Image.new('RGBA', (w, h))\n"
            "im.putdata([(lambda x, y: " + rgba + ")(i % w, i // w) for i in range(w * h)])\n"
            "b = io.BytesIO(); im.save(b, 'PNG'); print(b.getvalue().hex())\n",
            {std::to_string(w), std::to_string(h)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::byte> bytes;
        for (std::size_t i = 0; i + 1 < r.out.size() && r.out[i] != '\n'; i += 2)
            bytes.push_back(static_cast<std::byte>(std::stoi(r.out.substr(i, 2), nullptr, 16)));
        it = files.emplace(key, std::move(bytes)).first;
    }
    return it->second;
}

} // namespace XqTest
