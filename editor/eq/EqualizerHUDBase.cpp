/*
 * Supplies empty default bodies for the interface's two optional setters.
 */
#include "editor/eq/EqualizerHUDBase.h"

namespace UI {

EqualizerHUDBase::~EqualizerHUDBase() = default;

void EqualizerHUDBase::SetContext(Context::ContextBase&, UI::Frame&) {}

void EqualizerHUDBase::SetControlSetIndex(int) {}

} // namespace UI
