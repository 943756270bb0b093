#pragma once

#include "XqBase/common/String.h"
#include "controller/BoolParam.h"
#include "controller/KeyValueCoding.h"
#include "glass/core/View.h"

// Small pieces the editor window's parts share.
namespace UI::MainDetail {

// The frame views made in code start with; the flex layout places them.
inline const Glass::View::Rect kInitialFrame(0.0f, 0.0f, 100.0f, 100.0f);

// The switch at the key path, null when there is none or it is not a switch.
inline Controller::BoolParam* BoolAt(const Controller::KeyValueCoding& node, const XqCore::Private::String& path)
{
    return dynamic_cast<Controller::BoolParam*>(Controller::GetParam<Controller::KVCObject>(node, path));
}

inline bool IsOn(const Controller::BoolParam* param)
{
    return param && param->GetValue();
}

} // namespace UI::MainDetail
