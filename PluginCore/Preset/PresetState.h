#pragma once

#include "controller/Signal.h"
#include "dsp/element/ElementDispatcher.h"

#include <cstdint>
#include <span>
#include <vector>

namespace DSP {

// An element named "PresetState" that carries preset texts (a primary text, a secondary text and
// a fixed number of entries) as its extra bytes, so they travel with presets like parameters.
// It processes no audio and has no parameters.
//
// The image: the primary slot, the secondary slot, then one slot per entry, each the text's
// bytes (at most slot size - 1) followed by zeros. Sizes are computed in 64 bits; a layout with
// a zero slot size or an image beyond 32 bits is refused: the element then has no entries and
// offers no image (size 0).
//
// Threads: construction and every operation below on the thread that captures or applies
// presets (the UI thread), not overlapping; may allocate. The audio thread never touches the
// texts.
class PresetState : public ElementDispatcher {
public:
    PresetState(ElementHost* host, float samplingRate, ChannelConfig config, std::uint32_t entryCount,
                std::uint32_t primaryTextSize, std::uint32_t secondaryTextSize, std::uint32_t entrySize);
    ~PresetState() override;

    bool CanSetup(float, ChannelConfig) const override { return true; }

    std::uint32_t GetExtraBytesSize() const override { return m_imageSize; }
    // A range of another length than GetExtraBytesSize is left alone.
    void WriteDefaultExtraBytes(std::span<std::uint8_t> bytes) const override;
    void WriteExtraBytes(std::span<std::uint8_t> bytes) const override;
    // Reads every text, then emits Loaded and AfterLoaded; a range of another length changes
    // nothing and emits nothing.
    void ReadExtraBytes(std::span<const std::uint8_t> bytes) override;

    // An empty text for an index at or beyond the entry count; SetEntry then does nothing.
    XqCore::Private::String GetEntry(std::uint32_t index) const;
    void SetEntry(std::uint32_t index, const XqCore::Private::String& text);
    std::uint32_t GetEntryCount() const { return static_cast<std::uint32_t>(m_entries.size()); }

    const XqCore::Private::String& GetPrimaryText() const { return m_primaryText; }
    const XqCore::Private::String& GetSecondaryText() const { return m_secondaryText; }
    // The primary text of the default image (all zeros until one is given).
    void SetDefaultPrimaryText(XqCore::Private::String text);

    Connectable<>& Loaded() { return m_loaded; }
    Connectable<>& AfterLoaded() { return m_afterLoaded; }

protected:
    void OnSetup() override {}

private:
    // Offsets and lengths of the slots in the image.
    struct Slot {
        std::size_t offset;
        std::size_t size;
    };
    Slot EntrySlot(std::uint32_t index) const;

    Signal<> m_loaded;
    Signal<> m_afterLoaded;
    XqCore::Private::String m_primaryText;
    XqCore::Private::String m_secondaryText;
    std::vector<XqCore::Private::String> m_entries;
    XqCore::Private::String m_defaultPrimaryText;
    bool m_hasDefaultPrimaryText = false;
    std::uint32_t m_primaryTextSize;
    std::uint32_t m_secondaryTextSize;
    std::uint32_t m_entrySize;
    // 0 when the layout was refused.
    std::uint32_t m_imageSize = 0;
};

} // namespace DSP
