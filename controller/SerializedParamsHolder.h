#pragma once

#include "XqBase/Util/Dictionary.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "XqBase/common/String.h"
#include "controller/ArrayRef.h"
#include "controller/BoolParam.h"
#include "controller/EnumParam.h"
#include "controller/FloatParam.h"
#include "controller/KeyValueCoding.h"
#include "controller/Signal.h"
#include "controller/StringParam.h"
#include "controller/Trackable.h"
#include "controller/ValueRange.h"

#include <map>
#include <memory>
#include <vector>

namespace Controller {

// A named key-value node that creates and owns parameters by key and turns the values of its
// saved ones into one branch of the saved state tree, and back. Transient parameters are
// reached by key only. Settings-file parameters are saved ones that also live in the settings
// store. A key names at most one parameter: a second registration of a key already present
// (also one added directly to the key-value map) is refused and the first stays.
// One thread at a time, no lock; announcements and the pre-save signal run on the calling thread.
class SerializedParamsHolder : public KeyValueCoding, public Trackable {
public:
    using String = XqCore::Private::String;
    using ConfigFileImpl = XqCore::Private::ConfigFileImpl;

    explicit SerializedParamsHolder(String name);
    ~SerializedParamsHolder() override;

    String GetName() const { return m_name; }
    // Emitted first by GetSerializedState, so owners can bring values up to date.
    Connectable<>& GetPreSaveSignal() { return m_preSave; }
    // The node's children. Entries added here directly are found by key but never saved.
    KeyValueCodingMap& GetKeyValueMap() { return m_keyValueMap; }

    KVCAny LookupKey(std::string_view key) const override;
    std::set<String> ListKeys() const override;

    void RegisterBoolParam(const String& key, bool defaultValue);
    void RegisterBoolParam(const String& key, BoolParam* param);
    void RegisterFloatParam(const String& key, float defaultValue, value_range<float> range);
    void RegisterFloatParam(const String& key, FloatParam* param);
    void RegisterEnumParam(const String& key, unsigned int defaultValue, std::vector<String> names);
    void RegisterEnumParam(const String& key, EnumParam* param);
    void RegisterStringParam(const String& key, String defaultValue);

    void RegisterTransientBoolParam(const String& key);
    void RegisterTransientFloatParam(const String& key, float defaultValue, value_range<float> range);
    void RegisterTransientEnumParam(const String& key, unsigned int defaultValue, std::vector<String> names);
    void RegisterTransientEnumParam(const String& key, EnumParam* param);
    void RegisterTransientStringParam(const String& key, String defaultValue);

    // Written when the parameter is destroyed (and on each change by the set).
    void RegisterBoolParamConfigFile(const String& key, bool defaultValue, ConfigFileImpl* store);
    void RegisterFloatParamConfigFile(const String& key, float defaultValue, value_range<float> range,
                                      ConfigFileImpl* store);
    void RegisterEnumParamConfigFile(const String& key, unsigned int defaultValue,
                                     value_range<unsigned int> range, array_ref<String> names,
                                     ConfigFileImpl* store);

    // Re-reads every settings-file parameter from the store; changed values are announced.
    void ReloadConfigFileParams();

    // Bool, Float, UInt and String entries of the saved parameters, by key.
    Util::Dictionary GetSerializedState();
    Util::Dictionary GetDefaultSerializedState() const;
    // Every saved parameter gets its entry when it has exactly its kind's type, else its default.
    // Entries of other keys are ignored; nothing is converted.
    void SetSerializedState(Util::Dictionary state);
    // Sets each saved parameter whose key the state holds with a value of the parameter's kind;
    // every other parameter keeps its value.
    void ApplySerializedState(const Util::Dictionary& state);

private:
    template <class P> using ParamMap = std::map<String, std::shared_ptr<P>>;

    bool IsKeyTaken(const String& key) const;
    template <class P> void Add(ParamMap<P>& map, const String& key, std::shared_ptr<P> param);

    Signal<> m_preSave;
    String m_name;
    ParamMap<BoolParam> m_savedBool;
    ParamMap<BoolParam> m_transientBool;
    ParamMap<FloatParam> m_savedFloat;
    ParamMap<FloatParam> m_transientFloat;
    ParamMap<EnumParam> m_savedEnum;
    ParamMap<EnumParam> m_transientEnum;
    ParamMap<StringParam> m_savedString;
    ParamMap<StringParam> m_transientString;
    std::vector<std::shared_ptr<BoolParam>> m_configFileBool;
    std::vector<std::shared_ptr<FloatParam>> m_configFileFloat;
    std::vector<std::shared_ptr<EnumParam>> m_configFileEnum;
    KeyValueCodingMap m_keyValueMap;
};

} // namespace Controller
