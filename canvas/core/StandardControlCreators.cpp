#include "canvas/core/StandardControlCreators.h"

namespace UI {

StandardControlCreators& StandardControlCreators::GetMutableDefaults()
{
    static StandardControlCreators defaults;
    return defaults;
}

const StandardControlCreators& StandardControlCreators::GetDefaults()
{
    return GetMutableDefaults();
}

} // namespace UI
