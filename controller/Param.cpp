#include "controller/BoolParam.h"
#include "controller/EnumParam.h"
#include "controller/FloatParam.h"
#include "controller/Param.h"
#include "controller/ParamMemoryStorage.h"
#include "controller/RangeParam.h"
#include "controller/ValueReporter.h"

// The parameter templates for the ready-made parameters' value types, compiled here once instead
// of in every unit that holds a parameter.
namespace Controller {

template class ValueReporter<float>;
template class ValueReporter<bool>;
template class ValueReporter<unsigned int>;

template class ParamStorage<float>;
template class ParamStorage<bool>;
template class ParamStorage<unsigned int>;

template class Param<float>;
template class Param<bool>;
template class Param<unsigned int>;

template class RangeParam<float>;
template class RangeParam<bool>;
template class RangeParam<unsigned int>;

template class DefaultParam<RangeParam<float>>;
template class DefaultParam<RangeParam<bool>>;
template class DefaultParam<RangeParam<unsigned int>>;

template class ParamMemoryStorage<float>;
template class ParamMemoryStorage<bool>;
template class ParamMemoryStorage<unsigned int>;

// Their tables of virtual functions, here and nowhere else.
FloatParam::~FloatParam() = default;
BoolParam::~BoolParam() = default;
EnumParam::~EnumParam() = default;

} // namespace Controller
