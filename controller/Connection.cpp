/*
 * Ends, queries and temporarily mutes a slot through a weak reference to the signal's shared state
 * plus a slot id. Each operation locks the state first, then finds the record by id, and copes
 * with either being gone.
 */
#include "controller/Signal.h"

void Connection::Disconnect()
{
    const auto state = m_state.lock();
    if (!state)
        return;
    xq_signal_detail::SlotRecordState* record = xq_signal_detail::FindRecord(*state, m_id);
    if (!record)
        return;
    // IsConnected reads an expired tracker as disconnected; the record itself is not removed here.
    record->tracker.reset();
    m_state.reset();
    m_id = 0;
}

bool Connection::IsConnected() const
{
    const auto state = m_state.lock();
    if (!state)
        return false;
    const xq_signal_detail::SlotRecordState* record = xq_signal_detail::FindRecord(std::as_const(*state), m_id);
    return record && !record->tracker.expired();
}

ConnectionBlock::ConnectionBlock(Connection* connection, bool block)
{
    if (!connection)
        return;
    const auto state = connection->m_state.lock();
    xq_signal_detail::SlotRecordState* record = state ? xq_signal_detail::FindRecord(*state, connection->m_id) : nullptr;
    // An already blocked slot stays with its first blocker: this object remains inactive, so its
    // destructor cannot unblock the slot early.
    if (record && !record->tracker.expired() && record->blocked)
        return;
    if (!block)
        return;
    // The state and id are copied so that the destructor does not need the Connection object any
    // more.
    m_state = connection->m_state;
    m_id = connection->m_id;
    m_active = true;
    if (record)
        record->blocked = true;
}

ConnectionBlock::~ConnectionBlock()
{
    if (!m_active)
        return;
    const auto state = m_state.lock();
    if (!state)
        return;
    if (xq_signal_detail::SlotRecordState* record = xq_signal_detail::FindRecord(*state, m_id))
        record->blocked = false;
}
