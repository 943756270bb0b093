#pragma once

// The X11 tests of other folders share the test support's server.
#include "tools/testsupport/XvfbServer.h"
