#pragma once

#include "canvas/core/LayoutLoader.h"

namespace UI {

// Puts the layout files behind the windows' layout loading and saving. UI thread.
class LayoutFileLoader : public LayoutLoader {
public:
    bool LoadFile(const XqCore::Private::String& path, Frame* frame, Vuzizi::DesignInterface* root) override;
    bool Load(const FolderPath& overrideFolder, const XqCore::Private::String& relativePath, Frame* frame,
              Vuzizi::DesignInterface* root) override;
    bool Save(const FolderPath& folder, const XqCore::Private::String& relativePath, Frame* frame,
              Vuzizi::DesignInterface* root, const LayoutSaveOptions& options) override;

    // The process's one loader, installed at start-up before any window loads a layout.
    static void Install();
};

} // namespace UI
