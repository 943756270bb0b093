#pragma once

#include "canvas/core/LayoutLoader.h"

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace CanvasTest {

// Installed while it lives. Reads a file when it exists; the general loader finds the paths listed
// as archived; saves are recorded with their options as five letters (x, y, w, h, p or '-').
struct FakeLayoutLoader : UI::LayoutLoader {
    FakeLayoutLoader() { UI::SetLayoutLoader(this); }
    ~FakeLayoutLoader() override { UI::SetLayoutLoader(nullptr); }

    bool LoadFile(const XqCore::Private::String& path, UI::Frame*, Vuzizi::DesignInterface*) override
    {
        calls.push_back("file " + path.StdString());
        return std::ifstream(path.StdString()).good();
    }
    bool Load(const FolderPath& folder, const XqCore::Private::String& relative, UI::Frame*,
              Vuzizi::DesignInterface*) override
    {
        calls.push_back("general " + folder.GetRawString().StdString() + "|" + relative.StdString());
        return archived.count(relative.StdString()) > 0;
    }
    bool Save(const FolderPath& folder, const XqCore::Private::String& relative, UI::Frame*,
              Vuzizi::DesignInterface*, const UI::LayoutSaveOptions& o) override
    {
        std::string flags;
        for (const auto& [on, letter] :
             {std::pair{o.x, 'x'}, {o.y, 'y'}, {o.width, 'w'}, {o.height, 'h'}, {o.properties, 'p'}})
            flags += on ? letter : '-';
        calls.push_back("save " + folder.GetRawString().StdString() + "|" + relative.StdString() + " " +
                        flags);
        return true;
    }

    std::set<std::string> archived{"Archived.layout"};
    std::vector<std::string> calls;
};

} // namespace CanvasTest
