/*
 * Gives each dispatcher parameter an object that joins fixed registration data with a live value.
 * Range, default, spec and name are stored here and do not change afterwards, while the value
 * stays in the dispatch table and is looked up by index on each read or write. The enum variant
 * delegates all of this to an inner unsigned int parameter and adds only the labels. Gestures
 * leave through the two free functions, which receive the element and the parameter name.
 */
#pragma once

#include "dsp/element/ElementParam.h"
#include "dsp/element/detail/DispatchTable.h"

#include <vector>

namespace DSP {

class ElementDispatcher;
// Gestures go to the element host; defined with the dispatcher.
void BeginDispatcherParamGesture(ElementDispatcher* element, const XqCore::Private::String& id);
void EndDispatcherParamGesture(ElementDispatcher* element, const XqCore::Private::String& id);

// The implementation behind a dispatcher parameter's handles: reaches its record by index.
// GetValue/SetValue on the named thread; the rest read registration data.
template <class T> class ElementDispatcherParam final : public ElementParamImplBase<T> {
public:
    // The table is kept by reference and the element by pointer, so both must outlive the
    // parameter.
    ElementDispatcherParam(XqCore::Private::String id, ElementDispatcher* element,
                           detail::DispatchTable& table, std::uint32_t index, value_range<T> range,
                           T defaultValue, ParamSpec paramSpec)
        : m_id(std::move(id)), m_element(element), m_table(table), m_index(index), m_range(range),
          m_default(defaultValue), m_spec(std::move(paramSpec))
    {
    }

    T GetValue(ElementThreadID thread) const override
    {
        const auto* record = m_table.template Find<T>(m_index);
        // Without a record of type T at this index the registered default is returned, so a reader
        // gets a usable value either way.
        return record ? record->GetValue(thread) : m_default;
    }
    void SetValue(ElementThreadID thread, const T& value, ParamValueSource source) override
    {
        // Without a record the write is dropped silently, and the result of the record's SetValue
        // is discarded too; a caller that must know whether the value arrived has to read it back.
        if (auto* record = m_table.template Find<T>(m_index))
            (void)record->SetValue(thread, value, source);
    }
    value_range<T> GetRange() const override { return m_range; }
    T GetDefault() const override { return m_default; }
    const ParamSpec& GetSpec() const override { return m_spec; }
    const ParamSpec& GetDisplayInfo() const { return m_spec; }
    void BeginGesture() override { BeginDispatcherParamGesture(m_element, m_id); }
    void EndGesture() override { EndDispatcherParamGesture(m_element, m_id); }
    ElementDispatcher* GetElement() const override { return m_element; }
    XqCore::Private::String GetName() const override { return m_id; }
    XqCore::Private::String GetID() const { return m_id; }
    std::uint32_t GetIndex() const { return m_index; }

private:
    XqCore::Private::String m_id;
    ElementDispatcher* m_element;
    detail::DispatchTable& m_table;
    // The record is found again through this index on each access, so no pointer to a record is
    // kept that could go stale.
    std::uint32_t m_index;
    value_range<T> m_range;
    T m_default;
    ParamSpec m_spec;
};

class ElementDispatcherParamEnum final : public ElementParamEnumImplBase {
public:
    // When labels is not null it must hold max - min + 1 entries, the first belonging to
    // range.min. A null array or a reversed range leaves the label list empty.
    ElementDispatcherParamEnum(XqCore::Private::String id, ElementDispatcher* element,
                               detail::DispatchTable& table, std::uint32_t index,
                               value_range<unsigned int> range, unsigned int defaultValue,
                               const char* const* labels, ParamSpec paramSpec)
        : m_param(std::move(id), element, table, index, range, defaultValue, std::move(paramSpec))
    {
        // The counter is 64 bits wide so that the loop ends even when max is the largest 32-bit
        // value; a 32-bit counter would wrap to 0 and go on. For a range of 2 to 4 it reads
        // labels[0] to labels[2].
        if (labels && !(range.max < range.min))
            for (std::uint64_t v = range.min; v <= range.max; ++v)
                m_labels.emplace_back(labels[v - range.min]);
    }

    unsigned int GetValue(ElementThreadID thread) const override { return m_param.GetValue(thread); }
    void SetValue(ElementThreadID thread, const unsigned int& value, ParamValueSource source) override
    {
        m_param.SetValue(thread, value, source);
    }
    value_range<unsigned int> GetRange() const override { return m_param.GetRange(); }
    unsigned int GetDefault() const override { return m_param.GetDefault(); }
    const ParamSpec& GetSpec() const override { return m_param.GetSpec(); }
    void BeginGesture() override { m_param.BeginGesture(); }
    void EndGesture() override { m_param.EndGesture(); }
    ElementDispatcher* GetElement() const override { return m_param.GetElement(); }
    XqCore::Private::String GetName() const override { return m_param.GetName(); }
    XqCore::Private::String GetValueLabel(unsigned int value) const override
    {
        const value_range<unsigned int> r = m_param.GetRange();
        // The test against min comes before the subtraction, which is unsigned and would wrap for
        // smaller values. With a range of 2 to 4 and three labels, value 3 gives the label at
        // index 1 and value 5 gives an empty string.
        if (value < r.min || value > r.max || m_labels.empty() || value - r.min >= m_labels.size())
            return {};
        return m_labels[value - r.min];
    }
    XqCore::Private::String GetLabel(unsigned int value) const { return GetValueLabel(value); }
    std::uint32_t GetIndex() const { return m_param.GetIndex(); }

private:
    ElementDispatcherParam<unsigned int> m_param;
    std::vector<XqCore::Private::String> m_labels;
};

} // namespace DSP
