/*
 * Gives the record inside a pending reference whichever source it came from.
 */
#include "PluginCore/Context/PendingReference.h"

#include <type_traits>

namespace Plumbline {

const Referencing::SharedReferenceData& PendingReference::GetRecord() const
{
    // The result is a reference, so the empty case needs a null record that outlives the call.
    static const Referencing::SharedReferenceData none;
    return std::visit(
        [](const auto& alternative) -> const Referencing::SharedReferenceData& {
            if constexpr (std::is_same_v<std::decay_t<decltype(alternative)>, std::monostate>) {
                return none;
            } else {
                return alternative.record;
            }
        },
        static_cast<const variant&>(*this));
}

} // namespace Plumbline
