#pragma once

#include "glass/core/tests/GlassOnX11.h"

#include <gtest/gtest.h>

namespace EQDisplayTest {

// A virtual X server on which every window takes the scale the test is given (1 or 2).
class ScaledGlassOnX11 : public GlassTest::GlassOnX11, public testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        ServeAtScale(GetParam());
        GlassOnX11::SetUp();
    }
};

} // namespace EQDisplayTest
