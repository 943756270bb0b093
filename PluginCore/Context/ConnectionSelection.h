#pragma once

#include "XqBase/common/String.h"

#include <cstdint>
#include <memory>

namespace Context {

class EqualizerViewController;

// One connectable module: an instance whose spectrum is followed, an equalizer module, the built-in
// equalizer ("__builtin__") or the entry "None" (empty id).
struct ConnectionSelection {
    XqCore::Private::String id;
    XqCore::Private::String name;
    XqCore::Private::String mothershipId;
    XqCore::Private::String kind;

    // Two selections are one when their id and name agree.
    friend bool operator==(const ConnectionSelection& a, const ConnectionSelection& b)
    {
        return a.id == b.id && a.name == b.name;
    }
};

// The equalizer link as the editor's views draw it. Mode 0 none, 1 remote equalizer, 2 built-in.
struct ConnectionInfo {
    std::int32_t mode = 0;
    XqCore::Private::String meterKeyPath;
    std::shared_ptr<EqualizerViewController> controller;
    float samplingRate = 0.0f;
};

} // namespace Context
