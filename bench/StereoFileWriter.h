#pragma once

#include <sndfile.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace Bench {

// $TMPDIR (or /tmp) + "/" + name.
inline std::string TempFilePath(const std::string& name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/" + name;
}

// A stereo file of `frames` frames written by libsndfile in blocks; fill(first frame, count,
// interleaved block) makes each block's samples. Aborts when the file cannot be written.
template <class Fill>
std::string WriteStereoFile(const std::string& path, int rate, unsigned frames, int format, Fill&& fill)
{
    constexpr unsigned kBlock = 4096;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        std::abort();
    std::vector<float> block(2 * kBlock);
    for (unsigned at = 0; at < frames; at += kBlock) {
        const unsigned n = std::min(kBlock, frames - at);
        fill(at, n, block.data());
        sf_writef_float(file, block.data(), n);
    }
    sf_close(file);
    return path;
}

} // namespace Bench
