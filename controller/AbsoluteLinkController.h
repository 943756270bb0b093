#pragma once

#include "controller/ArrayRef.h"
#include "controller/BoolParam.h"
#include "controller/EnumParam.h"
#include "controller/FloatParam.h"
#include "controller/Object.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Controller {

namespace AbsoluteLinkController_detail {

// Reads its member, writes through the controller; announces nothing itself.
template <class P> class LinkedParamStorage : public ParamStorage<typename P::ValueType> {
public:
    using T = typename P::ValueType;
    LinkedParamStorage(P* member, std::function<void(T)> write) : m_member(member), m_write(std::move(write))
    {
    }

    void SetValue(T value) override { m_write(std::move(value)); }
    T GetValue() const override { return m_member->GetValue(); }

private:
    P* m_member;
    std::function<void(T)> m_write;
};

template <class P> class LinkedParamBase : public P {
public:
    using T = typename P::ValueType;

    LinkedParamBase(P* member, std::function<void(T)> write, std::function<void()> begin,
                    std::function<void()> end)
        : P(std::make_unique<LinkedParamStorage<P>>(member, std::move(write))), m_member(member),
          m_begin(std::move(begin)), m_end(std::move(end))
    {
    }

    boost::any GetBinding() const override { return m_member->GetBinding(); }

protected:
    void BeginGesture() override { m_begin(); }
    void EndGesture() override { m_end(); }

    P* m_member;

private:
    std::function<void()> m_begin;
    std::function<void()> m_end;
};

template <class P> class LinkedParam;

template <> class LinkedParam<FloatParam> final : public LinkedParamBase<FloatParam> {
public:
    template <class... A> explicit LinkedParam(A&&... args) : LinkedParamBase(std::forward<A>(args)...)
    {
        FloatParam::SetValueRange(m_member->GetValueRange());
        FloatParam::SetDefaultValue(m_member->GetDefaultValue());
    }
    value_range<float> GetValueRange() const override { return m_member->GetValueRange(); }
    float GetDefaultValue() const override { return m_member->GetDefaultValue(); }
    XqCore::Private::String GetUnit() const override { return m_member->GetUnit(); }
    bool GetFlag() const override { return m_member->GetFlag(); }
};

template <> class LinkedParam<BoolParam> final : public LinkedParamBase<BoolParam> {
public:
    template <class... A> explicit LinkedParam(A&&... args) : LinkedParamBase(std::forward<A>(args)...)
    {
        BoolParam::SetDefaultValue(m_member->GetDefaultValue());
    }
    value_range<bool> GetValueRange() const override { return m_member->GetValueRange(); }
    bool GetDefaultValue() const override { return m_member->GetDefaultValue(); }
};

// Range and default are the copies taken at construction; the names always come from the member.
template <> class LinkedParam<EnumParam> final : public LinkedParamBase<EnumParam> {
public:
    template <class... A> explicit LinkedParam(A&&... args) : LinkedParamBase(std::forward<A>(args)...)
    {
        SetValueRange(m_member->GetValueRange());
        SetDefaultValue(m_member->GetDefaultValue());
    }
    XqCore::Private::String GetValueName(unsigned int value) const override
    {
        return m_member->GetValueName(value);
    }
};

} // namespace AbsoluteLinkController_detail

// Ties parameters of one kind (FloatParam, BoolParam, EnumParam) together: while the link switch is
// on, a value written through any linked parameter is written to every member. Controls bind to the
// linked parameters, which live as long as the controller. Members and switch must outlive it.
// UI thread; nothing locks.
template <class P> class AbsoluteLinkController : public Object {
public:
    using T = typename P::ValueType;

    AbsoluteLinkController(array_ref<P*> members, BoolParam* linkSwitch)
        : Object("AbsoluteLinkController"), m_members(members.begin(), members.end()), m_switch(linkSwitch)
    {
        m_linked.reserve(m_members.size());
        m_writes.reserve(kMaxNesting);
        for (std::uint32_t i = 0; i < m_members.size(); ++i) {
            P* member = m_members[i];
            auto linked = std::make_shared<AbsoluteLinkController_detail::LinkedParam<P>>(
                member, [this, i](T v) { onLinkedValueSet(i, std::move(v)); },
                [this, member] { onLinkedGestureBegin(member); },
                [this, member] { onLinkedGestureEnd(member); });
            m_linked.push_back(linked);
            member->GetValueChangedSignal().Connect(&Param<T>::NotifyValueChanged, linked.get());
        }
    }

    ~AbsoluteLinkController() override
    {
        ReleaseHandles();
        m_linked.clear();
    }

    P* GetLinkedParam(std::uint32_t index) const
    {
        return index < m_linked.size() ? m_linked[index].get() : nullptr;
    }

    std::vector<P*> GetLinkedParams() const
    {
        std::vector<P*> out;
        out.reserve(m_linked.size());
        for (const auto& p : m_linked)
            out.push_back(p.get());
        return out;
    }

private:
    // A write that comes back into the controller for the same linked parameter and value while
    // that write is still being distributed can only have come round a cycle of links (a member
    // that writes into a linked parameter again); it is refused, as is nesting beyond any
    // plausible depth.
    struct WriteInProgress {
        std::uint32_t index;
        T value;
    };
    static constexpr std::size_t kMaxNesting = 16;

    void onLinkedValueSet(std::uint32_t index, T value)
    {
        for (const WriteInProgress& w : m_writes)
            if (w.index == index && w.value == value)
                return;
        if (m_writes.size() >= kMaxNesting)
            return;
        m_writes.push_back({index, value});
        struct Pop {
            std::vector<WriteInProgress>& writes;
            ~Pop() { writes.pop_back(); }
        } pop{m_writes};

        if (!m_switch->GetValue()) {
            m_members[index]->SetValue(value);
            return;
        }
        const std::size_t count = m_members.size();
        for (std::size_t i = 0; i < count; ++i)
            m_members[i]->SetValue(value);
    }

    void onLinkedGestureBegin(P* member)
    {
        // Re-entry while handles are being opened means a member's gesture leads back here.
        if (m_beginningGesture)
            return;
        m_beginningGesture = true;
        struct Clear {
            bool& flag;
            ~Clear() { flag = false; }
        } clear{m_beginningGesture};

        if (!m_switch->GetValue()) {
            m_handles.push_back(member->Grab());
            return;
        }
        if (std::all_of(m_members.begin(), m_members.end(), [](P* m) { return m->IsGestureOpen(); }))
            return;
        for (P* m : m_members)
            m_handles.push_back(m->Grab());
    }

    void onLinkedGestureEnd(P*) { ReleaseHandles(); }

    // In the order opened; a re-entrant end finds the list already empty.
    void ReleaseHandles()
    {
        std::vector<std::shared_ptr<GrabbedParamHandle<T>>> handles;
        handles.swap(m_handles);
        for (auto& h : handles)
            h.reset();
    }

    std::vector<P*> m_members;
    BoolParam* m_switch;
    std::vector<std::shared_ptr<P>> m_linked;
    std::vector<std::shared_ptr<GrabbedParamHandle<T>>> m_handles;
    std::vector<WriteInProgress> m_writes;
    bool m_beginningGesture = false;
};

} // namespace Controller
