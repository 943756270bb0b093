/*
 * Supplies one default-constructed description, built on the first call and shared by reference.
 */
#include "dsp/element/ElementTypes.h"

namespace DSP {

const ParamSpec& EmptyParamSpec()
{
    static const ParamSpec empty;
    return empty;
}

} // namespace DSP
