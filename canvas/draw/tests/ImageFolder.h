#pragma once

#include "XqBase/Util/ResourceManager.h"
#include "canvas/draw/ImageCache.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace ControlTest {

// PNG files written by Pillow into a folder that the resource manager searches first, so that
// images load by archive path. Each line of `images` is "name width height rrggbbaa" (the name may
// hold folders); a colour of "noise" fills the image with seeded random opaque pixels.
class ImageFolder {
public:
    explicit ImageFolder(const std::string& images)
    {
        const auto result = XqTest::RunPython(R"(
import os, sys, random
from PIL import Image
folder = sys.argv[1]
for line in sys.stdin.read().splitlines():
    name, w, h, colour = line.split()
    w, h = int(w), int(h)
    if colour == 'noise':
        rng = random.Random(name)
        image = Image.new('RGBA', (w, h))
        image.putdata([(rng.randrange(256), rng.randrange(256), rng.randrange(256), 255) for _ in range(w * h)])
    else:
        image = Image.new('RGBA', (w, h), tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4, 6)))
    os.makedirs(os.path.dirname(folder + '/' + name), exist_ok=True)
    image.save(folder + '/' + name)
)",
                                               {m_folder.Path()}, images);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        UI::ImageCache::Instance().Clear();
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        Util::ResourceManager::Instance().SetOverrideFolder(XqCore::Private::String(m_folder.Path().c_str()));
    }
    ~ImageFolder()
    {
        Util::ResourceManager::Instance().SetOverrideFolder(XqCore::Private::String());
        UI::ImageCache::Instance().Clear();
    }
    ImageFolder(const ImageFolder&) = delete;
    ImageFolder& operator=(const ImageFolder&) = delete;

    std::string Join(const std::string& name) const { return m_folder.Join(name); }

private:
    XqTest::TempFolder m_folder;
};

} // namespace ControlTest
