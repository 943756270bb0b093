/*
 * Makes the box, text and line parts of framework panels through installed creators, with an empty
 * window as the stand-by while a slot is unfilled. Both accessors of the defaults hand out the
 * same object.
 */
#include "canvas/core/StandardControlCreators.h"

#include "canvas/core/Window.h"

namespace UI {

namespace {

class PlainPart final : public Window {
public:
    PlainPart(Frame* frame, Window* parent, XqCore::Private::String name) : Window(frame, parent, std::move(name)) {}
};

} // namespace

StandardControlCreators& StandardControlCreators::GetMutableDefaults()
{
    // Built at the first call, so a library can fill it while loading, whatever the load order.
    static StandardControlCreators defaults;
    return defaults;
}

const StandardControlCreators& StandardControlCreators::GetDefaults()
{
    return GetMutableDefaults();
}

Window* StandardControlCreators::CreateBox(Frame* frame, Window* parent, String name, int drawMode) const
{
    return m_box ? m_box(frame, parent, std::move(name), drawMode) : new PlainPart(frame, parent, std::move(name));
}

Window* StandardControlCreators::CreateText(Frame* frame, Window* parent, String name, String text) const
{
    // The fallback drops the text: a plain part has nowhere to keep it.
    return m_text ? m_text(frame, parent, std::move(name), std::move(text))
                  : new PlainPart(frame, parent, std::move(name));
}

Window* StandardControlCreators::CreateLine(Frame* frame, Window* parent, String name) const
{
    return m_line ? m_line(frame, parent, std::move(name)) : new PlainPart(frame, parent, std::move(name));
}

} // namespace UI
