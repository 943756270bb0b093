#pragma once

#include "canvas/core/Palette.h"

namespace UI {

// The product family's palette: equalizer bands, menus, dialogs, list boxes, sliders, radio
// buttons, rulers, scrub texts and dividers. "SrubTextDisabledTextColor" and
// "Pellmar Band%1EQSelectionTabColor" are spelt as layouts and stored palettes name them, and the
// two dialog colours are transparent on purpose. UI thread of its canvas only.
class BramblecapPalette : public Palette {
public:
    BramblecapPalette();
    void SetDefaults() override;
};

// The product's palette: the family's, with the product's menu colours and one light grey for
// every band (the band selection tabs stay coloured).
class PlumblinePalette : public BramblecapPalette {
public:
    PlumblinePalette();
    void SetDefaults() override;
};

} // namespace UI
