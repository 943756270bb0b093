/*
 * Packs a primary text, a secondary text and a fixed set of entry texts into one flat byte image
 * and unpacks such an image again. The constructor settles the slot sizes, the entry count and the
 * image size; nothing changes them later. Each image read or write first compares the caller's
 * span with that size, so a refused layout or a wrong length leaves both sides untouched.
 */
#include "PluginCore/Preset/PresetState.h"

#include "dsp/element/ElementParamRegistrationData.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace DSP {

using XqCore::Private::String;

namespace {

// The image length, or 0 when a slot is empty or the image does not fit 32 bits.
std::uint32_t ImageSize(std::uint32_t entryCount, std::uint32_t primary, std::uint32_t secondary,
                        std::uint32_t entry)
{
    // A zero slot would make slotSize - 1 wrap around in WriteText and ReadText. The entry size
    // may be 0 when there are no entries, as it is then never used.
    if (primary == 0 || secondary == 0 || (entryCount != 0 && entry == 0))
        return 0;
    // Cannot wrap: the largest 32-bit inputs give (2^32 - 1)^2 + 2 * (2^32 - 1), which is exactly
    // 2^64 - 1.
    const std::uint64_t total =
        std::uint64_t(primary) + std::uint64_t(secondary) + std::uint64_t(entryCount) * std::uint64_t(entry);
    return total <= std::numeric_limits<std::uint32_t>::max() ? static_cast<std::uint32_t>(total) : 0;
}

// The bytes behind the text keep the zeros the caller wrote first.
void WriteText(std::span<std::uint8_t> bytes, std::size_t offset, std::size_t slotSize, const String& text)
{
    // The slot's last byte stays zero, so a 16-byte slot keeps at most 15 bytes and cuts the rest.
    const std::size_t count = std::min<std::size_t>(text.size(), slotSize - 1);
    if (count != 0)
        std::memcpy(bytes.data() + offset, text.data(), count);
}

String ReadText(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t slotSize)
{
    return String::FromCharArray(reinterpret_cast<const char*>(bytes.data() + offset),
                                 static_cast<unsigned int>(slotSize - 1));
}

const ElementParamRegistrationData::ParamRegistrations<PresetState>& NoParams()
{
    static const ElementParamRegistrationData::ParamRegistrations<PresetState> list;
    return list;
}

} // namespace

PresetState::PresetState(ElementHost* host, float samplingRate, ChannelConfig config, std::uint32_t entryCount,
                         std::uint32_t primaryTextSize, std::uint32_t secondaryTextSize, std::uint32_t entrySize)
    : ElementDispatcher(host, "PresetState", samplingRate, config), m_primaryTextSize(primaryTextSize),
      m_secondaryTextSize(secondaryTextSize), m_entrySize(entrySize),
      m_imageSize(ImageSize(entryCount, primaryTextSize, secondaryTextSize, entrySize))
{
    // Left empty for a refused layout; otherwise the size is final, and the image loops and index
    // checks rely on it.
    if (m_imageSize != 0)
        m_entries.resize(entryCount);
    RegisterParams(this, NoParams());
    FinishParamRegistration();
}

PresetState::~PresetState() = default;

PresetState::Slot PresetState::EntrySlot(std::uint32_t index) const
{
    // With slots of 8, 8 and 16 bytes, entry 1 starts at 8 + 8 + 16 = 32.
    return Slot{std::size_t(m_primaryTextSize) + m_secondaryTextSize + std::size_t(index) * m_entrySize, m_entrySize};
}

void PresetState::WriteDefaultExtraBytes(std::span<std::uint8_t> bytes) const
{
    if (m_imageSize == 0 || bytes.size() != m_imageSize)
        return;
    std::fill(bytes.begin(), bytes.end(), std::uint8_t(0));
    if (m_hasDefaultPrimaryText)
        WriteText(bytes, 0, m_primaryTextSize, m_defaultPrimaryText);
}

void PresetState::WriteExtraBytes(std::span<std::uint8_t> bytes) const
{
    if (m_imageSize == 0 || bytes.size() != m_imageSize)
        return;
    // Clears what the caller's buffer held, since WriteText copies only the characters and relies
    // on zeros behind them.
    std::fill(bytes.begin(), bytes.end(), std::uint8_t(0));
    WriteText(bytes, 0, m_primaryTextSize, m_primaryText);
    WriteText(bytes, m_primaryTextSize, m_secondaryTextSize, m_secondaryText);
    for (std::uint32_t i = 0; i < m_entries.size(); ++i) {
        const Slot slot = EntrySlot(i);
        WriteText(bytes, slot.offset, slot.size, m_entries[i]);
    }
}

void PresetState::ReadExtraBytes(std::span<const std::uint8_t> bytes)
{
    if (m_imageSize == 0 || bytes.size() != m_imageSize)
        return;
    m_primaryText = ReadText(bytes, 0, m_primaryTextSize);
    m_secondaryText = ReadText(bytes, m_primaryTextSize, m_secondaryTextSize);
    for (std::uint32_t i = 0; i < m_entries.size(); ++i) {
        const Slot slot = EntrySlot(i);
        m_entries[i] = ReadText(bytes, slot.offset, slot.size);
    }
    // Emitted only after every text is replaced, so a listener on either signal sees the complete
    // new set.
    m_loaded.Emit();
    m_afterLoaded.Emit();
}

String PresetState::GetEntry(std::uint32_t index) const
{
    return index < m_entries.size() ? m_entries[index] : String();
}

// Stores the text uncut; the slot limit applies when WriteExtraBytes runs, so GetEntry returns the
// long form until an image is read back.
void PresetState::SetEntry(std::uint32_t index, const String& text)
{
    if (index < m_entries.size())
        m_entries[index] = text;
}

void PresetState::SetDefaultPrimaryText(String text)
{
    m_defaultPrimaryText = std::move(text);
    m_hasDefaultPrimaryText = true;
}

} // namespace DSP
