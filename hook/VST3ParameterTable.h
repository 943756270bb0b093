#pragma once

#include "PluginCore/Protocol/ParameterInfoRecords.h"
#include "XqBase/common/String.h"
#include "platform/vst3/Vst3Controller.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Hook {

// The table through which the core's parameters appear as VST 3 parameters, followed (for
// instruments and MIDI-input effects) by 130 MIDI-controller parameters. Built once on the UI
// thread and read-only afterwards, so any thread may read it; the in-gesture flags are atomics.
class VST3ParameterTable {
public:
    using String = XqCore::Private::String;

    enum Kind : std::uint32_t { kContinuous = 0, kSwitch = 1, kStepped = 2 };
    static constexpr std::uint32_t kMidiControllerCount = 130;

    struct ParameterEntry {
        std::uint32_t id = 0;
        std::uint32_t kind = kContinuous;
        std::uint32_t typeCode = 0;
        String title;
        String units;
        String valueTexts; // tab-separated labels of a switch or stepped parameter
        float min = 0.0f;
        float max = 0.0f;
        float defaultValue = 0.0f;
        bool minusInfinity = false;
        bool automatable = false;
    };

    VST3ParameterTable() = default;
    // records: the core's records (texts need not be terminated); logMapping: the description's
    // logarithmic-mapping flag; midiControllers: append the controller parameters.
    VST3ParameterTable(std::span<PluginParamInfo> records, bool logMapping, bool midiControllers);

    std::uint32_t Size() const { return static_cast<std::uint32_t>(m_entries.size()); }
    std::uint32_t CoreCount() const { return m_coreCount; }
    const ParameterEntry* Find(std::uint32_t id) const { return id < m_entries.size() ? &m_entries[id] : nullptr; }
    bool IsMidiController(std::uint32_t id) const { return id >= m_coreCount && id < m_entries.size(); }
    std::optional<std::uint32_t> BypassId() const { return m_bypass; }

    // Mappings of entry `id`; an id beyond the table gives 1.0. Non-finite input counts as 0. A
    // normalised value within single precision of the default's gives the default exactly.
    double NormalizedToPlain(std::uint32_t id, double normalized) const;
    double PlainToNormalized(std::uint32_t id, double plain) const;

    // False for an id beyond the table.
    bool FillInfo(std::uint32_t id, Vst3::ParameterInfo& info) const;
    // The display text of a normalised value; none for an id beyond the table.
    std::optional<String> Text(std::uint32_t id, double normalized) const;

    // The first longest line of at most 128 characters, else the first line cut to 128.
    static String OneLine(const String& text);
    // Copies UTF-8 text into a 128-unit UTF-16 field, cut to 127 units plus the terminator.
    static void ToString128(const String& text, Vst3::String128 out);

    bool InGesture(std::uint32_t id) const;
    void SetInGesture(std::uint32_t id, bool value);

private:
    bool IsLogarithmic(const ParameterEntry& entry) const;

    std::vector<ParameterEntry> m_entries;
    std::vector<std::uint8_t> m_inGesture; // touched under the hook mutex only
    std::uint32_t m_coreCount = 0;
    std::optional<std::uint32_t> m_bypass;
    bool m_logMapping = false;
};

} // namespace Hook
