/*
 * Tests the images of the UI, both as shipped and as drawn. Two tests take PNG bytes from the
 * archive, write them to a temporary folder under running numbers and let a Python script inspect
 * the files; the third leaves the archive alone and runs the renderer again to compare its output
 * with the staging folder. The scripts share one convention: findings are printed to standard
 * output and a script that itself breaks ends with a non-zero code. A pass therefore needs both
 * exit code 0 and empty output.
 */
#include "XqBase/Util/ResourceManager.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A manifest line's image: its path in the archive and its size in pixels at scale 1. The @2x
// variant has no entry of its own; its path and size are derived from this one.
struct ManifestEntry {
    std::string path;
    int width = 0;
    int height = 0;
};

std::vector<ManifestEntry> ReadManifest()
{
    // A manifest that cannot be opened yields no lines and so an empty list, which the caller's
    // check on the number of entries catches.
    std::ifstream in(XqTest::ConfiguredPath("XQ_UI_MANIFEST"));
    std::vector<ManifestEntry> entries;
    std::string line;
    while (std::getline(in, line)) {
        // The test for an empty line has to come first, as line[0] is read only for lines that
        // have text.
        if (line.empty() || line[0] == '#')
            continue;
        const auto tab = line.find('\t');
        // The search starts at the tab, so an x in the path is not taken for the one in the size.
        // In "UI/box.png", tab, "24x16" the tab is at 10 and the x found is at 13, not the one at
        // 5; the width is then the 2 characters from 11 and the height all from 14.
        const auto x = line.find('x', tab);
        EXPECT_NE(tab, std::string::npos) << line;
        EXPECT_NE(x, std::string::npos) << line;
        entries.push_back({line.substr(0, tab), std::stoi(line.substr(tab + 1, x - tab - 1)), std::stoi(line.substr(x + 1))});
    }
    return entries;
}

std::string TwiceScaled(const std::string& path)
{
    const auto dot = path.rfind('.');
    return path.substr(0, dot) + "@2x" + path.substr(dot);
}

// Every image the code and the layouts name is in the archive at scale 1 and @2x, is a PNG that
// pngcheck accepts, and has its stated size (Pillow reads it back).
TEST(UIResources, EveryManifestImageIsShippedValidAndOfItsSize)
{
    const std::vector<ManifestEntry> manifest = ReadManifest();
    // Without a lower bound an empty manifest would pass, since the loop below would have nothing
    // to check.
    ASSERT_GE(manifest.size(), 3u);
    auto& manager = Util::ResourceManager::Instance();
    manager.LoadModuleResources("XqResEmbed");
    ASSERT_TRUE(manager.IsLoaded());

    XqTest::TempFolder folder;
    // Three arguments for each image, in the order file, expected size, archive path. The script
    // takes them apart in steps of three, so the order here and the slices there must change
    // together.
    std::vector<std::string> args;
    int n = 0;
    for (const ManifestEntry& entry : manifest)
        for (int scale : {1, 2}) {
            const std::string path = scale == 1 ? entry.path : TwiceScaled(entry.path);
            const auto bytes = manager.Find(XqCore::Private::String(path.c_str()));
            ASSERT_FALSE(bytes.empty()) << path << " is not in the archive";
            // The counter runs on across both scales, so images with the same base name in
            // different archive folders do not overwrite each other.
            const std::string file = folder.Path() + "/" + std::to_string(n++) + ".png";
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            args.push_back(file);
            // An entry of 24x16 expects "24x16" at scale 1 and "48x32" at @2x.
            args.push_back(std::to_string(entry.width * scale) + "x" + std::to_string(entry.height * scale));
            args.push_back(path);
        }
    // A bad size or a pngcheck complaint is printed and the loop goes on, so one run lists them
    // all by archive path. A file that Pillow cannot open raises instead and shows up as the exit
    // code.
    const auto result = XqTest::RunPython(R"PY(
import subprocess, sys
from PIL import Image
a = sys.argv[1:]
for file, size, path in zip(a[0::3], a[1::3], a[2::3]):
    check = subprocess.run(['pngcheck', '-q', file], capture_output=True, text=True)
    if check.returncode != 0:
        print('%s: pngcheck: %s' % (path, check.stdout.strip()))
    w, h = Image.open(file).size
    if '%dx%d' % (w, h) != size:
        print('%s: %dx%d, expected %s' % (path, w, h, size))
)PY",
                                           args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    // The image sources stay out of the archive.
    EXPECT_TRUE(manager.Find(XqCore::Private::String("UI/manifest.txt")).empty());
    EXPECT_TRUE(manager.Find(XqCore::Private::String("UI/render.py")).empty());
}

// The product's wordmark keeps its letters evenly spaced: at both scales, no two neighbouring letters
// come much less close than the others do (an L beside a T, both open on their facing sides, left
// a hole in the word). Letters are the image's connected parts of ink.
TEST(UIResources, WordmarkLettersAreEvenlySpaced)
{
    auto& manager = Util::ResourceManager::Instance();
    manager.LoadModuleResources("XqResEmbed");
    ASSERT_TRUE(manager.IsLoaded());
    XqTest::TempFolder folder;
    std::vector<std::string> files;
    for (const std::string path : {"UI/png/branding/Branding_Veltrane_Title.png", "UI/png/branding/Branding_Veltrane_Title@2x.png"}) {
        const auto bytes = manager.Find(XqCore::Private::String(path.c_str()));
        ASSERT_FALSE(bytes.empty()) << path;
        // The size is read before the push, so the files are 0.png for scale 1 and 1.png for @2x;
        // the script's messages use these names.
        files.push_back(folder.Path() + "/" + std::to_string(files.size()) + ".png");
        std::ofstream(files.back(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Pixels with alpha above 96 are ink, and parts touching even at a corner count as one letter,
    // so merged or broken letters change the count from 8. Letters are ordered by their leftmost
    // column, and each of the 7 neighbouring pairs gets its smallest gap over the rows where both
    // have ink. Gaps of 4, 4, 5, 4, 4, 9, 4 have median 4, and 9 > 8 is reported. The rule is a
    // ratio, so it serves both scales. A pair sharing no row makes min raise, which fails the exit
    // code check.
    const auto result = XqTest::RunPython(R"PY(
import sys
import numpy as np
from PIL import Image
from scipy import ndimage
for file in sys.argv[1:]:
    ink = np.asarray(Image.open(file).convert('RGBA'))[:, :, 3] > 96
    labels, n = ndimage.label(ink, structure=np.ones((3, 3)))
    if n != 8:
        print('%s: %d letters' % (file, n))
        continue
    order = sorted(range(1, n + 1), key=lambda k: np.nonzero(labels == k)[1].min())
    closest = []
    for left, right in zip(order, order[1:]):
        gaps = []
        for row in range(ink.shape[0]):
            a = np.nonzero(labels[row] == left)[0]
            b = np.nonzero(labels[row] == right)[0]
            if len(a) and len(b):
                gaps.append(b.min() - a.max() - 1)
        closest.append(min(gaps))
    if max(closest) > 2 * np.median(closest):
        print('%s: closest approach of neighbouring letters %s' % (file, closest))
)PY",
                                           files);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
}

// The renderer draws the same bytes every time, so a build never changes an image on its own.
TEST(UIResources, RenderingIsDeterministic)
{
    const std::string manifest = XqTest::ConfiguredPath("XQ_UI_MANIFEST");
    // The renderer is looked up beside the manifest, so the two have to stay in one folder.
    const std::string render = manifest.substr(0, manifest.rfind('/')) + "/render.py";
    XqTest::TempFolder folder;
    // check=True turns a failed rendering into a non-zero exit code. The walk covers the fresh
    // output: a file whose bytes differ from the staged one is printed by its relative path, and
    // one with no staged counterpart makes open raise.
    const auto result = XqTest::RunPython(R"PY(
import hashlib, os, subprocess, sys
render, staging, out = sys.argv[1:]
subprocess.run(['/usr/bin/python3', render, out], check=True)
for base, _, files in os.walk(out):
    for name in files:
        rel = os.path.relpath(os.path.join(base, name), out)
        mine = open(os.path.join(out, rel), 'rb').read()
        built = open(os.path.join(staging, rel), 'rb').read()
        if mine != built:
            print(rel)
)PY",
                                           {render, XqTest::ConfiguredPath("XQ_UI_STAGING"), folder.Path() + "/again"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
}

} // namespace
