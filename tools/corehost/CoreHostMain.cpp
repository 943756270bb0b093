// corehost: runs the core library offline through its exported callback.
//
//   corehost [--core LIB] [--in FILE] [--out FILE] [--block N] [--rate HZ] [--seconds S] [--hold S]
//
// Without --in it processes a generated stereo test signal. It describes the product, creates an
// instance, processes the audio in host-sized blocks, keeps the instance for --hold seconds (so
// that something else can meet it meanwhile), writes the result, saves the session state,
// loads it into a fresh instance, compares, and ends both instances. Exit status 0 only when every
// step succeeded.

#include "tools/corehost/CoreHost.h"

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// The rate and seconds shape only the generated signal; with an input file, its own rate and
// length apply.
struct Options {
    std::string core;
    std::string input;
    std::string output = "corehost-out.wav";
    std::uint32_t block = 512;
    double rate = 48000;
    double seconds = 2;
    double hold = 0;
};

// Samples are held as planar[channel][frame]. All channels have the same length, which lets Frames
// look at the first one alone.
struct Audio {
    double rate = 0;
    std::vector<std::vector<float>> planar;
    std::size_t Frames() const { return planar.empty() ? 0 : planar[0].size(); }
};

// Exits with 2, so a wrong command line can be told from a failed step, which gives 1. A request
// for help ends here too.
[[noreturn]] void Usage(const std::string& problem)
{
    std::cerr << "corehost: " << problem << "\n"
              << "usage: corehost [--core LIB] [--in FILE] [--out FILE] [--block N] [--rate HZ] [--seconds S]"
                 " [--hold S]\n";
    std::exit(2);
}

// Accepts a number only if it takes up the whole text and lies within low and high, both included.
// For "512x", stod yields 512 but uses 3 of 4 characters, so the text is refused.
double ParseNumber(const std::string& text, const char* option, double low, double high)
{
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // stod also reads "nan" and "inf". A NaN would slip through both range comparisons, since each
    // is false for it, so finiteness is tested separately.
    if (used != text.size() || !std::isfinite(value) || value < low || value > high)
        Usage(std::string("bad value for ") + option + ": " + text);
    return value;
}

// Reads the arguments as pairs of option and value; when an option is repeated, the last one wins.
Options ParseOptions(int argc, char** argv)
{
    Options options;
#ifdef XQ_DEFAULT_CORE_LIBRARY
    options.core = XQ_DEFAULT_CORE_LIBRARY;
#endif
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Tested before the check for a value, because help is the one option that takes none.
        if (option == "--help" || option == "-h")
            Usage("help");
        if (i + 1 >= argc)
            Usage("missing value for " + option);
        // Steps over the value here, so the loop's own step lands on the next option. A value that
        // starts with dashes is taken as it stands.
        const std::string value = argv[++i];
        // The block size passes through the same parser and the cast drops any fraction, so
        // "512.7" becomes 512. Its lower limit of 1 keeps it clear of the zero that Process
        // rejects.
        if (option == "--core")
            options.core = value;
        else if (option == "--in")
            options.input = value;
        else if (option == "--out")
            options.output = value;
        else if (option == "--block")
            options.block = static_cast<std::uint32_t>(ParseNumber(value, "--block", 1, 65536));
        else if (option == "--rate")
            options.rate = ParseNumber(value, "--rate", 8000, 384000);
        else if (option == "--seconds")
            options.seconds = ParseNumber(value, "--seconds", 0.01, 600);
        else if (option == "--hold")
            options.hold = ParseNumber(value, "--hold", 0, 600);
        else
            Usage("unknown option " + option);
    }
    if (options.core.empty())
        Usage("no core library given (--core)");
    return options;
}

// Two tones and a little noise, different on each side, so every processing stage sees signal.
Audio GenerateSignal(double rate, double seconds)
{
    Audio audio;
    audio.rate = rate;
    // Rounds down to whole frames: 48000 Hz for 2 seconds gives 96000.
    const auto frames = static_cast<std::size_t>(rate * seconds);
    audio.planar.assign(2, std::vector<float>(frames));
    // The fixed seed makes repeated runs with the same options process the same noise.
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.01f);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        // Both sides draw in turn from one generator, so their noise differs, and filling one
        // channel after the other would change the signal.
        audio.planar[0][i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 220 * t)) + noise(random);
        audio.planar[1][i] = static_cast<float>(0.2 * std::sin(2 * std::numbers::pi * 1500 * t)) + noise(random);
    }
    return audio;
}

Audio ReadAudio(const std::string& path)
{
    // libsndfile expects a cleared format field when a file is opened for reading, and fills in
    // the rest itself.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // With no handle to ask, a null argument fetches the error of the failed open.
    if (!file)
        throw CoreHost::Error{"cannot read " + path + ": " + sf_strerror(nullptr)};
    Audio audio;
    audio.rate = info.samplerate;
    // The rate is widened before the multiplication, as a 32-bit int would overflow above about
    // 596,000 Hz. At 48000 Hz the limit is 172,800,000 frames.
    const bool usable = (info.channels == 1 || info.channels == 2) && info.frames > 0 &&
                        info.frames <= static_cast<sf_count_t>(info.samplerate) * 3600;
    if (!usable) {
        // Nothing owns the handle automatically, so it is closed before the throw.
        sf_close(file);
        throw CoreHost::Error{path + ": need 1 or 2 channels and at most an hour of audio"};
    }
    std::vector<float> interleaved(static_cast<std::size_t>(info.frames) * info.channels);
    const sf_count_t read = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    // Sized by the frames really read, which may be fewer than the header promised, so no silent
    // tail is added.
    audio.planar.assign(info.channels, std::vector<float>(static_cast<std::size_t>(read)));
    // Frames lie side by side in the file: in stereo, the right sample of frame 3 is at 3 * 2 + 1
    // = 7.
    for (sf_count_t i = 0; i < read; ++i)
        for (int c = 0; c < info.channels; ++c)
            audio.planar[c][i] = interleaved[static_cast<std::size_t>(i) * info.channels + c];
    return audio;
}

void WriteAudio(const std::string& path, const Audio& audio)
{
    SF_INFO info{};
    info.samplerate = static_cast<int>(audio.rate);
    info.channels = static_cast<int>(audio.planar.size());
    // Float samples keep values beyond full scale and need no rounding, so the file holds what the
    // core produced.
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        throw CoreHost::Error{"cannot write " + path + ": " + sf_strerror(nullptr)};
    const std::size_t frames = audio.Frames();
    std::vector<float> interleaved(frames * audio.planar.size());
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t c = 0; c < audio.planar.size(); ++c)
            interleaved[i * audio.planar.size() + c] = audio.planar[c][i];
    const sf_count_t written = sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(frames));
    // Closed before the results are judged, which frees the handle in either case and also catches
    // an error that appears only on closing.
    const int closed = sf_close(file);
    if (written != static_cast<sf_count_t>(frames) || closed != 0)
        throw CoreHost::Error{"writing " + path + " failed"};
}

struct Level {
    double rms = 0;
    double peak = 0;
    std::size_t nonFinite = 0;
};

// Measures all channels together. Samples 0.5, NaN and -0.5 give an rms and peak of 0.5 and a
// nonFinite of 1.
Level Measure(const Audio& audio)
{
    Level level;
    double sum = 0;
    std::size_t count = 0;
    for (const auto& channel : audio.planar)
        for (float sample : channel) {
            // A single NaN would turn the whole sum into NaN, so such samples are counted and left
            // out of both figures.
            if (!std::isfinite(sample)) {
                ++level.nonFinite;
                continue;
            }
            sum += double(sample) * sample;
            level.peak = std::max(level.peak, std::abs(double(sample)));
            ++count;
        }
    // Audio with no finite sample at all reports 0 instead of dividing by zero.
    level.rms = count ? std::sqrt(sum / count) : 0;
    return level;
}

// Compares sample by sample, so after must have at least the shape of before; main meets this
// because processing works in place. A NaN in after does not raise the result, as std::max keeps
// its first argument then.
double LargestChange(const Audio& before, const Audio& after)
{
    double largest = 0;
    for (std::size_t c = 0; c < before.planar.size(); ++c)
        for (std::size_t i = 0; i < before.planar[c].size(); ++i)
            largest = std::max(largest, std::abs(double(after.planar[c][i]) - before.planar[c][i]));
    return largest;
}

// Prints no nonFinite count; main tests that separately for the output.
std::ostream& operator<<(std::ostream& out, const Level& level)
{
    return out << "rms " << level.rms << ", peak " << level.peak;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv);
    try {
        Audio audio = options.input.empty() ? GenerateSignal(options.rate, options.seconds) : ReadAudio(options.input);
        std::cout << (options.input.empty() ? "input: generated stereo test signal" : "input: " + options.input)
                  << ", " << audio.planar.size() << " channel(s), " << audio.Frames() << " frames at " << audio.rate
                  << " Hz, " << Measure(audio) << "\n";

        // Declared outside the two blocks below, so it outlives both instances, which hold a
        // reference to it.
        CoreHost host(options.core, std::cout);
        const PluginInfo& info = host.Describe();

        // Lives outside the first block to carry the saved bytes on to the second instance.
        std::vector<std::uint8_t> state;
        {
            CoreHost::Instance instance(host, static_cast<float>(audio.rate),
                                        static_cast<std::uint32_t>(audio.planar.size()));
            std::cout << "instance created and started; latency " << instance.LatencySamples() << " samples\n";
            // Process overwrites the audio, so the input is copied for LargestChange.
            const Audio input = audio;
            instance.Process(audio.planar, options.block);
            const Level out = Measure(audio);
            std::cout << "processed " << audio.Frames() << " frames in blocks of " << options.block << ": " << out
                      << ", largest change " << LargestChange(input, audio) << "\n";
            // Stops before the file is written, so bad samples never replace an earlier output.
            if (out.nonFinite != 0)
                throw CoreHost::Error{std::to_string(out.nonFinite) + " output samples are not finite"};
            if (options.hold > 0) {
                // Flushed so that whoever waits for the instance sees the line before the sleep
                // begins.
                std::cout << "holding the instance for " << options.hold << " s\n" << std::flush;
                std::this_thread::sleep_for(std::chrono::duration<double>(options.hold));
            }
            WriteAudio(options.output, audio);
            std::cout << "wrote " << options.output << "\n";

            state = instance.SaveState();
            std::cout << "saved session state: " << state.size() << " bytes\n";
            // Closed explicitly because an Error thrown here reaches the handlers below and fails
            // the run, whereas the destructor would only log it.
            instance.Close();
            std::cout << "first instance stopped and destroyed\n";
        }
        {
            CoreHost::Instance fresh(host, static_cast<float>(audio.rate),
                                     static_cast<std::uint32_t>(audio.planar.size()));
            // Loads under the format version the core itself reported in Describe.
            fresh.LoadState(state, info.stateFormatVersion);
            std::cout << "loaded the state into a fresh instance\n";
            // A tolerance of 0 leaves no allowance for values that shifted between saving and
            // loading.
            if (!fresh.CompareState(state, 0.0f))
                throw CoreHost::Error{"the fresh instance's state differs from the saved one"};
            std::cout << "compared: the fresh instance's state equals the saved one\n";
            fresh.Close();
            std::cout << "second instance stopped and destroyed\n";
        }
        std::cout << "corehost: all steps succeeded\n";
        return 0;
    } catch (const CoreHost::Error& error) {
        // CoreHost::Error does not derive from std::exception, so it needs its own handler; the
        // next one takes library errors such as a failed allocation.
        std::cerr << "corehost: " << error.message << "\n";
    } catch (const std::exception& error) {
        std::cerr << "corehost: " << error.what() << "\n";
    }
    // Reached only after one of the handlers has printed its message.
    return 1;
}
