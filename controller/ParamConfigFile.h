#pragma once

#include "XqBase/common/ConfigFileImpl.h"
#include "XqBase/common/String.h"
#include "controller/ArrayRef.h"
#include "controller/BoolParam.h"
#include "controller/EnumParam.h"
#include "controller/FloatParam.h"
#include "controller/ParamConfigFileStorage.h"
#include "controller/StringParam.h"

#include <vector>

// Parameters whose value survives a restart: each sits on a ParamConfigFileStorage of its kind.
// A stored value outside the range stays until the next SetValue through the parameter. UI
// thread; construction, changes (WriteOnChange) and destruction (WriteOnDestruction) reach the
// settings store synchronously and may block. The store must outlive the parameter.
namespace Controller {

class BoolParamConfigFile : public BoolParam {
public:
    BoolParamConfigFile(bool defaultValue, XqCore::Private::ConfigFileImpl* store,
                        XqCore::Private::String key, ConfigFileWriteMode writeMode);

    ParamConfigFileStorage<bool>* GetConfigFileStorage() const;
};

// Always WriteOnChange.
class FloatParamConfigFile : public FloatParam {
public:
    FloatParamConfigFile(float defaultValue, value_range<float> range, XqCore::Private::ConfigFileImpl* store,
                         XqCore::Private::String key, XqCore::Private::String unit = {});

    ParamConfigFileStorage<float>* GetConfigFileStorage() const;
};

// WriteOnChange unless the overload with a write mode is used.
class EnumParamConfigFile : public EnumParam {
public:
    EnumParamConfigFile(unsigned int defaultValue, value_range<unsigned int> range,
                        array_ref<XqCore::Private::String> names, XqCore::Private::ConfigFileImpl* store,
                        XqCore::Private::String key);
    EnumParamConfigFile(unsigned int defaultValue, value_range<unsigned int> range,
                        array_ref<const char*> names, XqCore::Private::ConfigFileImpl* store,
                        XqCore::Private::String key, ConfigFileWriteMode writeMode);

    // The value is the position in the names (the range's minimum is not subtracted); empty
    // beyond the last name, so a stored value out of range never indexes past them.
    XqCore::Private::String GetValueName(unsigned int value) const override;

    ParamConfigFileStorage<unsigned int>* GetConfigFileStorage() const;

private:
    std::vector<XqCore::Private::String> m_names;
};

// An empty stored text reads as absent, so the default is used.
class StringParamConfigFile : public StringParam {
public:
    StringParamConfigFile(XqCore::Private::ConfigFileImpl* store, XqCore::Private::String key,
                          ConfigFileWriteMode writeMode, XqCore::Private::String defaultValue);

    ParamConfigFileStorage<XqCore::Private::String>* GetConfigFileStorage() const;
};

} // namespace Controller
