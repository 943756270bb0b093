#pragma once

// Makes the value-tree tool (300 x 500, a utility window over the open editor's window, on the
// editor's canvas) the plug-in context's tool factory. Start-up; contexts made afterwards use it.
namespace UI {

void InstallValueTreeTool();

} // namespace UI
