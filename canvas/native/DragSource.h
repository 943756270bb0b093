#pragma once

#include "XqBase/common/String.h"
#include "canvas/draw/Geometry.h"
#include "controller/Signal.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace UI {
class DIBits;
}

namespace UI::Native {

// What a window offers when it starts a drag out of the canvas: named data types, each produced
// on demand as text or as bytes, an optional drag image with the cursor's place in it, and a
// tag. "String" names text, "FilePaths" a list of files, other names the system's private data.
// Plain data: the host window's drag routine reads it once when the drag starts.
// UI thread only; setters allocate.
class DragSource {
public:
    using String = XqCore::Private::String;
    using TextProvider = std::function<String()>;
    using DataProvider = std::function<void(std::vector<std::uint8_t>&)>;

    // Names in the order of their UTF-8 bytes (unsigned, a prefix first).
    struct ByteOrder {
        bool operator()(const String& a, const String& b) const { return a.StdString() < b.StdString(); }
    };
    using NameSet = std::set<String, ByteOrder>;

    // One data type as the drag offers it: text (UTF-8) or bytes, never both.
    struct Offer {
        String name;
        bool isText = false;
        std::vector<std::uint8_t> bytes;
    };

    DragSource() = default;
    virtual ~DragSource() = default;
    DragSource(const DragSource&) = delete;
    DragSource& operator=(const DragSource&) = delete;

    void SetImage(std::shared_ptr<DIBits> image) { m_image = std::move(image); }
    std::shared_ptr<DIBits> GetImage() const { return m_image; }
    void SetTag(std::int32_t tag) { m_tag = tag; }
    std::int32_t GetTag() const { return m_tag; }
    // In image pixels.
    void SetImageOffset(const Point& offset) { m_imageOffset = offset; }
    Point GetImageOffset() const { return m_imageOffset; }

    // Replaces the provider of that name (an empty function is kept as such); the other kind of
    // provider of the same name stays.
    void SetTextProvider(String name, TextProvider provider);
    void SetDataProvider(String name, DataProvider provider);
    // The provider of that name, or an empty function; adds no entry.
    TextProvider GetTextProvider(const String& name) const;
    DataProvider GetDataProvider(const String& name) const;
    // Every name of either kind once, empty providers included.
    NameSet GetDataTypeNames() const;

    // Calls every provider once, in name order: the text provider when there is one, else the byte
    // provider (given an empty vector); names without either are left out.
    std::vector<Offer> RenderOffers() const;

    // Free for the windows that start drags to announce what they like.
    Signal<Point> pointSignalA;
    Signal<Point> pointSignalB;
    Signal<Point, unsigned int> pointValueSignal;

private:
    std::shared_ptr<DIBits> m_image;
    std::int32_t m_tag = 0;
    Point m_imageOffset;
    std::map<String, TextProvider, ByteOrder> m_textProviders;
    std::map<String, DataProvider, ByteOrder> m_dataProviders;
};

} // namespace UI::Native
