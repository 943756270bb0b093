/*
 * Supplies tests with controlled surroundings and known inputs. Two guard types work through their
 * lifetime: one occupies a single-thread queue until released, the other generates weight archives
 * in a temporary folder and points the process-wide resource manager at it until destroyed. The
 * free functions turn sample vectors into an audio file or an in-memory cache, build a populated
 * record and print bytes as hex. The resource override is global, so two archive fixtures must not
 * overlap in one process.
 */
#pragma once

#include "XqBase/Util/MsgpackRecord.h"
#include "XqBase/Util/ResourceManager.h"
#include "platform/threadpool/ThreadPool.h"
#include "tasks/TaskQueue.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"
#include "dsp/chain/AudioCache.h"
#include "targets/ReferenceData.h"

#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace TargetTest {

// A queue on one pool thread that a job holds busy until Open: tasks submitted meanwhile wait
// their turn, so a test sees what was started before anything has run.
struct HeldQueue {
    Platform::ThreadPool::Pool pool{1, 1};
    Util::TaskQueue queue{false, pool};
    std::promise<void> gate;

    HeldQueue()
    {
        std::promise<void> started;
        // The job signals that it has started and then blocks on the gate. Without the wait below,
        // the constructor could return while the thread is still free. share() makes the captured
        // handle copyable, which a plain future is not.
        queue.Submit([&started, open = gate.get_future().share()] {
            started.set_value();
            open.wait();
        });
        started.get_future().wait();
    }
    ~HeldQueue() { Open(); }
    void Open()
    {
        // A promise accepts one value and throws on a second, so the flag lets the destructor
        // follow an explicit Open. It is a plain bool: call Open from one thread.
        if (!opened) {
            opened = true;
            gate.set_value();
        }
    }

private:
    bool opened = false;
};

// Random-weight classifier archives under the paths the analysis looks them up by, made by the
// networks' numpy generator; the process's resources answer from them while this lives.
struct GeneratedClassifierArchives {
    XqTest::TempFolder folder;
    bool made = false;

    std::string Path(const std::string& name) const { return folder.Join("Referencing/DSP/" + name); }

    GeneratedClassifierArchives()
    {
        std::filesystem::create_directories(folder.Join("Referencing/DSP"));
        const std::string script = std::string(XqTest::SourceDir()) + "/ml/tests/python/classifier_net.py";
        // The second script runs only if the first one exits with 0. The override below is
        // installed either way, so a test has to check made before relying on the archives.
        made = XqTest::RunPythonFile(script, {"instrument", Path("instrument_classifier_params.npz")}).exitCode == 0 &&
               XqTest::RunPythonFile(script, {"genre", Path("gparamsBN8.0.npz")}).exitCode == 0;
        Util::ResourceManager& manager = Util::ResourceManager::Instance();
        if (!manager.IsLoaded())
            manager.LoadModuleResources("XqResEmbed");
        manager.SetOverrideFolder(XqCore::Private::String(folder.Path()));
    }
    // The destructor body runs before the folder member is destroyed, so the manager stops
    // pointing there first.
    ~GeneratedClassifierArchives() { Util::ResourceManager::Instance().SetOverrideFolder(XqCore::Private::String("")); }
};

// Interleaved frames written by libsndfile; false when it cannot write them.
inline bool WriteAudioFile(const std::string& path, int format, int channels, int rate,
                           const std::vector<float>& interleaved)
{
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        return false;
    }
    // Integer division drops an incomplete last frame: 5 samples in 2 channels write 2 frames.
    // channels must not be zero.
    const sf_count_t frames = static_cast<sf_count_t>(interleaved.size()) / channels;
    const bool ok = sf_writef_float(file, interleaved.data(), frames) == frames;
    sf_close(file);
    return ok;
}

// A mono (one channel) or stereo cache holding exactly the given samples.
inline std::shared_ptr<const Tavi::AudioCache> MakeCache(float rate, const std::vector<std::vector<float>>& channels)
{
    // The first channel sets the length, so there must be at least one channel and the others must
    // be no shorter.
    const auto frames = static_cast<std::uint32_t>(channels[0].size());
    auto cache = std::make_shared<Tavi::AudioCache>(rate, channels.size() == 1 ? DSP::kConfigMono : DSP::kConfigStereo,
                                                    frames);
    std::vector<const float*> pointers;
    for (const auto& c : channels) {
        pointers.push_back(c.data());
    }
    cache->Append(DSP::MultichannelBufferView<const float>(static_cast<std::uint32_t>(pointers.size()), frames,
                                                           pointers.data()),
                  0);
    return cache;
}

// A record with every member present and values of every written form.
inline Referencing::ReferenceData FilledRecord()
{
    Referencing::ReferenceData r;
    Plumbline::TargetCurve curve;
    curve.frequencies = {0.0f, 20.0f, 250.0f, 1000.0f, 22050.0f};
    curve.magnitudesSmoothed = {-100.0f, -3.0f, -24.5f, 0.5f, -70000.25f};
    curve.magnitudesRaw = {-1.0f};
    curve.magnitudesLow = {-101.0f, -5.0f};
    // 1e20 is beyond the range of a 64-bit integer, and 65536 is one more than 16 unsigned bits
    // hold.
    curve.magnitudesHigh = {1e20f, 3.0f, 65536.0f};
    curve.energyBounds = {{{0.0f, 250.0f}, {0.25f, 0.75f}}, {{250.0f, 2000.0f}, {0.125f, 1.0f}}};
    r.targetCurve = curve;
    r.detectedInstrument = Referencing::InstrumentClass::Piano;
    r.detectedGenre = Referencing::GenreClass::Rock;
    r.impactTarget = std::array<float, 4>{1.5f, -2.0f, 3.25f, 4.0f};
    r.loudnessTarget = -14.5f;
    r.loudnessPSRRange = Plumbline::LoudnessRange{6.0f, 9.5f};
    r.imagerTarget = Referencing::ImagerTarget{{0.5f, 0.25f, 1.0f, 2.0f}};
    r.correlationProfile = Plumbline::CorrelationProfile{0.125f, 0.875f};
    r.vocalBalanceRange = Plumbline::VocalBalanceRange{-6.0f, -1.5f};
    r.useGenreForStabilizerTarget = false;
    Plumbline::TargetUuid uuid;
    for (std::size_t i = 0; i < uuid.bytes.size(); ++i) {
        uuid.bytes[i] = static_cast<std::uint8_t>(0xf0 + i);
    }
    r.uuid = uuid;
    // This tick count is odd and above 2^53, so a detour through double would change it.
    r.metadata = Referencing::ReferenceMetadata{"vlt", Referencing::TimePoint(Referencing::Ticks(17'000'000'000'123'4567)), true};
    // -200 does not fit in a signed byte.
    r.analysisMode = static_cast<Referencing::AnalysisMode>(-200);
    return r;
}

inline std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        // The high nibble goes first, so 0x0f becomes "0f".
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

} // namespace TargetTest
