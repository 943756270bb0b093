// The SVG reader on 64 generated icon files of the subset it reads (groups with transform lists,
// paths with lines and curves, shapes, styles), each file read whole into a fresh path store,
// beside librsvg loading the same files into its document tree without rendering. Both report the
// files' bytes and the vertices our reader makes of them per second, so the ratios compare.
#include "canvas/draw/SVGParser.h"

#include <benchmark/benchmark.h>
#include <librsvg/rsvg.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Writes generated icons to a temporary folder once, on the first call to Icons, and keeps their
// paths and totals for both benchmarks. That setup also reads each file with our reader to count
// vertices. Each benchmark fetches the set before its timed loop, so generation is not timed, and
// one iteration goes through all the files. Report then scales the shared totals by the
// iterations.
struct IconSet {
    std::vector<std::string> paths;
    std::int64_t bytes = 0;
    std::int64_t vertices = 0;
};

// The fixed seed gives the same sequence of draws on every run.
class Lcg {
public:
    unsigned Next(unsigned n)
    {
        // Unsigned arithmetic wraps modulo 2^64, which is the generator's modulus.
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of such a generator repeat with short periods, so the top 31 are used. n
        // must not be zero.
        return unsigned(m_state >> 33) % n;
    }
    std::string Number(int lo, int hi)
    {
        // Both bounds are included, and about one number in three gets ".5" appended, so Number(0,
        // 60) can reach 60.5 and -3 can become -3.5.
        return std::to_string(lo + int(Next(unsigned(hi - lo + 1)))) + (Next(3) ? "" : ".5");
    }

private:
    std::uint64_t m_state = 20261228;
};

// Six groups of four elements each. The generator comes by reference, so each icon continues the
// sequence and differs from the one before.
std::string Icon(Lcg& r)
{
    std::string s =
        "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">"
        "<title>icon</title>\n";
    for (int g = 0; g < 6; ++g) {
        // The scale runs from 0.5 to 0.9, and the fill is a three-digit hex colour with a fixed
        // middle digit, such as #3a7.
        s += "<g transform=\"translate(" + r.Number(0, 20) + " " + r.Number(0, 20) + ") rotate(" +
             r.Number(-40, 40) + " 32 32) scale(0." + std::to_string(5 + r.Next(5)) + ")\" style=\"fill:#" +
             "0123456789abcdef"[r.Next(16)] + "a" + "0123456789abcdef"[r.Next(16)] +
             ";stroke:navy;stroke-width:1.5;stroke-linejoin:round\">\n";
        for (int e = 0; e < 4; ++e) {
            switch (r.Next(4)) {
            case 0: {
                std::string d = "M" + r.Number(0, 60) + " " + r.Number(0, 60);
                // Ten segments, each either an absolute cubic curve with three points or a short
                // relative line, so the reader must handle both coordinate modes within one path.
                for (int k = 0; k < 10; ++k)
                    d += r.Next(2) ? " C" + r.Number(0, 60) + "," + r.Number(0, 60) + " " + r.Number(0, 60) +
                                         "," + r.Number(0, 60) + " " + r.Number(0, 60) + "," + r.Number(0, 60)
                                   : " l" + r.Number(-10, 10) + " " + r.Number(-10, 10);
                s += "<path d=\"" + d + " Z\"/>\n";
                break;
            }
            case 1:
                // Width and height start at 1, so no rectangle is empty.
                s += "<rect x=\"" + r.Number(0, 40) + "\" y=\"" + r.Number(0, 40) + "\" width=\"" +
                     r.Number(1, 20) + "\" height=\"" + r.Number(1, 20) + "\" fill-opacity=\"0.5\"/>\n";
                break;
            case 2: {
                std::string points;
                for (int k = 0; k < 8; ++k)
                    points += r.Number(0, 60) + "," + r.Number(0, 60) + " ";
                s += "<polygon points=\"" + points + "\" fill=\"orange\"/>\n";
                break;
            }
            default:
                s += "<line x1=\"" + r.Number(0, 60) + "\" y1=\"" + r.Number(0, 60) + "\" x2=\"" +
                     r.Number(0, 60) + "\" y2=\"" + r.Number(0, 60) + "\" stroke=\"#333\"/>\n";
            }
        }
        s += "</g>\n";
    }
    return s + "</svg>\n";
}

// Reads one file into a fresh store; the vertex count, or -1 when the reader refused it.
std::int64_t Read(const std::string& path)
{
    // The parser is built on the store and the handler on the parser, so they are declared in this
    // order and destroyed in reverse. The parser must be given its handler before it parses.
    agg::svg::path_store store;
    agg::svg::svg_parser parser(store);
    agg::svg::svg_xml_handler handler(parser);
    parser.SetHandler(&handler);
    try {
        // A refusal can arrive as a false result or as an exception; both become -1.
        if (!parser.ParseFile(path, 1 << 22))
            return -1;
    } catch (const agg::svg::exception&) {
        return -1;
    }
    return store.storage().total_vertices();
}

const IconSet& Icons()
{
    static const IconSet set = [] {
        IconSet s;
        const auto folder = std::filesystem::temp_directory_path() / "xq_bench_svg";
        std::filesystem::create_directories(folder);
        Lcg r;
        for (int i = 0; i < 64; ++i) {
            const std::string path = (folder / ("icon" + std::to_string(i) + ".svg")).string();
            const std::string text = Icon(r);
            // The temporary stream closes at the end of this statement, so the file is complete
            // before Read opens it. Binary mode keeps newlines as they are, so the size on disk
            // equals the text's size.
            std::ofstream(path, std::ios::binary) << text;
            s.paths.push_back(path);
            s.bytes += std::int64_t(text.size());
            s.vertices += Read(path);
        }
        return s;
    }();
    return set;
}

void Report(benchmark::State& state, const IconSet& icons)
{
    state.SetBytesProcessed(state.iterations() * icons.bytes);
    // Both benchmarks use our reader's vertex count, so librsvg's rate is on the same scale.
    state.counters["vertices/s"] =
        benchmark::Counter(double(icons.vertices) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ReadIcons(benchmark::State& state)
{
    const IconSet& icons = Icons();
    for (auto _ : state)
        for (const std::string& path : icons.paths)
            if (Read(path) < 0)
                state.SkipWithError("the SVG reader refused an icon");
    Report(state, icons);
}

void BM_LibrsvgLoadIcons(benchmark::State& state)
{
    const IconSet& icons = Icons();
    for (auto _ : state)
        for (const std::string& path : icons.paths) {
            // GLib expects the error pointer to be null before the call.
            GError* error = nullptr;
            RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &error);
            if (!handle) {
                g_clear_error(&error);
                state.SkipWithError("librsvg refused an icon");
                break;
            }
            // Releases the reference the load returned, so freeing the tree is timed, as the
            // store's destruction is in Read.
            g_object_unref(handle);
        }
    Report(state, icons);
}

} // namespace

BENCHMARK(BM_ReadIcons)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibrsvgLoadIcons)->Unit(benchmark::kMillisecond);
