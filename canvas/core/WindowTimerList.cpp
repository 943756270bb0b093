/*
 * Hands out timer ids and calls OnTimer on the windows whose intervals have passed. ProcessTimers
 * walks the records by index and publishes its place in m_current and m_next; SetTimer and
 * KillTimer shift both, so a callback can change the list under the running pass. m_current is
 * emptied when the running timer is killed, while m_next still says where to go on.
 */
#include "canvas/core/WindowTimerList.h"

#include "canvas/core/Window.h"

#include <algorithm>

namespace UI {

unsigned WindowTimerList::SetTimer(Window* window, unsigned interval, bool oneShot)
{
    if (!window)
        return 0;
    std::size_t at = 0;
    // Finds the first gap in the ids: with 1, 2 and 4 held it stops at index 2, giving id 3 and
    // keeping id order.
    while (at < m_records.size() && m_records[at].id == at + 1)
        ++at;
    const auto id = static_cast<unsigned>(at + 1);
    Record record{id, interval, m_clock(), window, !m_current.has_value(), oneShot};
    // Every timer of a window holds one connection; a second one erases nothing further.
    window->DestroyedSignal().Connect(*this, [this, window] { RemoveWindow(window); });
    m_records.insert(m_records.begin() + static_cast<std::ptrdiff_t>(at), record);
    if (m_current && at <= *m_current)
        ++*m_current;
    if (m_next && at <= *m_next)
        ++*m_next;
    return id;
}

void WindowTimerList::KillTimer(unsigned id)
{
    const auto it =
        std::find_if(m_records.begin(), m_records.end(), [id](const Record& r) { return r.id == id; });
    if (it == m_records.end())
        return;
    const auto index = static_cast<std::size_t>(it - m_records.begin());
    if (m_current) {
        if (*m_current == index)
            m_current.reset();
        else if (index < *m_current)
            --*m_current;
    }
    // Also applies when the running timer kills itself: at index 2 with next 3, next becomes 2,
    // where the following record has moved.
    if (m_next && index < *m_next)
        --*m_next;
    m_records.erase(it);
}

void WindowTimerList::RemoveWindow(Window* window)
{
    // Killed one by one so that a running pass keeps its place.
    std::vector<unsigned> ids;
    for (const Record& r : m_records)
        if (r.window == window)
            ids.push_back(r.id);
    for (unsigned id : ids)
        KillTimer(id);
}

void WindowTimerList::ProcessTimers()
{
    const std::uint64_t now = m_clock();
    std::size_t i = 0;
    while (i < m_records.size()) {
        const Record& record = m_records[i];
        if (!record.eligible || now < record.lastFire + record.interval) {
            ++i;
            continue;
        }
        m_current = i;
        m_next = i + 1;
        record.window->OnTimer(record.id);
        // OnTimer may have moved or reallocated the records, so the earlier reference is not used
        // again and the record is looked up by its tracked index.
        if (m_current) {
            Record& fired = m_records[*m_current];
            // Counted from this pass, so missed periods are not made up: interval 100, last fired
            // at 1000, pass at 1350, next due at 1450.
            fired.lastFire = now;
            if (fired.oneShot)
                KillTimer(fired.id);
        }
        i = *m_next;
        m_current.reset();
        m_next.reset();
    }
    for (Record& r : m_records)
        r.eligible = true;
}

std::vector<unsigned> WindowTimerList::GetIds() const
{
    std::vector<unsigned> ids;
    for (const Record& r : m_records)
        ids.push_back(r.id);
    return ids;
}

} // namespace UI
