#include "XqBase/Util/ResourceManager.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "audio/decode/DecoderFactory.h"
#include "platform/sysinfo/SystemInfo.h"
#include "targets/ClassifierScoring.h"
#include "targets/ReferenceAnalyzer.h"
#include "targets/ReferenceController.h"
#include "targets/TargetCurveEncoding.h"
#include "targets/tests/TargetTestSupport.h"
#include "tasks/TaskQueue.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/FlacHeader.h"
#include "tools/testsupport/IsolatedRegistry.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <ebur128.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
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
    void Import(const std::string& path, int ticks = 3000)
    {
        dialogs.chosen = path;
        controller->PromptOpenSingleFile(dialogs);
        for (int i = 0; i < ticks && (events.empty() || events.back() != "finished"); ++i) {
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


std::string Ffmpeg(const std::string& arguments)
{
    const std::string command = "ffmpeg -nostdin -loglevel error -y " + arguments;
    return std::system(command.c_str()) == 0 ? std::string() : command;
}

// Little- and big-endian byte strings for hand-made headers.
struct HeaderBytes {
    std::string b;
    HeaderBytes& Tag(const char* t) { b.append(t, 4); return *this; }
    HeaderBytes& Le(std::uint64_t v, int n) { for (int i = 0; i < n; ++i) b.push_back(static_cast<char>(v >> (8 * i))); return *this; }
    HeaderBytes& Be(std::uint64_t v, int n) { for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<char>(v >> (8 * i))); return *this; }
    HeaderBytes& Noise(std::size_t n) { for (std::size_t i = 0; i < n; ++i) b.push_back(static_cast<char>((i * 7919) >> 3)); return *this; }
};

// Mono 16-bit WAV holding `frames` frames; the fields a hostile file lies in are parameters.
std::string HostileWav(std::uint32_t rate, std::uint32_t frames, std::uint32_t dataSize, std::uint32_t fmtSize = 16,
                       std::uint16_t tag = 1)
{
    HeaderBytes h;
    h.Tag("RIFF").Le(36 + 2 * frames, 4).Tag("WAVE").Tag("fmt ").Le(fmtSize, 4);
    h.Le(tag, 2).Le(1, 2).Le(rate, 4).Le(std::uint64_t(rate) * 2, 4).Le(2, 2).Le(16, 2);
    h.Tag("data").Le(dataSize, 4).Noise(2 * std::size_t(frames));
    return h.b;
}

// Mono 16-bit AIFF; the rate as its 80-bit extended sign-exponent word and mantissa.
std::string HostileAiff(std::uint16_t exponent, std::uint64_t mantissa, std::uint32_t declaredFrames, std::uint32_t frames,
                        std::uint32_t soundOffset = 0)
{
    HeaderBytes h;
    h.Tag("FORM").Be(4 + 26 + 16 + 2 * frames, 4).Tag("AIFF");
    h.Tag("COMM").Be(18, 4).Be(1, 2).Be(declaredFrames, 4).Be(16, 2).Be(exponent, 2).Be(mantissa, 8);
    h.Tag("SSND").Be(8 + 2 * frames, 4).Be(soundOffset, 4).Be(0, 4).Noise(2 * std::size_t(frames));
    return h.b;
}

// Mono 32-bit float audio of `frames` copies of `value`: WAV (format 3) or AIFC ("fl32").
std::string FloatWav(float value, std::uint32_t frames)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    HeaderBytes h;
    h.Tag("RIFF").Le(36 + 4 * frames, 4).Tag("WAVE").Tag("fmt ").Le(16, 4);
    h.Le(3, 2).Le(1, 2).Le(44100, 4).Le(44100 * 4, 4).Le(4, 2).Le(32, 2);
    h.Tag("data").Le(4 * frames, 4);
    for (std::uint32_t i = 0; i < frames; ++i)
        h.Le(bits, 4);
    return h.b;
}

std::string FloatAifc(float value, std::uint32_t frames)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    HeaderBytes h;
    h.Tag("FORM").Be(4 + 12 + 8 + 24 + 16 + 4 * frames, 4).Tag("AIFC");
    h.Tag("FVER").Be(4, 4).Be(0xA2805140, 4);
    h.Tag("COMM").Be(24, 4).Be(1, 2).Be(frames, 4).Be(32, 2).Be(0x400E, 2).Be(0xAC44000000000000u, 8);
    h.Tag("fl32").Be(0, 2);
    h.Tag("SSND").Be(8 + 4 * frames, 4).Be(0, 4).Be(0, 4);
    for (std::uint32_t i = 0; i < frames; ++i)
        h.Be(bits, 4);
    return h.b;
}

std::uint64_t ProcStatusKilobytes(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::stoull(line.substr(std::strlen(field)));
    return 0;
}

// Runs each body in a forked child of its own, all at once, and answers what each returned, or
// nothing for one that had not finished after `seconds` (it is killed then): a hang fails the test
// instead of stopping the suite.
std::vector<std::optional<std::string>> RunInChildren(const std::vector<std::function<std::string()>>& bodies,
                                                      int seconds)
{
    struct Child {
        pid_t pid = -1;
        int fd = -1;
        std::string out;
        bool hung = false;
    };
    std::vector<Child> children(bodies.size());
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        int fds[2];
        if (pipe(fds) != 0)
            continue;
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            // What a body throws is its answer: the child must not go on as the test program.
            std::string out;
            try {
                out = bodies[i]();
            } catch (const std::exception& e) {
                out = std::string("threw ") + e.what();
            }
            (void)!write(fds[1], out.data(), out.size());
            _exit(0);
        }
        close(fds[1]);
        children[i].pid = pid;
        children[i].fd = fds[0];
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        std::vector<pollfd> open;
        for (const Child& child : children)
            if (child.fd >= 0)
                open.push_back(pollfd{child.fd, POLLIN, 0});
        if (open.empty())
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || poll(open.data(), open.size(), static_cast<int>(left)) == 0) {
            for (Child& child : children)
                if (child.fd >= 0) {
                    child.hung = true;
                    close(child.fd);
                    child.fd = -1;
                }
            break;
        }
        for (Child& child : children) {
            const auto ready =
                std::find_if(open.begin(), open.end(), [&](const pollfd& p) { return p.fd == child.fd; });
            if (child.fd < 0 || ready == open.end() || ready->revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(child.fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(child.fd);
                child.fd = -1;
            } else {
                child.out.append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    std::vector<std::optional<std::string>> answers;
    for (Child& child : children) {
        if (child.pid < 0) {
            answers.emplace_back("no child");
            continue;
        }
        if (child.hung)
            kill(child.pid, SIGKILL);
        int status = 0;
        waitpid(child.pid, &status, 0);
        if (child.hung)
            answers.emplace_back(std::nullopt);
        else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            answers.emplace_back("child died: status " + std::to_string(status));
        else
            answers.emplace_back(child.out);
    }
    return answers;
}

std::optional<std::string> RunInChild(const std::function<std::string()>& body, int seconds)
{
    return RunInChildren({body}, seconds).front();
}

// An address-space ceiling well above the test's own, so that a runaway allocation ends the
// child instead of the machine's memory; the sanitizers reserve far more and keep their own.
void CapAddressSpace()
{
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    const rlim_t cap = (ProcStatusKilobytes("VmSize:") + 2048 * 1024) * 1024;
    const rlimit limit{cap, cap};
    setrlimit(RLIMIT_AS, &limit);
#endif
}

// Hostile files, imported as a user would: each ends at once with its reason (or, where only a
// size lies, with the frames the file holds), and memory grows by less than 100 MB.
TEST(ReferenceImport, HostileFilesEndAtOnceWithTheirReasonAndLittleMemory)
{
    XqTest::TempFolder temp;
    const std::string fifo = temp.Join("x.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string fed = temp.Join("fed.wav");
    ASSERT_EQ(mkfifo(fed.c_str(), 0600), 0);
    // A writer that has already put a whole valid WAV into the FIFO.
    const int writer = open(fed.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const std::string valid = HostileWav(44100, 2000, 4000);
    ASSERT_EQ(write(writer, valid.data(), valid.size()), static_cast<ssize_t>(valid.size()));
    const std::string folder = temp.Join("folder.wav");
    std::filesystem::create_directory(folder);

    struct Case {
        const char* name;
        std::string bytes; // written to <name>.wav or .aif; empty: `path` as it is
        std::string path;
        std::string outcome;
    };
    const std::uint64_t rate44 = 0xAC44000000000000u;
    const std::string kNothingDecodes = "The file holds no audio that could be decoded";
    const Case cases[] = {
        {"rate 0", HostileWav(0, 44100, 88200), "", "Bad sampling rate: 0"},
        {"rate 1", HostileWav(1, 44100, 88200), "", "Bad sampling rate: 1"},
        {"rate 4294967295", HostileWav(0xFFFFFFFF, 44100, 88200), "", "Bad sampling rate: 4294967295"},
        {"AIFF rate NaN", HostileAiff(0x7FFF, 0xC000000000000000u, 44100, 44100), "", "Bad sampling rate: not a number"},
        {"AIFF rate infinite", HostileAiff(0x7FFF, 0x8000000000000000u, 44100, 44100), "", "Bad sampling rate: inf"},
        {"AIFF rate 0", HostileAiff(0, 0, 44100, 44100), "", "Bad sampling rate: 0"},
        {"AIFF 2^32-1 frames declared", HostileAiff(0x400E, rate44, 0xFFFFFFFF, 44100), "", "frames 44100"},
        {"data size 2^32-1", HostileWav(44100, 44100, 0xFFFFFFFF), "", "frames 44100"},
        {"fmt size 2^32-1", HostileWav(44100, 44100, 88200, 0xFFFFFFFF), "", "Didn't find 'format' chunk"},
        {"WAV of NaNs", FloatWav(std::nanf(""), 44100), "", "The file holds no finite samples (only NaNs or infinities)"},
        {"WAV of infinities", FloatWav(-INFINITY, 44100), "", "The file holds no finite samples (only NaNs or infinities)"},
        {"AIFC of NaNs", FloatAifc(std::nanf(""), 44100), "", "The file holds no finite samples (only NaNs or infinities)"},
        {"AIFC of infinities", FloatAifc(INFINITY, 44100), "", "The file holds no finite samples (only NaNs or infinities)"},
        {"WAV tagged MP3 over PCM", HostileWav(44100, 44100, 88200, 16, 0x0055), "", kNothingDecodes},
        {"AIFF sound data at 0x7FFFFFFF", HostileAiff(0x400E, rate44, 44100, 44100, 0x7FFFFFFF), "", kNothingDecodes},
        {"WAV header and empty data chunk", HostileWav(44100, 0, 0), "", kNothingDecodes},
        {"FIFO without a writer", "", fifo, "Not a regular file"},
        {"FIFO with a writer", "", fed, "Not a regular file"},
        {"folder", "", folder, "Not a regular file"},
        {"/dev/zero", "", "/dev/zero", "Not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.path;
        if (path.empty()) {
            path = temp.Join(std::string(c.name) + (c.bytes.rfind("FORM", 0) == 0 ? ".aif" : ".wav"));
            std::ofstream(path, std::ios::binary) << c.bytes;
        }
        const auto answer = RunInChild(
            [&] {
                CapAddressSpace();
                const std::uint64_t before = ProcStatusKilobytes("VmRSS:");
                std::string out;
                auto loaded = Referencing::LoadReferenceAudio(FilePath(String(path)), {}, {});
                out = loaded ? "frames " + std::to_string(loaded.value()->GetNumSamples())
                             : loaded.error().GetReason().StdString();
                // The folder load's way in must refuse the same files.
                auto opened = Audio::Decode::OpenDecoderWithFallback(FilePath(String(path)));
                out += opened ? "|opens" : "|refused";
                // The whole import, analysis included, for its memory; on the child's one thread,
                // as a fork of a threaded process should stay.
                Util::TaskQueue queue(true);
                Referencing::ReferenceAnalyzer analyzer(std::shared_ptr<Util::TaskQueue>(&queue, [](Util::TaskQueue*) {}), {});
                analyzer.Queue(FilePath(String(path)));
                while (std::holds_alternative<Referencing::ReferenceResult::InProgress>(analyzer.Poll()))
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                const std::uint64_t grown = ProcStatusKilobytes("VmHWM:") - before;
                out += "|" + std::to_string(grown) + "|";
                // And as a user imports it, through the controller.
                ImportFixture f;
                f.Import(path);
                for (const std::string& event : f.events)
                    out += event + ";";
                return out;
            },
            20);
        if (!answer) {
            ADD_FAILURE() << "still running after 20 seconds";
            continue;
        }
        std::vector<std::string> fields(1);
        for (char ch : *answer) {
            if (ch == '|')
                fields.emplace_back();
            else
                fields.back().push_back(ch);
        }
        if (fields.size() != 4) {
            ADD_FAILURE() << *answer;
            continue;
        }
        EXPECT_EQ(fields[0], c.outcome);
        // Files refused for what their samples hold still open as audio.
        const bool opens = c.outcome.rfind("frames", 0) == 0 || c.outcome.rfind("The file holds", 0) == 0;
        EXPECT_EQ(fields[1], opens ? "opens" : "refused");
        EXPECT_LT(std::stoull(fields[2]), 100u * 1024) << "kilobytes grown";
        const std::filesystem::path shown(path);
        EXPECT_EQ(fields[3], c.outcome.rfind("frames", 0) == 0
                                 ? "started;added:" + shown.stem().string() + ";finished;"
                                 : "started;status:Failed to load audio file \"" + shown.filename().string() +
                                       "\": " + c.outcome + ";finished;");
        // What ffmpeg decodes of the files that hold nothing to decode: not one sample.
        if (c.outcome == kNothingDecodes) {
            const std::string decoded = temp.Join("decoded.f32");
            std::filesystem::remove(decoded);
            (void)Ffmpeg("-loglevel quiet -i \"" + path + "\" -f f32le \"" + decoded + "\"");
            EXPECT_TRUE(!std::filesystem::exists(decoded) || std::filesystem::file_size(decoded) == 0);
        }
    }
    // The probe took nothing out of the FIFO: a reader would still find the whole file.
    std::string left(valid.size() + 1, '\0');
    EXPECT_EQ(read(writer, left.data(), left.size()), static_cast<ssize_t>(valid.size()));
    close(writer);
}

// Stereo 16-bit audio whose data chunk declares `dataBytes` bytes, all there (a sparse file of
// silence): RF64 when the size does not fit 32 bits.
void WriteSparseWav(const std::string& path, std::uint32_t rate, std::uint64_t dataBytes)
{
    const bool rf64 = dataBytes > 0xFFFFFFF0u;
    HeaderBytes h;
    h.Tag(rf64 ? "RF64" : "RIFF").Le(rf64 ? 0xFFFFFFFFu : 36 + dataBytes, 4).Tag("WAVE");
    if (rf64)
        h.Tag("ds64").Le(28, 4).Le(36 + 36 + dataBytes, 8).Le(dataBytes, 8).Le(dataBytes / 4, 8).Le(0, 4);
    h.Tag("fmt ").Le(16, 4).Le(1, 2).Le(2, 2).Le(rate, 4).Le(std::uint64_t(rate) * 4, 4).Le(4, 2).Le(16, 2);
    h.Tag("data").Le(rf64 ? 0xFFFFFFFFu : dataBytes, 4);
    std::ofstream(path, std::ios::binary) << h.b;
    std::filesystem::resize_file(path, h.b.size() + dataBytes);
}

// Loads the file in a child (after `prepare` there) and answers the frames loaded or the reason it
// was refused, and by how many kilobytes the child's resident memory grew; nothing after 20 s.
std::optional<std::pair<std::string, std::uint64_t>> LoadInChild(const std::string& path,
                                                                  const std::function<void()>& prepare)
{
    const auto answer = RunInChild(
        [&] {
            prepare();
            const std::uint64_t before = ProcStatusKilobytes("VmRSS:");
            auto loaded = Referencing::LoadReferenceAudio(FilePath(String(path)), {}, {});
            const std::string out = loaded ? "frames " + std::to_string(loaded.value()->GetNumSamples())
                                           : loaded.error().GetReason().StdString();
            return out + "|" + std::to_string(ProcStatusKilobytes("VmHWM:") - before);
        },
        20);
    if (!answer)
        return std::nullopt;
    const std::size_t bar = answer->rfind('|');
    if (bar == std::string::npos)
        return std::pair{*answer, std::uint64_t{0}};
    return std::pair{answer->substr(0, bar), std::stoull(answer->substr(bar + 1))};
}

// Ffmpeg's sources of a minute of tone and noise, the material of the generated files.
const std::string kToneAndNoise =
    "-f lavfi -i sine=frequency=1000:sample_rate=44100 -f lavfi "
    "-i anoisesrc=color=pink:amplitude=0.2:sample_rate=44100:seed=5 -filter_complex amerge=inputs=2 ";

// A file longer than memory or the disk can hold as the analyses need it (a 4 GB data chunk of
// silence, 6 h 45 min at 44.1 kHz, in a child whose address space is capped 2 GB above what it uses
// and whose files may not grow past 1 GB) is refused before anything is taken, saying how long it
// is and what it needs, instead of failing inside the load; an MP3 as long, whose decoded copy
// finds no room, is refused saying so. The sanitizers keep address space of their own, so only the
// plain build can cap it.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(ReferenceImport, AudioLongerThanMemoryHoldsIsRefusedWithItsLengthAndNeed)
{
    XqTest::TempFolder temp;
    const std::string wav = temp.Join("long.wav");
    WriteSparseWav(wav, 44100, 0xFFFFFFF0u);
    const std::string mp3 = temp.Join("long.mp3");
    ASSERT_EQ(Ffmpeg(kToneAndNoise + "-t 60 -c:a libmp3lame -b:a 64k \"" + temp.Join("minute.mp3") + "\""),
              "");
    ASSERT_EQ(Ffmpeg("-stream_loop 404 -i \"" + temp.Join("minute.mp3") + "\" -c copy \"" + mp3 + "\""), "");
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {wav,
         {"The file holds 6 h 45 min of audio; analysing it needs 10.7 GB of memory, more than the ",
          " GB available, or 8.6 GB of temporary disk space, which cannot be had (File too large)"}},
        {mp3,
         {"The file holds 6 h 45 min of audio; decoding it needs 8.6 GB of temporary disk space, which "
          "cannot be "
          "had (File too large)",
          ""}},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        const auto answer = LoadInChild(path, [] {
            CapAddressSpace();
            // A file past the limit fails with EFBIG instead of ending the process.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit fileSize{rlim_t{1} << 30, rlim_t{1} << 30};
            setrlimit(RLIMIT_FSIZE, &fileSize);
        });
        ASSERT_TRUE(answer) << "still running after 20 seconds";
        const auto& [reason, grown] = *answer;
        EXPECT_EQ(reason.rfind(expected[0], 0), 0u) << reason;
        EXPECT_NE(reason.find(expected[1]), std::string::npos) << reason;
        EXPECT_LT(grown, 100u * 1024) << "kilobytes grown";
    }
}
#endif

// A long file is kept on disk, not in memory: loading 20 minutes of stereo audio (212 MB as
// floats) raises the resident memory by a small part of that.
TEST(ReferenceImport, LongAudioIsKeptOnDiskNotInMemory)
{
    XqTest::TempFolder temp;
    const std::string path = temp.Join("long.wav");
    WriteSparseWav(path, 44100, std::uint64_t{20} * 60 * 44100 * 4);
    const auto answer = LoadInChild(path, [] {});
    ASSERT_TRUE(answer) << "still running after 20 seconds";
    EXPECT_EQ(answer->first, "frames 52920000");
    EXPECT_LT(answer->second, 40u * 1024) << "kilobytes grown";
}

// Closing the plug-in while an import runs (a FIFO without a writer, a long file) returns at once.
TEST(ThreadedReferenceImport, ClosingDuringAnImportReturnsAtOnce)
{
    XqTest::TempFolder temp;
    const std::string fifo = temp.Join("x.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string longFile = temp.Join("long.wav");
    ASSERT_TRUE(TargetTest::WriteAudioFile(longFile, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate44, TwoTones(kRate44, 120.0)));
    for (const std::string& path : {fifo, longFile}) {
        SCOPED_TRACE(path);
        ImportFixture f;
        f.queue = std::make_shared<Util::TaskQueue>(false);
        Controller::ReferenceController::Options options;
        options.folder = FolderPath(String(f.temp.Join("targets")));
        options.singleFileImporter = Referencing::MakeSingleFileImporter(f.queue);
        f.controller = std::make_unique<Controller::ReferenceController>(f.queue, nullptr, std::move(options));
        f.dialogs.chosen = path;
        f.controller->PromptOpenSingleFile(f.dialogs);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // A close that never returns would hold the suite for ever: the watchdog ends the program.
        std::mutex lock;
        std::condition_variable done;
        bool closed = false;
        std::thread watchdog([&] {
            std::unique_lock guard(lock);
            if (!done.wait_for(guard, std::chrono::seconds(20), [&] { return closed; })) {
                std::fprintf(stderr, "Closing during an import of %s still waits after 20 seconds\n", path.c_str());
                std::abort();
            }
        });
        f.controller.reset();
        {
            std::lock_guard guard(lock);
            closed = true;
        }
        done.notify_one();
        watchdog.join();
    }
}

// The learned target without what two imports of the same audio never share (its UUID and
// creation time).
std::vector<std::uint8_t> LearnedTarget(Referencing::ReferenceData record)
{
    record.uuid = {};
    record.metadata = {};
    return Plumbline::EncodeTargetCurve(record);
}

// Imports the file through the controller as a user does, in this process; "imported" or what
// the controller said.
std::string ImportAsUser(const std::string& path, const std::string& stored,
                         std::vector<std::uint8_t>& target)
{
    ImportFixture f;
    f.Import(path, 500000);
    if (f.events != std::vector<std::string>{"started", "added:" + stored, "finished"}) {
        std::string said;
        for (const std::string& event : f.events)
            said += event + ";";
        return said;
    }
    const auto record = f.controller->GetCollection()->Get(stored);
    if (!record)
        return "no record";
    target = LearnedTarget(*record);
    return "imported";
}

// The address-space ceiling of a hostile import: 4 GB. The sanitizers keep address space of their
// own, so only the plain build can cap it.
void CapAddressSpaceAt4GB()
{
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    const rlimit limit{rlim_t{4} << 30, rlim_t{4} << 30};
    setrlimit(RLIMIT_AS, &limit);
#endif
}

// A file to import and how it is made at `path` (empty, or the command that failed).
struct MadeFile {
    std::string name;
    std::function<std::string(const std::string& path)> make;
};

// Imports each file as a user does, in a child whose address space is capped at 4 GB, and beside
// it a WAV of ffmpeg's decode of the file in another child: the import keeps every frame ffmpeg
// decodes and learns the WAV's target, and the resident memory stays bounded whatever the length.
// Prints each import's peak and time.
void ExpectImportsAsTheWavOfFfmpegsDecode(const XqTest::TempFolder& temp, const std::vector<MadeFile>& files)
{
    for (const MadeFile& file : files) {
        SCOPED_TRACE(file.name);
        const std::string path = temp.Join(file.name);
        ASSERT_EQ(file.make(path), "");
        const std::string wav = temp.Join(file.name + ".wav");
        ASSERT_EQ(Ffmpeg("-i \"" + path + "\" -c:a pcm_f32le \"" + wav + "\""), "");
        SF_INFO info{};
        SNDFILE* oracle = sf_open(wav.c_str(), SFM_READ, &info);
        ASSERT_NE(oracle, nullptr);
        sf_close(oracle);

        // The frames the import's own load keeps are counted after the import, in its child, so
        // that the disk holds one import's temporary files at a time beside the oracle's.
        const auto answers = RunInChildren(
            {[&] {
                 CapAddressSpaceAt4GB();
                 const std::uint64_t before = ProcStatusKilobytes("VmRSS:");
                 const auto start = std::chrono::steady_clock::now();
                 std::vector<std::uint8_t> target;
                 std::string out = ImportAsUser(path, file.name.substr(0, file.name.rfind('.')), target);
                 const double seconds =
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                 out += "|" + std::to_string(ProcStatusKilobytes("VmHWM:") - before) + "|" +
                        std::to_string(seconds) + "|";
                 auto loaded = Referencing::LoadReferenceAudio(FilePath(String(path)), {}, {});
                 out += loaded ? "frames " + std::to_string(loaded.value()->GetNumSamples())
                               : loaded.error().GetReason().StdString();
                 out += "|";
                 out.append(target.begin(), target.end());
                 return out;
             },
             [&] {
                 std::vector<std::uint8_t> target;
                 const std::string out = ImportAsUser(wav, file.name, target);
                 return out + "|" + std::string(target.begin(), target.end());
             }},
            1800);
        ASSERT_TRUE(answers[0] && answers[1]) << "still running after 30 minutes";
        const std::string& imported = *answers[0];
        // outcome|peak|seconds|frames|target (the target last: its bytes may hold '|')
        std::vector<std::string> fields(1);
        for (std::size_t i = 0; i < imported.size() && fields.size() < 5; ++i) {
            if (imported[i] == '|') {
                fields.emplace_back();
                if (fields.size() == 5)
                    fields.back() = imported.substr(i + 1);
            } else {
                fields.back().push_back(imported[i]);
            }
        }
        ASSERT_EQ(fields.size(), 5u) << imported;
        std::printf("%s: %s, %lld frames, peak %s kB above the start, %s s\n", file.name.c_str(),
                    fields[0].c_str(), static_cast<long long>(info.frames), fields[1].c_str(),
                    fields[2].c_str());
        EXPECT_EQ(fields[0], "imported");
        EXPECT_EQ(fields[3], "frames " + std::to_string(info.frames));
        EXPECT_EQ(answers[1]->substr(0, answers[1]->find('|')), "imported");
        EXPECT_TRUE(!fields[4].empty() && "imported|" + fields[4] == *answers[1])
            << "the learned target differs from the WAV's";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        EXPECT_LT(std::stoull(fields[1]), 300u * 1024) << "kilobytes grown";
#endif
    }
}

// An MP3 or an M4A (as `extension` says) of `minutes` minutes: one minute encoded, then repeated by
// ffmpeg without encoding again, which is quick at any length.
MadeFile LongCompressedFile(const XqTest::TempFolder& temp, int minutes, const std::string& stem,
                            const std::string& extension)
{
    const std::string minute = temp.Join("minute." + extension);
    const std::string codec = extension == "mp3" ? "libmp3lame" : "aac";
    return {stem + "." + extension, [=](const std::string& path) {
                if (!std::filesystem::exists(minute))
                    if (auto failed =
                            Ffmpeg(kToneAndNoise + "-t 60 -c:a " + codec + " -b:a 128k \"" + minute + "\"");
                        !failed.empty())
                        return failed;
                return Ffmpeg("-stream_loop " + std::to_string(minutes - 1) + " -i \"" + minute +
                              "\" -c copy \"" + path + "\"");
            }};
}

// Compressed files of an hour, imported whole in bounded memory. The sanitizers' trees import a
// minute of each: hours of audio would take them too long, and they cannot cap the address space.
TEST(ReferenceImport, HourLongCompressedFilesImportWholeInBoundedMemory)
{
    XqTest::TempFolder temp;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    const int minutes = 60;
#else
    const int minutes = 1;
#endif
    ExpectImportsAsTheWavOfFfmpegsDecode(temp, {LongCompressedFile(temp, minutes, "long", "mp3"),
                                                LongCompressedFile(temp, minutes, "long", "m4a")});
}

// Three hours of each (targets/CMakeLists.txt gives the test a longer time limit). One after the
// other: each holds some 15 GB of temporary files at its peak.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(ReferenceImport, ThreeHourCompressedFilesImportWholeInBoundedMemory)
{
    XqTest::TempFolder temp;
    ExpectImportsAsTheWavOfFfmpegsDecode(temp, {LongCompressedFile(temp, 180, "three-hours", "mp3"),
                                                LongCompressedFile(temp, 180, "three-hours", "m4a")});
}
#endif

// FLAC files whose header's total is 0 (the length unknown, as ffmpeg leaves it when it writes
// to a pipe), too small, or past 32 bits: 40 seconds imported whole.
TEST(ReferenceImport, FlacTotalsThatAreMissingOrLieImportTheWholeStream)
{
    XqTest::TempFolder temp;
    const std::string forty = temp.Join("forty.flac");
    ASSERT_EQ(Ffmpeg(kToneAndNoise + "-t 40 -c:a flac \"" + forty + "\""), "");
    // The STREAMINFO block's 36-bit total-samples field, rewritten.
    const auto withTotal = [&](std::uint64_t total) {
        return [forty, total](const std::string& path) {
            std::filesystem::copy_file(forty, path);
            return XqTest::SetFlacTotalSamples(path, total) ? std::string() : "cannot patch " + path;
        };
    };
    ExpectImportsAsTheWavOfFfmpegsDecode(
        temp, {{"total0.flac", withTotal(0)},
               {"total1024.flac", withTotal(1024)},
               {"total2^32+1024.flac", withTotal((std::uint64_t{1} << 32) + 1024)}});
}

} // namespace
