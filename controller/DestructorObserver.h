#pragma once

#include "controller/Signal.h"

// Announces its own destruction through a no-argument signal. Same thread rules as Signal.
class DestructorObserver {
public:
    DestructorObserver() = default;
    // Emits the destroyed signal once. A slot that throws here ends the program.
    virtual ~DestructorObserver() { m_destroyed.Emit(); }
    DestructorObserver(const DestructorObserver&) = delete;
    DestructorObserver& operator=(const DestructorObserver&) = delete;

    Connectable<>& DestroyedSignal() { return m_destroyed; }

private:
    Signal<> m_destroyed;
};
