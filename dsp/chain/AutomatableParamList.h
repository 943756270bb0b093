#pragma once

#include "XqBase/common/String.h"
#include "controller/KeyValueCoding.h"
#include "dsp/chain/HostParameterDescription.h"
#include "dsp/element/Element.h"
#include "dsp/element/ElementParam.h"
#include "dsp/element/ElementTypes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// The parameters a host may automate: each is a named parameter of one module of the DSP set,
// shown under a display name of its own. Which ones, in which order, is read from list files of
// the embedded resources; an entry's position is the host's parameter index.
namespace DSP {

// What the list needs of the DSP set: its modules by name (null when there is none).
// UI thread for Find; the list keeps the answer only while the set keeps the module alive.
class AutomatableModuleLookup {
public:
    virtual ~AutomatableModuleLookup() = default;
    virtual Element* FindModule(const XqCore::Private::String& moduleName) = 0;
};

struct AutomatableParam {
    XqCore::Private::String moduleName;
    XqCore::Private::String paramName;
    HostParamDescription description;
};

// The processing thread's cache of one entry: the module and a copy of its parameter handle.
struct AutomatableParamBinding {
    Element* element = nullptr;
    ElementParamVariant parameter;
};

// Kind by index (0 float, 1 bool, 2 enumeration) and the value to match.
using AutomatableParamValue = ParamValue;

// Rows of three TAB-separated texts; none when the text is no table or has another column count.
std::optional<std::vector<std::array<XqCore::Private::String, 3>>>
ReadThreeColumnTable(std::string_view text);

// The shipped list file.
inline constexpr const char* kAutomatableParamListFile = "DSP/AutomatableParamList.txt";

// Threads: Build and Rebuild run where the audio configuration is set, with the processing lock
// held (they allocate); GetValue/SetValue take the thread they run on: 1 (UI) looks modules up by
// name, any other (processing) works from the cache only, without allocation or lock.
class AutomatableParamList {
public:
    // The entries of each resource file in order; a file that is missing or no three-column table
    // contributes nothing. A row naming a module or parameter the set lacks describes an empty
    // float parameter (default 0) and keeps its index.
    static std::vector<AutomatableParam> Build(std::span<const XqCore::Private::String> files,
                                               AutomatableModuleLookup& modules);
    // The entries of one list text.
    static std::vector<AutomatableParam> Parse(std::string_view text, AutomatableModuleLookup& modules);

    void SetEntries(std::vector<AutomatableParam> entries) { m_entries = std::move(entries); }
    const std::vector<AutomatableParam>& GetEntries() const { return m_entries; }
    std::size_t size() const { return m_entries.size(); }

    // After the modules have been recreated: one cache record per entry, for the new modules.
    void RebuildCache(AutomatableModuleLookup& modules);
    const std::vector<AutomatableParamBinding>& GetCache() const { return m_cache; }

    // An index outside the list reads 0.0.
    AutomatableParamValue GetValue(std::uint32_t thread, std::uint32_t index,
                                   AutomatableModuleLookup& modules) const;
    // True when the value differed and has been set. A value of another type than the parameter's,
    // a non-finite float or an index outside the list changes nothing and answers false.
    // sourceKind travels with the change (1: made for the host, which is then not told about it).
    bool SetValue(std::uint32_t thread, std::uint32_t index, const Controller::KVCAny& value,
                  AutomatableModuleLookup& modules, std::uint32_t sourceKind = 0) const;
    // The same for a typed value; no allocation, so the processing thread may use it.
    bool SetValue(std::uint32_t thread, std::uint32_t index, const AutomatableParamValue& value,
                  AutomatableModuleLookup& modules, std::uint32_t sourceKind = 0) const;

private:
    AutomatableParamBinding Resolve(std::uint32_t thread, std::uint32_t index,
                                    AutomatableModuleLookup& modules) const;

    std::vector<AutomatableParam> m_entries;
    std::vector<AutomatableParamBinding> m_cache;
};

} // namespace DSP
