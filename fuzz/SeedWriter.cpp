// Writes the fuzzers' seeds with the project's own writers: <folder>/<fuzzer>/<seed> for each
// fuzzer whose input one of them writes. Layouts and SVG pictures have no writer that runs without
// a window; their seeds are kept in fuzz/corpus.
#include "PluginCore/Preset/tests/PresetFileTestSet.h"
#include "XqBase/Util/MsgpackRecord.h"
#include "canvas/core/Canvas.h"
#include "canvas/draw/Bitmap.h"
#include "canvas/image_files/GifAnimation.h"
#include "canvas/image_files/PngFile.h"
#include "messaging/LiteMessages.h"
#include "messaging/MeterResultRecords.h"
#include "messaging/MeterStreamDescriptor.h"
#include "controller/Properties/StyleSheet.h"
#include "glass/style/FloatScale.h"
#include "glass/style/FlexValues.h"
#include "glass/style/LinearGradient.h"
#include "glass/style/TextForms.h"
#include "targets/TargetCurveEncoding.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Builds small sample values in memory, encodes them and stores each result as one seed file. main
// sets g_root before it calls the group functions, which derive their folders from it. Most seeds
// pass through Write; the preset and the GIF animation are saved by writers that take a path, so
// those groups create their folders themselves. Each group returns false at its first failed seed,
// and main then skips the groups after it.
std::filesystem::path g_root;

// Bytes may be any container with data() and size() whose elements are one byte wide, since size()
// is passed to fwrite as a count of bytes. An existing seed of the same name is replaced. A folder
// that cannot be created raises an exception from create_directories instead of returning false.
template <class Bytes> bool Write(const char* fuzzer, const char* seed, const Bytes& bytes)
{
    const std::filesystem::path folder = g_root / fuzzer;
    std::filesystem::create_directories(folder);
    std::FILE* file = std::fopen((folder / seed).c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, because buffered bytes may reach the disk only then.
    return std::fclose(file) == 0 && written;
}

// As a publisher sends a batch: an array of one bin element per result.
std::vector<char> Batch(const std::vector<std::vector<char>>& records)
{
    std::vector<char> message;
    Util::Msgpack::Writer w(message);
    // The header announces how many elements follow, so it must match the number of Bin calls
    // below: two records give a header of 2.
    w.ArrayHeader(records.size());
    for (const std::vector<char>& record : records)
        w.Bin(record.data(), record.size());
    w.Finish();
    return message;
}

bool MeterBatches()
{
    DSP::Meter::Level::LevelResult level;
    level.uSampleFrames = 480;
    level.uNumChannels = 2;
    DSP::Meter::SpectrumMeter::SpectrumMeterResult spectrum;
    spectrum.fMidResults = {-10.0f, -20.0f, -30.0f};
    spectrum.fMaxResults = {-5.0f, -15.0f, -25.0f};
    MeterResults::MeterStreamDescriptor descriptor;
    descriptor.dataStreamName = XqCore::Private::String("Level");
    descriptor.channelConfig = 2;
    descriptor.samplingRate = 48000.0f;
    descriptor.decimationFactor = 4;
    // The level batch holds two elements, so one seed has more than a single record. The
    // descriptor is written without Batch, because the fuzzer decodes the whole message as a
    // descriptor.
    return Write("meter_batch", "level", Batch({MeterResults::EncodeResult(level), MeterResults::EncodeResult(level)})) &&
           Write("meter_batch", "spectrum", Batch({MeterResults::EncodeResult(spectrum)})) &&
           Write("meter_batch", "single", Batch({MeterResults::EncodeResult(DSP::Meter::SingleValueResult{})})) &&
           Write("meter_batch", "descriptor", MeterResults::EncodeStreamDescriptor(descriptor));
}

bool TargetRecords()
{
    Referencing::ReferenceData record;
    Plumbline::TargetCurve curve;
    // The low and high curves lie 3 below and 3 above the smoothed one at each of the three
    // frequencies: at 1000 the values are -3, 0 and 3.
    curve.frequencies = {100.0f, 1000.0f, 10000.0f};
    curve.magnitudesSmoothed = {-3.0f, 0.0f, -6.0f};
    curve.magnitudesLow = {-6.0f, -3.0f, -9.0f};
    curve.magnitudesHigh = {0.0f, 3.0f, -3.0f};
    curve.energyBounds = {Plumbline::EnergyBound{{20.0f, 200.0f}, {-12.0f, -6.0f}}};
    record.targetCurve = curve;
    record.impactTarget = std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f};
    record.loudnessTarget = -14.0f;
    record.useGenreForStabilizerTarget = true;
    record.metadata = Referencing::ReferenceMetadata{"fuzz", std::nullopt, false};
    // The second seed encodes a default record, so the corpus covers both a filled record and one
    // with nothing set.
    return Write("target_record", "curve", Plumbline::EncodeTargetCurve(record)) &&
           Write("target_record", "empty", Plumbline::EncodeTargetCurve(Referencing::ReferenceData{}));
}

// Writes one seed for each index in I, named by prefix and index, such as request0 and request1.
// Each alternative is built by index without arguments, so it must be default constructible. The
// fold over && stops at the first failed write.
template <class Variant, std::size_t... I> bool EachAlternative(const char* prefix, std::index_sequence<I...>)
{
    return (Write("lite_message", (std::string(prefix) + std::to_string(I)).c_str(),
                  RKVCLite::EncodeMessage(Variant(std::in_place_index<I>))) &&
            ...);
}

bool LiteMessages()
{
    using Requests = RKVCLite::SubscriberToPublisherMessages::Message;
    using Responses = RKVCLite::PublisherToSubscriberMessages::Message;
    // The index range comes from the variant's size, so an alternative added to either message
    // type gets a seed without a change here.
    return EachAlternative<Requests>("request", std::make_index_sequence<std::variant_size_v<Requests>>()) &&
           EachAlternative<Responses>("response", std::make_index_sequence<std::variant_size_v<Responses>>());
}

bool Presets()
{
    const std::filesystem::path folder = g_root / "preset";
    std::filesystem::create_directories(folder);
    PresetTest::TestPresetFile file;
    // The last two bytes are the UTF-8 form of one accented letter, so the seed carries text
    // beyond ASCII.
    file.SetComments(XqCore::Private::String("caf\xC3\xA9"));
    return static_cast<bool>(file.SaveToFile(XqCore::Private::String((folder / "preset.xml").string()),
                                             PresetTest::Layout(), true));
}

bool Images()
{
    UI::Bmp::Bitmap rgb(4, 3);
    UI::Bmp::Bitmap alpha;
    alpha.Resize(3, 2, true);
    // With one entry for each of the 4 by 3 pixels, i ends at 11: red rises to 220 and green falls
    // to 35, both within 0 to 255.
    for (std::size_t i = 0; i < rgb.R.size(); ++i) {
        rgb.R[i] = static_cast<float>(i * 20);
        rgb.G[i] = static_cast<float>(255 - i * 20);
        rgb.B[i] = 128.0f;
    }
    for (std::size_t i = 0; i < alpha.A.size(); ++i)
        alpha.A[i] = static_cast<float>(i * 40);
    UI::Bmp::Bitmap grey(2, 2);
    const std::filesystem::path gifs = g_root / "gif";
    std::filesystem::create_directories(gifs);
    // Two frames of 2 by 2 pixels, one after the other. Each index selects a three-byte palette
    // entry, so it must stay below 2.
    const std::uint8_t indices[2 * 2 * 2] = {0, 1, 1, 0, 1, 1, 0, 0};
    const std::uint8_t palette[2 * 3] = {0, 0, 0, 255, 255, 255};
    return Write("png", "rgb", UI::Png::Encode(rgb, {})) && Write("png", "alpha", UI::Png::Encode(alpha, {})) &&
           Write("png", "grey", UI::Png::Encode(grey, {})) &&
           UI::Gif::WriteAnimation((gifs / "animation.gif").string(), indices, 2, 2, 2, palette, 2, 10, 10, 10) == 0;
}

// One property of each kind the canvas registers, as the sheet writes them; variables are written
// by hand, as the sheet does not write them.
bool StyleSheets()
{
    // Declared before the sheet, so it is destroyed after the sheet that was given a pointer to
    // its serializer.
    UI::Canvas canvas;
    Util::StyleSheet sheet(&canvas.GetPropertySerializer());
    using String = XqCore::Private::String;
    // Pairs of type name and value text. The upper end of the UInt Range, 3000000000, does not fit
    // a signed 32-bit integer.
    const std::pair<const char*, const char*> values[] = {
        {"Int", "-42"}, {"UInt", "7"}, {"Float", "0.5"}, {"Checked Float", "invalid"}, {"Bool", "true"},
        {"Float Range", "-1.5, 2.5"}, {"UInt Range", "1, 3000000000"}, {"Rect", "1, 2, 30, 40"},
        {"Point", "3, 4"}, {"Size", "5, 6"}, {"Color", "336699.80"}, {"String", "text"},
    };
    // The type name also forms the property name, as in "Value Int", which keeps the names
    // distinct within the one class.
    for (const auto& [type, value] : values)
        sheet.AddProperty(String("Panel"), String(std::string("Value ") + type), String(type), String(value));
    const std::string written = sheet.WriteJSONString().value.StdString();
    // Tint refers to Alias, which refers to Accent, so resolving it takes two steps to reach
    // 336699. The raw strings need the delimiter j because the text itself contains a parenthesis
    // followed by a quote, which would end a plain one.
    const std::string withVariables =
        R"j({"Variables":{"Accent":"336699","Alias":"var(Accent)"},"Classes":[{"ClassName":"Dark","Properties":)j"
        R"j([{"PropertyName":"Tint","PropertyType":"Color","Value":"var(Alias)"}]}]})j";
    return Write("style_sheet", "types.json", written) && Write("style_sheet", "variables.json", withVariables);
}

// Style values as their writers print them.
bool StyleValues()
{
    using namespace Glass;
    FlexEdgeValues edges;
    edges[FlexEdge::Left] = {4, FlexUnit::Point};
    edges[FlexEdge::All] = {50, FlexUnit::Percent};
    // Sets the four sides one by one to the same length, where the value above mixes a single side
    // with All.
    FlexEdgeValues runs;
    for (const FlexEdge::Value e : {FlexEdge::Top, FlexEdge::Right, FlexEdge::Bottom, FlexEdge::Left})
        runs[e] = {1.5f, FlexUnit::Point};
    FlexGutterValues gutters;
    gutters[FlexGutter::Row] = {8, FlexUnit::Point};
    // Auto has no length of its own, so NaN stands in the number's place.
    gutters[FlexGutter::Column] = {std::nanf(""), FlexUnit::Auto};
    LinearGradient gradient;
    gradient.angle = 45;
    // One stop has a position and the other has none, so both forms appear in the text.
    gradient.stops = {{Color{1, 0, 0, 0.5f}, FlexFloat{25, FlexUnit::Percent}}, {Color{0, 0, 1, 1}, std::nullopt}};
    // A scale built from other scales, so the seed's name describes more than a single simple
    // scale.
    const FloatScale scale =
        FloatScale::PiecewiseScale(FloatScale::PowerScale(2), {{{0.5f, 0.25f}, FloatScale::EqualOctaveScale()}});
    // The folders follow the families of style readers that the style value fuzzer selects at
    // build time. Scales are stored by GetName, the text that MakeFromString reads there.
    return Write("style_lengths", "edges", edges.ToString()) &&
           Write("style_lengths", "runs", runs.ToString()) &&
           Write("style_lengths", "gutters", gutters.ToString()) &&
           Write("style_colors", "gradient", gradient.ToString()) &&
           Write("style_colors", "color", Color{0.2f, 0.4f, 0.6f, 0.75f}.ToString()) &&
           Write("style_scales", "piecewise", scale.GetName()) &&
           Write("style_scales", "log", FloatScale::LogScale(2.8f).GetName()) &&
           Write("style_text_forms", "point", Private::ToString(Geometry::PointType<float>{1, 2.5f}).StdString()) &&
           Write("style_text_forms", "four",
                 Private::ToString(Private::Float4Dim(std::array<float, 4>{1, 2, 3, 4})).StdString());
}

} // namespace

int main(int argc, char** argv)
{
    // Exit status 2 marks wrong usage, apart from 1 for a seed that could not be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    g_root = argv[1];
    const bool ok = MeterBatches() && TargetRecords() && LiteMessages() && Presets() && Images() && StyleSheets() &&
                    StyleValues();
    if (!ok)
        std::fprintf(stderr, "fuzz_seeds: a seed could not be written under %s\n", argv[1]);
    return ok ? 0 : 1;
}
