#include "XqBase/Util/ResourceManager.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "targets/ClassifierScoring.h"
#include "targets/ReferenceAnalyzer.h"
#include "targets/ReferenceController.h"
#include "targets/tests/TargetTestSupport.h"
#include "tasks/TaskQueue.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/IsolatedRegistry.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <ebur128.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <thread>

using String = XqCore::Private::String;
using Referencing::FileAnalysisOutcome;
using Referencing::FileAnalysisStatus;

namespace {

// The open-file dialog answers `chosen`; what it was shown is kept.
struct ImportDialogs : Referencing::ReferenceDialogs {
    XqCore::Private::ConfigFileImpl settings{String("Veltrane Tests/Import")};
    std::string chosen;
    std::vector<Referencing::OpenFileDialogOptions> shown;
    bool modal = false;
    bool modalDuringDialog = false;

    XqCore::Private::ConfigFileImpl* GetSettings() override { return &settings; }
    void BeginModal() override { modal = true; }
    void EndModal() override { modal = false; }
    std::string ShowOpenFileDialog(const Referencing::OpenFileDialogOptions& options) override
    {
        shown.push_back(options);
        modalDuringDialog = modal;
        return chosen;
    }
    std::optional<std::string> ShowFolderDialog(const std::string&, const std::string&) override { return {}; }
};

constexpr int kRate44 = 44100;

// Stereo, interleaved: 1 kHz at 0.5 and 5 kHz at 0.05 on both channels, the right one a little quieter.
std::vector<float> TwoTones(int rate, double seconds)
{
    const auto frames = static_cast<std::size_t>(rate * seconds);
    std::vector<float> out(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double v = 0.5 * std::sin(2 * std::numbers::pi * 1000.0 * t) + 0.05 * std::sin(2 * std::numbers::pi * 5000.0 * t);
        out[2 * i] = static_cast<float>(v);
        out[2 * i + 1] = static_cast<float>(0.8 * v);
    }
    return out;
}

std::vector<float> ReadInterleaved(const std::string& path, int& rate)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return {};
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    rate = info.samplerate;
    return samples;
}

double Ebur128Integrated(const std::vector<float>& interleaved, int rate)
{
    ebur128_state* state = ebur128_init(2, static_cast<unsigned long>(rate), EBUR128_MODE_I);
    ebur128_add_frames_float(state, interleaved.data(), interleaved.size() / 2);
    double loudness = 0;
    ebur128_loudness_global(state, &loudness);
    ebur128_destroy(&state);
    return loudness;
}

// numpy's long-term spectrum of the channel mean at 44.1 kHz: Kaiser-Bessel-derived frames of
// 4096 every 2048 samples, power averaged; the level of the 1 kHz bin over the 5 kHz bin in dB.
double NumpyToneRatioDb(const std::vector<float>& interleaved, int rate)
{
    std::ostringstream in;
    in.precision(9);
    for (std::size_t i = 0; i + 1 < interleaved.size(); i += 2)
        in << 0.5 * (interleaved[i] + interleaved[i + 1]) << ' ';
    const auto run = XqTest::RunPython(R"(
import sys, numpy as np
from scipy.signal import resample_poly
from scipy.signal.windows import kaiser_bessel_derived
x = np.array([float(v) for v in sys.stdin.read().split()])
rate = int(sys.argv[1])
if rate != 44100:
    g = np.gcd(rate, 44100)
    x = resample_poly(x, 44100 // g, rate // g)
w = kaiser_bessel_derived(4096, 3 * np.pi)
frames = [x[i:i + 4096] * w for i in range(0, len(x) - 4096 + 1, 2048)]
p = np.mean([np.abs(np.fft.rfft(f)) ** 2 for f in frames], axis=0)
k1, k5 = round(1000 * 4096 / 44100), round(5000 * 4096 / 44100)
print(10 * np.log10(p[k1] / p[k5]))
)",
                                       {std::to_string(rate)}, in.str());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return std::stod(run.out);
}

struct ImportFixture {
    const XqTest::TempFolder& registry = XqTest::IsolatedRegistryRoots();
    XqTest::TempFolder temp;
    std::shared_ptr<Util::TaskQueue> queue = std::make_shared<Util::TaskQueue>(true);
    ImportDialogs dialogs;
    std::unique_ptr<Controller::ReferenceController> controller;
    Trackable tracker;
    std::vector<std::string> events;

    ImportFixture()
    {
        Controller::ReferenceController::Options options;
        options.folder = FolderPath(String(temp.Join("targets")));
        options.singleFileImporter = Referencing::MakeSingleFileImporter(queue);
        controller = std::make_unique<Controller::ReferenceController>(queue, nullptr, std::move(options));
        controller->LoadingStarted().Connect(tracker, [this] { events.push_back("started"); });
        controller->LoadingFinished().Connect(tracker, [this] { events.push_back("finished"); });
        controller->ReferenceAdded().Connect(tracker, [this](const String& s) { events.push_back("added:" + s.StdString()); });
        controller->StatusChanged().Connect(tracker, [this] {
            const auto message = controller->GetStatusMessage();
            events.push_back("status:" + (message ? message->StdString() : std::string("-")));
        });
    }

    // Imports the file as the user would, ticking until the controller is done with it.
    void Import(const std::string& path)
    {
        dialogs.chosen = path;
        controller->PromptOpenSingleFile(dialogs);
        for (int i = 0; i < 3000 && (events.empty() || events.back() != "finished"); ++i) {
            controller->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

TEST(ThreadedReferenceImport, AudioFilesBecomeStoredTargetsMatchingTheOraclesWithoutClassifierWeights)
{
    struct Case {
        const char* file;
        int format;
        int rate;
        const char* stored;
    };
    for (const Case c : {Case{"two.tones.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, kRate44, "two.tones"},
                         Case{"tones", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, "tones"}}) {
        SCOPED_TRACE(c.file);
        ImportFixture f;
        const std::string path = f.temp.Join(c.file);
        ASSERT_TRUE(TargetTest::WriteAudioFile(path, c.format, 2, c.rate, TwoTones(c.rate, 10.0)));
        f.Import(path);
        ASSERT_EQ(f.events, (std::vector<std::string>{"started", std::string("added:") + c.stored, "finished"}));
        EXPECT_TRUE(f.dialogs.modalDuringDialog);
        EXPECT_FALSE(f.dialogs.modal);
        EXPECT_EQ(f.dialogs.settings.GetString(String(Referencing::kLastReferenceDirectoryKey), String()).StdString(),
                  f.temp.Path());

        const auto record = f.controller->GetCollection()->Get(c.stored);
        ASSERT_TRUE(record);
        EXPECT_FALSE(record->detectedInstrument || record->detectedGenre);
        EXPECT_EQ(record->analysisMode, Referencing::AnalysisMode{});
        ASSERT_TRUE(record->loudnessTarget && record->targetCurve && record->impactTarget && record->imagerTarget);
        int rate = 0;
        const std::vector<float> decoded = ReadInterleaved(path, rate);
        EXPECT_NEAR(*record->loudnessTarget, Ebur128Integrated(decoded, rate), 0.05);

        const Plumbline::TargetCurve& curve = *record->targetCurve;
        const std::size_t k1 = 93, k5 = 464;
        ASSERT_GT(curve.magnitudesRaw.size(), k5);
        EXPECT_NEAR(curve.frequencies[k1], k1 * 44100.0 / 4096.0, 1e-3);
        EXPECT_NEAR(curve.magnitudesRaw[k1] - curve.magnitudesRaw[k5], NumpyToneRatioDb(decoded, rate), 0.5);
    }
}

TEST(ThreadedReferenceImport, FailuresEndTheImportWithTheirMessage)
{
    ImportFixture f;
    f.Import(f.temp.Join("missing.wav"));
    EXPECT_EQ(f.events, (std::vector<std::string>{"started",
                                                  "status:Failed to load audio file \"missing.wav\": Error opening "
                                                  "file: No such file or directory",
                                                  "finished"}));
    EXPECT_TRUE(f.controller->GetCollection()->GetValue().empty());

    // A record that cannot be stored: the collection's folder is a file.
    XqTest::TempFolder temp;
    const std::string path = temp.Join("a.wav");
    ASSERT_TRUE(TargetTest::WriteAudioFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate44, TwoTones(kRate44, 3.0)));
    std::ofstream(temp.Join("blocked")) << "x";
    auto collection = Referencing::MakeUserReferenceCollection(FolderPath(String(temp.Join("blocked"))));
    Util::TaskQueue queue(true);
    Referencing::ReferenceAnalyzer analyzer(std::shared_ptr<Util::TaskQueue>(&queue, [](Util::TaskQueue*) {}), {});
    analyzer.Queue(FilePath(String(path)));
    FileAnalysisStatus status;
    for (int i = 0; i < 3000; ++i) {
        status = analyzer.Poll();
        if (!std::holds_alternative<Referencing::ReferenceResult::InProgress>(status))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(std::holds_alternative<FileAnalysisOutcome>(status));
    const Referencing::ReferenceSaveResult saved = Referencing::SaveAnalyzedReference(std::move(status), *collection);
    ASSERT_TRUE(std::holds_alternative<Referencing::ReferenceError>(saved));
    EXPECT_EQ(std::get<Referencing::ReferenceError>(saved).GetFormattedMessage().StdString(),
              "Failed to save target: " + path);
    EXPECT_TRUE(std::holds_alternative<Referencing::ReferenceAnalyzerStatus::Idle>(analyzer.Poll()));
}

// Only the oldest file is analysed; the later ones load meanwhile. A load failure ends its entry
// without an analysis.
TEST(ThreadedReferenceImport, AnalyzerPollsTheOldestFileFirst)
{
    XqTest::TempFolder temp;
    const std::string good = temp.Join("good.wav");
    ASSERT_TRUE(TargetTest::WriteAudioFile(good, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate44, TwoTones(kRate44, 3.0)));
    auto queue = std::make_shared<Util::TaskQueue>(true);
    Referencing::ReferenceAnalyzer analyzer(queue, {});
    EXPECT_TRUE(std::holds_alternative<Referencing::ReferenceAnalyzerStatus::Idle>(analyzer.Poll()));
    analyzer.Queue(FilePath(String(temp.Join("nothing.wav"))));
    analyzer.Queue(FilePath(String(good)));

    const FileAnalysisStatus first = analyzer.Poll();
    ASSERT_TRUE(std::holds_alternative<FileAnalysisOutcome>(first));
    EXPECT_EQ(std::get<FileAnalysisOutcome>(first).first, FilePath(String(temp.Join("nothing.wav"))));
    EXPECT_EQ(std::get<FileAnalysisOutcome>(first).second.error().GetCode(),
              static_cast<int>(FileLoadError::InvalidFilePath));
    EXPECT_FALSE(analyzer.IsIdle());
    FileAnalysisStatus second;
    do {
        second = analyzer.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::holds_alternative<Referencing::ReferenceResult::InProgress>(second));
    ASSERT_TRUE(std::holds_alternative<FileAnalysisOutcome>(second));
    EXPECT_TRUE(std::get<FileAnalysisOutcome>(second).second.has_value());
    EXPECT_TRUE(analyzer.IsIdle());
}

TEST(ReferenceImport, DialogOptionsRememberedFolderAndStoredNames)
{
    const XqTest::TempFolder& registry = XqTest::IsolatedRegistryRoots();
    (void)registry;
    ImportDialogs dialogs;
    Referencing::ReferenceAnalyzer analyzer(std::make_shared<Util::TaskQueue>(true), {});
    dialogs.settings.SetString(String(Referencing::kLastReferenceDirectoryKey), String("\\music\\refs"));
    Referencing::ShowImportAudioDialog(analyzer, dialogs);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    const Referencing::OpenFileDialogOptions& o = dialogs.shown[0];
    EXPECT_EQ(o.title, "Import Audio File");
    EXPECT_EQ(o.initialFolder, "/music/refs");
    EXPECT_EQ(o.filterNames, "All\n*.wav\n*.mp3\n*.m4a\n*.aiff\n*.flac\n*.aac");
    EXPECT_EQ(o.filterPatterns, "*.wav;*.mp3;*.m4a;*.aiff;*.aif;*.flac\n*.wav\n*.mp3\n*.m4a\n*.aiff;*.aif\n*.flac\n*.aac");
    EXPECT_EQ(o.defaultExtensions, "\n.wav\n.mp3\n.m4a\n.aiff\n.aif\n.flac\n.aac");
    // Cancelled: nothing queued, the folder stays.
    EXPECT_TRUE(analyzer.IsIdle());
    EXPECT_EQ(dialogs.settings.GetString(String(Referencing::kLastReferenceDirectoryKey), String()).StdString(),
              "\\music\\refs");

    for (const auto& [path, stem] : std::vector<std::pair<std::string, std::string>>{
             {"/a/b/song.final.wav", "song.final"}, {"/a/b/noextension", "noextension"}, {"/a/.hidden", ""},
             {"/a/b.c/take", "take"}})
        EXPECT_EQ(Referencing::FileStem(FilePath(String(path))), stem) << path;

    auto collection = Referencing::MakeUserReferenceCollection(FolderPath(String(XqTest::TempFolder().Path())));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(
        Referencing::SaveAnalyzedReference(Referencing::ReferenceResult::InProgress{}, *collection)));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(
        Referencing::SaveAnalyzedReference(Referencing::ReferenceAnalyzerStatus::Idle{}, *collection)));
}

// Weights made for the test: the detected classes are those of the front end fed the first
// seconds of the channel mean directly.
TEST(ThreadedReferenceImport, GeneratedWeightsGiveTheClassesOfTheirNetworks)
{
    const TargetTest::GeneratedClassifierArchives archives;
    ASSERT_TRUE(archives.made);

    ImportFixture f;
    const std::string path = f.temp.Join("mix.wav");
    // Noise with a slow swell, so that the classes do not hinge on ties.
    std::vector<float> audio(2 * kRate44 * 6);
    std::uint32_t seed = 7;
    for (std::size_t i = 0; i < audio.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float gain = 0.2f + 0.3f * static_cast<float>(i) / static_cast<float>(audio.size());
        audio[i] = gain * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    ASSERT_TRUE(TargetTest::WriteAudioFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate44, audio));
    f.Import(path);
    ASSERT_EQ(f.events.size(), 3u);
    const auto record = f.controller->GetCollection()->Get("mix");
    ASSERT_TRUE(record);

    const auto expected = [&](const char* name, const NeuralNet::ClassifierFrontEndConfig& config, float seconds) {
        auto archive = Util::NumpyArchive::LoadNpzFile(String(archives.Path(name)));
        EXPECT_TRUE(archive);
        auto frontEnd = std::move(NeuralNet::ClassifierFrontEnd::Create(44100.0f, &archive.value(), config)).value();
        frontEnd->Prepare();
        frontEnd->Reset();
        std::vector<float> mono(static_cast<std::size_t>(44100.0f * seconds));
        for (std::size_t i = 0; i < mono.size(); ++i)
            mono[i] = (audio[2 * i] + audio[2 * i + 1]) * 0.5f;
        frontEnd->Process(static_cast<std::uint32_t>(mono.size()), mono.data());
        frontEnd->Finish();
        const auto scores = frontEnd->GetResult();
        return std::vector<float>(scores.begin(), scores.end());
    };
    const std::vector<float> instrument =
        expected("instrument_classifier_params.npz", Referencing::InstrumentClassifierConfig(), 4.0f);
    const std::vector<float> genre = expected("gparamsBN8.0.npz", Referencing::GenreClassifierConfig(), 5.0f);
    ASSERT_EQ(genre.size(), 10u);
    EXPECT_EQ(record->detectedInstrument, Referencing::ChooseInstrumentClass(instrument));
    EXPECT_EQ(record->detectedGenre,
              static_cast<Referencing::GenreClass>(std::max_element(genre.begin(), genre.end()) - genre.begin()));
}

} // namespace
