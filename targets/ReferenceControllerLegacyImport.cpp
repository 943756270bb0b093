/*
 * Turns a folder of older JSON targets into stored references, one file at a time.
 * ImportLegacyTargets fills m_legacyQueue and m_legacyTotal and announces the load;
 * ProcessNextLegacyFile then has to be called repeatedly, and each call takes one path, saves its
 * curve if usable and emits progress until the queue is empty. The readers accept several forms of
 * the same value and mostly answer unreadable input with an empty result. PairElement is the
 * exception: its throw abandons the whole file.
 */
#include "XqBase/Util/File.h"
#include "targets/ReferenceController.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

namespace Controller {

namespace {

using Json = nlohmann::json;

// Older targets are a few hundred kilobytes; anything far larger is not one.
constexpr std::uintmax_t kMaxLegacyFileBytes = std::uintmax_t{64} << 20;

// A JSON number as a float; nothing when it lies outside the float range.
std::optional<float> NumberAsFloat(const Json& value)
{
    // The 64-bit integers end near 1.8e19, far below the float limit of about 3.4e38, so they need
    // no range check. Unsigned values are read as such because those above the signed maximum
    // would come out negative.
    if (value.is_number_integer()) {
        return value.is_number_unsigned() ? static_cast<float>(value.get<std::uint64_t>())
                                          : static_cast<float>(value.get<std::int64_t>());
    }
    const double number = value.get<double>();
    if (!std::isfinite(number) ||
        std::fabs(number) > static_cast<double>(std::numeric_limits<float>::max())) {
        return std::nullopt;
    }
    return static_cast<float>(number);
}

// The number of {"Value": x}, or nothing when the value is not that form.
const Json* WrappedValue(const Json& value)
{
    if (!value.is_object()) {
        return nullptr;
    }
    const auto it = value.find("Value");
    // The pointer refers into the given value and is valid only while that lives; its type is left
    // for the callers to test.
    return it == value.end() ? nullptr : &*it;
}

// The longest decimal number at the start of the text, after blanks.
std::optional<float> LeadingNumber(const std::string& text)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    while (first != last && std::isspace(static_cast<unsigned char>(*first))) {
        ++first;
    }
    // from_chars accepts a minus but no plus, so the sign is taken off here and put back at the
    // end. Without the test for a second sign, "+-5" would be read as -5.
    bool negative = false;
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
        // A second sign is no number.
        if (first != last && (*first == '+' || *first == '-')) {
            return std::nullopt;
        }
    }
    float value = 0.0f;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    // from_chars also reads "inf" and "nan", which the last test turns away. Trailing text is
    // allowed: "-3.5 dB" gives -3.5.
    if (error != std::errc() || end == first || !std::isfinite(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// Elements may be bare numbers or {"Value": x}, even mixed. Anything else is dropped without
// leaving a gap, so [1, "a", {"Value": 3}] gives {1, 3} and the result can be shorter than the
// array.
std::vector<float> ReadArrayElements(const Json& array)
{
    std::vector<float> values;
    for (const Json& element : array) {
        const Json* number = element.is_number() ? &element : WrappedValue(element);
        if (number && number->is_number()) {
            if (const std::optional<float> value = NumberAsFloat(*number)) {
                values.push_back(*value);
            }
        }
    }
    return values;
}

// Stricter than the array reader: a bad bound throws instead of being dropped. Both exceptions
// derive from Json::exception, which ProcessNextLegacyFile catches, so one bad bound skips the
// whole file. true and false count as 1 and 0.
float PairElement(const Json& element)
{
    if (element.is_boolean()) {
        return element.get<bool>() ? 1.0f : 0.0f;
    }
    if (!element.is_number()) {
        throw Json::type_error::create(302, "region bound is neither number nor boolean", &element);
    }
    const std::optional<float> value = NumberAsFloat(element);
    if (!value) {
        throw Json::out_of_range::create(406, "region bound beyond the float range", &element);
    }
    return *value;
}

} // namespace

std::vector<float> ReferenceController::ReadLegacyFloatArray(const Json& value)
{
    if (value.is_array()) {
        return ReadArrayElements(value);
    }
    if (const Json* wrapped = WrappedValue(value)) {
        return wrapped->is_array() ? ReadArrayElements(*wrapped) : std::vector<float>{};
    }
    if (value.is_number()) {
        const std::optional<float> number = NumberAsFloat(value);
        return number ? std::vector<float>{*number} : std::vector<float>{};
    }
    if (value.is_string()) {
        const std::optional<float> number = LeadingNumber(value.get_ref<const std::string&>());
        return number ? std::vector<float>{*number} : std::vector<float>{};
    }
    return {};
}

// Two forms are read: [a, b] with bare elements, or {"Value": [{"Value": a}, {"Value": b}]}. A bad
// element in the first throws through PairElement, while in the second it gives nothing and costs
// only that region. A wrong length gives nothing in both.
std::optional<std::pair<float, float>> ReferenceController::ReadLegacyFloatPair(const Json& value)
{
    if (value.is_array()) {
        if (value.size() != 2) {
            return std::nullopt;
        }
        return std::pair{PairElement(value[0]), PairElement(value[1])};
    }
    const Json* wrapped = WrappedValue(value);
    if (!wrapped || !wrapped->is_array() || wrapped->size() != 2) {
        return std::nullopt;
    }
    std::array<float, 2> pair{};
    for (std::size_t i = 0; i < 2; ++i) {
        const Json* number = WrappedValue((*wrapped)[i]);
        if (!number || !number->is_number()) {
            return std::nullopt;
        }
        const std::optional<float> element = NumberAsFloat(*number);
        if (!element) {
            return std::nullopt;
        }
        pair[i] = *element;
    }
    return std::pair{pair[0], pair[1]};
}

std::vector<float> ReferenceController::ReadFirstLegacyFloatArray(const Json& value,
                                                                  const std::vector<std::string>& keys)
{
    if (!value.is_object()) {
        return {};
    }
    // The order of the keys is their priority, and a key that yields no numbers does not stop the
    // search: with "frequencies": [] and "frequencies_hz": [20, 40] the second is used.
    for (const std::string& key : keys) {
        const auto it = value.find(key);
        if (it == value.end()) {
            continue;
        }
        std::vector<float> values = ReadLegacyFloatArray(*it);
        if (!values.empty()) {
            return values;
        }
    }
    return {};
}

void ReferenceController::ReadLegacyRegions(const Json& value, std::vector<Plumbline::EnergyBound>& bounds)
{
    if (!value.is_object()) {
        return;
    }
    for (int n = 0; n < 4; ++n) {
        const std::string prefix = "region_" + std::to_string(n);
        const auto frequencies = value.find(prefix + "_frequencies");
        const auto energies = value.find(prefix + "_bounds");
        if (frequencies == value.end() || energies == value.end()) {
            continue;
        }
        const auto frequencyPair = ReadLegacyFloatPair(*frequencies);
        const auto energyPair = ReadLegacyFloatPair(*energies);
        // A region is appended only when both pairs are readable, so a position in bounds is not
        // the region number: with only region_0 and region_2 present, the latter is the second one
        // appended.
        if (frequencyPair && energyPair) {
            bounds.push_back(
                {{frequencyPair->first, frequencyPair->second}, {energyPair->first, energyPair->second}});
        }
    }
}

void ReferenceController::ParseLegacyTargetJson(const Json& value, Plumbline::TargetCurve& curve)
{
    curve.frequencies = ReadFirstLegacyFloatArray(value, {"frequencies", "frequencies_hz", "Frequencies"});
    curve.magnitudesLow =
        ReadFirstLegacyFloatArray(value, {"magnitudesLow", "low_normalized_mag_dB", "LowNormalizedMagDb"});
    curve.magnitudesHigh =
        ReadFirstLegacyFloatArray(value, {"magnitudesHigh", "high_normalized_mag_dB", "HighNormalizedMagDb"});
    if (value.is_object()) {
        if (const auto it = value.find("magnitudesSmoothed"); it != value.end()) {
            curve.magnitudesSmoothed = ReadLegacyFloatArray(*it);
        }
        if (const auto it = value.find("magnitudesRaw"); it != value.end()) {
            curve.magnitudesRaw = ReadLegacyFloatArray(*it);
        }
    }
    ReadLegacyRegions(value, curve.energyBounds);
    const std::vector<float>& low = curve.magnitudesLow;
    const std::vector<float>& high = curve.magnitudesHigh;
    // A stored smoothed curve wins. Otherwise it is the midpoint of low and high, so -12 and -6
    // give -9. The sizes are compared because dropped elements can leave the two lists with
    // different lengths, and the loop indexes both.
    if (curve.magnitudesSmoothed.empty() && !low.empty() && low.size() == high.size()) {
        curve.magnitudesSmoothed.resize(low.size());
        for (std::size_t i = 0; i < low.size(); ++i) {
            curve.magnitudesSmoothed[i] = (low[i] + high[i]) * 0.5f;
        }
    }
}

void ReferenceController::ImportLegacyTargets(Referencing::ReferenceDialogs& dialogs)
{
    const std::optional<std::string> chosen =
        Referencing::ChooseReferenceFolder(dialogs, "Select folder of legacy target references to import.");
    if (!chosen) {
        return;
    }
    const FolderPath folder{String(*chosen)};
    std::vector<FilePath> queue;
    for (const std::string& name : Referencing::ListFolderFiles(folder)) {
        // The length test keeps size() - 5 from wrapping around for short names. The match is
        // case-sensitive, so "A.JSON" is not queued.
        if (name.size() >= 5 && name.compare(name.size() - 5, 5, ".json") == 0) {
            queue.push_back(Referencing::MakeFilePathInFolder(folder, name));
        }
    }
    if (queue.empty()) {
        SetStatus(String("No json files found..."));
        return;
    }
    // The total stays fixed while the queue shrinks, and progress is computed from the two. No
    // file is read yet.
    m_legacyQueue = std::move(queue);
    m_legacyTotal = static_cast<std::int32_t>(m_legacyQueue.size());
    m_loadingSourceChanged.Emit(String("Legacy"));
    m_loadingStarted.Emit();
    m_progressChanged.Emit(0.0f);
}

void ReferenceController::ProcessNextLegacyFile()
{
    if (m_legacyQueue.empty()) {
        return;
    }
    // Taken from the back, so the files are handled in reverse of their listing. The path leaves
    // the queue before any work, so a file that fails is not tried again.
    const FilePath path = std::move(m_legacyQueue.back());
    m_legacyQueue.pop_back();

    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(path.ToNativeString().StdString(), sizeError);
    if (!sizeError && size <= kMaxLegacyFileBytes) {
        if (const auto bytes = Util::File::ReadWholeFile(path)) {
            try {
                const Json value = Json::parse(bytes.value().begin(), bytes.value().end());
                if (value.is_object() &&
                    (value.contains("frequencies") || value.contains("frequencies_hz"))) {
                    Plumbline::TargetCurve curve;
                    ParseLegacyTargetJson(value, curve);
                    if (!curve.frequencies.empty()) {
                        Referencing::ReferenceData record;
                        record.targetCurve = std::move(curve);
                        const std::string fileName = path.GetFileName().StdString();
                        // Only the last extension goes: "Warm.v2.json" becomes "Warm.v2 (Legacy)".
                        const std::string name = fileName.substr(0, fileName.rfind('.')) + " (Legacy)";
                        SaveReference(name, Referencing::MakeSharedReferenceData(record));
                    }
                }
            } catch (const Json::exception&) {
                // Not an older target (or a broken one): skipped like an unreadable file.
            }
        }
    }

    if (m_legacyTotal > 0) {
        // The file just taken counts as done even when it was skipped: with 4 files, the first
        // call leaves 3 and emits 0.25.
        m_progressChanged.Emit(
            static_cast<float>(m_legacyTotal - static_cast<std::int32_t>(m_legacyQueue.size())) /
            static_cast<float>(m_legacyTotal));
    }
    if (m_legacyQueue.empty()) {
        SetStatus(std::nullopt);
        m_loadingFinished.Emit();
    }
}

} // namespace Controller
